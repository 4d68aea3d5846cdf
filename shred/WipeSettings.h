#pragma once

#include "platform/Environment.h"
#include "platform/UserInterface.h"

#include <cstdint>
#include <functional>
#include <string>

namespace devadire {

// What a progress callback is told about.
enum class WipePhase : uint8_t {
    FirstPass = 4, // 0xFF bytes
    SecondPass = 5, // 0x00 bytes
    ThirdPass = 6, // random bytes
    SecureSpace = 7, // a Secure Space is being closed: told once at the start, once at the end
};

// Told after every chunk a pass writes, and once more when the file's three passes are done:
// the total work of the file (3 x its wipe length, in bytes), the bytes written so far over all
// passes, the pass, and the file's path. Returning 0 cancels the wipe of that file; any other
// value goes on. For WipePhase::SecureSpace the work is 1, done is 0 at the start and 1 at the
// end, the path is the folder, and the result is ignored. An empty function is never called.
using WipeProgress
    = std::function<int(uint64_t totalWork, uint64_t workDone, WipePhase phase, const std::string& path)>;

enum class RemovedEntry {
    File, // overwritten, renamed and deleted
    Link, // a symbolic link or special file, renamed and deleted; its target is left alone
    Folder, // renamed and removed after everything in it
};

// How the wiper reports and what it is told about its surroundings. The defaults suit the
// program; tests set the cluster size and watch removals.
struct WipeSettings
{
    // Receives the messages and has its events pumped between files. nullptr means
    // platform::currentUserInterface() at the time of the call. Not owned.
    platform::IUserInterface* userInterface = nullptr;
    // The language of the messages.
    platform::Language language = platform::Language::English;
    // Bytes per cluster that wipe lengths are rounded up to; 0 asks the file system.
    uint32_t clusterSize = 0;
    // Told with the original path each time an entry is gone from the disk.
    std::function<void(const std::string& path, RemovedEntry kind)> removed;

    platform::IUserInterface& ui() const { return userInterface ? *userInterface : platform::currentUserInterface(); }
};

} // namespace devadire
