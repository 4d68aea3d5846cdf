#include "platform/FileSystem.h"

#include "platform/File.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace devadire::platform {

namespace {

struct timespec toTimespec(const FileTime& time)
{
    struct timespec ts
    {
    };
    ts.tv_sec = static_cast<time_t>(time.seconds);
    ts.tv_nsec = static_cast<long>(time.nanoseconds);
    return ts;
}

std::string absolutePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

} // namespace

ErrorOr<FileStatus> getStatus(const std::string& path)
{
    struct statx stx
    {
    };
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return Error::fromErrno("stat " + path, errno);
    FileStatus status;
    status.modificationTime = FileTime{stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec};
    status.accessTime = FileTime{stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec};
    if (stx.stx_mask & STATX_BTIME)
        status.creationTime = FileTime{stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec};
    else
        status.creationTime = status.modificationTime;
    status.size = stx.stx_size;
    status.mode = stx.stx_mode & 07777;
    status.isDirectory = S_ISDIR(stx.stx_mode);
    if (!(stx.stx_mode & S_IWUSR))
        status.attributes |= ATTRIBUTE_READ_ONLY;
    if (status.isDirectory)
        status.attributes |= ATTRIBUTE_DIRECTORY;
    else
        status.attributes |= ATTRIBUTE_ARCHIVE;
    std::string name = fileName(path);
    if (!name.empty() && name[0] == '.')
        status.attributes |= ATTRIBUTE_HIDDEN;
    status.fullName = absolutePath(path);
    return status;
}

ErrorOr<void> setStatus(const std::string& path, const FileStatus& status)
{
    struct timespec times[2] = {toTimespec(status.accessTime), toTimespec(status.modificationTime)};
    if (::chmod(path.c_str(), status.mode) != 0)
        return Error::fromErrno("chmod " + path, errno);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return Error::fromErrno("utimensat " + path, errno);
    return {};
}

bool exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isWritable(const std::string& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

bool isSymbolicLink(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string resolvedPath(const std::string& path)
{
    return absolutePath(path);
}

uint32_t freeSpace32(const std::string& path)
{
    struct statvfs vfs
    {
    };
    std::string probe = exists(path) ? path : parentFolder(path);
    if (::statvfs(probe.c_str(), &vfs) != 0)
        return 0;
    unsigned long long bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

ErrorOr<void> removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return Error::fromErrno("unlink " + path, errno);
    return {};
}

ErrorOr<void> renameFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Error::fromErrno("rename " + from + " to " + to, errno);
    return {};
}

std::string parentFolder(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string fileName(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp)
        return tmp;
    return "/tmp";
}

ErrorOr<std::string> createTemporaryFile(const std::string& folder, const std::string& prefix)
{
    static const char ALPHABET[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[12];
        randomBytes(random, sizeof random);
        std::string name = folder + "/" + prefix;
        for (unsigned char byte : random)
            name += ALPHABET[byte % (sizeof ALPHABET - 1)];
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return Error::fromErrno("create temporary file in " + folder, errno);
    }
    return Error::withMessage("no free temporary file name in " + folder);
}

ErrorOr<void> copyFileContents(const std::string& from, const std::string& to)
{
    auto source = File::open(from, FileMode::Read);
    if (source.isError())
        return source.error();
    auto target = File::open(to, FileMode::CreateTruncate);
    if (target.isError())
        return target.error();
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        auto got = source.value().read(buffer.data(), buffer.size());
        if (got.isError())
            return got.error();
        if (got.value() == 0)
            break;
        auto put = target.value().write(buffer.data(), got.value());
        if (put.isError())
            return put.error();
    }
    return target.value().close();
}

void randomBytes(void* buffer, size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t got = ::getrandom(out + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::abort(); // no random source: nothing safe can be done
        }
        done += static_cast<size_t>(got);
    }
}

} // namespace devadire::platform
