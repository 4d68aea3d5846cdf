#include "seal/Sodium.h"

#include <sodium.h>

namespace devadire {

bool InitialiseSodium()
{
    // sodium_init is itself safe to call repeatedly; the static keeps the answer and the call cheap.
    static const bool s_ready = sodium_init() >= 0;
    return s_ready;
}

} // namespace devadire
