/*
 * Creates the private work folder of an open container under a random name and manages its life.
 * Open makes the folder, tries to lock it and registers it with the directory guardian.
 * CloseSecureSpace wipes the folder and then unregisters it, reporting the start and end of the
 * phase through the progress callback.
 */
#include "shred/CSecureSpace.h"

#include "shred/DirectoryGuardian.h"
#include "shred/Wiper.h"

#include <cassert>
#include <cerrno>
#include <utility>

namespace devadire {

std::string CreateSecureSpace(const std::string& temporaryFolder)
{
    if (temporaryFolder.empty())
        return {};
    std::string folder = temporaryFolder;
    // Trailing slashes are dropped and one is put back: "/tmp//" becomes "/tmp/", while "/" stays
    // "/" instead of becoming "//".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/")
        folder += '/';
    for (int attempt = 0; attempt < SECURE_SPACE_NAME_ATTEMPTS; ++attempt) {
        uint32_t number = 0;
        platform::randomBytes(&number, sizeof number);
        std::string path = folder + SECURE_SPACE_PREFIX + std::to_string(number);
        auto created = platform::createFolder(path, SECURE_SPACE_MODE);
        if (!created.isError())
            return path;
        // Only a name clash leads to another number. Any other error is returned at once rather
        // than retried.
        if (created.error().code != EEXIST)
            return {};
    }
    return {};
}

CSecureSpace::CSecureSpace(WipeSettings settings, platform::RegistryStore store)
    : m_settings(std::move(settings))
    , m_store(std::move(store))
{ }

bool CSecureSpace::Open(WipeProgress progress, const std::string& temporaryFolder)
{
    assert(!m_active);
    std::string folder = CreateSecureSpace(temporaryFolder);
    if (folder.empty())
        return false;
    m_folder = std::move(folder);
    auto lock = platform::ExclusiveFileLock::tryLockEntry(m_folder);
    // When the lock cannot be taken, m_lock stays empty and the space still opens.
    if (!lock.isError())
        m_lock = lock.releaseValue();
    m_progress = std::move(progress);
    m_guarded = GuardFolder(m_store, m_folder, Guard::On);
    m_active = true;
    return true;
}

void CSecureSpace::tellPhase(uint64_t done)
{
    // Reports a total of 1, with done at 0 when the wipe starts and 1 when it ends.
    if (m_progress)
        (void)m_progress(1, done, WipePhase::SecureSpace, m_folder);
}

bool CSecureSpace::CloseSecureSpace()
{
    if (!m_active)
        return true;
    // Cleared before the wipe, so any later call does nothing and returns true.
    m_active = false;
    tellPhase(0);
    bool wiped = WipePath(m_folder, m_progress, m_settings);
    // The lock is held through the whole wipe and released only afterwards, so another program's
    // guardian run leaves the folder alone meanwhile.
    m_lock.release();
    if (wiped && m_guarded) {
        (void)GuardFolder(m_store, m_folder, Guard::Off);
        m_guarded = false;
    }
    tellPhase(1);
    return wiped;
}

} // namespace devadire
