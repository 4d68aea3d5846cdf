/*
 * Implements the waiting writer lock on a save target and the no-wait lock on work files. acquire
 * opens the regular file under the path, creating it if needed, and polls flock every 50 ms until
 * the deadline. It then checks that the locked inode is still the one the path names and starts
 * over when a finished writer has renamed a new file into place. tryLockEntry makes a single
 * attempt. Each lock is one descriptor; release or the destructor closes it, which ends the lock.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace devadire::platform {

namespace {

constexpr std::chrono::milliseconds POLL_INTERVAL{50};

// Opens `path` for locking without blocking on a FIFO, creating it when missing.
ErrorOr<int> openForLock(const std::string& path, bool& created)
{
    // Three opens: the existing file; when it is missing, an exclusive creation; when another
    // process created it in between (EEXIST), the existing file again. Read-only access is enough
    // for flock.
    created = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_CREAT | O_EXCL, 0600);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST)
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        return Error::fromErrno("open " + path, errno);
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        int saved = errno;
        ::close(fd);
        return Error::fromErrno("fstat " + path, saved);
    }
    // Checked on the descriptor, so what is refused is the object actually opened.
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Error::withMessage(path + (S_ISDIR(status.st_mode) ? " is a folder" : " is not a regular file"));
    }
    return fd;
}

// Whether `fd` is still the file that stands under `path`.
bool stillNamed(int fd, const std::string& path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    // stat follows links as the open did. Any failure, such as the path having been removed
    // meanwhile, counts as not named and makes acquire try again.
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

} // namespace

ExclusiveFileLock::~ExclusiveFileLock()
{
    release();
}

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept
    : m_fd(other.m_fd)
    , m_created(other.m_created)
{
    // m_created travels with the descriptor; only m_fd is cleared in the source.
    other.m_fd = -1;
}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_created = other.m_created;
        other.m_fd = -1;
    }
    return *this;
}

void ExclusiveFileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the only descriptor releases the lock
    m_fd = -1;
}

ErrorOr<ExclusiveFileLock> ExclusiveFileLock::tryLockEntry(const std::string& path)
{
    // No regular-file check, so a folder can be locked too; O_NONBLOCK keeps a FIFO from blocking
    // the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Error::fromErrno("open " + path, errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int saved = errno;
        ::close(fd);
        return Error::fromErrno("flock " + path, saved);
    }
    ExclusiveFileLock lock;
    lock.m_fd = fd;
    return lock;
}

ErrorOr<ExclusiveFileLock> ExclusiveFileLock::acquire(const std::string& path, std::chrono::milliseconds wait)
{
    // With a wait of 0 the lock is tried once before failing; the default 3000 ms with the 50 ms
    // poll allows about 60 tries.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        bool created = false;
        auto opened = openForLock(path, created);
        if (opened.isError())
            return opened.error();
        const int fd = opened.value();
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                break;
            // EINTR is retried like a held lock; any other flock error ends the attempt at once.
            if (errno != EWOULDBLOCK && errno != EINTR) {
                int saved = errno;
                ::close(fd);
                return Error::fromErrno("flock " + path, saved);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return Error{EWOULDBLOCK,
                             path + " is being written by another program and stayed locked for "
                                 + std::to_string(wait.count()) + " ms; nothing was written. Try again when it has"
                                 + " finished."};
            }
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
        if (stillNamed(fd, path)) {
            ExclusiveFileLock lock;
            lock.m_fd = fd;
            // Only the file made here is the caller's to remove; one that another writer put
            // in its place since is not.
            lock.m_created = created;
            return lock;
        }
        // Another writer replaced the file while this one waited: lock what stands there now.
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            return Error{EWOULDBLOCK, path + " kept changing while waiting for it; nothing was written"};
    }
}

} // namespace devadire::platform
