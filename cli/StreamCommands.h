#pragma once

#include <string>
#include <vector>

namespace devadire::cli {

// "stream write" and "stream read": the engine's raw stream, for checking the formats from outside.
int RunStreamCommand(const std::vector<std::string>& words);

} // namespace devadire::cli
