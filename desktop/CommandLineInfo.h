#pragma once

#include "desktop/HandOverBlock.h"

#include <string>
#include <vector>

namespace devadire::desktop {

// What the command line asked for: one file to open, or a shell hand-over.
struct CommandLineInfo
{
    bool fileGiven = false; // a plain argument was seen
    std::string fileName; // the one plain argument taken
    bool shellFlag = false; // "-Shell" or "/Shell" was given
    bool shellDataReceived = false; // a hand-over block was read and accepted
    ShellOperation operation = 0;
    std::vector<std::string> shellFiles; // in block order
};

} // namespace devadire::desktop
