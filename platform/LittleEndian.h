#pragma once

#include <cstdint>

namespace devadire {

// Numbers in stored formats and carrier file headers, least significant byte first.
// The callers make sure that the bytes lie inside their buffers.

inline uint16_t readLe16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline uint32_t readLe24(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16);
}

inline uint32_t readLe32(const uint8_t* bytes)
{
    return readLe24(bytes) | (uint32_t(bytes[3]) << 24);
}

inline void writeLe16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void writeLe32(uint8_t* bytes, uint32_t value)
{
    for (int index = 0; index < 4; ++index)
        bytes[index] = static_cast<uint8_t>(value >> (8 * index));
}

} // namespace devadire
