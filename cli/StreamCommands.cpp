/*
 * Runs the raw stream commands. write reads all of standard input into memory, asks a new password
 * and, if needed, makes a carrier. It then locks the target and writes the bytes through
 * CCryptedCarrier in 64 KiB pieces. read asks the existing password and copies the stream to
 * standard output piece by piece. RunStreamCommand parses the options, installs the Password
 * component in a CComponentSet that both actions ask through, and requires --length for a stream
 * read without a header. The buffers that held input or decrypted bytes are wiped before the
 * functions return.
 */
#include "cli/StreamCommands.h"

#include "app/EngineMessages.h"
#include "app/LocalisedStrings.h"
#include "cli/Arguments.h"
#include "cli/ExitCodes.h"
#include "cli/PasswordSource.h"
#include "cli/TerminalCallback.h"
#include "components/ComponentCalls.h"
#include "document/TargetLock.h"
#include "engine/CCryptedCarrier.h"
#include "engine/DocumentResult.h"
#include "platform/FileSystem.h"
#include "platform/TerminalText.h"
#include "platform/TerminalUserInterface.h"
#include "platform/Wipe.h"
#include "providers/CPathCarrierCreator.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace devadire::cli {

namespace {

// Size of one read from standard input, one carrier write and one carrier read.
constexpr size_t PIECE = 64 * 1024;
constexpr uint64_t MAX_STREAM = 0xFFFFFFFFull - 4; // the stored length field is 32 bits

const char* STREAM_USAGE
    = "usage: devadire-cli stream write TARGET [--no-header] [--create] [--password-file F | --password-fd N]\n"
      "       devadire-cli stream read TARGET [--no-header --length N] [--password-file F | --password-fd N]\n"
      "\n"
      "write: encrypts the bytes of standard input into TARGET: a container when TARGET ends in .vef,\n"
      "       else hidden in the carrier TARGET (BMP/DIB, WAV, VOC or a text file).\n"
      "read:  writes the stream stored in TARGET to standard output.\n"
      "--no-header   no stream header (password check byte, version, length) before the data;\n"
      "              reading such a stream needs --length.\n"
      "--create      when TARGET does not exist, make a new carrier for the data there: a picture when\n"
      "              TARGET ends in .bmp, a sound when it ends in .wav.\n"
      "The password is asked on the terminal without echo unless --password-file or --password-fd\n"
      "gives it (the first line).\n";

// A decimal number of at most `limit`; nullopt for anything else.
std::optional<uint64_t> parseCount(const std::string& text, uint64_t limit)
{
    // At most twelve digits keep the value below 10^12, so the sum can never overflow uint64_t;
    // signs, spaces and an empty text are rejected, e.g. "-1" fails at '-' while "0042" gives 42.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // e.g. with the limit 1 << 20, "1048576" passes and "1048577" gives nullopt.
    if (value > limit)
        return std::nullopt;
    return value;
}

bool endsWithVef(const std::string& path)
{
    // The test ignores case, so "a.VEF" matches; a path shorter than four characters is compared
    // whole and so never matches.
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".vef";
}

bool parsePasswordOptions(const Arguments& arguments, PasswordOptions& options)
{
    // Both options can be set at once; the descriptor must be a plain decimal number of at most 1
    // << 20.
    if (auto file = arguments.value("password-file"))
        options.file = *file;
    if (auto fd = arguments.value("password-fd")) {
        auto number = parseCount(*fd, 1 << 20);
        if (!number)
            return false;
        options.fd = static_cast<int>(*number);
    }
    return true;
}

bool readAllInput(std::vector<uint8_t>& data)
{
    uint8_t block[PIECE];
    for (;;) {
        // Reads until end of input; EINTR retries the read and any other error fails.
        ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            WipeBuffer(block, sizeof block);
            return false;
        }
        if (got == 0)
            break;
        // The size is tested after appending, so data can pass MAX_STREAM by less than one block
        // before the failure; data itself is not wiped here, since the caller's DataWiper does
        // that.
        data.insert(data.end(), block, block + got);
        if (data.size() > MAX_STREAM) {
            WipeBuffer(block, sizeof block);
            return false;
        }
    }
    // block is a stack buffer of plain input and is wiped on every return path.
    WipeBuffer(block, sizeof block);
    return true;
}

bool writeAllOutput(const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        // A short write moves past the bytes written and loops for the rest; EINTR retries.
        ssize_t put = ::write(STDOUT_FILENO, bytes, count);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

// The password for `target` from the Password component; empty when there is none (the component
// has said why).
SecretString askPassword(CComponentSet& components, const std::string& target, PasswordPurpose purpose)
{
    // The caller picks New for a write and Existing for a read, and the component asks
    // accordingly.
    PasswordRequest request;
    request.file = target;
    request.purpose = purpose;
    request.prompt = "Password for " + target + ": ";
    return AskPassword(components, request);
}

// Makes a new carrier at `target` that holds `bytes` data bytes, through the carrier chooser.
bool createCarrier(CComponentSet& components, const std::string& target, size_t bytes)
{
    CarrierChoiceOptions options;
    options.path = target;
    // The factory captures a copy of the options and prints the creator's messages on standard
    // error.
    components.SetCarrierCreatorFactory([options] {
        return std::make_shared<CPathCarrierCreator>(
            options, [](const std::string& message) { std::fprintf(stderr, "devadire-cli: %s\n", message.c_str()); });
    });
    CComponentUse chooser(components, ComponentKind::CarrierCreator);
    CarrierPaths paths;
    // The size is checked against 32 bits before the narrowing cast; a chooser that settles on a
    // path other than target also counts as failure.
    return chooser && bytes <= 0xFFFFFFFFu && ChooseCarrierForBytes(components, uint32_t(bytes), paths)
        && paths.chosen == target;
}

int streamWrite(const std::string& target, bool withHeader, bool create, CComponentSet& components)
{
    // DataWiper wipes the input buffer on every return from this function, the early ones
    // included.
    std::vector<uint8_t> data;
    struct DataWiper
    {
        std::vector<uint8_t>& bytes;
        ~DataWiper() { WipeBuffer(bytes.data(), bytes.size()); }
    } wiper{data};
    // All input is read before the password is asked, so the full length is known both for Open
    // and for sizing a new carrier.
    if (!readAllInput(data)) {
        std::fprintf(stderr, "devadire-cli: cannot read standard input (or it exceeds 4 GiB)\n");
        return EXIT_IO;
    }
    SecretString password = askPassword(components, target, PasswordPurpose::New);
    if (password.str().empty())
        return EXIT_PASSWORD;
    // A container is created by the engine itself.
    if (create && !platform::exists(target) && !endsWithVef(target) && !createCarrier(components, target, data.size()))
        return EXIT_IO;
    // Held until the new stream is in place, as every other write of the tool does.
    TargetLock lock;
    // The lock is taken after any carrier was made and before Open; a busy target shows the
    // engine's TARGET_BUSY text, then the lock's own message.
    if (auto taken = lock.Take(target); taken.isError()) {
        platform::TerminalUserInterface ui;
        ShowEngineError(DocumentResult::TARGET_BUSY, true, ui, ActiveLanguage());
        std::fprintf(stderr, "devadire-cli: %s\n", platform::EscapeForTerminal(taken.error().message).c_str());
        return EXIT_IO;
    }
    TerminalCallback terminal;
    CCryptedCarrier carrier;
    // The whole length goes to Open up front; a refusal returns EXIT_REFUSED before anything is
    // written.
    if (!carrier.Open(target, OpenMode::Write, terminal.callback(), password.str(), static_cast<int64_t>(data.size()),
                      withHeader))
        return EXIT_REFUSED;
    // Pieces of at most PIECE bytes: 150000 bytes are written as 65536, 65536 and 18928.
    for (size_t at = 0; at < data.size(); at += PIECE) {
        if (!carrier.Write(data.data() + at, std::min(PIECE, data.size() - at))) {
            std::fprintf(stderr, "devadire-cli: writing %s failed; it was left as it was\n",
                         platform::EscapeForTerminal(target).c_str());
            return EXIT_IO;
        }
    }
    // Close is where the target gets replaced; only after it succeeds is the lock told to Keep,
    // and every earlier return leaves the lock without that call.
    if (!carrier.Close()) {
        std::fprintf(stderr, "devadire-cli: %s could not be replaced; it was left as it was\n",
                     platform::EscapeForTerminal(target).c_str());
        return EXIT_IO;
    }
    lock.Keep();
    return EXIT_OK;
}

int streamRead(const std::string& target, bool withHeader, int64_t length, CComponentSet& components)
{
    SecretString password = askPassword(components, target, PasswordPurpose::Existing);
    if (password.str().empty())
        return EXIT_PASSWORD;
    TerminalCallback terminal;
    CCryptedCarrier carrier;
    if (!carrier.Open(target, OpenMode::Read, terminal.callback(), password.str(), length, withHeader))
        return EXIT_REFUSED;
    std::vector<uint8_t> piece(PIECE);
    int result = EXIT_OK;
    // The loop runs until the carrier has nothing remaining; a Read shorter than asked means the
    // target holds less than its stream claims.
    while (carrier.Remaining() > 0) {
        size_t count = std::min<size_t>(PIECE, carrier.Remaining());
        size_t got = carrier.Read(piece.data(), count);
        if (got < count) {
            std::fprintf(stderr, "devadire-cli: %s ends before its stream does\n",
                         platform::EscapeForTerminal(target).c_str());
            result = EXIT_IO;
            break;
        }
        if (!writeAllOutput(piece.data(), count)) {
            std::fprintf(stderr, "devadire-cli: cannot write standard output\n");
            result = EXIT_IO;
            break;
        }
    }
    // piece held decrypted bytes and is wiped whether the loop ended normally or by break.
    WipeBuffer(piece.data(), piece.size());
    return result;
}

} // namespace

int RunStreamCommand(const std::vector<std::string>& words)
{
    // help is handled here as a plain flag: it prints the usage to standard output with EXIT_OK,
    // while every usage error prints it to standard error.
    Arguments arguments(words, {"password-file", "password-fd", "length"}, {"no-header", "create", "help"});
    if (arguments.flag("help")) {
        std::fputs(STREAM_USAGE, stdout);
        return EXIT_OK;
    }
    const auto& positional = arguments.positional();
    // Exactly two positional words are accepted: the action and the target.
    if (!arguments.ok() || positional.size() != 2 || (positional[0] != "write" && positional[0] != "read")) {
        if (!arguments.ok())
            std::fprintf(stderr, "devadire-cli: %s\n", arguments.error().c_str());
        std::fputs(STREAM_USAGE, stderr);
        return EXIT_USAGE;
    }
    PasswordOptions passwordOptions;
    if (!parsePasswordOptions(arguments, passwordOptions)) {
        std::fprintf(stderr, "devadire-cli: --password-fd needs a descriptor number\n");
        return EXIT_USAGE;
    }
    CComponentSet components;
    InstallPasswordComponent(components, passwordOptions);
    // The Password component is created before either action runs, since both ask through it.
    if (!components.Create(ComponentKind::Password)) {
        std::fprintf(stderr, "devadire-cli: INTERNAL ERROR: Password Component Init Error\n");
        return EXIT_PASSWORD;
    }
    bool withHeader = !arguments.flag("no-header");
    const std::string& target = positional[1];
    if (positional[0] == "write")
        return streamWrite(target, withHeader, arguments.flag("create"), components);

    // LENGTH_NOT_GIVEN marks an absent --length; a given one is bounded by MAX_STREAM, just as a
    // written stream is.
    int64_t length = LENGTH_NOT_GIVEN;
    if (auto text = arguments.value("length")) {
        auto parsed = parseCount(*text, MAX_STREAM);
        if (!parsed) {
            std::fprintf(stderr, "devadire-cli: --length needs a byte count\n");
            return EXIT_USAGE;
        }
        length = static_cast<int64_t>(*parsed);
    }
    // Without a header nothing in the target gives the length, so it must come from the command
    // line.
    if (!withHeader && length == LENGTH_NOT_GIVEN) {
        std::fprintf(stderr, "devadire-cli: reading without a header needs --length\n");
        return EXIT_USAGE;
    }
    return streamRead(target, withHeader, length, components);
}

} // namespace devadire::cli
