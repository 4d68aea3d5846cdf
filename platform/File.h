#pragma once

#include "platform/ErrorOr.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace devadire::platform {

enum class FileMode {
    Read, // existing file, read only
    ReadWrite, // existing file, read and write
    CreateTruncate, // create or truncate, read and write
    CreateExclusive // create a file that must not exist yet, read and write, mode 0600
};

// An open file descriptor, closed by the destructor. Reads and writes loop over short transfers.
// Every error names the call that failed and the path.
class File
{
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // A folder is refused (EISDIR). With FollowLinks::No a symbolic link as the path's last name is
    // refused (ELOOP), and so is anything but a regular file, without blocking on a FIFO: what is
    // opened is the file that stands under the name, nothing that it leads to.
    static ErrorOr<File> open(const std::string& path, FileMode mode, FollowLinks follow = FollowLinks::Yes);

    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }

    // Reads up to `size` bytes; fewer only at the end of the file.
    ErrorOr<size_t> read(void* buffer, size_t size);
    // Writes all `size` bytes or fails; a write that makes no progress fails with EIO.
    ErrorOr<void> write(const void* buffer, size_t size);
    ErrorOr<void> seek(uint64_t offset);
    ErrorOr<uint64_t> position() const;
    ErrorOr<uint64_t> length() const;
    ErrorOr<void> truncate(uint64_t length);
    ErrorOr<void> sync();
    // The access and modification times, and the permission bits, of the open file.
    ErrorOr<void> setTimes(const FileTime& access, const FileTime& modification);
    ErrorOr<void> setPermissions(uint32_t mode);
    // The descriptor is gone even when close reports an error.
    ErrorOr<void> close();

    ErrorOr<FileIdentity> identity() const;
    // Bytes per cluster of the file system holding the file (fragment size, else the preferred
    // block size); 0 when neither is known.
    uint32_t clusterSize() const;
    // Takes an exclusive advisory lock (flock), held until the file is closed, so that cooperating
    // programs keep out. Fails at once, without waiting, when someone else holds a lock.
    ErrorOr<void> tryLockExclusive();

private:
    int m_fd = -1;
    std::string m_path;
};

// Reads a whole file into memory, refusing files larger than `limit` bytes.
ErrorOr<std::string> readWholeFile(const std::string& path, uint64_t limit);

} // namespace devadire::platform
