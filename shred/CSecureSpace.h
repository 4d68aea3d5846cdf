#pragma once

#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/RegistryStore.h"
#include "shred/WipeSettings.h"

#include <string>

namespace devadire {

inline constexpr const char* SECURE_SPACE_PREFIX = "VII_";
// Names tried before CreateSecureSpace gives up.
inline constexpr int SECURE_SPACE_NAME_ATTEMPTS = 200;
inline constexpr uint32_t SECURE_SPACE_MODE = 0700;

// Creates a fresh folder "VII_<number>" in `temporaryFolder`, readable by its owner only, and
// returns its path; the number comes from the operating system's random source. The folder is
// created exclusively, so a path that already existed is never returned. Empty when the folder
// cannot be created or no free name was found in SECURE_SPACE_NAME_ATTEMPTS tries.
std::string CreateSecureSpace(const std::string& temporaryFolder = platform::temporaryFolder());

// The Secure Space of an open container: the private work folder that holds its plain text
// while it is open, registered with the directory guardian so that it is shredded at the next
// start should the program end first. While the space is active this process holds a lock on
// the folder, so that the guardian run of another program starting meanwhile leaves it alone.
// Not copyable; one object per open container.
class CSecureSpace
{
public:
    explicit CSecureSpace(WipeSettings settings = {},
                          platform::RegistryStore store = platform::RegistryStore::forCurrentUser());
    CSecureSpace(const CSecureSpace&) = delete;
    CSecureSpace& operator=(const CSecureSpace&) = delete;

    // Creates the folder, registers it with the guardian and makes the space active. A missing
    // wiper leaves the space unguarded, which is not a failure. False when no folder could be
    // created. Must not be called while active.
    [[nodiscard]] bool Open(WipeProgress progress, const std::string& temporaryFolder = platform::temporaryFolder());

    // Nothing when not active. Otherwise: inactive, phase 7 begins, the folder is wiped, and
    // only when that succeeded is the guardian entry removed; phase 7 ends. Returns false when
    // the wipe failed (the folder and its guardian entry then stay for the next start).
    bool CloseSecureSpace();

    bool IsActive() const { return m_active; }
    bool IsGuarded() const { return m_guarded; }
    const std::string& Folder() const { return m_folder; }

private:
    void tellPhase(uint64_t done);

    WipeSettings m_settings;
    platform::RegistryStore m_store;
    WipeProgress m_progress;
    std::string m_folder;
    platform::ExclusiveFileLock m_lock;
    bool m_active = false;
    bool m_guarded = false;
};

} // namespace devadire
