#pragma once

#include <string>
#include <vector>

namespace devadire::cli {

// "devadire-cli pw ...": Password Management on a password list kept in a container or carrier
// file, or on a smart card. Takes the words after "pw" and returns the exit code.
int RunPasswordCommand(const std::vector<std::string>& words);

} // namespace devadire::cli
