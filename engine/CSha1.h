#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace devadire {

using Sha1Digest = std::array<uint8_t, 20>;

// SHA-1 as published in FIPS 180-1. After each digest the working state (block buffer, chaining
// words, bit count, length buffer) is overwritten with 0x00, 0xFF, 0x00.
class CSha1
{
public:
    static constexpr size_t DIGEST_SIZE = 20;
    static constexpr size_t BLOCK_SIZE = 64;

    CSha1() { Init(); }
    ~CSha1();
    CSha1(const CSha1&) = delete;
    CSha1& operator=(const CSha1&) = delete;

    void Init();
    void Update(const void* data, size_t length);
    // Finishes the message, stores the digest (see Digest()) and wipes the working state.
    void Final();
    const Sha1Digest& Digest() const { return m_digest; }

    // Digest of one memory buffer.
    static Sha1Digest Hash(const void* data, size_t length);
    static Sha1Digest Hash(const std::string& bytes) { return Hash(bytes.data(), bytes.size()); }

private:
    void Transform(const uint8_t* block);
    void WipeState();

    uint32_t m_state[5] = {};
    uint32_t m_countLow = 0; // message length in bits, low half
    uint32_t m_countHigh = 0; // high half
    uint8_t m_buffer[BLOCK_SIZE] = {};
    Sha1Digest m_digest = {};
};

// Each byte as two hexadecimal digits (upper or lower case), `separator` between bytes.
enum class HexCase { Upper, Lower };
std::string HexText(const uint8_t* bytes, size_t count, HexCase letterCase, const std::string& separator);

} // namespace devadire
