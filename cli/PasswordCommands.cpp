// pw: Password Management from the terminal, on a list kept in a container or carrier file or on
// a smart card.
#include "cli/PasswordCommands.h"

#include "app/LocalisedStrings.h"
#include "cli/CommandLine.h"
#include "cli/DocumentSession.h"
#include "cli/ExitCodes.h"
#include "components/ComponentCalls.h"
#include "engine/DocumentResult.h"
#include "engine/Fingerprint.h"
#include "passwords/CPasswordListCard.h"
#include "passwords/CPasswordListFile.h"
#include "passwords/CSmartCardDevice.h"
#include "passwords/CardMessages.h"
#include "passwords/EntryLabels.h"
#include "platform/FileSystem.h"
#include "platform/TerminalText.h"
#include "platform/TerminalUserInterface.h"
#include "platform/TextCodec.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace devadire::cli {

namespace {

const char* PW_USAGE
    = "usage: devadire-cli pw COMMAND [ARGUMENTS]   ('devadire-cli pw COMMAND --help' tells more)\n"
      "\n"
      "A password list lives in a container (.vef) or carrier file, or on a smart card.\n"
      "\n"
      "  new FILE                          start an empty list in a new container or a carrier\n"
      "  list FILE                         show the entries: description, type, info, expiry, days left\n"
      "  show FILE NAME [--reveal]         show one entry; secrets only with --reveal\n"
      "  add FILE --type TYPE --name NAME  add an entry (see 'pw add --help')\n"
      "  edit FILE NAME ...                change an entry (see 'pw edit --help')\n"
      "  rm FILE NAME                      delete an entry\n"
      "  fingerprint-check FILE [NAME]     compare stored fingerprints with the files and folders\n"
      "  card status                       the smart card's state\n"
      "  card load                         show the list on the smart card\n"
      "  card save FILE                    put the list of FILE on the smart card\n"
      "  copy-to-card FILE NAME...         add entries of FILE to the list on the card\n"
      "  copy-from-card FILE NAME...       add entries of the card's list to FILE\n"
      "\n"
      "The password of FILE comes from --password-file F or --password-fd N, else the terminal.\n"
      "The card's password comes from --card-password-file F or --card-password-fd N, else the terminal.\n"
      "The card driver is libscard32.so beside the program or on the library path, or the library\n"
      "named by $DEVADIRE_SCARD_LIBRARY.\n";

const char* NEW_USAGE = "usage: devadire-cli pw new FILE [--force] [--format sealed|classic]\n"
                        "                          [--password-file F | --password-fd N]\n"
                        "\n"
                        "Writes an empty password list into FILE: a new container when FILE ends in .vef\n"
                        "(--force replaces an existing one), else the existing carrier FILE.\n"
                        "--format sealed   a sealed container, which only this and later versions open\n";

const char* LIST_USAGE = "usage: devadire-cli pw list FILE [--password-file F | --password-fd N]\n";

const char* SHOW_USAGE = "usage: devadire-cli pw show FILE NAME [--type TYPE] [--reveal]\n"
                         "                           [--password-file F | --password-fd N]\n"
                         "\n"
                         "Shows every field of the entry named NAME. Passwords, keys, codes and TANs show\n"
                         "as ******** unless --reveal is given.\n";

const char* ADD_USAGE
    = "usage: devadire-cli pw add FILE --type TYPE --name NAME [--info TEXT] [--expires YYYY-MM-DD]\n"
      "                          [--field TAG=VALUE]... [--path PATH] [--bit-level N]\n"
      "                          [--secret-file F | --secret-fd N | --no-secret]\n"
      "                          [--password-file F | --password-fd N]\n"
      "\n"
      "TYPE is a type code or one of: password, keylink, pkex, fingerprint, user, online, pop3,\n"
      "tonline, compuserve, aol, bank, mobile. The entry's own password is read from --secret-file or\n"
      "--secret-fd (first line) or asked on the terminal; --no-secret leaves it empty. --field sets a\n"
      "text field by its tag (see 'pw show'). A keylink or fingerprint entry takes --path, and the\n"
      "fingerprint of that file or folder is stored with it.\n";

const char* EDIT_USAGE = "usage: devadire-cli pw edit FILE NAME [--type TYPE] [--name NEW] [--info TEXT]\n"
                         "                           [--expires YYYY-MM-DD | --expires never] [--field TAG=VALUE]...\n"
                         "                           [--new-secret [--secret-file F | --secret-fd N]]\n"
                         "                           [--password-file F | --password-fd N]\n"
                         "\n"
                         "Changes the entry named NAME (--type picks one among entries of the same name).\n";

const char* RM_USAGE = "usage: devadire-cli pw rm FILE NAME [--type TYPE] [--password-file F | --password-fd N]\n";

const char* CHECK_USAGE
    = "usage: devadire-cli pw fingerprint-check FILE [NAME] [--update] [--password-file F | --password-fd N]\n"
      "\n"
      "Compares the fingerprint stored in each entry (or in the entry NAME) with the file or folder\n"
      "it names. Exit code 0: all match; 2: one does not. --update stores the current fingerprints.\n";

const char* CARD_USAGE = "usage: devadire-cli pw card status\n"
                         "       devadire-cli pw card load [--card-password-file F | --card-password-fd N]\n"
                         "       devadire-cli pw card save FILE [--card-password-file F | --card-password-fd N]\n"
                         "                                      [--password-file F | --password-fd N]\n";

const char* COPY_USAGE = "usage: devadire-cli pw copy-to-card|copy-from-card FILE NAME... [--card-password-file F | "
                         "--card-password-fd N]\n"
                         "                                                  [--password-file F | --password-fd N]\n"
                         "\n"
                         "Adds the entries named NAME from FILE to the list on the card, or from the card to FILE.\n";

// Ids of localised texts used as list headings and fingerprint-check results, read through
// GetString and GetEntryLabel.
constexpr uint32_t STRING_DESCRIPTION = 1172;
constexpr uint32_t STRING_INFO = 1173;
constexpr uint32_t STRING_GOOD_THROUGH = 1175;
constexpr uint32_t STRING_DAYS_LEFT = 1176;
constexpr uint32_t STRING_TYPE = 1177;
constexpr uint32_t LABEL_MATCH = 2501;
constexpr uint32_t LABEL_NO_MATCH = 2502;
constexpr uint32_t LABEL_UPDATED = 2503;

// Shown in place of any secret field unless --reveal is given.
const char* MASK = "********";

// --NAME-file and --NAME-fd, as for the file's password.
bool parseSourceOptions(const Arguments& arguments, const std::string& name, PasswordOptions& options)
{
    // Both options may be given, and each value found is stored. The descriptor must be a whole
    // number from 0 to 1048576 (1 << 20), so 'x3', '-1' and an empty value print a message and
    // return false.
    if (auto file = arguments.value(name + "-file"))
        options.file = *file;
    if (auto fd = arguments.value(name + "-fd")) {
        char* end = nullptr;
        long number = std::strtol(fd->c_str(), &end, 10);
        if (fd->empty() || *end != '\0' || number < 0 || number > (1 << 20)) {
            std::fprintf(stderr, "devadire-cli: --%s-fd needs a descriptor number\n", name.c_str());
            return false;
        }
        options.fd = static_cast<int>(number);
    }
    return true;
}

// A secret from a file, a descriptor or the terminal; empty when none could be had.
SecretString askSecret(const PasswordOptions& options, const std::string& prompt, PasswordPurpose purpose)
{
    // A component set of its own, fed only from `options`, so this secret never comes from the
    // source given for the file's password.
    CComponentSet components;
    InstallPasswordComponent(components, options);
    // If the Password component cannot be started, the empty result tells callers that no secret
    // came.
    if (!components.Create(ComponentKind::Password))
        return {};
    PasswordRequest request;
    request.purpose = purpose;
    request.prompt = prompt;
    return AskPassword(components, request);
}

// Names accepted for --type; parseType tries them before it reads a number.
const std::pair<const char*, uint8_t> TYPE_NAMES[] = {
    {"password", EntryType::PASSWORD},
    {"keylink", EntryType::KEYLINK},
    {"pkex", EntryType::PKEX_KEY_PAIR},
    {"fingerprint", EntryType::FINGERPRINT},
    {"user", EntryType::USER_ACCOUNT},
    {"online", EntryType::ONLINE_ACCOUNT},
    {"pop3", EntryType::POP3_ACCOUNT},
    {"tonline", EntryType::TONLINE_ACCOUNT},
    {"compuserve", EntryType::COMPUSERVE_ACCOUNT},
    {"aol", EntryType::AOL_ACCOUNT},
    {"bank", EntryType::BANK_ACCOUNT},
    {"mobile", EntryType::MOBILE_PHONE},
};

std::optional<long> parseNumber(const std::string& text, long low, long high)
{
    // At most nine characters, so strtol cannot overflow even a 32-bit long ('999999999' still
    // fits). Longer words are refused even when in range, such as '0000000001'.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    // The whole word must be the number and lie within [low, high]; '12a' stops at 'a' and fails.
    if (*end != '\0' || number < low || number > high)
        return std::nullopt;
    return number;
}

std::optional<uint8_t> parseType(const std::string& text)
{
    for (const auto& [name, code] : TYPE_NAMES) {
        if (text == name)
            return code;
    }
    // Any other code is accepted as a number from 0 to 255, so '7' gives type 7 and '300' is
    // refused.
    if (auto number = parseNumber(text, 0, 255))
        return static_cast<uint8_t>(*number);
    std::fprintf(stderr, "devadire-cli: unknown entry type '%s'\n", text.c_str());
    return std::nullopt;
}

std::optional<CValueDate> parseDate(const std::string& text)
{
    int year = 0, month = 0, day = 0;
    char tail = 0;
    // Exactly three conversions are needed: any text after the day fills `tail`, makes sscanf
    // return 4 and rejects the date. Month and day are range-checked before the CValueDate is
    // built, and IsValid then refuses a day the month does not have, such as a 31st in a 30-day
    // month.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3 && month >= 1 && month <= 12
        && day >= 1 && day <= 31) {
        CValueDate date(year, static_cast<uint8_t>(month), static_cast<uint8_t>(day));
        if (date.IsValid())
            return date;
    }
    std::fprintf(stderr, "devadire-cli: '%s' is not a date (YYYY-MM-DD)\n", text.c_str());
    return std::nullopt;
}

// One --field option taken from the command line.
struct FieldValue
{
    ValueTag tag;
    std::string value; // UTF-8
};

// Takes every "--field TAG=VALUE" (or "--field=TAG=VALUE") out of `words`.
bool takeFields(std::vector<std::string>& words, std::vector<FieldValue>& fields)
{
    // Words that are not --field options are kept in order and replace `words` at the end, so the
    // later parse never sees --field.
    std::vector<std::string> rest;
    for (size_t index = 0; index < words.size(); ++index) {
        std::string assignment;
        // The separate form takes the next word, and a --field at the very end of the words is an
        // error.
        if (words[index] == "--field") {
            if (index + 1 >= words.size()) {
                std::fprintf(stderr, "devadire-cli: --field needs TAG=VALUE\n");
                return false;
            }
            assignment = words[++index];
        } else if (words[index].rfind("--field=", 0) == 0) {
            assignment = words[index].substr(8);
        } else {
            rest.push_back(words[index]);
            continue;
        }
        // Only the first '=' splits, so '12=a=b' gives tag 12 and the value 'a=b'. Without any '='
        // the whole word is read as the tag, and the check below refuses it.
        size_t equals = assignment.find('=');
        auto tag = parseNumber(assignment.substr(0, equals), 0, 65535);
        if (equals == std::string::npos || !tag) {
            std::fprintf(stderr, "devadire-cli: --field needs TAG=VALUE with a numeric tag, not '%s'\n",
                         assignment.c_str());
            return false;
        }
        fields.push_back({static_cast<ValueTag>(*tag), assignment.substr(equals + 1)});
    }
    words = rest;
    return true;
}

// Applies --field values; the fields with options of their own and byte blocks are refused.
bool applyFields(CPasswordEntry& entry, const std::vector<FieldValue>& fields)
{
    // Fields are applied in command-line order; the first refused field returns false, with the
    // earlier ones already set on `entry`.
    for (const auto& field : fields) {
        switch (field.tag) {
        // These tags are refused here; description, type, expiry, info and password are set
        // through their own options.
        case EntryTag::DESCRIPTION:
        case EntryTag::TYPE:
        case EntryTag::RESERVED:
        case EntryTag::EXPIRY:
        case EntryTag::INFO:
        case EntryTag::PASSWORD:
            std::fprintf(stderr, "devadire-cli: field %u has an option of its own\n", field.tag);
            return false;
        case EntryTag::PRIVATE_KEY:
        case EntryTag::PUBLIC_KEY:
        case EntryTag::FINGERPRINT:
            std::fprintf(stderr, "devadire-cli: field %u is not a text\n", field.tag);
            return false;
        // The bit level is stored as a byte, so its text must be a number from 0 to 255.
        case EntryTag::BIT_LEVEL: {
            auto level = parseNumber(field.value, 0, 255);
            if (!level) {
                std::fprintf(stderr, "devadire-cli: the bit level is a number from 0 to 255\n");
                return false;
            }
            entry.SetByte(field.tag, static_cast<uint8_t>(*level));
            break;
        }
        // Any other tag is stored as text, converted from UTF-8 to the stored encoding.
        default:
            entry.SetText(field.tag, platform::toStoredText(field.value));
            break;
        }
    }
    return true;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): 'é' is the two bytes 0xC3
// 0xA9 and counts as 1. Columns are padded by this count rather than by bytes.
size_t displayWidth(const std::string& text)
{
    size_t width = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++width;
    }
    return width;
}

void printList(const CPasswordList& source)
{
    // Sorts a copy, so the caller's list keeps its order and its indices.
    CPasswordList list = source;
    list.Sort();
    std::vector<std::vector<std::string>> rows;
    // The heading row goes into `rows` first, so the column widths account for it.
    rows.push_back({GetString(STRING_DESCRIPTION), GetString(STRING_TYPE), GetString(STRING_INFO),
                    GetString(STRING_GOOD_THROUGH), GetString(STRING_DAYS_LEFT)});
    CValueDate today = CValueDate::Now();
    for (size_t index = 0; index < list.GetCount(); ++index) {
        CPasswordEntry entry = list.GetEntry(index);
        rows.push_back({platform::EscapeForTerminal(platform::fromStoredText(entry.GetDescription())),
                        entry.GetColumnText(EntryColumn::TYPE, today),
                        platform::EscapeForTerminal(entry.GetColumnText(EntryColumn::INFO, today)),
                        entry.GetColumnText(EntryColumn::EXPIRY, today),
                        entry.GetColumnText(EntryColumn::DAYS_LEFT, today)});
    }
    // The widest display width in each column, taken over all rows.
    std::vector<size_t> widths(5, 0);
    for (const auto& row : rows) {
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], displayWidth(row[column]));
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            // Every cell but the last is padded to its column's width plus two spaces: in a column
            // 11 wide, a 4-character cell gets 9 spaces.
            if (column + 1 < row.size())
                line += std::string(widths[column] - displayWidth(row[column]) + 2, ' ');
        }
        // Trailing spaces are trimmed, which matters when the last columns of a row are empty.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

// The index of the one entry named `name` (of type `type` when given); nothing, after a
// message, when there is none or more than one.
std::optional<size_t> findEntry(const CPasswordList& list, const std::string& name, std::optional<uint8_t> type)
{
    // The name is compared in its stored encoding, and only exact matches count.
    std::string stored = platform::toStoredText(name);
    std::vector<size_t> found;
    for (size_t index = 0; index < list.GetCount(); ++index) {
        CPasswordEntry entry = list.GetEntry(index);
        if (entry.GetDescription() == stored && (!type || entry.GetType() == *type))
            found.push_back(index);
    }
    // Exactly one match is needed; none or several print a message and give nothing, which callers
    // turn into EXIT_REFUSED.
    if (found.size() == 1)
        return found[0];
    if (found.empty())
        std::fprintf(stderr, "devadire-cli: no entry named '%s'\n", name.c_str());
    else
        std::fprintf(stderr, "devadire-cli: %zu entries are named '%s'; --type picks one\n", found.size(),
                     name.c_str());
    return std::nullopt;
}

// A password list file opened through a document session.
class ListSession
{
public:
    // m_session is declared before m_file, so it is built first and m_file can bind to its
    // document.
    ListSession(const PasswordOptions& password, const std::string& path)
        : m_session(password, ExistingFile(path))
        , m_file(m_session.Document())
        , m_path(path)
    { }

    // Returns EXIT_PASSWORD when the session is not ready and EXIT_IO for a missing file, both
    // before any password is asked; otherwise it returns the session's exit code for the open
    // result. A failure text is printed for every result except OK and NO_PASSWORD.
    int Open()
    {
        if (!m_session.Ready())
            return EXIT_PASSWORD;
        if (!platform::exists(m_path)) {
            std::fprintf(stderr, "devadire-cli: %s: no such file\n", m_path.c_str());
            return EXIT_IO;
        }
        int32_t result = m_file.Open(m_path, m_session.AskPassword(m_path, CPasswordListFile::OpenPrompt(m_path)));
        if (result != DocumentResult::OK && result != DocumentResult::NO_PASSWORD)
            std::fprintf(stderr, "devadire-cli: %s\n", CPasswordListFile::OpenFailureText(m_path, result).c_str());
        return m_session.Report(result);
    }

    // Writes back the way the document was opened: its kind and target path are taken from the
    // document itself.
    int Save()
    {
        CDevadireDoc& document = m_session.Document();
        CDevadireDoc::SaveRequest request;
        request.kind = document.Kind();
        request.target = document.TargetPath();
        return m_session.Report(m_file.Save(request));
    }

    CPasswordList& List() { return m_file.List(); }
    CPasswordListFile& File() { return m_file; }
    DocumentSession& Session() { return m_session; }

private:
    DocumentSession m_session;
    CPasswordListFile m_file;
    std::string m_path;
};

// Turns one field into display text. Secrets are masked unless `reveal`, texts are converted from
// the stored encoding, and numbers are printed in decimal.
std::string fieldText(const CTypedValue& value, bool reveal)
{
    if (IsSecretField(value.Tag()) && !reveal)
        return MASK;
    switch (value.Type()) {
    case ValueType::Text:
    case ValueType::String:
        return platform::fromStoredText(value.TextValue());
    case ValueType::Byte:
        return std::to_string(value.ByteValue());
    case ValueType::Long:
        return std::to_string(value.LongValue());
    case ValueType::Block:
        // A fingerprint block of exactly one SHA-1 digest is shown in fingerprint form; any other
        // block, including a fingerprint of another size, is shown as upper-case hex with no
        // separators.
        if (value.Tag() == EntryTag::FINGERPRINT && value.Bytes().size() == CSha1::DIGEST_SIZE) {
            Sha1Digest digest{};
            std::copy(value.Bytes().begin(), value.Bytes().end(), digest.begin());
            return FingerprintDisplay(digest);
        }
        return HexText(value.Bytes().data(), value.Bytes().size(), HexCase::Upper, "");
    default:
        // Unknown value types show their numeric type code.
        return "(value of type " + std::to_string(static_cast<int>(value.Type())) + ")";
    }
}

// Prints the description, the type name with its code, and the expiry (with the days left when one
// is set), then every other field as 'label [tag] text'.
void printEntry(const CPasswordEntry& entry, bool reveal)
{
    uint8_t type = entry.GetType();
    std::printf("%s %s\n", GetEntryLabel(1201).c_str(),
                platform::EscapeForTerminal(platform::fromStoredText(entry.GetDescription())).c_str());
    std::printf("%s: %s (%u)\n", GetString(STRING_TYPE).c_str(), entry.GetTypeName().c_str(), type);
    std::printf("%s %s", GetEntryLabel(1204).c_str(), entry.GetExpiryText().c_str());
    if (entry.HasExpiry())
        std::printf(" (%s)", entry.GetDaysLeftText().c_str());
    std::printf("\n");
    for (size_t index = 0; index < entry.Count(); ++index) {
        const CTypedValue& value = entry.At(index);
        ValueTag tag = value.Tag();
        // Description, type and expiry are already printed above, and the reserved field is not
        // shown.
        if (tag == EntryTag::DESCRIPTION || tag == EntryTag::TYPE || tag == EntryTag::RESERVED
            || tag == EntryTag::EXPIRY)
            continue;
        uint32_t label = FieldLabel(type, tag);
        // A field with no label for this entry type is named by its tag, for example 'Field 40:'.
        std::string name = label ? GetEntryLabel(label) : "Field " + std::to_string(tag) + ":";
        std::string text = fieldText(value, reveal);
        // Multi-line fields continue on indented lines; other control characters show as escapes.
        std::string shown;
        shown.reserve(text.size() * 5 + 1); // one allocation, so that a revealed secret leaves no copies
        size_t lineStart = 0;
        // The <= lets a last segment run after the final newline, so an empty text still prints
        // once. For the text a, CR, LF, b the segments are 'a' (its CR dropped) and 'b', joined by
        // a newline and four spaces.
        while (lineStart <= text.size()) {
            size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
            size_t contentEnd = lineEnd > lineStart && text[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
            std::string line
                = platform::EscapeForTerminal(std::string_view(text).substr(lineStart, contentEnd - lineStart));
            shown += line;
            // Each escaped segment is wiped once it has been copied, so revealed secrets do not
            // stay behind in freed memory.
            WipeString(line);
            if (lineEnd < text.size())
                shown += "\n    ";
            lineStart = lineEnd + 1;
        }
        std::printf("%s [%u] %s\n", name.c_str(), tag, shown.c_str());
        // The raw and escaped forms are wiped as well before the next field.
        WipeString(text);
        WipeString(shown);
    }
}

// Parses the words of a subcommand with the options of the file password and the card password.
// The start of a command on one list file: its words, the file's password options and an optional
// --type. Returns an exit code when the command ends here.
std::optional<int> parseListCommand(const std::vector<std::string>& words, const CommandSyntax& syntax,
                                    std::optional<Arguments>& arguments, PasswordOptions& password,
                                    std::optional<uint8_t>& type)
{
    // Adds --type to the common parse; a bad type name ends the command with EXIT_USAGE.
    if (auto done = ParseCommand(words, syntax, arguments, &password))
        return done;
    if (auto text = arguments->value("type")) {
        if (!(type = parseType(*text)))
            return EXIT_USAGE;
    }
    return std::nullopt;
}

// Starts an empty list. A .vef name gets a new container, and any other name must be an existing
// carrier. All checks run before the session is set up, so nothing is asked when the command
// cannot go on.
int runNew(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    PasswordOptions password;
    if (auto done = ParseCommand(words, {NEW_USAGE, {"format"}, {"force"}, {}, 1, 1, true}, arguments, &password))
        return *done;
    const std::string& path = arguments->positional()[0];
    bool container = HasContainerExtension(path);
    std::optional<ProtectionFormat> format;
    if (!ParseFormatOption(*arguments, format))
        return EXIT_USAGE;
    // Sealed is accepted only for containers; without --format both kinds are written classic.
    if (format == ProtectionFormat::Sealed && !container) {
        std::fprintf(stderr, "devadire-cli: the sealed format is for containers; carriers are written classic\n");
        return EXIT_USAGE;
    }
    // An existing container is replaced only with --force.
    if (container && platform::exists(path) && !arguments->flag("force")) {
        std::fprintf(stderr, "devadire-cli: %s exists; --force replaces it\n", path.c_str());
        return EXIT_USAGE;
    }
    if (!container && !platform::isRegularFile(path)) {
        std::fprintf(stderr, "devadire-cli: %s: no such carrier file (a new list needs a .vef name or a carrier)\n",
                     path.c_str());
        return EXIT_IO;
    }
    DocumentSession session(password, ExistingFile(path));
    if (!session.Ready())
        return EXIT_PASSWORD;
    CPasswordListFile file(session.Document());
    CDevadireDoc::SaveRequest request;
    // Always saves, so the empty list is written even though nothing was changed.
    request.when = SaveWhen::Always;
    request.kind = container ? DocumentKind::Container : DocumentKind::Carrier;
    request.target = path;
    request.format = format.value_or(ProtectionFormat::Classic);
    // The new file password is asked last, after every check has passed.
    request.password = AskNewPassword(session.Components(), path, "New password for %s: ");
    int result = session.Report(file.Save(request));
    if (result == EXIT_OK)
        std::printf("Started an empty password list in %s\n", path.c_str());
    return result;
}

// Opens FILE and prints its entries as a sorted table.
int runList(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    PasswordOptions password;
    if (auto done = ParseCommand(words, {LIST_USAGE, {}, {}, {}, 1, 1, true}, arguments, &password))
        return *done;
    ListSession list(password, arguments->positional()[0]);
    if (int opened = list.Open(); opened != EXIT_OK)
        return opened;
    printList(list.List());
    return EXIT_OK;
}

// Shows one entry. NAME must match exactly one entry, narrowed by --type when several share it.
int runShow(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    PasswordOptions password;
    std::optional<uint8_t> type;
    if (auto done
        = parseListCommand(words, {SHOW_USAGE, {"type"}, {"reveal"}, {}, 2, 2, true}, arguments, password, type))
        return *done;
    ListSession list(password, arguments->positional()[0]);
    if (int opened = list.Open(); opened != EXIT_OK)
        return opened;
    auto index = findEntry(list.List(), arguments->positional()[1], type);
    if (!index)
        return EXIT_REFUSED;
    printEntry(list.List().GetEntry(*index), arguments->flag("reveal"));
    return EXIT_OK;
}

// The entry's own password as the options say; false when one was wanted and none came.
bool takeSecret(const Arguments& arguments, CPasswordEntry& entry)
{
    PasswordOptions source;
    if (!parseSourceOptions(arguments, "secret", source))
        return false;
    // An empty answer counts as no secret. Callers turn false into EXIT_PASSWORD, and --no-secret
    // is the way to leave the field empty.
    SecretString secret = askSecret(source, "Password of the entry: ", PasswordPurpose::New);
    if (secret.str().empty()) {
        std::fprintf(stderr, "devadire-cli: no password for the entry (--no-secret leaves it empty)\n");
        return false;
    }
    // The converted copy is wiped once it has been set on the entry.
    std::string stored = platform::toStoredText(secret.str());
    entry.SetText(EntryTag::PASSWORD, stored);
    WipeString(stored);
    return true;
}

// Takes `words` by value because takeFields removes the --field options from it. The entry is
// built and checked in full before the list file is opened, so a bad option never asks for the
// file's password.
int runAdd(std::vector<std::string> words)
{
    std::vector<FieldValue> fields;
    if (!takeFields(words, fields))
        return EXIT_USAGE;
    std::optional<Arguments> arguments;
    CommandSyntax syntax{ADD_USAGE,
                         {"type", "name", "info", "expires", "path", "bit-level", "secret-file", "secret-fd"},
                         {"no-secret"},
                         {},
                         1,
                         1,
                         true};
    PasswordOptions password;
    if (auto done = ParseCommand(words, syntax, arguments, &password))
        return *done;
    auto typeText = arguments->value("type");
    auto name = arguments->value("name");
    // An empty --name is refused just like a missing one.
    if (!typeText || !name || name->empty()) {
        std::fprintf(stderr, "devadire-cli: pw add needs --type TYPE and --name NAME\n%s", ADD_USAGE);
        return EXIT_USAGE;
    }
    auto type = parseType(*typeText);
    if (!type)
        return EXIT_USAGE;
    auto path = arguments->value("path");
    if (path && !path->empty()) {
        // Entries keep full paths, so that they do not depend on the folder the tool runs in.
        std::string full = platform::resolvedPath(*path);
        // A trailing slash typed on the command line is kept: when 'data/' resolves to a path
        // without the slash, one is appended. If resolving gives nothing, the path stays as typed.
        if (!full.empty())
            path = full + (path->back() == '/' && full.back() != '/' ? "/" : "");
    }
    // --path is allowed only for keylink and fingerprint entries and required only for fingerprint
    // ones; a keylink without it is built as a plain entry of that type.
    if (path && *type != EntryType::KEYLINK && *type != EntryType::FINGERPRINT) {
        std::fprintf(stderr, "devadire-cli: --path belongs to keylink and fingerprint entries\n");
        return EXIT_USAGE;
    }
    if (!path && *type == EntryType::FINGERPRINT) {
        std::fprintf(stderr, "devadire-cli: a fingerprint entry needs --path\n");
        return EXIT_USAGE;
    }
    uint8_t bitLevel = 0;
    if (auto level = arguments->value("bit-level")) {
        auto number = parseNumber(*level, 0, 255);
        if (!number) {
            std::fprintf(stderr, "devadire-cli: the bit level is a number from 0 to 255\n");
            return EXIT_USAGE;
        }
        bitLevel = static_cast<uint8_t>(*number);
    }
    std::optional<CValueDate> expiry;
    if (auto date = arguments->value("expires")) {
        if (!(expiry = parseDate(*date)))
            return EXIT_USAGE;
    }
    std::string info = platform::toStoredText(arguments->value("info").value_or(""));

    CPasswordEntry entry;
    if (*type == EntryType::FINGERPRINT) {
        // The fingerprint is computed now, so an unreadable path fails with EXIT_IO before the
        // file's password is asked.
        auto digest = ComputeFingerprint(*path);
        if (!digest) {
            std::fprintf(stderr, "devadire-cli: %s\n", GetString(1215).c_str());
            return EXIT_IO;
        }
        entry.CreateFingerprint(platform::toStoredText(*name), info, platform::toStoredText(*path), *digest);
    } else if (*type == EntryType::KEYLINK && path) {
        // The KeyLink is built from the path and the bit level, and its description is set
        // afterwards from --name.
        entry.CreateKeyLink(platform::toStoredText(*path), info, "", bitLevel);
        entry.SetText(EntryTag::DESCRIPTION, platform::toStoredText(*name));
    } else {
        entry.SetType(*type);
        entry.SetText(EntryTag::DESCRIPTION, platform::toStoredText(*name));
        entry.SetText(EntryTag::INFO, info);
    }
    if (expiry)
        entry.SetExpiry(*expiry);
    if (!applyFields(entry, fields))
        return EXIT_USAGE;

    ListSession list(password, arguments->positional()[0]);
    if (int opened = list.Open(); opened != EXIT_OK)
        return opened;
    // The entry's own password is asked only after the file has opened, and only without
    // --no-secret.
    if (!arguments->flag("no-secret") && !takeSecret(*arguments, entry))
        return EXIT_PASSWORD;
    // When AddEntry refuses the entry, this is reported as a damaged list and nothing is saved.
    if (!list.List().AddEntry(entry)) {
        std::fprintf(stderr, "devadire-cli: the password list of %s is damaged\n", arguments->positional()[0].c_str());
        return EXIT_REFUSED;
    }
    list.List().Sort();
    return list.Save();
}

// Edits one entry. All options are checked before the file is opened; then the entry is copied,
// changed and put back at the same index.
int runEdit(std::vector<std::string> words)
{
    std::vector<FieldValue> fields;
    if (!takeFields(words, fields))
        return EXIT_USAGE;
    std::optional<Arguments> arguments;
    CommandSyntax syntax{
        EDIT_USAGE, {"type", "name", "info", "expires", "secret-file", "secret-fd"}, {"new-secret"}, {}, 2, 2, true};
    PasswordOptions password;
    std::optional<uint8_t> type;
    if (auto done = parseListCommand(words, syntax, arguments, password, type))
        return *done;
    std::optional<CValueDate> expiry;
    bool never = false;
    if (auto date = arguments->value("expires")) {
        // 'never' clears the expiry; any other value must be a date.
        never = *date == "never";
        if (!never && !(expiry = parseDate(*date)))
            return EXIT_USAGE;
    }
    // An empty --name is refused before the file is opened.
    if (auto name = arguments->value("name"); name && name->empty()) {
        std::fprintf(stderr, "devadire-cli: %s\n", GetEntryLabel(2101).c_str());
        return EXIT_USAGE;
    }

    ListSession list(password, arguments->positional()[0]);
    if (int opened = list.Open(); opened != EXIT_OK)
        return opened;
    // Here --type only selects the entry; the entry's type is not changed.
    auto index = findEntry(list.List(), arguments->positional()[1], type);
    if (!index)
        return EXIT_REFUSED;
    CPasswordEntry entry = list.List().GetEntry(*index);
    if (auto name = arguments->value("name"))
        entry.SetText(EntryTag::DESCRIPTION, platform::toStoredText(*name));
    if (auto info = arguments->value("info"))
        entry.SetText(EntryTag::INFO, platform::toStoredText(*info));
    if (expiry)
        entry.SetExpiry(*expiry);
    if (never)
        entry.ClearExpiry();
    if (!applyFields(entry, fields))
        return EXIT_USAGE;
    // The secret is replaced only with --new-secret, taken from --secret-file, from --secret-fd or
    // by asking.
    if (arguments->flag("new-secret") && !takeSecret(*arguments, entry))
        return EXIT_PASSWORD;
    list.List().ReplaceEntry(*index, entry);
    // Sorted after the replacement, so an entry with a changed name moves to wherever Sort places
    // it.
    list.List().Sort();
    return list.Save();
}

int runRemove(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    PasswordOptions password;
    std::optional<uint8_t> type;
    if (auto done = parseListCommand(words, {RM_USAGE, {"type"}, {}, {}, 2, 2, true}, arguments, password, type))
        return *done;
    ListSession list(password, arguments->positional()[0]);
    if (int opened = list.Open(); opened != EXIT_OK)
        return opened;
    auto index = findEntry(list.List(), arguments->positional()[1], type);
    if (!index)
        return EXIT_REFUSED;
    // Removes exactly the single entry findEntry chose, then saves.
    list.List().RemoveEntry(*index);
    return list.Save();
}

// Compares stored fingerprints with the disk, for one named entry or for every entry. Entries
// without a fingerprint are skipped and count as neither a match nor a mismatch. Returns
// EXIT_REFUSED when any checked entry differs and was not updated.
int runFingerprintCheck(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    PasswordOptions password;
    std::optional<uint8_t> type;
    if (auto done
        = parseListCommand(words, {CHECK_USAGE, {"type"}, {"update"}, {}, 1, 2, true}, arguments, password, type))
        return *done;
    ListSession list(password, arguments->positional()[0]);
    if (int opened = list.Open(); opened != EXIT_OK)
        return opened;
    std::vector<size_t> chosen;
    if (arguments->positional().size() == 2) {
        auto index = findEntry(list.List(), arguments->positional()[1], type);
        if (!index)
            return EXIT_REFUSED;
        chosen.push_back(*index);
    } else {
        for (size_t index = 0; index < list.List().GetCount(); ++index)
            chosen.push_back(index);
    }
    bool allMatch = true;
    bool updated = false;
    // Indices stay valid through the loop, because ReplaceEntry keeps positions and nothing in the
    // loop sorts or removes entries.
    for (size_t index : chosen) {
        CPasswordEntry entry = list.List().GetEntry(index);
        if (!entry.Has(EntryTag::FINGERPRINT))
            continue;
        std::string name = platform::fromStoredText(entry.GetDescription());
        std::string path = platform::fromStoredText(entry.GetText(EntryTag::PATH));
        bool match = entry.CheckFingerprint();
        std::string text = GetEntryLabel(match ? LABEL_MATCH : LABEL_NO_MATCH);
        std::printf("%s (%s):\n%s\n\n", platform::EscapeForTerminal(name).c_str(),
                    platform::EscapeForTerminal(path).c_str(), text.c_str());
        // With --update, a differing fingerprint is replaced by the current one and no longer
        // counts as a mismatch; if the update fails, the entry still counts.
        if (!match && arguments->flag("update")) {
            if (entry.UpdateFingerprint()) {
                list.List().ReplaceEntry(index, entry);
                updated = true;
                std::printf("%s\n\n", GetEntryLabel(LABEL_UPDATED).c_str());
                continue;
            }
            std::fprintf(stderr, "devadire-cli: %s: %s\n", path.c_str(), GetString(1215).c_str());
        }
        allMatch = allMatch && match;
    }
    // The file is saved only when some fingerprint was updated, so a plain check never rewrites
    // it.
    if (updated) {
        if (int saved = list.Save(); saved != EXIT_OK)
            return saved;
    }
    return allMatch ? EXIT_OK : EXIT_REFUSED;
}

// The card and its list, with the card password from the options.
class CardSession
{
public:
    // m_ui is declared first, so the device and the card, built from it in the initialiser list,
    // get a constructed interface. The notice callback reports a card holding no list this
    // password can read, and ignores every other notice.
    explicit CardSession(const PasswordOptions& cardPassword)
        : m_device(m_ui)
        , m_card(m_device, m_ui, [](const EngineNotice& notice) {
            if (notice.kind == CardNoticeKind::BAD_MARKER)
                std::fprintf(stderr, "devadire-cli: the card holds no password list readable with this password\n");
            return 0;
        })
    {
        // The card password comes only from the card-password options; if the component cannot
        // start, Load and Save return EXIT_PASSWORD.
        InstallPasswordComponent(m_components, cardPassword);
        m_ready = m_components.Create(ComponentKind::Password);
        if (!m_ready)
            std::fprintf(stderr, "devadire-cli: INTERNAL ERROR: the Password component could not be started\n");
    }

    int Load()
    {
        if (!m_ready)
            return EXIT_PASSWORD;
        return exitCode(m_card.LoadFromCard(m_components));
    }
    int Save()
    {
        if (!m_ready)
            return EXIT_PASSWORD;
        return exitCode(m_card.SaveToCard(m_components));
    }

    // Needs no password. It starts the device, stops with EXIT_IO when there is no driver, and
    // prints the status code with its meaning. Codes 1 to 8 index MEANING, while 0 and any other
    // code print no text.
    int Status()
    {
        m_device.Initialise();
        if (!m_device.HasDriver()) {
            std::fprintf(stderr, "devadire-cli: no smart-card driver: %s\n", m_device.LibraryDescription().c_str());
            return EXIT_IO;
        }
        int32_t status = m_device.QueryStatus();
        static const char* const MEANING[] = {
            "",
            "card ready",
            "card invalid, or the status could not be read",
            "card locked, or the reader is used by another application",
            "card error",
            "waiting for a card",
            "the card's memory size could not be read",
            "no reader",
            "card present, not yet locked for this application",
        };
        std::printf("%d %s\n", status, status >= 1 && status <= 8 ? MEANING[status] : "");
        // Only READY or VALID counts as success.
        return status == CardStatus::READY || status == CardStatus::VALID ? EXIT_OK : EXIT_REFUSED;
    }

    CPasswordList& List() { return m_card.List(); }

private:
    // Maps a card operation's result to an exit code. A failed open gives EXIT_IO only when no
    // reader was found and EXIT_REFUSED otherwise; any value the switch does not handle gives
    // EXIT_IO.
    int exitCode(CardResult result)
    {
        switch (result) {
        case CardResult::Ok:
            return EXIT_OK;
        case CardResult::Cancelled:
            std::fprintf(stderr, "devadire-cli: no password for the card\n");
            return EXIT_PASSWORD;
        case CardResult::OpenFailed:
            if (m_card.OpenCode() == CardStatus::NO_READER)
                std::fprintf(stderr, "devadire-cli: no smart-card reader found\n");
            return m_card.OpenCode() == CardStatus::NO_READER ? EXIT_IO : EXIT_REFUSED;
        case CardResult::TooLarge:
            return EXIT_REFUSED;
        case CardResult::WriteFailed:
            std::fprintf(stderr, "devadire-cli: writing to the card failed; the card holds no usable list now\n");
            return EXIT_IO;
        case CardResult::LoadFailed:
            return EXIT_REFUSED;
        }
        return EXIT_IO;
    }

    platform::TerminalUserInterface m_ui;
    CComponentSet m_components;
    CSmartCardDevice m_device;
    CPasswordListCard m_card;
    bool m_ready = false;
};

// Dispatches 'card status', 'card load' and 'card save FILE'. The action and the number of words
// must agree, so 'status FILE' falls through to the usage text with EXIT_USAGE.
int runCard(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    PasswordOptions password;
    if (auto done = ParseCommand(words, {CARD_USAGE, {"card-password-file", "card-password-fd"}, {}, {}, 1, 2, true},
                                 arguments, &password))
        return *done;
    PasswordOptions cardPassword;
    // A bad --card-password-fd ends the command before the card is touched.
    if (!parseSourceOptions(*arguments, "card-password", cardPassword))
        return EXIT_USAGE;
    const std::string& action = arguments->positional()[0];
    size_t count = arguments->positional().size();
    CardSession card(cardPassword);
    if (action == "status" && count == 1)
        return card.Status();
    if (action == "load" && count == 1) {
        int loaded = card.Load();
        if (loaded == EXIT_OK)
            printList(card.List());
        return loaded;
    }
    // For save, the file is opened first and its whole list replaces the card's list in memory
    // before writing, so the card's previous list is neither read nor merged.
    if (action == "save" && count == 2) {
        ListSession list(password, arguments->positional()[1]);
        if (int opened = list.Open(); opened != EXIT_OK)
            return opened;
        card.List() = list.List();
        int saved = card.Save();
        if (saved == EXIT_OK)
            std::printf("Saved %zu password entries on the card\n", card.List().GetCount());
        return saved;
    }
    std::fprintf(stderr, "devadire-cli: pw card takes status, load or save FILE\n%s", CARD_USAGE);
    return EXIT_USAGE;
}

// Copies the named entries between FILE and the card, in the direction toCard gives. The file is
// opened and the card loaded before anything changes.
int runCopy(const std::vector<std::string>& words, bool toCard)
{
    std::optional<Arguments> arguments;
    PasswordOptions password;
    std::optional<uint8_t> type;
    if (auto done
        = parseListCommand(words, {COPY_USAGE, {"card-password-file", "card-password-fd", "type"}, {}, {}, 2, 0, true},
                           arguments, password, type))
        return *done;
    PasswordOptions cardPassword;
    if (!parseSourceOptions(*arguments, "card-password", cardPassword))
        return EXIT_USAGE;
    // Every word after FILE is an entry name.
    std::vector<std::string> names(arguments->positional().begin() + 1, arguments->positional().end());

    ListSession file(password, arguments->positional()[0]);
    if (int opened = file.Open(); opened != EXIT_OK)
        return opened;
    CardSession card(cardPassword);
    // A card that cannot be read is never overwritten: it may hold a list under another password.
    if (int loaded = card.Load(); loaded != EXIT_OK)
        return loaded;

    CPasswordList& from = toCard ? file.List() : card.List();
    CPasswordList& to = toCard ? card.List() : file.List();
    std::vector<size_t> chosen;
    // All names are resolved before any entry is added, so one missing or ambiguous name leaves
    // both lists unchanged and saves nothing. --type narrows every name alike, and a name given
    // twice is copied twice.
    for (const auto& name : names) {
        auto index = findEntry(from, name, type);
        if (!index)
            return EXIT_REFUSED;
        chosen.push_back(*index);
    }
    for (size_t index : chosen)
        to.AddEntry(from.GetEntry(index));
    to.Sort();
    // Only the receiving side is saved.
    int saved = toCard ? card.Save() : file.Save();
    if (saved == EXIT_OK)
        std::printf("Copied %zu password entries %s\n", chosen.size(), toCard ? "to the card" : "from the card");
    return saved;
}

} // namespace

// Entry point for 'pw'. With no words it prints the usage to stderr and returns EXIT_USAGE, and a
// help word prints it to stdout with EXIT_OK. Otherwise the first word picks the subcommand, which
// gets the remaining words.
int RunPasswordCommand(const std::vector<std::string>& words)
{
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        std::fputs(PW_USAGE, words.empty() ? stderr : stdout);
        return words.empty() ? EXIT_USAGE : EXIT_OK;
    }
    std::string command = words[0];
    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (command == "new")
        return runNew(rest);
    if (command == "list")
        return runList(rest);
    if (command == "show")
        return runShow(rest);
    if (command == "add")
        return runAdd(rest);
    if (command == "edit")
        return runEdit(rest);
    if (command == "rm")
        return runRemove(rest);
    if (command == "fingerprint-check")
        return runFingerprintCheck(rest);
    if (command == "card")
        return runCard(rest);
    if (command == "copy-to-card")
        return runCopy(rest, true);
    if (command == "copy-from-card")
        return runCopy(rest, false);
    // An unknown command gets both the message and the full usage on stderr.
    std::fprintf(stderr, "devadire-cli: unknown pw command '%s'\n", command.c_str());
    std::fputs(PW_USAGE, stderr);
    return EXIT_USAGE;
}

} // namespace devadire::cli
