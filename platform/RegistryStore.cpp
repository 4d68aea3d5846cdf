/*
 * Keeps settings in one text file per hive, holding keys of typed values, behind the RegistryStore
 * methods. Each public operation goes through readHive or modifyHive, which take an exclusive
 * flock on the hive's lock file and parse the whole file into a sorted map keyed by case-folded
 * paths and names. For a change, modifyHive serializes the whole map and writes it back
 * atomically. A file that fails to parse is renamed aside and reported as REGISTRY_DAMAGED, so the
 * next load finds no file and starts empty. The convenience getters and profile writers collect
 * their errors in m_problems for takeProblems.
 */
#include "platform/RegistryStore.h"

#include "platform/AtomicFile.h"
#include "platform/Environment.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace devadire::platform {

namespace {

// parseHive rejects any first line other than this one exactly, and serializeHive always writes it
// first.
constexpr const char* VERSION_LINE = "DEVADIRE-REGISTRY 1";
// Settings are a few hundred bytes; anything near this limit is not a hive we wrote.
constexpr uint64_t HIVE_SIZE_LIMIT = 16 * 1024 * 1024;

// isInteger says whether text or integer holds the value; name keeps the spelling first stored,
// while the map key is its folded form.
struct Value
{
    std::string name;
    bool isInteger = false;
    std::string text;
    uint32_t integer = 0;
};

// path holds the normalized spelling the key had when it was first created.
struct Key
{
    std::string path;
    std::map<std::string, Value> values; // by folded name
};

// Keys by folded path; std::map keeps the file in a stable, sorted order.
using HiveData = std::map<std::string, Key>;

// Lowercases only ASCII A-Z; every other byte, including those of UTF-8 sequences, passes
// unchanged, so non-ASCII letters of different case stay distinct.
std::string foldCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Splits at every backslash and joins the non-empty pieces, e.g. `\A\\B\` gives `A\B`; an empty or
// all-backslash key gives the empty path.
std::string normalizeKey(const std::string& key)
{
    std::string result;
    size_t start = 0;
    // The <= lets the loop handle the piece after the last backslash; start passes size only after
    // find has returned npos.
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string::npos)
            end = key.size();
        if (end > start) {
            if (!result.empty())
                result += '\\';
            result.append(key, start, end - start);
        }
        start = end + 1;
    }
    return result;
}

// The ancestor must be a prefix followed by a backslash, so "ab\c" is not below "a" and "a" is not
// below itself. The empty ancestor has every non-empty path below it.
bool isBelow(const std::string& foldedPath, const std::string& foldedAncestor)
{
    if (foldedAncestor.empty())
        return true;
    return foldedPath.size() > foldedAncestor.size()
        && foldedPath.compare(0, foldedAncestor.size(), foldedAncestor) == 0
        && foldedPath[foldedAncestor.size()] == '\\';
}

// Length of the valid UTF-8 sequence at `bytes`, or 0 when none starts there.
size_t utf8SequenceLength(const unsigned char* bytes, size_t remaining)
{
    // Overlong forms are rejected by the lead ranges (0xC0, 0xC1 and 0xF5 up are never leads) and
    // by minimum, e.g. E0 80 80 decodes to 0, below 0x800. Surrogates and code points past
    // 0x10FFFF are rejected too.
    unsigned char lead = bytes[0];
    size_t length;
    uint32_t minimum;
    uint32_t codePoint;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off at the end of the text counts as invalid, so escape writes its lead byte
    // as %XX.
    if (remaining < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

enum class EscapeEquals { No, Yes };

// Copies valid multibyte sequences and printable ASCII as they are and writes every other byte as
// %XX in uppercase hex, e.g. tab as %09, '%' as %25, a lone 0xFF byte as %FF. Escaping '%' lets
// unescape invert the result, and escaping control bytes keeps '\n' from splitting a line. With
// EscapeEquals::Yes, '=' becomes %3D, so a name never holds the separator.
std::string escape(const std::string& raw, EscapeEquals escapeEquals)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    size_t i = 0;
    while (i < raw.size()) {
        unsigned char byte = bytes[i];
        size_t length = utf8SequenceLength(bytes + i, raw.size() - i);
        bool plain = length > 1
            || (length == 1 && byte >= 0x20 && byte != 0x7F && byte != '%'
                && !(byte == '=' && escapeEquals == EscapeEquals::Yes));
        if (plain) {
            out.append(raw, i, length);
            i += length;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
            ++i;
        }
    }
    return out;
}

// Decodes the range [from, to) of text; a '%' not followed by two hex digits before `to` fails the
// whole range, and a negative hexDigitValue result counts as a bad digit.
std::optional<std::string> unescape(const std::string& text, size_t from, size_t to)
{
    std::string out;
    out.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Fewer than three characters left means "%" or "%4" at the end of the range.
        if (to - i < 3)
            return std::nullopt;
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>((high << 4) | low);
        i += 2;
    }
    return out;
}

// Accepts 1 to 10 ASCII digits only, so no sign, blank or empty text; leading zeros are allowed.
// Ten digits cannot overflow the 64-bit accumulator, and values above 4294967295, e.g. 9999999999,
// are rejected afterwards.
std::optional<uint32_t> parseInteger(const std::string& text, size_t from, size_t to)
{
    if (from == to || to - from > 10)
        return std::nullopt;
    uint64_t number = 0;
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (number > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(number);
}

struct ParseFailure
{
    // The 1-based line that failed, or 0 when the file had no lines at all.
    size_t line = 0;
    std::string reason;
};

// Parses a hive file; on failure `failure` says where and why.
std::optional<HiveData> parseHive(const std::string& content, ParseFailure& failure)
{
    HiveData data;
    Key* current = nullptr;
    size_t lineNumber = 0;
    size_t start = 0;
    // Records where and why, then yields nullopt, which converts to the empty optional<HiveData>
    // return.
    auto fail = [&](std::string reason) {
        failure = ParseFailure{lineNumber, std::move(reason)};
        return std::nullopt;
    };
    // A last line without '\n' is still parsed, and a trailing '\n' adds no empty line. A '\r'
    // stays part of its line, so a "[key]\r" line fails as having no closing ']'.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        ++lineNumber;
        const size_t length = end - start;
        const size_t lineStart = start;
        start = end + 1;

        // Only a line equal to VERSION_LINE, with nothing after it, passes.
        if (lineNumber == 1) {
            if (content.compare(lineStart, length, VERSION_LINE) != 0)
                return fail("missing version line \"" + std::string(VERSION_LINE) + "\"");
            continue;
        }
        if (length == 0 || content[lineStart] == '#')
            continue;
        if (content[lineStart] == '[') {
            // "[]" opens the key with the empty path.
            if (content[end - 1] != ']' || length < 2)
                return fail("key line without closing ']'");
            auto path = unescape(content, lineStart + 1, end - 1);
            if (!path)
                return fail("bad escape in key path");
            std::string normalized = normalizeKey(*path);
            // A repeated header for the same folded path reopens the existing key, keeping its
            // first spelling and merging values, so a name repeated under both headers still fails
            // as given twice.
            auto [it, inserted] = data.try_emplace(foldCase(normalized));
            if (inserted)
                it->second.path = normalized;
            current = &it->second;
            continue;
        }
        char type = content[lineStart];
        // A value line is the type letter, one space, then name=text; the first '=' ends the name,
        // which is why the writer escapes '=' in names only.
        if ((type != 's' && type != 'i') || length < 2 || content[lineStart + 1] != ' ')
            return fail("unknown line");
        if (!current)
            return fail("value before the first key");
        // The search may run past this line, so an '=' found only on a later line counts as
        // missing.
        size_t equals = content.find('=', lineStart + 2);
        if (equals == std::string::npos || equals >= end)
            return fail("value line without '='");
        auto name = unescape(content, lineStart + 2, equals);
        if (!name)
            return fail("bad escape in value name");
        Value value;
        value.name = *name;
        if (type == 's') {
            auto text = unescape(content, equals + 1, end);
            if (!text)
                return fail("bad escape in string value");
            value.text = std::move(*text);
        } else {
            auto number = parseInteger(content, equals + 1, end);
            if (!number)
                return fail("integer value not a number from 0 to 4294967295");
            value.isInteger = true;
            value.integer = *number;
        }
        // Names collide regardless of ASCII case, so "a" and "A" in one key fail the parse.
        if (!current->values.emplace(foldCase(value.name), std::move(value)).second)
            return fail("value given twice");
    }
    // A zero-byte file fails here; a file holding only the version line is a valid empty hive.
    if (lineNumber == 0)
        return fail("empty file");
    return data;
}

// Keys come in the order of their folded paths and values in the order of their folded names, so
// equal content always gives equal bytes and parseHive reads it back to the same map. Keys without
// values are still written as bare headers, which keeps keys made by createKey.
std::string serializeHive(const HiveData& data)
{
    std::string out = VERSION_LINE;
    out += '\n';
    for (const auto& [folded, key] : data) {
        out += '[';
        out += escape(key.path, EscapeEquals::No);
        out += "]\n";
        for (const auto& [foldedName, value] : key.values) {
            out += value.isInteger ? "i " : "s ";
            out += escape(value.name, EscapeEquals::Yes);
            out += '=';
            out += value.isInteger ? std::to_string(value.integer) : escape(value.text, EscapeEquals::No);
            out += '\n';
        }
    }
    return out;
}

// mkdir -p with mode 0700 for the folders it creates.
ErrorOr<void> makeFolders(const std::string& folder)
{
    if (folder.empty() || isDirectory(folder))
        return {};
    std::string parent = parentFolder(folder);
    // Recursion stops at ".", "/" and where parentFolder returns its input; an existing ancestor
    // ends it earlier through isDirectory.
    if (parent != folder && parent != "." && parent != "/") {
        auto made = makeFolders(parent);
        if (made.isError())
            return made;
    }
    // EEXIST is accepted because another process may create the folder between the check and
    // mkdir; the isDirectory check after it turns a file of that name into ENOTDIR.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Error::fromErrno("mkdir " + folder, errno);
    if (!isDirectory(folder))
        return Error::fromErrno("mkdir " + folder, ENOTDIR);
    return {};
}

// An exclusive flock on "<hive>.lock", released by the destructor (and by the kernel when the
// process dies, so a crash never leaves the store locked).
class HiveLock
{
public:
    HiveLock() = default;
    // The source is left at -1, so only one object closes the descriptor when acquire moves the
    // lock into its result.
    HiveLock(HiveLock&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    HiveLock& operator=(HiveLock&&) = delete;
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    ~HiveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing the last descriptor releases the lock
    }

    // Opens or creates the lock file with mode 0600 and blocks until the exclusive lock is
    // granted, retrying when a signal interrupts flock. O_CLOEXEC keeps spawned programs from
    // inheriting the descriptor and with it the lock. On failure the local lock's destructor
    // closes the descriptor; the lock file is never removed.
    static ErrorOr<HiveLock> acquire(const std::string& hivePath)
    {
        std::string path = hivePath + ".lock";
        HiveLock lock;
        lock.m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock.m_fd < 0)
            return Error::fromErrno("open " + path, errno);
        while (::flock(lock.m_fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return Error::fromErrno("flock " + path, errno);
        }
        return lock;
    }

private:
    // -1 means no descriptor is held.
    int m_fd = -1;
};

std::string timestamp()
{
    // Local time as YYYYMMDD-HHMMSS, 15 characters, well within the 32-byte buffer.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Renames a damaged hive file out of the way and returns the name it got.
ErrorOr<std::string> keepAside(const std::string& path)
{
    // While the name is taken, suffixes -2, -3 and so on are tried, e.g. a second damage within
    // the same second gets -2; once -1000 is taken as well, it gives up.
    std::string base = path + ".damaged-" + timestamp();
    std::string aside = base;
    for (int attempt = 2; exists(aside); ++attempt) {
        if (attempt > 1000)
            return Error::withMessage("no free name to keep " + path + " aside");
        aside = base + "-" + std::to_string(attempt);
    }
    auto renamed = renameFile(path, aside);
    if (renamed.isError())
        return renamed.error();
    return aside;
}

Error damaged(const std::string& path, const std::string& reason)
{
    // Moves the file aside as a side effect, so the next load finds no file and returns an empty
    // hive; when the rename fails the damaged file stays and every later load fails again.
    std::string message = "registry file " + path + " is damaged (" + reason + ")";
    auto aside = keepAside(path);
    if (aside.isError())
        return Error{REGISTRY_DAMAGED, message + "; it could not be kept aside: " + aside.error().message};
    return Error{REGISTRY_DAMAGED, message + "; it was kept as " + aside.value() + " and the store starts empty"};
}

// Reads a hive under its lock. A missing file is an empty hive.
ErrorOr<HiveData> loadHive(const std::string& path)
{
    auto file = File::open(path, FileMode::Read);
    if (file.isError()) {
        // Only a missing file means an empty hive; any other open error is returned and leaves the
        // file alone.
        if (file.error().code == ENOENT)
            return HiveData{};
        return file.error();
    }
    auto length = file.value().length();
    if (length.isError())
        return length.error();
    // An oversized file is moved aside as damaged before any buffer is allocated for it.
    if (length.value() > HIVE_SIZE_LIMIT)
        return damaged(path, "larger than " + std::to_string(HIVE_SIZE_LIMIT) + " bytes");
    std::string content(static_cast<size_t>(length.value()), '\0');
    auto got = file.value().read(content.data(), content.size());
    if (got.isError())
        return got.error();
    // The buffer is cut to the count read returned, so a short read leaves no trailing zero bytes
    // to parse.
    content.resize(got.value());

    ParseFailure failure;
    auto data = parseHive(content, failure);
    if (!data)
        return damaged(path,
                       failure.line ? "line " + std::to_string(failure.line) + ": " + failure.reason : failure.reason);
    return std::move(*data);
}

ErrorOr<void> saveHive(const std::string& path, const HiveData& data)
{
    return writeFileAtomically(path, serializeHive(data));
}

// Runs `reader` over the hive. A store folder that does not exist yet is an empty store.
template <typename Reader> auto readHive(const std::string& folder, const std::string& path, Reader reader)
{
    using Result = decltype(reader(std::declval<const HiveData&>()));
    // Without the folder the reader sees an empty hive, and no folder or lock file is created by a
    // read.
    if (!exists(folder))
        return Result(reader(HiveData{}));
    // The same exclusive lock as for writes is held until return, across loading and the reader
    // call.
    auto lock = HiveLock::acquire(path);
    if (lock.isError())
        return Result(lock.error());
    auto data = loadHive(path);
    if (data.isError())
        return Result(data.error());
    return Result(reader(data.value()));
}

// Runs `change` over the hive under the lock and writes the result when it reports a change.
// `change` returns ErrorOr<bool>: an error leaves the file untouched, false means no change.
template <typename Change> ErrorOr<void> modifyHive(const std::string& folder, const std::string& path, Change change)
{
    // The folder must exist before the lock file can be created in it.
    auto made = makeFolders(folder);
    if (made.isError())
        return made;
    auto lock = HiveLock::acquire(path);
    if (lock.isError())
        return lock.error();
    auto data = loadHive(path);
    if (data.isError())
        return data.error();
    // change edits the loaded map in place; loading, changing and saving happen under one lock, so
    // two processes cannot lose each other's updates.
    ErrorOr<bool> changed = change(data.value());
    if (changed.isError())
        return changed.error();
    // With no change nothing is written, so no hive file appears for calls such as takeString of a
    // missing value, though the folder and lock file may have been created.
    if (!changed.value())
        return {};
    return saveHive(path, data.value());
}

Error missingKey(const std::string& key)
{
    return Error{ENOENT, "registry key \"" + key + "\" does not exist"};
}

Error missingValue(const std::string& key, const std::string& name)
{
    return Error{ENOENT, "registry value \"" + name + "\" of key \"" + key + "\" does not exist"};
}

const Value* findValue(const HiveData& data, const std::string& key, const std::string& name)
{
    // Normalization and folding match those used when storing, so "software\divova\" finds
    // "Software\DIVOVA".
    auto found = data.find(foldCase(normalizeKey(key)));
    if (found == data.end())
        return nullptr;
    auto value = found->second.values.find(foldCase(name));
    return value == found->second.values.end() ? nullptr : &value->second;
}

// Creates the key (keeping the spelling of an existing one) and returns it.
Key& ensureKey(HiveData& data, const std::string& key)
{
    // Only this key gets a map entry; the keys above it exist implicitly, through isBelow in
    // keyExists, without entries of their own.
    std::string normalized = normalizeKey(key);
    auto [it, inserted] = data.try_emplace(foldCase(normalized));
    if (inserted)
        it->second.path = normalized;
    return it->second;
}

ErrorOr<void> storeValue(const std::string& folder, const std::string& path, const std::string& key, Value value)
{
    return modifyHive(folder, path, [&](HiveData& data) -> ErrorOr<bool> {
        Key& target = ensureKey(data, key);
        // A value of the same folded name is replaced whatever its type, but its first spelling is
        // kept, e.g. setting "exedir" over "ExeDir" leaves the name ExeDir. Reporting true always
        // rewrites the hive, even for an equal value.
        auto [it, inserted] = target.values.try_emplace(foldCase(value.name));
        if (!inserted)
            value.name = it->second.name;
        it->second = std::move(value);
        return true;
    });
}

std::string profileKey(const std::string& section)
{
    // e.g. section "Settings" gives SETTINGS_KEY.
    return std::string(APPLICATION_KEY) + "\\" + section;
}

} // namespace

RegistryStore::RegistryStore(std::string folder)
    : m_folder(std::move(folder))
{ }

RegistryStore RegistryStore::forCurrentUser()
{
    return RegistryStore(configurationFolder());
}

std::string RegistryStore::configurationFolder()
{
    // DEVADIRE_HOME is the store folder itself, with no "/DIVOVA" appended, and is used even when
    // relative.
    std::string home = environmentValue("DEVADIRE_HOME");
    if (!home.empty())
        return home;
    std::string config = environmentValue("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') // relative values are invalid and ignored
        config = environmentValue("HOME") + "/.config";
    return config + "/DIVOVA";
}

std::string RegistryStore::hivePath(Hive hive) const
{
    // Any Hive other than CurrentUser maps to the local-machine file; both hives share one folder.
    return m_folder + (hive == Hive::CurrentUser ? "/current-user.registry" : "/local-machine.registry");
}

ErrorOr<std::optional<std::string>> RegistryStore::findString(Hive hive, const std::string& key,
                                                              const std::string& name) const
{
    return readHive(m_folder, hivePath(hive), [&](const HiveData& data) -> ErrorOr<std::optional<std::string>> {
        const Value* value = findValue(data, key, name);
        if (!value || value->isInteger)
            return std::optional<std::string>();
        return std::optional<std::string>(value->text);
    });
}

ErrorOr<std::optional<uint32_t>> RegistryStore::findInteger(Hive hive, const std::string& key,
                                                            const std::string& name) const
{
    return readHive(m_folder, hivePath(hive), [&](const HiveData& data) -> ErrorOr<std::optional<uint32_t>> {
        const Value* value = findValue(data, key, name);
        if (!value || !value->isInteger)
            return std::optional<uint32_t>();
        return std::optional<uint32_t>(value->integer);
    });
}

std::string RegistryStore::getString(Hive hive, const std::string& key, const std::string& name,
                                     const std::string& fallback) const
{
    // A damaged hive has already been moved aside when this error arrives, so the next call
    // returns the stored-or-fallback value without an error.
    auto found = findString(hive, key, name);
    if (found.isError()) {
        remember(found.error());
        return fallback;
    }
    return found.value().value_or(fallback);
}

uint32_t RegistryStore::getInteger(Hive hive, const std::string& key, const std::string& name, uint32_t fallback) const
{
    auto found = findInteger(hive, key, name);
    if (found.isError()) {
        remember(found.error());
        return fallback;
    }
    return found.value().value_or(fallback);
}

ErrorOr<void> RegistryStore::setString(Hive hive, const std::string& key, const std::string& name,
                                       const std::string& text)
{
    Value value;
    value.name = name;
    value.text = text;
    return storeValue(m_folder, hivePath(hive), key, std::move(value));
}

ErrorOr<void> RegistryStore::setInteger(Hive hive, const std::string& key, const std::string& name, uint32_t number)
{
    Value value;
    value.name = name;
    value.isInteger = true;
    value.integer = number;
    return storeValue(m_folder, hivePath(hive), key, std::move(value));
}

ErrorOr<void> RegistryStore::deleteValue(Hive hive, const std::string& key, const std::string& name)
{
    // Returning first keeps a failing delete from creating the folder through modifyHive.
    if (!exists(m_folder))
        return missingKey(key);
    return modifyHive(m_folder, hivePath(hive), [&](HiveData& data) -> ErrorOr<bool> {
        auto found = data.find(foldCase(normalizeKey(key)));
        if (found == data.end())
            return missingKey(key);
        if (found->second.values.erase(foldCase(name)) == 0)
            return missingValue(key, name);
        return true;
    });
}

ErrorOr<std::optional<std::string>> RegistryStore::takeString(Hive hive, const std::string& key,
                                                              const std::string& name)
{
    std::optional<std::string> taken;
    // A fresh store holds nothing to take, and returning here avoids creating the folder.
    if (!exists(m_folder))
        return taken;
    auto changed = modifyHive(m_folder, hivePath(hive), [&](HiveData& data) -> ErrorOr<bool> {
        auto found = data.find(foldCase(normalizeKey(key)));
        if (found == data.end())
            return false;
        auto value = found->second.values.find(foldCase(name));
        if (value == found->second.values.end() || value->second.isInteger)
            return false;
        // The text is moved out before erase destroys the value; if saving then fails, the error
        // is returned, the taken text is dropped and the file still holds the value.
        taken = std::move(value->second.text);
        found->second.values.erase(value);
        return true;
    });
    if (changed.isError())
        return changed.error();
    return taken;
}

ErrorOr<std::vector<std::string>> RegistryStore::valueNames(Hive hive, const std::string& key) const
{
    // Names come in folded order with their stored spelling, e.g. "b" after "A".
    return readHive(m_folder, hivePath(hive), [&](const HiveData& data) -> ErrorOr<std::vector<std::string>> {
        auto found = data.find(foldCase(normalizeKey(key)));
        if (found == data.end())
            return missingKey(key);
        std::vector<std::string> names;
        for (const auto& entry : found->second.values)
            names.push_back(entry.second.name);
        return names;
    });
}

ErrorOr<bool> RegistryStore::keyExists(Hive hive, const std::string& key) const
{
    return readHive(m_folder, hivePath(hive), [&](const HiveData& data) -> ErrorOr<bool> {
        // An empty key normalizes to the root path, which exists as soon as any key is stored.
        std::string folded = foldCase(normalizeKey(key));
        auto found = data.lower_bound(folded);
        // Every key below `folded` sorts after it, so the first one at or after it decides.
        return found != data.end() && (found->first == folded || isBelow(found->first, folded));
    });
}

ErrorOr<void> RegistryStore::createKey(Hive hive, const std::string& key)
{
    // The folder is created even when no change follows; a key already present in any spelling
    // causes no write.
    return modifyHive(m_folder, hivePath(hive), [&](HiveData& data) -> ErrorOr<bool> {
        std::string folded = foldCase(normalizeKey(key));
        if (data.count(folded))
            return false;
        ensureKey(data, key);
        return true;
    });
}

ErrorOr<void> RegistryStore::deleteKey(Hive hive, const std::string& key)
{
    if (!exists(m_folder))
        return missingKey(key);
    return modifyHive(m_folder, hivePath(hive), [&](HiveData& data) -> ErrorOr<bool> {
        // Every key is checked; an empty key matches all of them and empties the hive.
        std::string folded = foldCase(normalizeKey(key));
        bool removed = false;
        for (auto it = data.begin(); it != data.end();) {
            if (it->first == folded || isBelow(it->first, folded)) {
                it = data.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        if (!removed)
            return missingKey(key);
        return true;
    });
}

int32_t RegistryStore::GetProfileInt(const std::string& section, const std::string& entry, int32_t fallback) const
{
    // Both directions go through uint32_t, so -1 is stored as 4294967295 and read back as -1.
    return static_cast<int32_t>(
        getInteger(Hive::CurrentUser, profileKey(section), entry, static_cast<uint32_t>(fallback)));
}

std::string RegistryStore::GetProfileString(const std::string& section, const std::string& entry,
                                            const std::string& fallback) const
{
    return getString(Hive::CurrentUser, profileKey(section), entry, fallback);
}

bool RegistryStore::WriteProfileInt(const std::string& section, const std::string& entry, int32_t value)
{
    // A negative value is stored as its 32-bit two's complement, e.g. -2 as 4294967294.
    auto written = setInteger(Hive::CurrentUser, profileKey(section), entry, static_cast<uint32_t>(value));
    if (written.isError())
        remember(written.error());
    return !written.isError();
}

bool RegistryStore::WriteProfileString(const std::string& section, const std::string& entry, const std::string& text)
{
    auto written = setString(Hive::CurrentUser, profileKey(section), entry, text);
    if (written.isError())
        remember(written.error());
    return !written.isError();
}

std::vector<Error> RegistryStore::takeProblems() const
{
    // exchange returns the collected errors and leaves the list empty; the method is const because
    // m_problems is mutable.
    return std::exchange(m_problems, {});
}

void RegistryStore::remember(const Error& error) const
{
    // The list grows until takeProblems empties it; the const getters can call this because
    // m_problems is mutable.
    m_problems.push_back(error);
}

} // namespace devadire::platform
