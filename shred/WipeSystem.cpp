/*
 * A POSIX layer for the wiper: entry status without following links, permission changes, a handle
 * for overwriting one file, sorted folder listings, renames that never replace, and removal and
 * creation of entries. WipeHandle owns one descriptor. open checks that it is a regular file and
 * takes an exclusive flock on it. The other handle calls then act on that descriptor, and close or
 * the destructor gives it up once. Every failure comes back as an ErrorOr carrying errno and the
 * path; nothing here reaches the user. renameToMeaninglessName is built on renameNoReplace.
 */
#include "shred/WipeSystem.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace devadire::wipe_system {

namespace {

// The characters after "tmp" in a name that says nothing about the entry it replaces.
constexpr char NAME_ALPHABET[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Only EEXIST collisions use up attempts; any other rename error ends the loop at once.
constexpr int NAME_ATTEMPTS = 100;

EntryType typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryType::RegularFile;
    if (S_ISDIR(mode))
        return EntryType::Folder;
    if (S_ISLNK(mode))
        return EntryType::SymbolicLink;
    // FIFOs, sockets and devices all fall here.
    return EntryType::Other;
}

std::string meaninglessNameIn(const std::string& folder)
{
    unsigned char random[12];
    platform::randomBytes(random, sizeof random);
    std::string name = folder + "/tmp";
    // sizeof minus 1 leaves out the terminating NUL, so each of the 12 random bytes picks one of
    // 62 characters.
    for (unsigned char byte : random)
        name += NAME_ALPHABET[byte % (sizeof NAME_ALPHABET - 1)];
    return name;
}

} // namespace

ErrorOr<EntryStatus> entryStatus(const std::string& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0) {
        // A missing entry, or a path that runs through a non-folder, is not an error: it gives a
        // default-constructed EntryStatus.
        if (errno == ENOENT || errno == ENOTDIR)
            return EntryStatus{};
        return Error::fromErrno("lstat " + path, errno);
    }
    EntryStatus status;
    status.type = typeOf(st.st_mode);
    // Only the permission, setuid, setgid and sticky bits are kept; type carries the kind of
    // entry.
    status.mode = st.st_mode & 07777;
    status.device = st.st_dev;
    status.inode = st.st_ino;
    return status;
}

ErrorOr<void> addPermissions(const std::string& path, uint32_t currentMode, uint32_t bits)
{
    // If the bits are already present, no call is made. A mode of 0644 asked for 0600 is left
    // alone; a mode of 0444 becomes 0644.
    if ((currentMode & bits) == bits)
        return {};
    mode_t wanted = static_cast<mode_t>((currentMode | bits) & 07777);
    if (::fchmodat(AT_FDCWD, path.c_str(), wanted, AT_SYMLINK_NOFOLLOW) == 0)
        return {};
    // With AT_SYMLINK_NOFOLLOW, the system refuses to change a link's mode, so the message names
    // the link.
    if (errno == EOPNOTSUPP || errno == ENOTSUP)
        return Error::fromErrno("chmod " + path + " (a symbolic link)", errno);
    return Error::fromErrno("chmod " + path, errno);
}

WipeHandle::~WipeHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

WipeHandle::WipeHandle(WipeHandle&& other) noexcept
    : m_fd(other.m_fd)
    , m_path(std::move(other.m_path))
    , m_device(other.m_device)
    , m_inode(other.m_inode)
{
    // The moved-from handle gives up the descriptor, so only one destructor closes it.
    other.m_fd = -1;
}

WipeHandle& WipeHandle::operator=(WipeHandle&& other) noexcept
{
    // Without this check, a self-move would close the descriptor and then keep it.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_device = other.m_device;
        m_inode = other.m_inode;
        other.m_fd = -1;
    }
    return *this;
}

ErrorOr<WipeHandle> WipeHandle::open(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO that took the file's place from blocking the open; it is refused
    // below like every other entry that is not a regular file.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Error::fromErrno("open " + path, errno);
    // The handle owns fd from here on, so each early return below closes it through the
    // destructor.
    WipeHandle handle;
    handle.m_fd = fd;
    handle.m_path = path;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return Error::fromErrno("fstat " + path, errno);
    if (!S_ISREG(st.st_mode))
        return Error::withMessage(path + " is not a regular file");
    handle.m_device = st.st_dev;
    handle.m_inode = st.st_ino;
    int flags = ::fcntl(fd, F_GETFL);
    // Blocking is restored after the type check, so later writes wait normally.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Error::fromErrno("fcntl " + path, errno);
    // With LOCK_NB, a file that someone else already holds locked fails at once instead of
    // waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return Error::fromErrno("lock " + path, errno);
    return handle;
}

ErrorOr<uint64_t> WipeHandle::length() const
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        return Error::fromErrno("fstat " + m_path, errno);
    // This is the logical size, not the allocated blocks.
    return static_cast<uint64_t>(st.st_size);
}

uint32_t WipeHandle::clusterSize() const
{
    struct statvfs vfs
    {
    };
    // The fundamental block size comes first, then st_blksize. The result is 0 when neither is
    // positive and fits in 32 bits.
    if (::fstatvfs(m_fd, &vfs) == 0 && vfs.f_frsize > 0 && vfs.f_frsize <= 0xFFFFFFFFu)
        return static_cast<uint32_t>(vfs.f_frsize);
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) == 0 && st.st_blksize > 0 && static_cast<uint64_t>(st.st_blksize) <= 0xFFFFFFFFu)
        return static_cast<uint32_t>(st.st_blksize);
    return 0;
}

ErrorOr<void> WipeHandle::seekToStart()
{
    // lseek returns the new offset, so any result other than 0, including -1, is a failure.
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        return Error::fromErrno("lseek " + m_path, errno);
    return {};
}

ErrorOr<void> WipeHandle::writeAll(const unsigned char* bytes, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t written = ::write(m_fd, bytes + done, size - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Error::fromErrno("write " + m_path, errno);
        }
        // A write that makes no progress becomes EIO, so the loop cannot spin forever.
        if (written == 0)
            return Error::fromErrno("write " + m_path, EIO);
        done += static_cast<size_t>(written);
    }
    return {};
}

ErrorOr<void> WipeHandle::sync()
{
    if (::fsync(m_fd) != 0)
        return Error::fromErrno("fsync " + m_path, errno);
    return {};
}

ErrorOr<void> WipeHandle::truncateToZero()
{
    if (::ftruncate(m_fd, 0) != 0)
        return Error::fromErrno("ftruncate " + m_path, errno);
    return {};
}

ErrorOr<void> WipeHandle::close()
{
    if (m_fd < 0)
        return {};
    int fd = m_fd;
    m_fd = -1;
    // The descriptor is gone even when close reports an error; it must not be closed again.
    if (::close(fd) != 0)
        return Error::fromErrno("close " + m_path, errno);
    return {};
}

ErrorOr<std::vector<std::string>> folderEntries(const std::string& path)
{
    // The flags refuse a link or a non-folder. On success, fdopendir takes over fd, so only its
    // failure path closes fd by hand.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Error::fromErrno("open folder " + path, errno);
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        int error = errno;
        ::close(fd);
        return Error::fromErrno("opendir " + path, error);
    }
    std::vector<std::string> names;
    for (;;) {
        // errno is reset so that a null result can tell the end of the folder (errno still 0) from
        // a read error.
        errno = 0;
        const struct dirent* entry = ::readdir(folder);
        if (!entry) {
            int error = errno;
            ::closedir(folder);
            if (error != 0)
                return Error::fromErrno("readdir " + path, error);
            break;
        }
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    // Sorting makes the visiting order repeatable, whatever order the file system gives.
    std::sort(names.begin(), names.end());
    return names;
}

ErrorOr<void> renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // EINVAL or ENOSYS means the flag or the call is not supported. Other errors, EEXIST included,
    // go back as they are.
    if (errno != EINVAL && errno != ENOSYS)
        return Error::fromErrno("rename " + from + " to " + to, errno);
    // A file system without the flag: check, then rename, accepting the small window between.
    struct stat st
    {
    };
    // lstat counts a dangling link at the target as taken.
    if (::lstat(to.c_str(), &st) == 0)
        return Error::fromErrno("rename " + from + " to " + to, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Error::fromErrno("rename " + from + " to " + to, errno);
    return {};
}

ErrorOr<std::string> renameToMeaninglessName(const std::string& path)
{
    // Staying in the same folder keeps the rename within one file system.
    std::string folder = platform::parentFolder(path);
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string target = meaninglessNameIn(folder);
        auto renamed = renameNoReplace(path, target);
        if (!renamed.isError())
            return target;
        // EEXIST means the name is taken, so another random name is tried.
        if (renamed.error().code != EEXIST)
            return renamed.error();
    }
    return Error::withMessage("no free temporary name in " + folder);
}

ErrorOr<void> removeEntry(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return Error::fromErrno("unlink " + path, errno);
    return {};
}

ErrorOr<void> removeFolder(const std::string& path)
{
    if (::rmdir(path.c_str()) != 0)
        return Error::fromErrno("rmdir " + path, errno);
    return {};
}

bool isExecutableFile(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows links, so a link to an executable counts. access checks the process's real
    // user.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

ErrorOr<void> createFolder(const std::string& path, uint32_t mode)
{
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0)
        return Error::fromErrno("mkdir " + path, errno);
    // The umask may have taken bits away; the folder gets exactly what was asked for.
    if (::fchmodat(AT_FDCWD, path.c_str(), static_cast<mode_t>(mode), AT_SYMLINK_NOFOLLOW) != 0) {
        // errno is saved before rmdir can change it. The folder is removed rather than left with
        // permissions other than those asked for.
        int error = errno;
        ::rmdir(path.c_str());
        return Error::fromErrno("chmod " + path, error);
    }
    return {};
}

} // namespace devadire::wipe_system
