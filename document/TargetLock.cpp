/*
 * Holds an exclusive save lock on a target path; the destructor deletes a target the lock created
 * unless Keep was called.
 */
#include "document/TargetLock.h"

#include "platform/FileSystem.h"

namespace devadire {

TargetLock::~TargetLock()
{
    if (m_lock.isHeld() && m_lock.createdTarget() && !m_keep)
        (void)platform::removeFile(m_path);
}

ErrorOr<void> TargetLock::Take(const std::string& path)
{
    auto taken = platform::ExclusiveFileLock::acquire(path);
    if (taken.isError())
        return taken.error();
    m_lock = taken.releaseValue();
    m_path = path;
    m_keep = false;
    return {};
}

} // namespace devadire
