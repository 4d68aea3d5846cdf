// open and list: what a container or carrier holds.
#include "cli/CommandLine.h"
#include "cli/DocumentSession.h"
#include "cli/ExitCodes.h"
#include "engine/WorkFolderFiles.h"
#include "platform/FileSystem.h"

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
    int loaded = session.Load(file);
    if (session.Interrupted())
        return EXIT_INTERRUPTED;
    if (loaded != EXIT_OK)
        return loaded;
    std::string destination = arguments->value("directory").value_or(".");
    ExportOptions options;
    options.overwrite = arguments->flag("overwrite");
    auto copied = ExportFolder(session.Document().WorkFolder(), destination, options,
                               [](const std::string&) { return !platform::interruptRequested(); });
    if (session.Interrupted())
        return EXIT_INTERRUPTED;
    if (copied.isError()) {
        std::fprintf(stderr, "devadire-cli: %s\n", copied.error().message.c_str());
        if (copied.error().code == EEXIST && !options.overwrite)
            std::fprintf(stderr, "devadire-cli: nothing was written; --overwrite replaces existing files\n");
        return EXIT_IO;
    }
    std::printf("Restored %llu files (%llu bytes) into %s\n", static_cast<unsigned long long>(copied.value().files),
                static_cast<unsigned long long>(copied.value().bytes), destination.c_str());
    return EXIT_OK;
}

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
    request.prompt = "Password for " + file + ": ";
    std::vector<StoredFile> files;
    if (int listed = session.Report(session.Document().List(request, files)); listed != EXIT_OK)
        return listed;
    uint64_t total = 0;
    for (const auto& stored : files) {
        bool readOnly = (stored.attributes & platform::ATTRIBUTE_READ_ONLY) != 0;
        std::printf("%12lu  %s  %s  %s\n", static_cast<unsigned long>(stored.size),
                    LocalTimeText(stored.modificationTime).c_str(), readOnly ? "r" : "-", stored.path.c_str());
        total += stored.size;
    }
    std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(files.size()),
                static_cast<unsigned long long>(total));
    return EXIT_OK;
}

} // namespace devadire::cli
