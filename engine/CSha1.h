#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace devadire {

using Sha1Digest = std::array<uint8_t, 20>;

// How the compression function runs. Both give the same digests; Automatic takes the processor's
// SHA instructions where it has them (x86-64 SHA extensions), the portable code otherwise.
enum class Sha1Kernel { Automatic, Portable, ShaExtensions };

// SHA-1 as published in FIPS 180-1. After each digest the working state (block buffer, chaining
// words, bit count, length buffer) is overwritten with 0x00, 0xFF, 0x00.
class CSha1
{
public:
    static constexpr size_t DIGEST_SIZE = 20;
    static constexpr size_t BLOCK_SIZE = 64;

    // A kernel the processor lacks falls back to the portable code (see KernelAvailable()).
    explicit CSha1(Sha1Kernel kernel = Sha1Kernel::Automatic);
    ~CSha1();
    CSha1(const CSha1&) = delete;
    CSha1& operator=(const CSha1&) = delete;

    void Init();
    void Update(const void* data, size_t length);
    // Finishes the message, stores the digest (see Digest()) and wipes the working state.
    void Final();
    const Sha1Digest& Digest() const { return m_digest; }

    // Digest of one memory buffer.
    static Sha1Digest Hash(const void* data, size_t length, Sha1Kernel kernel = Sha1Kernel::Automatic);
    static Sha1Digest Hash(const std::string& bytes, Sha1Kernel kernel = Sha1Kernel::Automatic)
    {
        return Hash(bytes.data(), bytes.size(), kernel);
    }

    // Whether this build and processor can run the kernel itself (Automatic and Portable always).
    static bool KernelAvailable(Sha1Kernel kernel);
    // The kernel that runs for a request: Automatic and unavailable kernels resolved.
    static Sha1Kernel ResolveKernel(Sha1Kernel kernel);

private:
    using BlockFunction = void (*)(uint32_t state[5], const uint8_t* blocks, size_t count);

    void WipeState();

    BlockFunction m_blocks = nullptr;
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
