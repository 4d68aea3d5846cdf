#pragma once

#include "platform/ErrorOr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devadire::platform {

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

ErrorOr<FileStatus> getStatus(const std::string& path);
// Puts back access and modification times and the permission bits. The creation time cannot be
// set on Linux and is ignored.
ErrorOr<void> setStatus(const std::string& path, const FileStatus& status);

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool isWritable(const std::string& path);
bool isSymbolicLink(const std::string& path);
// The path with every symbolic link resolved; the path itself when it cannot be resolved.
std::string resolvedPath(const std::string& path);

// Free bytes for an unprivileged user on the volume holding `path` (or its folder when it does
// not exist yet), clamped to 32 bits.
uint32_t freeSpace32(const std::string& path);

ErrorOr<void> removeFile(const std::string& path);
ErrorOr<void> renameFile(const std::string& from, const std::string& to);

// The folder part of a path ("." when there is none), and the name after the last '/'.
std::string parentFolder(const std::string& path);
std::string fileName(const std::string& path);

// $TMPDIR, else /tmp.
std::string temporaryFolder();

// Creates a new empty file, mode 0600, named `prefix` plus random characters in `folder`, and
// returns its path. The name is reserved by the exclusive creation.
ErrorOr<std::string> createTemporaryFile(const std::string& folder, const std::string& prefix);

// Copies a file's bytes over `to` (created with mode 0600 when missing, truncated otherwise).
ErrorOr<void> copyFileContents(const std::string& from, const std::string& to);

// Fills `size` bytes from the operating system's random source.
void randomBytes(void* buffer, size_t size);

} // namespace devadire::platform
