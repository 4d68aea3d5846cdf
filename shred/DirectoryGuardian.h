#pragma once

#include "platform/RegistryStore.h"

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
// The value of the settings key that holds the program folder.
inline constexpr const char* EXE_DIR_ENTRY = "ExeDir";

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

} // namespace devadire
