// passwd, capacity and check: working on a protected file as a whole.
#include "app/ChangePassword.h"
#include "cli/CommandLine.h"
#include "cli/Detectability.h"
#include "cli/DocumentSession.h"
#include "cli/ExitCodes.h"
#include "components/ComponentCalls.h"
#include "platform/FileSystem.h"

#include <cstdio>

namespace devadire::cli {

namespace {

// Printed by ParseCommand: on standard output for --help, and on standard error after a usage
// error.
const char* PASSWD_USAGE
    = "usage: devadire-cli passwd FILE [--format sealed|classic] [--password-file F | --password-fd N]\n"
      "                              [--new-password-file F | --new-password-fd N]\n"
      "\n"
      "Gives the container or carrier FILE a new password: FILE is opened with the current password\n"
      "and written again under the new one. Both are asked on the terminal without echo (the new one\n"
      "twice) unless the options give them (the first line of a file or descriptor). A container\n"
      "keeps its format unless --format names one; carriers are always classic.\n";

const char* CAPACITY_USAGE
    = "usage: devadire-cli capacity FILE\n"
      "\n"
      "Shows how many bytes of data the carrier FILE can hold (after the stream header), on the first\n"
      "line. For a sound or picture, the lines after it show what statistical attacks estimate of the\n"
      "carrier as it is, and how much can be hidden before `hide` warns that the data can be detected.\n";

const char* CHECK_USAGE
    = "usage: devadire-cli check FILE [--password-file F | --password-fd N]\n"
      "\n"
      "Checks whether the password opens FILE, without reading or writing its content. Exit code 0:\n"
      "it does; 2: it does not, or FILE holds no data; 3: FILE does not exist.\n";

} // namespace

int RunPasswd(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    // Takes exactly one FILE. The current password comes through the standard password options,
    // and the new one through options of its own.
    CommandSyntax syntax{PASSWD_USAGE, {"new-password-file", "new-password-fd", "format"}, {}, {}, 1, 1, true};
    PasswordOptions current, next;
    if (auto done = ParseCommand(words, syntax, arguments, &current))
        return *done;
    std::vector<std::string> renamed;
    // The new-password options are rewritten under the standard names so ParsePasswordOptions can
    // fill `next`: "--new-password-fd 5" becomes ["--password-fd", "5"] and sets next.fd to 5.
    if (auto file = arguments->value("new-password-file"))
        renamed = {"--password-file", *file};
    if (auto fd = arguments->value("new-password-fd"))
        renamed.insert(renamed.end(), {"--password-fd", *fd});
    Arguments nextArguments(renamed, {"password-file", "password-fd"}, {});
    std::optional<ProtectionFormat> format;
    // Both checks print their own message on failure.
    if (!ParsePasswordOptions(nextArguments, next) || !ParseFormatOption(*arguments, format))
        return EXIT_USAGE;

    const std::string& file = arguments->positional()[0];
    DocumentSession session(current, ExistingFile(file));
    // A component that could not start is reported with the password exit code.
    if (!session.Ready())
        return EXIT_PASSWORD;
    if (int loaded = session.Load(file); loaded != EXIT_OK)
        return loaded;
    // The file is opened with the current password first, and only then does the Password
    // component switch to the new source, before ChangePassword is given the components.
    session.SwitchPasswordSource(next);
    CDevadireDoc& document = session.Document();
    switch (ChangePassword(document, session.Components(), session.UserInterface(), ActiveLanguage())) {
    case PasswordChange::Changed:
        break;
    case PasswordChange::NoPassword:
        return EXIT_PASSWORD;
    // Any other outcome of ChangePassword counts as a reading or writing failure.
    default:
        return EXIT_IO;
    }
    CDevadireDoc::SaveRequest request;
    request.kind = document.Kind();
    request.target = document.TargetPath();
    // Left empty when --format is missing.
    request.format = format;
    // Reports whether an interrupt has been requested.
    request.cancelled = [] { return platform::interruptRequested(); };
    int saved = session.Report(document.Save(request));
    // An interrupt seen after saving replaces the save's own exit code with 130.
    return session.Interrupted() ? EXIT_INTERRUPTED : saved;
}

int RunCapacity(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    // No password options are added, because capacity never asks for one.
    CommandSyntax syntax{CAPACITY_USAGE, {}, {}, {}, 1, 1, false};
    if (auto done = ParseCommand(words, syntax, arguments))
        return *done;
    const std::string& file = arguments->positional()[0];
    // Checked before any session is made, so a missing file exits with 3 and nothing else is
    // started.
    if (!platform::exists(file)) {
        std::fprintf(stderr, "devadire-cli: %s: no such file\n", file.c_str());
        return EXIT_IO;
    }
    DocumentSession session(PasswordOptions{}, ExistingFile(file));
    if (!session.Ready())
        return EXIT_IO;
    // A negative capacity means the file cannot hold data.
    int64_t capacity = session.Document().CarrierCapacity(file);
    if (capacity < 0) {
        std::fprintf(stderr, "devadire-cli: %s cannot hold data\n", file.c_str());
        return EXIT_REFUSED;
    }
    // The number stands alone on the first line, and the detectability lines follow it.
    std::printf("%lld\n", static_cast<long long>(capacity));
    ReportCapacityDetectability(file, capacity);
    return EXIT_OK;
}

int RunCheck(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    CommandSyntax syntax{CHECK_USAGE, {}, {}, {}, 1, 1, true};
    PasswordOptions password;
    if (auto done = ParseCommand(words, syntax, arguments, &password))
        return *done;
    const std::string& file = arguments->positional()[0];
    // As in capacity, a missing file gives exit code 3, which matches the usage text.
    if (!platform::exists(file)) {
        std::fprintf(stderr, "devadire-cli: %s: no such file\n", file.c_str());
        return EXIT_IO;
    }
    DocumentSession session(password, ExistingFile(file));
    if (!session.Ready())
        return EXIT_PASSWORD;
    PasswordRequest ask{file, PasswordPurpose::Existing, "Password for " + file + ": ", 0, {}};
    // The free AskPassword is used with an Existing request, and an empty answer means no password
    // was obtained.
    SecretString secret = AskPassword(session.Components(), ask);
    if (secret.str().empty())
        return EXIT_PASSWORD;
    switch (session.Document().CheckCarrier(file, secret.str(), 0)) {
    case CDevadireDoc::CARRIER_ACCESS_GRANTED:
        std::printf("%s: access granted\n", file.c_str());
        session.NoteProtection(session.Document().LastProtection());
        return EXIT_OK;
    // The file can still vanish between the existence check and this call.
    case CDevadireDoc::CARRIER_FILE_MISSING:
        std::fprintf(stderr, "devadire-cli: %s: no such file\n", file.c_str());
        return EXIT_IO;
    // Every other result is reported as access denied with exit code 2.
    default:
        std::printf("%s: access denied\n", file.c_str());
        return EXIT_REFUSED;
    }
}

} // namespace devadire::cli
