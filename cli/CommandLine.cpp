/*
 * Shared parsing and formatting for the subcommands. ParseCommand adds --help (alias -h) to a
 * command's own options, and also --password-file and --password-fd when the syntax takes a
 * password. It builds the Arguments in the caller's optional and decides whether the command stops
 * here. The caller then reads its options and positional words from that optional.
 */
#include "cli/CommandLine.h"

#include "cli/DocumentSession.h"
#include "cli/ExitCodes.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace devadire::cli {

std::optional<int> ParseCommand(const std::vector<std::string>& words, const CommandSyntax& syntax,
                                std::optional<Arguments>& arguments, PasswordOptions* password)
{
    std::vector<std::string> values = syntax.values;
    if (syntax.takesPassword) {
        values.push_back("password-file");
        values.push_back("password-fd");
    }
    std::vector<std::string> flags = syntax.flags;
    flags.push_back("help");
    std::vector<Arguments::ShortName> shortNames = syntax.shortNames;
    shortNames.push_back({'h', "help"});
    arguments.emplace(words, values, flags, shortNames);
    // Help is honoured only when parsing succeeded, and it is checked before the positional count,
    // so "passwd -h" prints the usage and exits 0 without a FILE.
    if (arguments->ok() && arguments->flag("help")) {
        std::fputs(syntax.usage, stdout);
        return EXIT_OK;
    }
    size_t count = arguments->positional().size();
    std::string problem = arguments->error();
    if (problem.empty() && count < syntax.minimumPositional)
        problem = "missing argument";
    if (problem.empty() && syntax.maximumPositional != 0 && count > syntax.maximumPositional)
        problem = "too many arguments";
    if (!problem.empty()) {
        std::fprintf(stderr, "devadire-cli: %s\n", problem.c_str());
        std::fputs(syntax.usage, stderr);
        return EXIT_USAGE;
    }
    // ParsePasswordOptions prints its own message, so only the exit code is returned here.
    if (password && !ParsePasswordOptions(*arguments, *password))
        return EXIT_USAGE;
    return std::nullopt;
}

bool HasContainerExtension(const std::string& path)
{
    // ".vef" alone counts, and names shorter than four characters never match.
    if (path.size() < 4)
        return false;
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".vef";
}

std::string LocalTimeText(int64_t secondsSince1970)
{
    std::time_t time = static_cast<std::time_t>(secondsSince1970);
    std::tm parts{};
    if (!localtime_r(&time, &parts))
        return "?";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

} // namespace devadire::cli
