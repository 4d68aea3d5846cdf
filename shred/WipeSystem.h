#pragma once

#include "platform/ErrorOr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The operating-system calls of the wiper, each wrapped once. Internal to devadire_shred: the
// wiper must never follow a symbolic link or write into anything but a regular file, which the
// general file layer does not promise, so it keeps its own narrow set of calls here.
namespace devadire::wipe_system {

enum class EntryType {
    Missing,
    RegularFile,
    Folder,
    SymbolicLink,
    Other, // FIFO, socket, device node: nothing of the user's data to overwrite
};

// What lstat says of a path; a symbolic link is reported as such, never followed.
struct EntryStatus
{
    EntryType type = EntryType::Missing;
    uint32_t mode = 0; // permission bits
    uint64_t device = 0;
    uint64_t inode = 0;
};

ErrorOr<EntryStatus> entryStatus(const std::string& path);

// Adds `bits` to the permission bits of a file or folder without following a symbolic link.
ErrorOr<void> addPermissions(const std::string& path, uint32_t currentMode, uint32_t bits);

// A regular file opened for reading and writing, without following a symbolic link, holding an
// exclusive advisory lock so that cooperating programs keep out while it is overwritten.
class WipeHandle
{
public:
    WipeHandle() = default;
    ~WipeHandle();
    WipeHandle(WipeHandle&& other) noexcept;
    WipeHandle& operator=(WipeHandle&& other) noexcept;
    WipeHandle(const WipeHandle&) = delete;
    WipeHandle& operator=(const WipeHandle&) = delete;

    // Fails when the path is a symbolic link or anything but a regular file, or when the file
    // is locked by someone else.
    static ErrorOr<WipeHandle> open(const std::string& path);

    uint64_t device() const { return m_device; }
    uint64_t inode() const { return m_inode; }

    ErrorOr<uint64_t> length() const;
    // Bytes per cluster of the file system holding the file (fragment size, else the preferred
    // block size); 0 when neither is known.
    uint32_t clusterSize() const;
    ErrorOr<void> seekToStart();
    // Writes all bytes, going on after short writes.
    ErrorOr<void> writeAll(const unsigned char* bytes, size_t size);
    ErrorOr<void> sync();
    ErrorOr<void> truncateToZero();
    ErrorOr<void> close();

private:
    int m_fd = -1;
    std::string m_path;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
};

// The entry names of a folder in byte order, without "." and "..".
ErrorOr<std::vector<std::string>> folderEntries(const std::string& path);

// Gives a file, link or folder a meaningless name ("tmp" and random characters) in its own
// folder and returns the new path. Never replaces an existing entry.
ErrorOr<std::string> renameToMeaninglessName(const std::string& path);

// Renames without replacing an existing entry.
ErrorOr<void> renameNoReplace(const std::string& from, const std::string& to);

ErrorOr<void> removeEntry(const std::string& path); // unlink
ErrorOr<void> removeFolder(const std::string& path); // rmdir

// Whether `path` (links followed) is a regular file that this process may execute.
bool isExecutableFile(const std::string& path);

// Creates a folder that must not exist yet, with exactly the permission bits `mode`.
ErrorOr<void> createFolder(const std::string& path, uint32_t mode);

} // namespace devadire::wipe_system
