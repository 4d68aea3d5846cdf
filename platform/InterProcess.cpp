/*
 * Gives processes of the same user a way to coordinate through kernel objects found by name: file
 * locks, POSIX shared memory blocks and named semaphores. `perUserName` and `runtimeFolder` build
 * names and places for these objects. A shared block hands bytes from one run to a later process.
 * A NamedEvent lets one process wake another. Writers and creators first unlink any object left
 * under the name, then create it exclusively with mode 0600. The reader checks who owns the object
 * before trusting its contents.
 */
#include "platform/InterProcess.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace devadire::platform {

namespace {

// POSIX shared memory and semaphore names must start with '/': "Sync" becomes "/Sync", "/Sync"
// stays as it is, and "" becomes "/".
std::string objectName(const std::string& name)
{
    return name.empty() || name[0] != '/' ? "/" + name : name;
}

// The class keeps its handle as void*; this turns it back into the sem_t* that the semaphore calls
// take.
sem_t* semaphoreOf(void* semaphore)
{
    return static_cast<sem_t*>(semaphore);
}

} // namespace

std::string runtimeFolder()
{
    // An empty value, as when the variable is not set, falls back to the temporary folder.
    std::string folder = environmentValue("XDG_RUNTIME_DIR");
    return folder.empty() ? temporaryFolder() : folder;
}

std::string perUserName(const std::string& base)
{
    // Uses the real user id: base "Lock" for user 1000 gives "Lock-1000".
    return base + "-" + std::to_string(getuid());
}

ErrorOr<FileLock> FileLock::acquire(const std::string& path, Wait wait)
{
    // O_NOFOLLOW makes the open fail (ELOOP) when `path` is a symbolic link, so the lock file is
    // never reached through a link.
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return Error::fromErrno("open " + path, errno);
    // Without LOCK_NB, flock blocks. With it, a lock held elsewhere fails at once with
    // EWOULDBLOCK.
    int operation = LOCK_EX | (wait == Wait::No ? LOCK_NB : 0);
    int result;
    // A signal arriving during a blocking flock gives EINTR, which is retried, so only a real
    // failure or success ends the loop.
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    // errno is saved before close can overwrite it. The descriptor is closed so that a failed
    // acquire leaves nothing open.
    if (result != 0) {
        int error = errno;
        ::close(descriptor);
        return Error::fromErrno("flock " + path, error);
    }
    return FileLock(descriptor);
}

// The source is left at -1, so its destructor and release do nothing.
FileLock::FileLock(FileLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{ }

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        // Any lock this object holds is dropped before it takes over the other's descriptor.
        release();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

FileLock::~FileLock()
{
    release();
}

void FileLock::release()
{
    // Closing the descriptor is what drops the flock. The lock file itself stays on disk. Setting
    // -1 first makes a second call do nothing.
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

ErrorOr<void> writeSharedBlock(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string object = objectName(name);
    ::shm_unlink(object.c_str());
    int descriptor = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return Error::fromErrno("shm_open " + object, errno);
    // The object starts empty, and each write extends it like a regular file. Short writes
    // continue from where the last one stopped.
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes has no errno, so it is reported as EIO. On any failure the partial
        // object is unlinked so a reader never sees half a block.
        if (result <= 0) {
            int error = result < 0 ? errno : EIO;
            ::close(descriptor);
            ::shm_unlink(object.c_str());
            return Error::fromErrno("write " + object, error);
        }
        written += static_cast<size_t>(result);
    }
    ::close(descriptor);
    return {};
}

ErrorOr<std::vector<uint8_t>> readSharedBlock(const std::string& name, size_t maxBytes)
{
    std::string object = objectName(name);
    int descriptor = ::shm_open(object.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (descriptor < 0)
        return Error::fromErrno("shm_open " + object, errno);
    struct stat status
    {
    };
    // The owner and size are needed before anything is read.
    if (::fstat(descriptor, &status) != 0) {
        int error = errno;
        ::close(descriptor);
        return Error::fromErrno("fstat " + object, error);
    }
    // The names are predictable, so another user could have made the object first.
    if (status.st_uid != ::geteuid()) {
        ::close(descriptor);
        return Error::fromErrno("shared block " + object + " belongs to another user", EPERM);
    }
    // The size is checked before the vector is allocated, so an oversized object never leads to a
    // large allocation.
    if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > maxBytes) {
        ::close(descriptor);
        return Error::fromErrno("shared block " + object, EFBIG);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        // pread reads at an explicit offset, so the descriptor's position does not matter. A read
        // of 0 bytes or an error ends the loop, and `bytes` is cut down to what arrived.
        ssize_t result = ::pread(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break; // the object shrank: keep what is there
        done += static_cast<size_t>(result);
    }
    bytes.resize(done);
    ::close(descriptor);
    return bytes;
}

void removeSharedBlock(const std::string& name)
{
    ::shm_unlink(objectName(name).c_str());
}

ErrorOr<NamedEvent> NamedEvent::create(const std::string& name)
{
    // Unlinking first and then creating with O_EXCL gives a fresh semaphore. Its initial count is
    // 0, which means unset.
    std::string object = objectName(name);
    ::sem_unlink(object.c_str());
    sem_t* semaphore = ::sem_open(object.c_str(), O_CREAT | O_EXCL, 0600, 0U);
    if (semaphore == SEM_FAILED)
        return Error::fromErrno("sem_open " + object, errno);
    return NamedEvent(semaphore);
}

ErrorOr<NamedEvent> NamedEvent::open(const std::string& name)
{
    std::string object = objectName(name);
    // Flags 0 open only; no semaphore is created when the name is missing.
    sem_t* semaphore = ::sem_open(object.c_str(), 0);
    if (semaphore == SEM_FAILED)
        return Error::fromErrno("sem_open " + object, errno);
    return NamedEvent(semaphore);
}

void NamedEvent::remove(const std::string& name)
{
    ::sem_unlink(objectName(name).c_str());
}

NamedEvent::NamedEvent(NamedEvent&& other) noexcept
    : m_semaphore(std::exchange(other.m_semaphore, nullptr))
{ }

NamedEvent& NamedEvent::operator=(NamedEvent&& other) noexcept
{
    if (this != &other) {
        if (m_semaphore)
            ::sem_close(semaphoreOf(m_semaphore));
        m_semaphore = std::exchange(other.m_semaphore, nullptr);
    }
    return *this;
}

NamedEvent::~NamedEvent()
{
    if (m_semaphore)
        ::sem_close(semaphoreOf(m_semaphore));
}

ErrorOr<void> NamedEvent::set()
{
    // sem_post raises the count by one. Each set lets exactly one wait succeed, and sets made
    // while nobody waits add up.
    if (::sem_post(semaphoreOf(m_semaphore)) != 0)
        return Error::fromErrno("sem_post", errno);
    return {};
}

bool NamedEvent::wait(int timeoutMilliseconds)
{
    // sem_timedwait takes an absolute CLOCK_REALTIME deadline, so the timeout is added to the
    // current time. Example: 2500 ms adds 2 s and 500,000,000 ns.
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMilliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMilliseconds % 1000) * 1000000L;
    // Carries whole seconds out of the nanoseconds. Starting at 700,000,000 ns plus 500,000,000
    // gives 1,200,000,000, which becomes one more second and 200,000,000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int result;
    // Retrying after EINTR keeps the same deadline, so signals do not stretch the total wait. A
    // timeout or any other error returns false.
    do {
        result = ::sem_timedwait(semaphoreOf(m_semaphore), &deadline);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace devadire::platform
