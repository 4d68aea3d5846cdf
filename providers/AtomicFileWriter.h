/*
 * Declares CBufferedFileWriter, which gathers writes in a buffer of 256 KiB by default for a
 * platform::File it only refers to; callers end with Flush.
 */
#pragma once

#include "platform/AtomicFile.h"
#include "platform/ErrorOr.h"
#include "platform/File.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devadire {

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
