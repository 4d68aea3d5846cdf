#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace devadire {

// Writes the archive encoding of typed values into a memory buffer: every multi-byte number
// little-endian whatever the host's byte order, texts as counted strings of single bytes.
//
// The buffer may hold passwords and plaintext, so every block it leaves behind when it grows is
// wiped, and so is the buffer itself when the writer goes away. TakeBytes() hands the buffer over;
// the caller then owns it and wipes it.
class CArchiveWriter
{
public:
    CArchiveWriter() = default;
    ~CArchiveWriter();
    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;

    void WriteByte(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteDouble(double value);
    void WriteBytes(const void* data, size_t count);

    // The length n, as one byte if n <= 254; else 0xFF and n as 16 bits if n <= 0xFFFD; else
    // 0xFF, 0xFFFF and n as 32 bits; then the n bytes without terminator. n must fit in 32 bits.
    void WriteCountedString(const void* text, size_t length);

    // Offset of the next byte to be written.
    size_t Position() const { return m_bytes.size(); }
    // Overwrites four bytes already written at `position` (a size placeholder).
    void PatchInt32(size_t position, int32_t value);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> TakeBytes();

private:
    void MakeRoom(size_t extra);

    std::vector<uint8_t> m_bytes;
};

} // namespace devadire
