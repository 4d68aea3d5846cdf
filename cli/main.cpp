#include "app/LocalisedStrings.h"
#include "cli/ExitCodes.h"
#include "cli/StreamCommands.h"
#include "platform/Environment.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* USAGE = "usage: devadire-cli COMMAND [ARGUMENTS]\n"
                    "\n"
                    "Expert commands:\n"
                    "  stream write|read TARGET   the engine's raw encrypted stream (see 'stream --help')\n"
                    "\n"
                    "Exit codes: 0 done, 1 usage error, 2 file refused, 3 input/output error, 4 no password.\n";

} // namespace

int main(int argc, char** argv)
{
    using namespace devadire;
    SetActiveLanguage(platform::userLanguage());
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        std::fputs(USAGE, words.empty() ? stderr : stdout);
        return words.empty() ? cli::EXIT_USAGE : cli::EXIT_OK;
    }
    std::string command = words[0];
    words.erase(words.begin());
    if (command == "stream")
        return cli::RunStreamCommand(words);
    std::fprintf(stderr, "devadire-cli: unknown command '%s'\n", command.c_str());
    std::fputs(USAGE, stderr);
    return cli::EXIT_USAGE;
}
