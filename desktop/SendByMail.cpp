/*
 * Starts xdg-email detached; the result only tells whether the process started.
 */
#include "desktop/SendByMail.h"

#include "platform/Process.h"

namespace devadire::desktop {

bool SendByMail(const std::string& path)
{
    return platform::startProcess("xdg-email", {"--attach", path}, platform::ProcessWait::Detach).started;
}

} // namespace devadire::desktop
