/*
 * Entry point of the command-line tool. It turns off core dumps, sets the user's language and
 * answers an empty or help argument list with the usage text. Otherwise it takes the first word as
 * the command and hands the remaining words to that command's handler, whose return value becomes
 * the exit status. Work-file guarding is set up before any command runs, and the program folder is
 * recorded for every command except "stream". An unknown command prints a message and the usage
 * text and exits with the usage code.
 */
#include "app/LocalisedStrings.h"
#include "app/RegistryProfileStore.h"
#include "app/Settings.h"
#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/KeyLinkCommands.h"
#include "cli/PasswordCommands.h"
#include "cli/PkexCommands.h"
#include "cli/StreamCommands.h"
#include "engine/WorkingCopyHook.h"
#include "platform/Environment.h"
#include "platform/ProcessHardening.h"
#include "platform/RegistryStore.h"
#include "shred/DirectoryGuardian.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Printed to stdout for an explicit help request, and to stderr when there are no arguments or the
// command is unknown.
const char* USAGE = "usage: devadire-cli COMMAND [ARGUMENTS]   ('devadire-cli COMMAND --help' tells more)\n"
                    "\n"
                    "  encrypt PATH... -o FILE.vef         encrypt files and folders into a container\n"
                    "  hide PATH... --carrier FILE         hide files and folders in a picture, sound or text\n"
                    "  open FILE [-d DIR]                  restore the files of a container or carrier\n"
                    "  list FILE                           show the stored files without writing them\n"
                    "  passwd FILE                         give a container or carrier a new password\n"
                    "  capacity FILE                       how many bytes a carrier can hold\n"
                    "  check FILE                          whether a password opens a file\n"
                    "  fingerprint PATH                    SHA-1 fingerprint of a file or folder\n"
                    "  shred PATH...                       destroy files and folders for good\n"
                    "  pw COMMAND ...                      password lists in files and on smart cards\n"
                    "  pkex start|answer|complete ...      agree on a password with a partner through carriers\n"
                    "  keylink3d ROOT [-o DIR] | demo DIR  the tree of KeyLinks as a VRML world (keylink.wrl)\n"
                    "\n"
                    "Expert commands:\n"
                    "  stream write|read TARGET   the engine's raw encrypted stream (see 'stream --help')\n"
                    "\n"
                    "Exit codes: 0 done, 1 usage error, 2 file refused, 3 input/output error, 4 no password.\n";

// Records where the program is, so that the directory guardian finds the wiper beside it.
void recordProgramFolder()
{
    using namespace devadire;
    // Nothing is written when the folder cannot be found or already matches the stored one, so the
    // registry is written only when the program has moved.
    std::string folder = ProgramFolder();
    if (folder.empty() || ReadExeDir() == folder)
        return;
    // The folder goes into the current user's profile; a failed write is ignored and the command
    // still runs.
    platform::RegistryStore store = platform::RegistryStore::forCurrentUser();
    RegistryProfileStore profile(store);
    (void)WriteExeDir(profile, folder);
}

// Work files of an earlier run that ended early go first; working copies made from now on are
// guarded too, so that they go at the next start should this run end early.
void guardWorkFiles()
{
    using namespace devadire;
    (void)RunPendingGuardianEntries();
    // A Created event turns guarding on for the path and any other event turns it off. Guard
    // results are ignored, so a failing guard never stops a command.
    SetWorkingCopyObserver([](const std::string& path, WorkingCopyEvent event) {
        (void)GuardFile(path, event == WorkingCopyEvent::Created ? Guard::On : Guard::Off);
    });
}

} // namespace

// Returns the handler's exit code, or a cli exit code when no handler runs.
int main(int argc, char** argv)
{
    using namespace devadire;
    // Before anything secret is in memory.
    (void)platform::disableCoreDumps();
    SetActiveLanguage(platform::userLanguage());
    // Holds the arguments without the program name.
    std::vector<std::string> words(argv + 1, argv + argc);
    // The help words are checked only in first position. For example, "devadire-cli --help" prints
    // to stdout and exits with EXIT_OK, while no arguments at all print to stderr and exit with
    // EXIT_USAGE.
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        std::fputs(USAGE, words.empty() ? stderr : stdout);
        return words.empty() ? cli::EXIT_USAGE : cli::EXIT_OK;
    }
    std::string command = words[0];
    // Handlers see only their own arguments: "open a.vef -d out" gives RunOpen {"a.vef", "-d",
    // "out"}.
    words.erase(words.begin());
    // Set up before the stream command too, so every command's working copies are guarded.
    guardWorkFiles();
    // Dispatched ahead of recordProgramFolder, so the stream command never touches the registry.
    if (command == "stream")
        return cli::RunStreamCommand(words);
    recordProgramFolder();
    using Command = int (*)(const std::vector<std::string>&);
    // Names are compared exactly and case-sensitively, and the first match runs.
    const std::pair<const char*, Command> commands[] = {
        {"encrypt", cli::RunEncrypt},  {"hide", cli::RunHide},
        {"open", cli::RunOpen},        {"list", cli::RunList},
        {"passwd", cli::RunPasswd},    {"capacity", cli::RunCapacity},
        {"check", cli::RunCheck},      {"fingerprint", cli::RunFingerprint},
        {"shred", cli::RunShred},      {"pw", cli::RunPasswordCommand},
        {"pkex", cli::RunPkexCommand}, {"keylink3d", cli::RunKeyLink3dCommand},
    };
    for (const auto& [name, run] : commands)
        if (command == name)
            return run(words);
    // Reached only when no table entry matched.
    std::fprintf(stderr, "devadire-cli: unknown command '%s'\n", command.c_str());
    std::fputs(USAGE, stderr);
    return cli::EXIT_USAGE;
}
