/*
 * Builds an Error whose message is the action followed by the system's text for the errno.
 */
#include "platform/ErrorOr.h"

#include <cstring>

namespace devadire {

Error Error::fromErrno(const std::string& what, int errnum)
{
    return Error{errnum, what + ": " + std::strerror(errnum)};
}

} // namespace devadire
