#pragma once

#include "platform/ErrorOr.h"

#include <chrono>
#include <string>

namespace devadire::platform {

// How long a writer waits for another one to finish before it gives up.
inline constexpr std::chrono::milliseconds FILE_LOCK_WAIT{3000};

// An exclusive advisory lock (flock) on the file a save is about to replace, held until the
// object goes. Cooperating writers of the suite take it before they start, so two saves of one
// file never run at once: the second waits up to `wait` and then fails with a message naming
// the file, and the first writer's result is what stays.
//
// The lock belongs to the file's inode. A writer that finished renamed a new file into place,
// so after taking the lock the path is checked again and, when it names another file by now,
// the new one is locked instead. A missing target is created empty (mode 0600, exclusively) to
// have something to lock; createdTarget() then tells the caller to remove it should the save
// fail. Symbolic links are followed (the save replaces the file a link points to); anything but
// a regular file is refused, and a FIFO never blocks the open.
class ExclusiveFileLock
{
public:
    ExclusiveFileLock() = default;
    ~ExclusiveFileLock();
    ExclusiveFileLock(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock& operator=(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    static ErrorOr<ExclusiveFileLock> acquire(const std::string& path, std::chrono::milliseconds wait = FILE_LOCK_WAIT);

    // Locks the file or folder that stands at `path` (a symbolic link is refused, not followed)
    // without waiting: fails with code EWOULDBLOCK while another holder has it, and with ENOENT
    // when nothing is there. Owners of work files hold this lock while they use them, so that a
    // clean-up at the next start can tell a live owner's files from those left behind.
    static ErrorOr<ExclusiveFileLock> tryLockEntry(const std::string& path);

    bool isHeld() const { return m_fd >= 0; }
    bool createdTarget() const { return m_created; }
    // Gives the lock up early.
    void release();

private:
    int m_fd = -1;
    bool m_created = false;
};

} // namespace devadire::platform
