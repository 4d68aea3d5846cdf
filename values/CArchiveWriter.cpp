/*
 * Appends little-endian numbers, doubles and counted strings to one growing byte vector, and lets
 * a caller overwrite four bytes in place for sizes known only later. Every append passes through
 * MakeRoom before it touches the vector, so the vector never reallocates on its own and each old
 * block is wiped before it is freed.
 */
#include "values/CArchiveWriter.h"

#include "platform/Wipe.h"

#include <cassert>
#include <cstring>
#include <limits>

namespace devadire {

CArchiveWriter::~CArchiveWriter()
{
    WipeBuffer(m_bytes.data(), m_bytes.size());
}

void CArchiveWriter::MakeRoom(size_t extra)
{
    const size_t needed = m_bytes.size() + extra;
    if (needed <= m_bytes.capacity())
        return;
    // Grow by hand so that the old block is wiped rather than released with its content.
    size_t capacity = m_bytes.capacity() < 256 ? 256 : m_bytes.capacity() * 2;
    if (capacity < needed)
        capacity = needed;
    std::vector<uint8_t> grown;
    grown.reserve(capacity);
    grown.assign(m_bytes.begin(), m_bytes.end());
    WipeBuffer(m_bytes.data(), m_bytes.size());
    // After the swap the old, already wiped block sits in grown and is freed when grown goes out
    // of scope.
    m_bytes.swap(grown);
}

void CArchiveWriter::WriteByte(uint8_t value)
{
    MakeRoom(1);
    // MakeRoom has just reserved the space, so push_back cannot reallocate.
    m_bytes.push_back(value);
}

void CArchiveWriter::WriteUInt16(uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    WriteBytes(bytes, sizeof bytes);
}

void CArchiveWriter::WriteUInt32(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    WriteBytes(bytes, sizeof bytes);
}

void CArchiveWriter::WriteDouble(double value)
{
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value, "IEEE double expected");
    std::memcpy(&bits, &value, sizeof bits);
    // The low half goes first, the order CArchiveReader::ReadDouble expects.
    WriteUInt32(static_cast<uint32_t>(bits));
    WriteUInt32(static_cast<uint32_t>(bits >> 32));
}

void CArchiveWriter::WriteBytes(const void* data, size_t count)
{
    if (count == 0)
        return;
    MakeRoom(count);
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + count);
}

void CArchiveWriter::WriteCountedString(const void* text, size_t length)
{
    assert(length <= std::numeric_limits<uint32_t>::max());
    // Examples: 254 is the single byte 0xFE; 255 is 0xFF, 0xFF, 0x00; 70000 is 0xFF, 0xFF, 0xFF,
    // then 0x70, 0x11, 0x01, 0x00.
    if (length <= 254) {
        WriteByte(static_cast<uint8_t>(length));
    } else if (length <= 0xFFFD) {
        WriteByte(0xFF);
        WriteUInt16(static_cast<uint16_t>(length));
    } else {
        // 0xFFFE is taken by the wide-character marker, 0xFFFF announces the 32-bit length.
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<uint32_t>(length));
    }
    WriteBytes(text, length);
}

void CArchiveWriter::PatchInt32(size_t position, int32_t value)
{
    assert(position + 4 <= m_bytes.size());
    const auto bits = static_cast<uint32_t>(value);
    m_bytes[position] = static_cast<uint8_t>(bits);
    m_bytes[position + 1] = static_cast<uint8_t>(bits >> 8);
    m_bytes[position + 2] = static_cast<uint8_t>(bits >> 16);
    m_bytes[position + 3] = static_cast<uint8_t>(bits >> 24);
}

std::vector<uint8_t> CArchiveWriter::TakeBytes()
{
    std::vector<uint8_t> taken;
    // The writer is left with an empty vector, so its destructor has nothing to wipe.
    taken.swap(m_bytes);
    return taken;
}

} // namespace devadire
