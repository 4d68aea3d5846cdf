#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace devadire::platform {

File::~File()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

File::File(File&& other) noexcept
    : m_fd(other.m_fd)
    , m_path(std::move(other.m_path))
{
    other.m_fd = -1;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

ErrorOr<File> File::open(const std::string& path, FileMode mode)
{
    int flags = O_CLOEXEC;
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
    mode_t permissions = mode == FileMode::CreateExclusive ? 0600 : 0666;
    int fd = ::open(path.c_str(), flags, permissions);
    if (fd < 0)
        return Error::fromErrno("open " + path, errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Error::fromErrno("open " + path, EISDIR);
    }
    File file;
    file.m_fd = fd;
    file.m_path = path;
    return file;
}

ErrorOr<size_t> File::read(void* buffer, size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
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
        done += static_cast<size_t>(put);
    }
    return {};
}

ErrorOr<void> File::seek(uint64_t offset)
{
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
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        return Error::fromErrno("fstat " + m_path, errno);
    return static_cast<uint64_t>(st.st_size);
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

ErrorOr<void> File::close()
{
    if (m_fd < 0)
        return {};
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Error::fromErrno("close " + m_path, errno);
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
    if (length.value() > limit)
        return Error::withMessage(path + ": file too large");
    std::string content(static_cast<size_t>(length.value()), '\0');
    auto got = file.value().read(content.data(), content.size());
    if (got.isError())
        return got.error();
    content.resize(got.value());
    return content;
}

} // namespace devadire::platform
