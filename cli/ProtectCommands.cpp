// encrypt and hide: files and folders into a new container, or into a carrier.
#include "cli/CommandLine.h"
#include "cli/Detectability.h"
#include "cli/DocumentSession.h"
#include "cli/ExitCodes.h"
#include "document/DirectOperations.h"
#include "platform/FileSystem.h"
#include "platform/TerminalText.h"

#include <cstdio>

namespace devadire::cli {

namespace {

// Passed to ParseCommand in RunEncrypt's syntax; the options it lists have to match the ones that
// syntax names.
const char* ENCRYPT_USAGE
    = "usage: devadire-cli encrypt PATH... -o FILE.vef [--force] [--format sealed|classic]\n"
      "                               [--password-file F | --password-fd N]\n"
      "\n"
      "Encrypts the files and folders PATH... (with everything in them) into the container FILE.vef.\n"
      "-o, --output FILE.vef  the container to write; it must end in .vef\n"
      "--force                replace FILE.vef when it exists\n"
      "--format sealed        a slow key derivation and every byte authenticated; only this and later\n"
      "                       versions open it\n"
      "--format classic       readable by every version, with a check that finds changes (the default)\n"
      "The new password is asked twice on the terminal without echo unless --password-file or\n"
      "--password-fd gives it (the first line). Empty folders are not kept; symbolic links inside\n"
      "folders are not followed and not stored.\n";

// Passed to ParseCommand in RunHide's syntax; bmp and wav, the choices it names for --new-carrier,
// are the only ones RunHide accepts.
const char* HIDE_USAGE
    = "usage: devadire-cli hide PATH... --carrier FILE [--new-carrier bmp|wav] [--format classic]\n"
      "                         [--embedding matching|replace] [--password-file F | --password-fd N]\n"
      "\n"
      "Hides the files and folders PATH... (with everything in them), encrypted, in the carrier FILE: a\n"
      "picture (BMP/DIB), a sound (WAV, VOC) or a text file. What FILE held hidden before is replaced;\n"
      "it looks and sounds as before.\n"
      "--carrier FILE          the carrier\n"
      "--new-carrier bmp|wav   make FILE as a new picture or sound with room for five times the\n"
      "                        data, so that hiding it does not show; FILE must not exist yet\n"
      "--format classic        the only format for carriers (sealed is for containers)\n"
      "--embedding matching|replace  how bits go into sound and picture samples (see below)\n"
      "The new password is asked twice on the terminal without echo unless --password-file or\n"
      "--password-fd gives it (the first line).\n"
      "Afterwards it shows how full the carrier is and what statistical attacks estimate, and warns\n"
      "when they can detect the data. --embedding matching (the default) moves a changed sample one\n"
      "step up or down at random; replace overwrites its low bit, which the attacks see.\n";

// Asks the new password for `named`, then stores the sources, read from where they are, as
// `request` says; tells what was stored.
int protect(DocumentSession& session, const std::vector<std::string>& sources, const std::string& named,
            ProtectRequest request, const char* verb)
{
    // A session that is not ready counts as a password failure before anything is asked or read.
    if (!session.Ready())
        return EXIT_PASSWORD;
    SecretString secret = session.AskNewPassword(named);
    // The interrupt is checked before the empty test, so a cancelled prompt exits as interrupted,
    // not as a password failure.
    if (session.Interrupted())
        return EXIT_INTERRUPTED;
    if (secret.str().empty())
        return EXIT_PASSWORD;
    // The sources are resolved only after a password was given, so a cancelled or empty prompt
    // never touches them; a failure to resolve prints its message and gives EXIT_IO.
    auto roots = RootsForSources(sources);
    if (roots.isError()) {
        std::fprintf(stderr, "devadire-cli: %s\n", platform::EscapeForTerminal(roots.error().message).c_str());
        return EXIT_IO;
    }
    request.roots = roots.releaseValue();
    // SourceHoldingTarget gives the source that contains the target, or an empty string; an output
    // inside what is being stored is refused as a usage error before any storing starts.
    if (std::string holder = SourceHoldingTarget(request.roots, named); !holder.empty()) {
        std::fprintf(stderr, "devadire-cli: %s lies inside %s, which is being stored; write it elsewhere\n",
                     platform::EscapeForTerminal(named).c_str(), platform::EscapeForTerminal(holder).c_str());
        return EXIT_USAGE;
    }
    request.password = secret;
    // ProtectFiles gets this to poll the user's interrupt; the check after the call turns an
    // interrupt into EXIT_INTERRUPTED.
    request.cancelled = [] { return platform::interruptRequested(); };
    StoreOutcome stored = ProtectFiles(request, session.Components(), session.UserInterface(), session.Callback());
    if (session.Interrupted())
        return EXIT_INTERRUPTED;
    // The skipped entries are printed before Report, so they show even when the store failed.
    for (const auto& skipped : stored.payload.skipped)
        std::fprintf(stderr, "devadire-cli: not stored (a link or special file): %s\n",
                     platform::EscapeForTerminal(skipped).c_str());
    // Report turns the outcome into the exit code; only EXIT_OK prints the summary, e.g.
    // "Encrypted 1000 bytes (400 compressed) into a.vef", with bytesIn the stored input and
    // bytesOut its compressed size.
    int result = session.Report(stored.result, stored.failedPath, stored.names, stored.problem);
    if (result == EXIT_OK)
        std::printf("%s %llu bytes (%llu compressed) into %s\n", verb,
                    static_cast<unsigned long long>(stored.payload.bytesIn),
                    static_cast<unsigned long long>(stored.payload.bytesOut),
                    platform::EscapeForTerminal(stored.target).c_str());
    return result;
}

} // namespace

// The output name and the --force rule are checked before any password is asked, so a wrong
// command line never reaches the prompt.
int RunEncrypt(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    // -o is the short form of --output.
    CommandSyntax syntax{ENCRYPT_USAGE, {"output", "format"}, {"force"}, {{'o', "output"}}, 1, 0, true};
    if (auto done = ParseCommand(words, syntax, arguments))
        return *done;
    auto output = arguments->value("output");
    // A missing -o and a name without the container extension give the same usage message.
    if (!output || !HasContainerExtension(*output)) {
        std::fprintf(stderr, "devadire-cli: encrypt needs -o FILE.vef (a name ending in .vef)\n");
        return EXIT_USAGE;
    }
    // Without --force an existing output is refused here; with it, replacing the file is left to
    // ProtectFiles.
    if (platform::exists(*output) && !arguments->flag("force")) {
        std::fprintf(stderr, "devadire-cli: %s exists; --force replaces it\n", output->c_str());
        return EXIT_USAGE;
    }
    PasswordOptions password;
    std::optional<ProtectionFormat> format;
    if (!ParsePasswordOptions(*arguments, password) || !ParseFormatOption(*arguments, format))
        return EXIT_USAGE;
    DocumentSession session(password);
    ProtectRequest request;
    request.kind = DocumentKind::Container;
    request.target = *output;
    // Without --format the container is written Classic.
    request.format = format.value_or(ProtectionFormat::Classic);
    return protect(session, arguments->positional(), *output, request, "Encrypted");
}

// Checks the carrier, format and embedding first, then stores through protect and, on success,
// reports the detectability estimates collected in review.
int RunHide(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    CommandSyntax syntax{HIDE_USAGE, {"carrier", "new-carrier", "format", EMBEDDING_OPTION}, {}, {}, 1, 0, true};
    if (auto done = ParseCommand(words, syntax, arguments))
        return *done;
    auto carrier = arguments->value("carrier");
    if (!carrier) {
        std::fprintf(stderr, "devadire-cli: hide needs --carrier FILE\n");
        return EXIT_USAGE;
    }
    std::optional<ProtectionFormat> format;
    if (!ParseFormatOption(*arguments, format))
        return EXIT_USAGE;
    // No format or Classic passes; only Sealed is refused.
    if (format == ProtectionFormat::Sealed) {
        std::fprintf(stderr, "devadire-cli: the sealed format is for containers; carriers are written classic\n");
        return EXIT_USAGE;
    }
    CarrierChoiceOptions choice;
    choice.path = *carrier;
    choice.createWhenMissing = false;
    auto newKind = arguments->value("new-carrier");
    // With --new-carrier the file must not exist yet, and createWhenMissing lets the session's
    // chooser make it; without the option the carrier must already be a regular file, else
    // EXIT_IO.
    if (newKind) {
        if (*newKind != "bmp" && *newKind != "wav") {
            std::fprintf(stderr, "devadire-cli: --new-carrier takes bmp or wav\n");
            return EXIT_USAGE;
        }
        if (platform::exists(*carrier)) {
            std::fprintf(stderr, "devadire-cli: %s exists; --new-carrier makes a new file\n", carrier->c_str());
            return EXIT_USAGE;
        }
        choice.createWhenMissing = true;
        choice.kind = *newKind == "bmp" ? CarrierKind::Bitmap : CarrierKind::Wave;
    } else if (!platform::isRegularFile(*carrier)) {
        std::fprintf(stderr, "devadire-cli: %s: no such carrier file (--new-carrier makes one)\n", carrier->c_str());
        return EXIT_IO;
    }
    PasswordOptions password;
    // review lives in this frame, so the pointer in request stays valid through protect and
    // through the report after it.
    DetectabilityReview review;
    ProtectRequest request;
    if (!ParsePasswordOptions(*arguments, password) || !ParseEmbeddingOption(*arguments, request.embedding))
        return EXIT_USAGE;
    DocumentSession session(password, choice);
    request.kind = DocumentKind::Carrier;
    request.review = &review;
    if (!newKind)
        request.target = *carrier; // a new carrier is made by the chooser once the size is known
    int result = protect(session, arguments->positional(), *carrier, request, "Hid");
    if (result == EXIT_OK)
        ReportHideDetectability(review);
    return result;
}

} // namespace devadire::cli
