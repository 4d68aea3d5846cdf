// wiper: shreds files and folders from the command line, and runs the commands left for the next
// start (among them the directory guardian's, which call this program with "/noreq").

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/ProcessHardening.h"
#include "platform/RegistryStore.h"
#include "platform/RunOnce.h"
#include "platform/TerminalText.h"
#include "platform/TerminalUserInterface.h"
#include "shred/DirectoryGuardian.h"
#include "shred/ShredSafety.h"
#include "shred/Wiper.h"

#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// These values are the exit codes that USAGE lists.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_FAILED = 2;
constexpr int EXIT_NOT_CONFIRMED = 3;

const char* USAGE = "usage: wiper PATH... [/noreq]\n"
                    "       wiper --runonce\n"
                    "\n"
                    "Shreds each PATH: every file is overwritten three times, truncated, renamed and deleted;\n"
                    "folders are emptied that way and removed. Symbolic links are removed, their targets kept.\n"
                    "Asks before each PATH unless /noreq is given.\n"
                    "\n"
                    "--runonce runs the commands left for the next start (local machine, then current user).\n"
                    "\n"
                    "Exit codes: 0 done, 1 usage error, 2 a path could not be shredded, 3 a path was not confirmed.\n";

std::string confirmationQuestion(devadire::platform::Language language, const std::string& path)
{
    if (language == devadire::platform::Language::German)
        return path + " endgültig vernichten? Die Daten können nicht wiederhergestellt werden.";
    return "Shred " + path + " for good? The data cannot be recovered.";
}

int runOnce()
{
    using namespace devadire::platform;
    // Both hives are read through the store made for the current user.
    RegistryStore store = RegistryStore::forCurrentUser();
    int status = EXIT_DONE;
    // The local machine hive runs first. A hive whose entries cannot be run sets EXIT_FAILED, but
    // the other hive still runs.
    for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
        auto outcomes = ExecuteRunOnceEntries(store, hive);
        if (outcomes.isError()) {
            std::fprintf(stderr, "wiper: %s\n", outcomes.error().message.c_str());
            status = EXIT_FAILED;
            continue;
        }
        for (const RunOnceOutcome& outcome : outcomes.value()) {
            // An entry whose process did not start is only printed; it does not change the exit
            // code.
            if (!outcome.process.started)
                std::fprintf(stderr, "wiper: %s: %s\n", outcome.entry.name.c_str(), outcome.process.errorText.c_str());
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace devadire;
    (void)platform::disableCoreDumps();
    std::vector<std::string> paths;
    bool ask = true;
    // Arguments are read in order, so "--help" returns before any later "--runonce" or path is
    // looked at.
    for (int index = 1; index < argc; ++index) {
        std::string word = argv[index];
        if (word == "--help" || word == "-h") {
            std::fputs(USAGE, stdout);
            return EXIT_DONE;
        }
        if (word == "--runonce") {
            // "--runonce" must be the only argument: "wiper --runonce x" is a usage error.
            if (argc != 2) {
                std::fputs(USAGE, stderr);
                return EXIT_USAGE;
            }
            // The guardian's own entries are shredded here, quietly; the rest run as commands.
            (void)RunPendingGuardianEntries();
            return runOnce();
        }
        // The no-request argument is matched case-insensitively wherever it stands and turns off
        // asking for every path, including those named before it.
        if (::strcasecmp(word.c_str(), NO_REQUEST_ARGUMENT) == 0)
            ask = false;
        else
            paths.push_back(word);
    }
    // Giving only the no-request argument, with no path, is a usage error too.
    if (paths.empty()) {
        std::fputs(USAGE, stderr);
        return EXIT_USAGE;
    }
    (void)RunPendingGuardianEntries();

    platform::TerminalUserInterface userInterface("wiper");
    WipeSettings settings;
    settings.userInterface = &userInterface;
    settings.language = platform::userLanguage();

    int status = EXIT_DONE;
    for (const std::string& path : paths) {
        // Refused before asking: shredding the system or the home folder is never what was meant.
        ShredProtection protection = ShredProtectionOf(path);
        // A protected path is reported on stderr and skipped without a question.
        if (protection != ShredProtection::None) {
            std::fprintf(stderr, "wiper: %s\n",
                         ShredRefusalText(protection, settings.language, platform::EscapeForTerminal(path)).c_str());
            status = EXIT_FAILED;
            continue;
        }
        if (ask) {
            int answer
                = userInterface.messageBox(confirmationQuestion(settings.language, platform::EscapeForTerminal(path)),
                                           platform::MessageButtons::YesNo, platform::MessageIcon::Question);
            // Any answer but yes skips the path.
            if (answer != platform::ANSWER_YES) {
                // A refusal to confirm does not replace EXIT_FAILED, and a later failure
                // overwrites EXIT_NOT_CONFIRMED, so a failure outranks a refusal in the exit code.
                if (status == EXIT_DONE)
                    status = EXIT_NOT_CONFIRMED;
                continue;
            }
        }
        userInterface.showProgress("Wiper: " + platform::EscapeForTerminal(path));
        // Only the counts reach the progress bar; the phase and the name are ignored, and the
        // callback always returns 1.
        WipeProgress progress = [&userInterface](uint64_t total, uint64_t done, WipePhase, const std::string&) {
            userInterface.setProgress(done, total);
            return 1;
        };
        bool shredded = WipePath(path, progress, settings);
        // The progress display is hidden whether or not the wipe succeeded.
        userInterface.hideProgress();
        // One failed path makes the exit code 2, but the remaining paths are still processed.
        if (!shredded)
            status = EXIT_FAILED;
    }
    return status;
}
