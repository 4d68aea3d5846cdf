/*
 * Gathers the path-level file operations: two kinds of status query, permission and time changes,
 * folder listing and creation, renames, removal and random names for temporary entries.
 * entryStatus uses fstatat with a choice of link handling. getStatus uses statx and adds times,
 * attributes and the resolved name. Random names come from a per-thread reserve of getrandom bytes
 * mapped onto a 62-character alphabet, and claimRandomName retries names until an exclusive
 * operation accepts one. Most failures come back as Errors naming the call and the path; the
 * boolean queries treat any failure as false.
 */
#include "platform/FileSystem.h"

#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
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

// When realpath fails, for example because the path does not exist, the path comes back unchanged
// and possibly still relative.
std::string absolutePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

int atFlagsFor(FollowLinks follow)
{
    return follow == FollowLinks::No ? AT_SYMLINK_NOFOLLOW : 0;
}

EntryKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::RegularFile;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISLNK(mode))
        return EntryKind::SymbolicLink;
    return EntryKind::Other;
}

// A stat error and a missing entry both give false.
bool hasKind(const std::string& path, FollowLinks follow, EntryKind kind)
{
    auto status = entryStatus(path, follow);
    return !status.isError() && status.value().kind == kind;
}

bool mayAccess(const std::string& path, int how)
{
    // access() checks with the real user and group ids, not the effective ones.
    return ::access(path.c_str(), how) == 0;
}

// The characters after the prefix of a name that says nothing about the entry it stands for.
constexpr char NAME_ALPHABET[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t NAME_RANDOM_CHARACTERS = 12;
// Only name clashes use up attempts; after 100 of them the search gives up.
constexpr int NAME_ATTEMPTS = 100;

// Random bytes for names, drawn from the system a few hundred at a time: a folder of many small
// files otherwise costs one system call per name. Bytes handed out are cleared from the reserve.
void nameRandomBytes(unsigned char (&out)[NAME_RANDOM_CHARACTERS])
{
    // 384 bytes, enough for 32 names. used starts at the end so that the first call fills the
    // reserve.
    thread_local unsigned char reserve[NAME_RANDOM_CHARACTERS * 32];
    thread_local size_t used = sizeof reserve;
    if (used + NAME_RANDOM_CHARACTERS > sizeof reserve) {
        randomBytes(reserve, sizeof reserve);
        used = 0;
    }
    std::memcpy(out, reserve + used, NAME_RANDOM_CHARACTERS);
    std::memset(reserve + used, 0, NAME_RANDOM_CHARACTERS);
    used += NAME_RANDOM_CHARACTERS;
}

// Offers fresh random names in `folder` to `claim` until it takes one, which it refuses with
// EEXIST while another entry has the name.
template <typename Claim>
ErrorOr<std::string> claimRandomName(const std::string& folder, const std::string& prefix, const std::string& what,
                                     Claim claim)
{
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        unsigned char random[NAME_RANDOM_CHARACTERS];
        nameRandomBytes(random);
        std::string name = folder + "/" + prefix;
        for (unsigned char byte : random)
            name += NAME_ALPHABET[byte % (sizeof NAME_ALPHABET - 1)];
        ErrorOr<void> claimed = claim(name);
        if (!claimed.isError())
            return name;
        // Any error other than EEXIST ends the search at once.
        if (claimed.error().code != EEXIST)
            return claimed.error();
    }
    return Error::withMessage("no free " + what + " in " + folder);
}

} // namespace

ErrorOr<EntryStatus> entryStatus(const std::string& path, FollowLinks follow)
{
    struct stat st
    {
    };
    if (::fstatat(AT_FDCWD, path.c_str(), &st, atFlagsFor(follow)) != 0) {
        // A missing entry, or a path running through something that is not a folder, is no error
        // but a default EntryStatus.
        if (errno == ENOENT || errno == ENOTDIR)
            return EntryStatus{};
        return Error::fromErrno((follow == FollowLinks::No ? "lstat " : "stat ") + path, errno);
    }
    EntryStatus status;
    status.kind = kindOf(st.st_mode);
    status.size = static_cast<uint64_t>(st.st_size);
    // Only permission and special bits; the type goes into kind.
    status.mode = st.st_mode & 07777;
    status.identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    status.linkCount = static_cast<uint64_t>(st.st_nlink);
    return status;
}

ErrorOr<FileStatus> getStatus(const std::string& path)
{
    struct statx stx
    {
    };
    // Flags 0 follow links, so the status is that of the file a link points to.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return Error::fromErrno("stat " + path, errno);
    FileStatus status;
    status.modificationTime = FileTime{stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec};
    status.accessTime = FileTime{stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec};
    // Where the file system gives no birth time, the modification time stands in as creation time.
    if (stx.stx_mask & STATX_BTIME)
        status.creationTime = FileTime{stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec};
    else
        status.creationTime = status.modificationTime;
    status.size = stx.stx_size;
    status.mode = stx.stx_mode & 07777;
    status.isDirectory = S_ISDIR(stx.stx_mode);
    // Read-only means the owner's write bit is clear, whoever is asking.
    if (!(stx.stx_mode & S_IWUSR))
        status.attributes |= ATTRIBUTE_READ_ONLY;
    if (status.isDirectory)
        status.attributes |= ATTRIBUTE_DIRECTORY;
    else
        status.attributes |= ATTRIBUTE_ARCHIVE;
    std::string name = fileName(path);
    // A leading dot marks the entry hidden.
    if (!name.empty() && name[0] == '.')
        status.attributes |= ATTRIBUTE_HIDDEN;
    status.fullName = absolutePath(path);
    return status;
}

ErrorOr<void> setStatus(const std::string& path, const FileStatus& status)
{
    // Permissions first, then times; both follow links, and a failure of the first leaves the
    // times untouched.
    if (auto changed = setPermissions(path, status.mode, FollowLinks::Yes); changed.isError())
        return changed.error();
    return setTimes(path, status.accessTime, status.modificationTime, FollowLinks::Yes);
}

ErrorOr<void> setTimes(const std::string& path, const FileTime& access, const FileTime& modification,
                       FollowLinks follow)
{
    struct timespec times[2] = {toTimespec(access), toTimespec(modification)};
    if (::utimensat(AT_FDCWD, path.c_str(), times, atFlagsFor(follow)) != 0)
        return Error::fromErrno("utimensat " + path, errno);
    return {};
}

ErrorOr<void> setPermissions(const std::string& path, uint32_t mode, FollowLinks follow)
{
    if (::fchmodat(AT_FDCWD, path.c_str(), static_cast<mode_t>(mode & 07777), atFlagsFor(follow)) == 0)
        return {};
    // Where a link's own mode cannot be changed, the message says that a link was involved.
    if (follow == FollowLinks::No && (errno == EOPNOTSUPP || errno == ENOTSUP))
        return Error::fromErrno("chmod " + path + " (a symbolic link)", errno);
    return Error::fromErrno("chmod " + path, errno);
}

ErrorOr<void> addPermissions(const std::string& path, uint32_t currentMode, uint32_t bits)
{
    // Example: mode 0644 with bits 0200 already has them and nothing is called; with bits 0100 the
    // mode becomes 0744.
    if ((currentMode & bits) == bits)
        return {};
    return setPermissions(path, currentMode | bits, FollowLinks::No);
}

bool exists(const std::string& path)
{
    // Links are not followed, so a dangling link counts as existing; a stat error counts as
    // absent.
    auto status = entryStatus(path, FollowLinks::No);
    return !status.isError() && status.value().kind != EntryKind::Missing;
}

bool isDirectory(const std::string& path)
{
    return hasKind(path, FollowLinks::Yes, EntryKind::Folder);
}

bool isRegularFile(const std::string& path)
{
    return hasKind(path, FollowLinks::Yes, EntryKind::RegularFile);
}

bool isWritable(const std::string& path)
{
    return mayAccess(path, W_OK);
}

bool isSymbolicLink(const std::string& path)
{
    return hasKind(path, FollowLinks::No, EntryKind::SymbolicLink);
}

bool isExecutableFile(const std::string& path)
{
    return isRegularFile(path) && mayAccess(path, X_OK);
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
    // A missing path is measured through its folder, so the space for a file about to be made can
    // be asked for.
    std::string probe = exists(path) ? path : parentFolder(path);
    if (::statvfs(probe.c_str(), &vfs) != 0)
        return 0;
    // Space available to unprivileged users, capped at 32 bits: 3,000,000 blocks of 4096 bytes is
    // about 12.3 GB and gives 0xFFFFFFFF. A failed statvfs gives 0.
    unsigned long long bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

ErrorOr<std::vector<std::string>> folderEntries(const std::string& path, FollowLinks follow)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow == FollowLinks::No ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return Error::fromErrno("open folder " + path, errno);
    // On success the DIR owns fd and closedir closes it; on failure it is closed here.
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        int error = errno;
        ::close(fd);
        return Error::fromErrno("opendir " + path, error);
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir signals both the end and an error with null; errno, cleared first, tells them
        // apart.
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
    // Byte order, the same on every file system.
    std::sort(names.begin(), names.end());
    return names;
}

ErrorOr<void> createFolder(const std::string& path, uint32_t mode)
{
    // mkdir fails when anything already stands at the path.
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0)
        return Error::fromErrno("mkdir " + path, errno);
    // The umask may have taken bits away; the folder gets exactly what was asked for.
    auto changed = setPermissions(path, mode, FollowLinks::No);
    // A folder whose mode cannot be set is removed again, so no folder with the wrong bits
    // remains.
    if (changed.isError()) {
        (void)removeFolder(path);
        return changed.error();
    }
    return {};
}

ErrorOr<void> removeFolder(const std::string& path)
{
    if (::rmdir(path.c_str()) != 0)
        return Error::fromErrno("rmdir " + path, errno);
    return {};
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

ErrorOr<void> renameNoReplace(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the kernel fail with EEXIST when `to` exists, leaving no gap between
    // check and rename.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // EINVAL and ENOSYS mean the flag or the call is not supported; any other errno is a real
    // failure.
    if (errno != EINVAL && errno != ENOSYS)
        return Error::fromErrno("rename " + from + " to " + to, errno);
    // A file system without the flag: check, then rename, accepting the small window between.
    if (exists(to))
        return Error::fromErrno("rename " + from + " to " + to, EEXIST);
    return renameFile(from, to);
}

ErrorOr<std::string> renameToRandomName(const std::string& path, const std::string& prefix)
{
    // The new name lies in the same folder as `path`, so the rename never crosses file systems;
    // the returned string is the new path.
    return claimRandomName(parentFolder(path), prefix, "temporary name",
                           [&](const std::string& name) { return renameNoReplace(path, name); });
}

std::string parentFolder(const std::string& path)
{
    // Examples: "a" gives ".", "/a" gives "/", "a/b/c" gives "a/b" and "a/b/" gives "a/b".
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
    // A trailing slash gives an empty name: "a/b/" gives "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    if (tmp && *tmp)
        return tmp;
    return "/tmp";
}

ErrorOr<std::string> createTemporaryFile(const std::string& folder, const std::string& prefix, File& opened)
{
    return claimRandomName(folder, prefix, "temporary file name", [&](const std::string& name) -> ErrorOr<void> {
        // CreateExclusive makes the file with mode 0600 and fails with EEXIST when the name is
        // taken.
        auto created = File::open(name, FileMode::CreateExclusive);
        if (created.isError())
            return Error::fromErrno("create temporary file in " + folder, created.error().code);
        // Only the attempt that succeeds hands its open File to the caller.
        opened = created.releaseValue();
        return {};
    });
}

ErrorOr<std::string> createTemporaryFile(const std::string& folder, const std::string& prefix)
{
    // The File is closed when this returns; the caller gets only the name of the empty 0600 file.
    File created;
    return createTemporaryFile(folder, prefix, created);
}

ErrorOr<void> copyFileContents(const std::string& from, const std::string& to)
{
    auto source = File::open(from, FileMode::Read);
    if (source.isError())
        return source.error();
    // CreateTruncate follows links and empties an existing target before the copy.
    auto target = File::open(to, FileMode::CreateTruncate);
    if (target.isError())
        return target.error();
    // 64 KiB chunks; read returns 0 only at the end of the source.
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
    // The target is closed explicitly so that a close error is reported; the source closes in its
    // destructor.
    return target.value().close();
}

void randomBytes(void* buffer, size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // getrandom may return fewer bytes than asked, hence the loop; EINTR is retried.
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
