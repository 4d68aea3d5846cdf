// open and list: what a container or carrier holds.
#include "cli/CommandLine.h"
#include "cli/DocumentSession.h"
#include "cli/ExitCodes.h"
#include "document/DirectOperations.h"
#include "platform/FileSystem.h"
#include "platform/TerminalText.h"

#include <cerrno>
#include <cstdio>

namespace devadire::cli {

namespace {

const char* OPEN_USAGE
    = "usage: devadire-cli open FILE [-d DIR] [--overwrite] [--password-file F | --password-fd N]\n"
      "\n"
      "Decrypts the container or carrier FILE and restores the files and folders it holds into DIR\n"
      "(made when missing; the current folder without -d), with their times and read-only state.\n"
      "-d, --directory DIR  where the files go\n"
      "--overwrite          replace files that exist in DIR; without it nothing is written when any\n"
      "                     file would be replaced\n";

const char* LIST_USAGE = "usage: devadire-cli list FILE [--password-file F | --password-fd N]\n"
                         "\n"
                         "Shows the files that the container or carrier FILE holds: size, modification time, 'r' for\n"
                         "read-only, and the path. Nothing is written to the disk.\n";

} // namespace

// Restores a container or carrier into a folder. It parses FILE with -d/--directory and
// --overwrite, asks the file's password, runs RestoreFiles, then reports in this order: an
// interruption, a problem at the destination, and finally the document result.
int RunOpen(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    CommandSyntax syntax{OPEN_USAGE, {"directory"}, {"overwrite"}, {{'d', "directory"}}, 1, 1, true};
    PasswordOptions password;
    if (auto done = ParseCommand(words, syntax, arguments, &password))
        return *done;
    const std::string& file = arguments->positional()[0];
    DocumentSession session(password, ExistingFile(file));
    if (!session.Ready())
        return EXIT_PASSWORD;
    RestoreRequest request;
    request.path = file;
    request.destination = arguments->value("directory").value_or(".");
    // Refuse is the default, so without --overwrite a single clash with an existing file stops the
    // whole restore.
    request.existing = arguments->flag("overwrite") ? ExistingFiles::Replace : ExistingFiles::Refuse;
    // RestoreFiles calls this to learn that the user interrupted, so it can stop early.
    request.cancelled = [] { return platform::interruptRequested(); };
    if (platform::exists(file)) // a missing file is reported without asking for its password
        request.password = session.AskPassword(file, "Password for " + file + ": ");
    // Checked after the prompt and again after the restore, so an interrupt at either point exits
    // with EXIT_INTERRUPTED before anything else is reported.
    if (session.Interrupted())
        return EXIT_INTERRUPTED;
    RestoreOutcome restored = RestoreFiles(request, session.Components(), session.Callback());
    if (session.Interrupted())
        return EXIT_INTERRUPTED;
    if (!restored.problem.message.empty()) {
        // The destination stopped the restore; whatever was written has gone again.
        std::fprintf(stderr, "devadire-cli: %s\n", platform::EscapeForTerminal(restored.problem.message).c_str());
        // EEXIST under Refuse means an existing file blocked the restore, so the hint about
        // --overwrite is added to the message.
        if (restored.problem.code == EEXIST && request.existing == ExistingFiles::Refuse)
            std::fprintf(stderr, "devadire-cli: nothing was written; --overwrite replaces existing files\n");
        return EXIT_IO;
    }
    // A failing document result returns its own exit code, with the failed path passed along for
    // the message.
    if (int reported = session.Report(restored.result, restored.failedPath); reported != EXIT_OK)
        return reported;
    session.NoteProtection(restored.protection);
    std::printf("Restored %llu files (%llu bytes) into %s\n", static_cast<unsigned long long>(restored.files),
                static_cast<unsigned long long>(restored.bytes),
                platform::EscapeForTerminal(request.destination).c_str());
    return EXIT_OK;
}

// Lists what a container or carrier holds without writing to the disk: it loads the stored files
// through the document, prints one line per file, then the count and the total size.
int RunList(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    CommandSyntax syntax{LIST_USAGE, {}, {}, {}, 1, 1, true};
    PasswordOptions password;
    if (auto done = ParseCommand(words, syntax, arguments, &password))
        return *done;
    const std::string& file = arguments->positional()[0];
    DocumentSession session(password, ExistingFile(file));
    if (!session.Ready())
        return EXIT_PASSWORD;
    CDevadireDoc::LoadRequest request;
    request.path = file;
    if (platform::exists(file)) // a missing file is reported without asking for its password
        request.password = session.AskPassword(file, "Password for " + file + ": ");
    std::vector<StoredFile> files;
    if (int listed = session.Report(session.Document().List(request, files)); listed != EXIT_OK)
        return listed;
    session.NoteProtection(session.Document().LastProtection());
    // Sizes are summed in 64 bits for the closing line.
    uint64_t total = 0;
    for (const auto& stored : files) {
        bool readOnly = (stored.attributes & platform::ATTRIBUTE_READ_ONLY) != 0;
        // Sizes are right-aligned in 12 columns, and the path is escaped so that control
        // characters in stored names cannot act on the terminal.
        std::printf("%12lu  %s  %s  %s\n", static_cast<unsigned long>(stored.size),
                    LocalTimeText(stored.modificationTime).c_str(), readOnly ? "r" : "-",
                    platform::EscapeForTerminal(stored.path).c_str());
        total += stored.size;
    }
    std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(files.size()),
                static_cast<unsigned long long>(total));
    return EXIT_OK;
}

} // namespace devadire::cli
