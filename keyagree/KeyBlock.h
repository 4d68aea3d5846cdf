#pragma once

#include "platform/ErrorOr.h"
#include "platform/Wipe.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace devadire {

inline constexpr size_t KEY_BLOCK_SIZE = 256;
inline constexpr size_t KEY_BLOCK_BITS = KEY_BLOCK_SIZE * 8;

// A key value below 2^2048 as the 256 bytes that carriers and password entries hold. Bit i of the
// value's 2048-digit binary text (most significant first) is bit (i mod 8) of byte i / 8, bit 0
// being a byte's least significant bit: byte 0 holds the top 8 bits of the value in reversed order.
// The bytes are wiped when the block goes away, and locked in memory where the system allows it.
class KeyBlock
{
public:
    KeyBlock()
    {
        m_bytes.fill(0);
        platform::lockSecretMemory(m_bytes.data(), m_bytes.size());
    }
    KeyBlock(const KeyBlock& other)
        : m_bytes(other.m_bytes)
    {
        platform::lockSecretMemory(m_bytes.data(), m_bytes.size());
    }
    KeyBlock& operator=(const KeyBlock&) = default;
    ~KeyBlock() { WipeBuffer(m_bytes.data(), m_bytes.size()); }

    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    static constexpr size_t size() { return KEY_BLOCK_SIZE; }
    uint8_t& operator[](size_t index) { return m_bytes[index]; }
    uint8_t operator[](size_t index) const { return m_bytes[index]; }
    bool operator==(const KeyBlock& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const KeyBlock& other) const { return !(*this == other); }

    void wipe() { WipeBuffer(m_bytes.data(), m_bytes.size()); }

private:
    std::array<uint8_t, KEY_BLOCK_SIZE> m_bytes;
};

// Parses `text` in `radix` (2..36, as big_from_text) and writes the value as a key block. Fails,
// leaving `block` as it was, when the text holds no number, the value is negative or it is not
// below 2^2048.
ErrorOr<void> TextToKeyBlock(std::string_view text, int radix, KeyBlock& block);

// The value of `block` as text in `radix` (2..36): upper case, no leading zeros, "0" for zero.
ErrorOr<SecretString> KeyBlockToText(const KeyBlock& block, int radix);

} // namespace devadire
