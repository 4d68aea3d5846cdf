/*
 * Wraps a POSIX descriptor in a move-only File whose methods retry interrupted and short transfers
 * and turn every failure into an Error naming the call and the path. open picks its flags from the
 * mode and the link policy. It then inspects the opened descriptor with fstat rather than the
 * name, so its checks apply to the object actually opened. The other methods act on the descriptor
 * alone; readWholeFile combines open, length and read.
 */
#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace devadire::platform {

namespace {

// Shared fstat wrapper for open, length, identity and clusterSize; the path only goes into the
// message.
ErrorOr<struct stat> describe(int fd, const std::string& path)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return Error::fromErrno("fstat " + path, errno);
    return st;
}

} // namespace

File::~File()
{
    // A close error here is lost; call close() to see it.
    if (m_fd >= 0)
        ::close(m_fd);
}

File::File(File&& other) noexcept
    : m_fd(other.m_fd)
    , m_path(std::move(other.m_path))
{
    // -1 marks the source empty so its destructor closes nothing.
    other.m_fd = -1;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        // The descriptor held before the move is closed first, or it would leak.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

ErrorOr<File> File::open(const std::string& path, FileMode mode, FollowLinks follow)
{
    int flags = O_CLOEXEC;
    // O_NONBLOCK keeps a FIFO that took a file's place from blocking the open; it is refused
    // below like everything else that is not a regular file.
    if (follow == FollowLinks::No)
        flags |= mode == FileMode::CreateExclusive ? O_NOFOLLOW : O_NOFOLLOW | O_NONBLOCK;
    switch (mode) {
    case FileMode::Read:
        flags |= O_RDONLY;
        break;
    case FileMode::ReadWrite:
        flags |= O_RDWR;
        break;
    case FileMode::CreateTruncate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case FileMode::CreateExclusive:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    // With 0666 the umask decides a new file's bits as usual; the argument has no effect when the
    // file already exists.
    mode_t permissions = mode == FileMode::CreateExclusive ? 0600 : 0666;
    int fd = ::open(path.c_str(), flags, permissions);
    if (fd < 0)
        return Error::fromErrno("open " + path, errno);
    // From here an early error return lets `file` close the descriptor.
    File file;
    file.m_fd = fd;
    file.m_path = path;
    // An exclusive creation made a new regular file: it never opens a link, a FIFO or a folder,
    // so there is nothing to check and no O_NONBLOCK to take back.
    if (mode == FileMode::CreateExclusive)
        return file;
    // Checked by descriptor, not by name, so a swap of the name after the open makes no
    // difference.
    auto described = describe(fd, path);
    // A Read open of a folder succeeds at the system level, so it is caught here. With
    // FollowLinks::Yes a failed fstat is otherwise ignored.
    if (!described.isError() && S_ISDIR(described.value().st_mode))
        return Error::fromErrno("open " + path, EISDIR);
    if (follow == FollowLinks::Yes)
        return file;
    if (described.isError())
        return described.error();
    if (!S_ISREG(described.value().st_mode))
        return Error::withMessage(path + " is not a regular file");
    // O_NONBLOCK was only for the open; clearing it makes later reads and writes block as they
    // would on any regular file.
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return Error::fromErrno("fcntl " + path, errno);
    return file;
}

ErrorOr<size_t> File::read(void* buffer, size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    // Example: asking for 10 bytes of a 6-byte file reads 6, then gets 0 and returns 6.
    while (done < size) {
        ssize_t got = ::read(m_fd, out + done, size - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Error::fromErrno("read " + m_path, errno);
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

ErrorOr<void> File::write(const void* buffer, size_t size)
{
    const auto* in = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t put = ::write(m_fd, in + done, size - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return Error::fromErrno("write " + m_path, errno);
        }
        // A zero-byte write would loop forever, so it is turned into EIO.
        if (put == 0)
            return Error::fromErrno("write " + m_path, EIO);
        done += static_cast<size_t>(put);
    }
    return {};
}

ErrorOr<void> File::seek(uint64_t offset)
{
    // The offset is cast to off_t and becomes the position for both reads and writes.
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return Error::fromErrno("lseek " + m_path, errno);
    return {};
}

ErrorOr<uint64_t> File::position() const
{
    off_t where = ::lseek(m_fd, 0, SEEK_CUR);
    if (where < 0)
        return Error::fromErrno("lseek " + m_path, errno);
    return static_cast<uint64_t>(where);
}

ErrorOr<uint64_t> File::length() const
{
    auto described = describe(m_fd, m_path);
    if (described.isError())
        return described.error();
    return static_cast<uint64_t>(described.value().st_size);
}

ErrorOr<void> File::truncate(uint64_t length)
{
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        return Error::fromErrno("ftruncate " + m_path, errno);
    return {};
}

ErrorOr<void> File::sync()
{
    if (::fsync(m_fd) != 0)
        return Error::fromErrno("fsync " + m_path, errno);
    return {};
}

ErrorOr<void> File::setTimes(const FileTime& access, const FileTime& modification)
{
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(access.seconds);
    times[0].tv_nsec = static_cast<long>(access.nanoseconds);
    times[1].tv_sec = static_cast<time_t>(modification.seconds);
    times[1].tv_nsec = static_cast<long>(modification.nanoseconds);
    if (::futimens(m_fd, times) != 0)
        return Error::fromErrno("futimens " + m_path, errno);
    return {};
}

ErrorOr<void> File::setPermissions(uint32_t mode)
{
    // 07777 keeps the setuid, setgid and sticky bits along with the permission bits and drops the
    // file type.
    if (::fchmod(m_fd, static_cast<mode_t>(mode & 07777)) != 0)
        return Error::fromErrno("chmod " + m_path, errno);
    return {};
}

ErrorOr<void> File::close()
{
    if (m_fd < 0)
        return {};
    int fd = m_fd;
    // Marked closed before the call, so neither a second close() nor the destructor closes the
    // number again after another file may have been given it.
    m_fd = -1;
    if (::close(fd) != 0)
        return Error::fromErrno("close " + m_path, errno);
    return {};
}

ErrorOr<FileIdentity> File::identity() const
{
    auto described = describe(m_fd, m_path);
    if (described.isError())
        return described.error();
    return FileIdentity{static_cast<uint64_t>(described.value().st_dev),
                        static_cast<uint64_t>(described.value().st_ino)};
}

uint32_t File::clusterSize() const
{
    struct statvfs vfs
    {
    };
    // A size that does not fit 32 bits is treated as unknown, moving on to st_blksize and finally
    // 0.
    if (::fstatvfs(m_fd, &vfs) == 0 && vfs.f_frsize > 0 && vfs.f_frsize <= 0xFFFFFFFFu)
        return static_cast<uint32_t>(vfs.f_frsize);
    auto described = describe(m_fd, m_path);
    if (described.isError())
        return 0;
    auto blockSize = described.value().st_blksize;
    if (blockSize > 0 && static_cast<uint64_t>(blockSize) <= 0xFFFFFFFFu)
        return static_cast<uint32_t>(blockSize);
    return 0;
}

ErrorOr<void> File::tryLockExclusive()
{
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        return Error::fromErrno("lock " + m_path, errno);
    return {};
}

ErrorOr<std::string> readWholeFile(const std::string& path, uint64_t limit)
{
    auto file = File::open(path, FileMode::Read);
    if (file.isError())
        return file.error();
    auto length = file.value().length();
    if (length.isError())
        return length.error();
    // Checked before allocating, so a file over the limit costs no memory.
    if (length.value() > limit)
        return Error::withMessage(path + ": file too large");
    std::string content(static_cast<size_t>(length.value()), '\0');
    auto got = file.value().read(content.data(), content.size());
    if (got.isError())
        return got.error();
    // The file may have shrunk since length(), so only what was read is kept; bytes added after
    // length() are not read.
    content.resize(got.value());
    return content;
}

} // namespace devadire::platform
