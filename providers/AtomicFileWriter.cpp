/*
 * Buffers bytes for a platform::File: Write copies them into a fixed-size buffer and calls Flush
 * whenever it fills, so the file gets writes of full capacity until a last Flush writes the rest.
 */
#include "providers/AtomicFileWriter.h"

#include <algorithm>
#include <cstring>

namespace devadire {

CBufferedFileWriter::CBufferedFileWriter(platform::File& file, size_t capacity)
    : m_file(file)
    , m_buffer(capacity)
{ }

ErrorOr<void> CBufferedFileWriter::Write(const void* bytes, size_t count)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        if (m_used == m_buffer.size()) {
            auto flushed = Flush();
            if (flushed.isError())
                return flushed;
        }
        // The piece is what still fits; e.g. capacity 8, 6 used, 5 to write: 2 now, then a Flush,
        // then 3.
        size_t piece = std::min(count, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, from, piece);
        m_used += piece;
        from += piece;
        count -= piece;
    }
    return {};
}

ErrorOr<void> CBufferedFileWriter::Flush()
{
    if (m_used == 0)
        return {};
    auto written = m_file.write(m_buffer.data(), m_used);
    m_used = 0;
    return written;
}

} // namespace devadire
