#pragma once

#include "platform/ErrorOr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devadire::platform {

class File;

// File attribute bits as the stored formats know them.
inline constexpr uint8_t ATTRIBUTE_READ_ONLY = 0x01;
inline constexpr uint8_t ATTRIBUTE_HIDDEN = 0x02;
inline constexpr uint8_t ATTRIBUTE_SYSTEM = 0x04;
inline constexpr uint8_t ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint8_t ATTRIBUTE_ARCHIVE = 0x20;

struct FileTime
{
    int64_t seconds = 0; // since the Unix epoch
    int64_t nanoseconds = 0;
};

// What is recorded of a file so that it can be put back after the file was rewritten.
struct FileStatus
{
    FileTime creationTime; // birth time where known, else the modification time
    FileTime modificationTime;
    FileTime accessTime;
    uint64_t size = 0;
    uint8_t attributes = 0;
    uint32_t mode = 0; // POSIX permission bits
    bool isDirectory = false;
    std::string fullName;
};

// Whether a call that meets a symbolic link as the last name of a path acts on the link itself
// (No) or on what the link points to (Yes).
enum class FollowLinks {
    Yes,
    No,
};

// The file system's own name for a file: two paths with equal identities lead to the same file.
struct FileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;

    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

enum class EntryKind {
    Missing,
    RegularFile,
    Folder,
    SymbolicLink, // only seen with FollowLinks::No
    Other, // FIFO, socket, device node
};

// What stands at a path.
struct EntryStatus
{
    EntryKind kind = EntryKind::Missing;
    uint64_t size = 0; // bytes
    uint32_t mode = 0; // POSIX permission bits
    FileIdentity identity;
    uint64_t linkCount = 0; // names the file has (hard links)
};

// A path that leads nowhere (ENOENT, ENOTDIR) is EntryKind::Missing, not an error. With
// FollowLinks::No a symbolic link is reported as such (lstat), with Yes what it points to (stat).
ErrorOr<EntryStatus> entryStatus(const std::string& path, FollowLinks follow);

ErrorOr<FileStatus> getStatus(const std::string& path);
// Puts back access and modification times and the permission bits. The creation time cannot be
// set on Linux and is ignored.
ErrorOr<void> setStatus(const std::string& path, const FileStatus& status);

// Sets the access and modification times.
ErrorOr<void> setTimes(const std::string& path, const FileTime& access, const FileTime& modification,
                       FollowLinks follow);
// Sets the permission bits. Linux cannot change a symbolic link's own bits: with FollowLinks::No
// a link is refused (EOPNOTSUPP) and left as it is.
ErrorOr<void> setPermissions(const std::string& path, uint32_t mode, FollowLinks follow);
// Adds `bits` to `currentMode` (the bits as entryStatus found them) without following a symbolic
// link; does nothing when they are all there already.
ErrorOr<void> addPermissions(const std::string& path, uint32_t currentMode, uint32_t bits);

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool isWritable(const std::string& path);
bool isSymbolicLink(const std::string& path);
// Whether `path` (links followed) is a regular file that this process may execute.
bool isExecutableFile(const std::string& path);
// The path with every symbolic link resolved; the path itself when it cannot be resolved.
std::string resolvedPath(const std::string& path);

// Free bytes for an unprivileged user on the volume holding `path` (or its folder when it does
// not exist yet), clamped to 32 bits.
uint32_t freeSpace32(const std::string& path);

// The entry names of a folder in byte order, without "." and "..". With FollowLinks::No a
// symbolic link in the folder's place is refused.
ErrorOr<std::vector<std::string>> folderEntries(const std::string& path, FollowLinks follow);

// Creates a folder that must not exist yet, with exactly the permission bits `mode` (whatever
// the umask says).
ErrorOr<void> createFolder(const std::string& path, uint32_t mode);
// Removes an empty folder.
ErrorOr<void> removeFolder(const std::string& path);
// Removes a file, or a symbolic link itself (never what it points to).
ErrorOr<void> removeFile(const std::string& path);

// Renames, replacing an entry that has the new name.
ErrorOr<void> renameFile(const std::string& from, const std::string& to);
// Renames without ever replacing an existing entry: that fails with EEXIST.
ErrorOr<void> renameNoReplace(const std::string& from, const std::string& to);
// Gives a file, link or folder the name `prefix` plus random characters in its own folder, and
// returns the new path. Never replaces an existing entry.
ErrorOr<std::string> renameToRandomName(const std::string& path, const std::string& prefix);

// The folder part of a path ("." when there is none), and the name after the last '/'.
std::string parentFolder(const std::string& path);
std::string fileName(const std::string& path);

// $TMPDIR, else /tmp.
std::string temporaryFolder();

// Creates a new empty file, mode 0600, named `prefix` plus random characters in `folder`, and
// returns its path. The name is reserved by the exclusive creation.
ErrorOr<std::string> createTemporaryFile(const std::string& folder, const std::string& prefix);
// The same, and hands back the new file open for reading and writing.
ErrorOr<std::string> createTemporaryFile(const std::string& folder, const std::string& prefix, File& opened);

// Copies a file's bytes over `to` (created with mode 0600 when missing, truncated otherwise).
ErrorOr<void> copyFileContents(const std::string& from, const std::string& to);

// Fills `size` bytes from the operating system's random source.
void randomBytes(void* buffer, size_t size);

} // namespace devadire::platform
