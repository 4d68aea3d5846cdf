#pragma once

#include "platform/ErrorOr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace devadire {

// Reads the archive encoding of typed values from a memory buffer that the reader does not own
// and that must outlive it. The input may come from a file that an attacker made, so no count
// or size in it is trusted: every read checks the bytes that are left first, nothing is
// allocated for more bytes than the input still holds, and a short input is an Error naming
// the field and the offset. After an error the position is unspecified.
class CArchiveReader
{
public:
    // Arrays nested deeper than this are refused (a tree of that depth is never written).
    static constexpr int MAX_NESTING = 64;

    CArchiveReader(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data))
        , m_size(size)
    { }
    explicit CArchiveReader(const std::vector<uint8_t>& bytes)
        : CArchiveReader(bytes.data(), bytes.size())
    { }
    // The reader keeps a pointer: a temporary buffer would be gone before the first read.
    explicit CArchiveReader(std::vector<uint8_t>&&) = delete;

    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_size - m_position; }
    bool AtEnd() const { return m_position == m_size; }

    // `what` names the field in the error message.
    ErrorOr<uint8_t> ReadByte(const char* what);
    ErrorOr<uint16_t> ReadUInt16(const char* what);
    ErrorOr<uint32_t> ReadUInt32(const char* what);
    ErrorOr<int32_t> ReadInt32(const char* what);
    ErrorOr<double> ReadDouble(const char* what);
    ErrorOr<void> ReadBytes(void* out, size_t count, const char* what);
    // `count` bytes into a new vector, allocated only after the count was checked.
    ErrorOr<std::vector<uint8_t>> ReadBlock(size_t count, const char* what);

    // A counted string (see CArchiveWriter::WriteCountedString). The 16-bit length 0xFFFE after
    // the first 0xFF marks a wide-character string: a second length prefix follows, counting
    // 2-byte little-endian characters. Those are turned into stored single-byte text (see
    // platform/TextCodec.h: Windows-1252 where every character fits, else UTF-8).
    ErrorOr<std::vector<uint8_t>> ReadCountedString(const char* what);

    // An error at the current offset, for callers that find a field they cannot use.
    Error MakeError(const char* what, const char* problem) const;

private:
    ErrorOr<void> Require(size_t count, const char* what) const;
    ErrorOr<uint32_t> ReadLengthPrefix(const char* what, bool& wide);

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
};

} // namespace devadire
