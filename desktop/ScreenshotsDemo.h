#pragma once

#include "platform/Wipe.h"

#include <string>

namespace devadire::desktop {

// Creates the KeyLink demo files in `folder` (the command line's demo), kept apart from the
// application's headers. False, with the reason on standard error, when a file cannot be made.
bool CreateDemoTree(const std::string& folder, const SecretString (&passwords)[4]);

} // namespace devadire::desktop
