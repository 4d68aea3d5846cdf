#pragma once

#include "platform/RegistryStore.h"

#include <cstdint>
#include <string>

namespace devadire {

// The directory guardian: a RunOnce entry of the local-machine hive that has the wiper remove a
// work folder at the next start, in case the program ends before it could shred the folder
// itself. The entry is removed once the folder has been shredded.

inline constexpr const char* GUARDIAN_VALUE_PREFIX = "DevadireDirectoryGuardian:";
// Tells the wiper to remove the folder without asking.
inline constexpr const char* NO_REQUEST_ARGUMENT = "/noreq";
// Names the wiper may have in the program folder, in the order they are looked for.
inline constexpr const char* WIPER_EXECUTABLE_NAMES[] = {"wiper", "Wiper.exe"};
using platform::EXE_DIR_ENTRY;

enum class Guard {
    Off,
    On,
};

// "DevadireDirectoryGuardian:" and the folder's last path component (trailing '/' ignored).
std::string GuardianValueName(const std::string& folder);

// The wiper in the program folder ("ExeDir" under SETTINGS_KEY of the current user's hive),
// executable, or an empty path when there is none. An empty or relative program folder gives
// none: a relative command would be resolved against whatever folder the next start runs in.
std::string FindWiper(const platform::RegistryStore& store);

// The guardian's command line for `folder`: the wiper, a blank, the folder (in double quotes
// when it holds a blank or a quote), and " /noreq".
std::string GuardianCommand(const std::string& wiper, const std::string& folder);

// On: writes the entry; fails when there is no wiper or the value cannot be written.
// Off: deletes the entry; fails when the key or the value does not exist or cannot be changed.
[[nodiscard]] bool GuardFolder(platform::RegistryStore& store, const std::string& folder, Guard guard);
// The same in the user's own store (RegistryStore::forCurrentUser()).
[[nodiscard]] bool GuardFolder(const std::string& folder, Guard guard);

// A single work file (a carrier's ".VII_*" working copy beside it) under the same guard: On
// registers it like a folder and takes an exclusive lock on the file, held by this process
// until Off (or its end), so that the guardian run of another program starting meanwhile
// leaves it alone. Off releases the lock and deletes the entry; call it once the file is gone
// or has been renamed into place. Thread-safe.
[[nodiscard]] bool GuardFile(platform::RegistryStore& store, const std::string& file, Guard guard);
[[nodiscard]] bool GuardFile(const std::string& file, Guard guard);

// Work files and folders whose total size is above this are shredded in a background process,
// so that a start is not held up.
inline constexpr uint64_t GUARDIAN_BACKGROUND_THRESHOLD = 16u << 20;

struct GuardianRunOptions
{
    // Bytes above which the shredding goes to a background process.
    uint64_t backgroundThreshold = GUARDIAN_BACKGROUND_THRESHOLD;
    // Waits for the background process (for tests); a program goes on at once.
    bool waitForBackground = false;
};

struct GuardianRunResult
{
    int shredded = 0; // removed here, or already gone
    int inBackground = 0; // handed to the background process
    int inUse = 0; // still locked by the program that owns them; left for a later start
    int failed = 0; // could not be shredded (their entries are back for the next start)
};

// Runs the pending directory-guardian entries of `store` (local-machine RunOnce values named
// GUARDIAN_VALUE_PREFIX...): each names a work folder or work file that a program left behind
// when it ended without shredding it. Quiet: nothing is shown. Every entry is taken from the
// store before its path is touched, so two programs starting together never work on one entry.
// A path that a live program still holds locked is left with its entry back in place. Only paths
// whose last name is a work name ("VII_..." or ".VII_...") are shredded; an entry naming anything
// else is left for the wiper's --runonce, which runs it as the command it is. Other RunOnce
// entries are left alone. Called first by every program of the suite; forks when work is large
// (call it before starting threads).
GuardianRunResult RunPendingGuardianEntries(platform::RegistryStore& store, const GuardianRunOptions& options = {});
// The same for the user's own store.
GuardianRunResult RunPendingGuardianEntries(const GuardianRunOptions& options = {});

} // namespace devadire
