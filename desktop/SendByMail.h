#pragma once

#include <string>

namespace devadire::desktop {

// Starts a new mail in the user's mail program with `path` attached, through
// "xdg-email --attach". False when xdg-email is missing or could not be started.
bool SendByMail(const std::string& path);

} // namespace devadire::desktop
