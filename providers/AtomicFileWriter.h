#pragma once

#include "platform/ErrorOr.h"
#include "platform/File.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devadire {

// Writes a file so that it appears complete or not at all: the content goes into a temporary file
// in the target's folder, which is renamed over `path` once it is complete and synced. An existing
// file keeps its permission bits (a new one is private to its owner); a symbolic link is followed,
// so the file it points to is replaced. After a failure the temporary file is removed and `path`
// is as it was.
ErrorOr<void> WriteFileAtomically(const std::string& path,
                                  const std::function<ErrorOr<void>(platform::File& file)>& writeContent);

// Collects small writes into large ones.
class CBufferedFileWriter
{
public:
    explicit CBufferedFileWriter(platform::File& file, size_t capacity = 1 << 18);
    ErrorOr<void> Write(const void* bytes, size_t count);
    ErrorOr<void> Flush();

private:
    platform::File& m_file;
    std::vector<uint8_t> m_buffer;
    size_t m_used = 0;
};

} // namespace devadire
