#pragma once

#include <string>
#include <vector>

namespace devadire::cli {

// "devadire-cli pkex start|answer|complete": the PKEx key agreement from the terminal, with the
// key pairs kept in a password list file. Takes the words after "pkex" and returns the exit code.
int RunPkexCommand(const std::vector<std::string>& words);

} // namespace devadire::cli
