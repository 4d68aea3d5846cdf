// fingerprint and shred: tools that work on any file, protected or not.
#include "app/LocalisedStrings.h"
#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "engine/Fingerprint.h"
#include "platform/FileSystem.h"
#include "platform/TerminalText.h"
#include "platform/TerminalUserInterface.h"
#include "shred/ShredSafety.h"
#include "shred/Wiper.h"

#include <cstdio>

namespace devadire::cli {

namespace {

const char* FINGERPRINT_USAGE
    = "usage: devadire-cli fingerprint PATH\n"
      "\n"
      "Shows the SHA-1 fingerprint of a file (its name and content) or of a folder (the names and\n"
      "contents of everything in it, in the byte order of the names; symbolic links are not\n"
      "followed). A changed, added or removed file changes the fingerprint.\n";

const char* SHRED_USAGE
    = "usage: devadire-cli shred PATH... [--yes]\n"
      "\n"
      "Destroys files and folders for good: every file is overwritten three times (0xFF, 0x00,\n"
      "random bytes, each pass forced to the disk), renamed and deleted; folders are emptied that way\n"
      "and removed. Symbolic links are removed; what they point to is left alone.\n"
      "The root folder, the system's folders and your home folder are refused. A file that has\n"
      "other names (hard links) loses its content under those names too: it is named in a warning.\n"
      "--yes   do not ask first (needed when there is no terminal to ask on)\n";

} // namespace

// Prints the fingerprint of the one path on standard output.
int RunFingerprint(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    CommandSyntax syntax{FINGERPRINT_USAGE, {}, {}, {}, 1, 1, false};
    if (auto done = ParseCommand(words, syntax, arguments))
        return *done;
    const std::string& path = arguments->positional()[0];
    // An empty result means the path could not be read completely, which gives EXIT_IO.
    auto digest = ComputeFingerprint(path);
    if (!digest) {
        std::fprintf(stderr, "devadire-cli: %s cannot be read completely\n", platform::EscapeForTerminal(path).c_str());
        return EXIT_IO;
    }
    std::string display = FingerprintDisplay(*digest);
    // Only the first CRLF in the display text becomes a plain newline.
    if (auto lineEnd = display.find("\r\n"); lineEnd != std::string::npos)
        display.replace(lineEnd, 2, "\n");
    std::printf("%s\n", display.c_str());
    return EXIT_OK;
}

// Checks every path, warns about hard links, asks once unless --yes is given, then wipes each path
// under its own progress display.
int RunShred(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    CommandSyntax syntax{SHRED_USAGE, {}, {"yes"}, {{'y', "yes"}}, 1, 0, false};
    if (auto done = ParseCommand(words, syntax, arguments))
        return *done;
    const auto& paths = arguments->positional();
    // Everything is checked before anything is touched: one refused path stops them all.
    for (const auto& path : paths) {
        // A dangling symbolic link counts as present, since shred removes the link and does not
        // follow it.
        if (!platform::exists(path) && !platform::isSymbolicLink(path)) {
            std::fprintf(stderr, "devadire-cli: %s: no such file or folder; nothing was shredded\n",
                         platform::EscapeForTerminal(path).c_str());
            return EXIT_IO;
        }
        // Any protection other than None refuses the whole command while no path has been touched
        // yet.
        ShredProtection protection = ShredProtectionOf(path);
        if (protection != ShredProtection::None) {
            std::fprintf(stderr, "devadire-cli: %s\n",
                         ShredRefusalText(protection, ActiveLanguage(), platform::EscapeForTerminal(path)).c_str());
            return EXIT_REFUSED;
        }
    }
    // Shown with --yes too: the user may not know the file has other names.
    for (const auto& path : paths) {
        for (const std::string& linked : FilesWithOtherNames(path)) {
            auto status = platform::entryStatus(linked, platform::FollowLinks::No);
            // The count of other names is the link count minus one, e.g. 3 links give 2 other
            // names and plural wording; when the status fails or shows fewer than two links, it
            // falls back to 1.
            uint64_t others = status.isError() || status.value().linkCount < 2 ? 1 : status.value().linkCount - 1;
            std::fprintf(stderr,
                         "devadire-cli: warning: %s has %llu other name%s (hard link%s); shredding destroys its "
                         "content under %s as well\n",
                         platform::EscapeForTerminal(linked).c_str(), static_cast<unsigned long long>(others),
                         others == 1 ? "" : "s", others == 1 ? "" : "s", others == 1 ? "that name" : "those names");
        }
    }
    platform::TerminalUserInterface ui;
    // A refusal, or any answer other than yes, exits with EXIT_USAGE and nothing shredded.
    if (!arguments->flag("yes")) {
        std::string question = "Shred " + std::to_string(paths.size())
            + (paths.size() == 1 ? " file or folder" : " files or folders") + " for good? This cannot be undone.";
        if (ui.messageBox(question, platform::MessageButtons::YesNo, platform::MessageIcon::Question)
            != platform::ANSWER_YES) {
            std::fprintf(stderr, "devadire-cli: nothing was shredded (--yes shreds without asking)\n");
            return EXIT_USAGE;
        }
    }
    // settings keeps a pointer to ui, which lives until this function returns.
    WipeSettings settings{&ui, ActiveLanguage(), 0, {}};
    // The progress callback always returns 1 and only passes done and total on to the progress
    // display.
    WipeProgress progress = [&ui](uint64_t total, uint64_t done, WipePhase, const std::string&) {
        ui.setProgress(done, total);
        return 1;
    };
    int result = EXIT_OK;
    // Every path is tried even after one fails; any failure makes the final result EXIT_IO.
    for (const auto& path : paths) {
        ui.showProgress("Shredding " + platform::EscapeForTerminal(path));
        bool wiped = WipePath(path, progress, settings);
        ui.hideProgress();
        if (!wiped)
            result = EXIT_IO;
    }
    return result;
}

} // namespace devadire::cli
