#pragma once

#include "cli/Arguments.h"
#include "cli/PasswordSource.h"

#include <optional>
#include <string>
#include <vector>

namespace devadire::cli {

// What a subcommand accepts.
struct CommandSyntax
{
    const char* usage; // printed for --help and after a usage error
    std::vector<std::string> values; // options with a value
    std::vector<std::string> flags;
    std::vector<Arguments::ShortName> shortNames;
    size_t minimumPositional = 0;
    size_t maximumPositional = 0; // 0: no limit
    bool takesPassword = true; // --password-file and --password-fd
};

// Parses a subcommand's words, and the password options into `password` when given. Returns an
// exit code when the command is done already (--help, or a usage error that was explained on
// standard error), nothing when it should run.
std::optional<int> ParseCommand(const std::vector<std::string>& words, const CommandSyntax& syntax,
                                std::optional<Arguments>& arguments, PasswordOptions* password = nullptr);

// Whether `path` ends in ".vef", in any case.
bool HasContainerExtension(const std::string& path);

// "2026-12-12 21:54:34" in local time.
std::string LocalTimeText(int64_t secondsSince1970);

// The subcommands; each takes the words after its name and returns the exit code.
int RunEncrypt(const std::vector<std::string>& words);
int RunHide(const std::vector<std::string>& words);
int RunOpen(const std::vector<std::string>& words);
int RunList(const std::vector<std::string>& words);
int RunPasswd(const std::vector<std::string>& words);
int RunCapacity(const std::vector<std::string>& words);
int RunCheck(const std::vector<std::string>& words);
int RunFingerprint(const std::vector<std::string>& words);
int RunShred(const std::vector<std::string>& words);

} // namespace devadire::cli
