#pragma once

#include "platform/ErrorOr.h"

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
class File
{
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    static ErrorOr<File> open(const std::string& path, FileMode mode);

    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }

    // Reads up to `size` bytes; fewer only at the end of the file.
    ErrorOr<size_t> read(void* buffer, size_t size);
    // Writes all `size` bytes or fails.
    ErrorOr<void> write(const void* buffer, size_t size);
    ErrorOr<void> seek(uint64_t offset);
    ErrorOr<uint64_t> position() const;
    ErrorOr<uint64_t> length() const;
    ErrorOr<void> truncate(uint64_t length);
    ErrorOr<void> sync();
    ErrorOr<void> close();

private:
    int m_fd = -1;
    std::string m_path;
};

// Reads a whole file into memory, refusing files larger than `limit` bytes.
ErrorOr<std::string> readWholeFile(const std::string& path, uint64_t limit);

} // namespace devadire::platform
