#pragma once

#include "platform/ErrorOr.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devadire::platform {

// The two hives the program keeps settings in. Both are files of the current user.
enum class Hive {
    CurrentUser,
    LocalMachine,
};

// Keys of the application, with backslashes as path separators.
inline constexpr const char* APPLICATION_KEY = "Software\\DIVOVA\\Devadire II";
inline constexpr const char* SETTINGS_SECTION = "Settings";
inline constexpr const char* SETTINGS_KEY = "Software\\DIVOVA\\Devadire II\\Settings";
// The settings value that holds the program folder, where the wiper is found.
inline constexpr const char* EXE_DIR_ENTRY = "ExeDir";

// Error code of a hive file that could not be parsed (the file has been kept aside).
inline constexpr int REGISTRY_DAMAGED = EBADMSG;

// A small hierarchical store of string and 32-bit integer values, one file per hive.
//
// Keys are backslash paths ("Software\DIVOVA\Devadire II\Settings"); empty components and
// leading or trailing backslashes are ignored. Key paths and value names compare without regard
// to ASCII case; the spelling used when a key or value was first written is kept. A value is
// either a string (any bytes) or an unsigned 32-bit integer; setting a value replaces its type.
// Setting a value creates its key and the keys above it.
//
// Every operation reads the hive file afresh, under an flock on "<hive file>.lock" (shared for
// reading, exclusive for read-modify-write), so several processes can share the store. A change
// is written to "<hive file>.tmp", synced, and renamed over the hive file, so a crash leaves
// either the old or the new content.
//
// A hive file that cannot be parsed is renamed to "<hive file>.damaged-YYYYMMDD-HHMMSS" and the
// operation fails with code REGISTRY_DAMAGED naming both files; the store then starts empty.
// Other read errors (permissions, I/O) fail the operation and leave the file alone.
//
// File format (UTF-8 text, lines end with "\n"):
//
//   DEVADIRE-REGISTRY 1
//   # a comment; blank lines are ignored
//   [Software\DIVOVA\Devadire II\Settings]
//   s ExeDir=/opt/devadire/
//   i KeepTimeStamp=1
//
// The first line is the version line, exactly as shown. "[path]" opens a key; the lines below
// it are its values: "s name=text" for a string, "i name=number" for an integer written in
// decimal (0 to 4294967295). In key paths, names and texts "%XX" (two hex digits) stands for the
// byte XX; the writer escapes '%', control bytes (0x00-0x1F, 0x7F), '=' in names, and every byte
// that is not part of valid UTF-8, so any value round-trips. Keys are written in sorted order.
//
// Not safe for concurrent use of one object from several threads; use one object per thread.
class RegistryStore
{
public:
    // A store in `folder` (created with mode 0700 on the first write when missing).
    explicit RegistryStore(std::string folder);

    // The store in configurationFolder().
    static RegistryStore forCurrentUser();

    // $DEVADIRE_HOME when set, else $XDG_CONFIG_HOME/DIVOVA, else $HOME/.config/DIVOVA.
    static std::string configurationFolder();

    const std::string& folder() const { return m_folder; }
    // "current-user.registry" or "local-machine.registry" in the folder.
    std::string hivePath(Hive hive) const;

    // A missing key or value, or a value of the other type, gives an empty optional.
    ErrorOr<std::optional<std::string>> findString(Hive hive, const std::string& key, const std::string& name) const;
    ErrorOr<std::optional<uint32_t>> findInteger(Hive hive, const std::string& key, const std::string& name) const;

    // The value, or `fallback` when it is missing or cannot be read; read errors are kept for
    // takeProblems().
    std::string getString(Hive hive, const std::string& key, const std::string& name,
                          const std::string& fallback = {}) const;
    uint32_t getInteger(Hive hive, const std::string& key, const std::string& name, uint32_t fallback) const;

    ErrorOr<void> setString(Hive hive, const std::string& key, const std::string& name, const std::string& text);
    ErrorOr<void> setInteger(Hive hive, const std::string& key, const std::string& name, uint32_t value);

    // Removes a string value and returns its text, in one step under the lock, so that of two
    // processes taking the same value only one gets it. A missing key or value, or an integer
    // value (which is left alone), gives an empty optional.
    ErrorOr<std::optional<std::string>> takeString(Hive hive, const std::string& key, const std::string& name);

    // Fails with ENOENT when the key or the value does not exist.
    ErrorOr<void> deleteValue(Hive hive, const std::string& key, const std::string& name);

    // The value names of a key in sorted order; fails with ENOENT when the key does not exist.
    ErrorOr<std::vector<std::string>> valueNames(Hive hive, const std::string& key) const;

    // A key exists once it was created or a value or a key below it was set.
    ErrorOr<bool> keyExists(Hive hive, const std::string& key) const;
    ErrorOr<void> createKey(Hive hive, const std::string& key);
    // Removes the key with its values and every key below it; fails with ENOENT when missing.
    ErrorOr<void> deleteKey(Hive hive, const std::string& key);

    // Profile entries of the application: value `entry` of key APPLICATION_KEY\`section` in the
    // current user's hive. Integers are the stored 32 bits read as signed. The getters give
    // `fallback` when the entry is missing or unreadable; the writers report success only.
    // Read and write errors are kept for takeProblems().
    int32_t GetProfileInt(const std::string& section, const std::string& entry, int32_t fallback) const;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& fallback = {}) const;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int32_t value);
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& text);

    // Errors that the convenience calls above swallowed (a damaged hive, a failed write), oldest
    // first; the list is emptied. The front end shows them so that damage is never silent.
    std::vector<Error> takeProblems() const;

private:
    void remember(const Error& error) const;

    std::string m_folder;
    mutable std::vector<Error> m_problems;
};

} // namespace devadire::platform
