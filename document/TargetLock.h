#pragma once

#include "platform/ErrorOr.h"
#include "platform/FileLock.h"

#include <string>

namespace devadire {

// The save lock on the file a write is about to replace, held until the object goes, so that two
// writers of one file never run at once. A target the lock had to create is removed again unless
// the write put its file there (Keep).
class TargetLock
{
public:
    TargetLock() = default;
    ~TargetLock();
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    // Waits for another writer as platform::ExclusiveFileLock does; the error says why the
    // target could not be locked.
    ErrorOr<void> Take(const std::string& path);
    bool Holds(const std::string& path) const { return m_lock.isHeld() && m_path == path; }
    // The write put its file in place.
    void Keep() { m_keep = true; }

private:
    platform::ExclusiveFileLock m_lock;
    std::string m_path;
    bool m_keep = false;
};

} // namespace devadire
