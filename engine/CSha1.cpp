/*
 * Implements SHA-1 hashing. Update gathers input into 64-byte blocks and hands them to a block
 * function chosen once in the constructor: either the portable compression function here or the
 * one returned by sha1_blocks::shaExtensions(). Final appends the padding and the bit length
 * through Update itself and writes the five chaining words out big-endian as the digest. It then
 * wipes the working state, so a further message needs Init first. HexText formats any byte array,
 * such as a digest, as hexadecimal text.
 */
#include "engine/CSha1.h"

#include "engine/Sha1Blocks.h"
#include "platform/Wipe.h"

#include <cstring>

namespace devadire {

namespace {

// The bit count must be 1 to 31; the callers here use 1, 5 and 30.
inline uint32_t rol(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// Message words are read most significant byte first.
inline uint32_t loadBigEndian(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

} // namespace

// The compression function, written out round by round. W is kept as a 16-word ring.
#define SHA1_BLK(i) (w[(i)&15] = rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1))
// Each round adds into z and rotates w_ by 30. Instead of moving values between the five
// variables, the calls shift their roles through the argument lists. R0 uses the first 16 loaded
// words; the later rounds expand new words with SHA1_BLK, which overwrites W[i-16] in the ring.
// For i = 16 it combines w[13], w[8], w[2] and w[0] and stores the result into w[0].
#define SHA1_R0(v, w_, x, y, z, i)                                                                                     \
    z += ((w_ & (x ^ y)) ^ y) + w[i] + 0x5A827999 + rol(v, 5);                                                         \
    w_ = rol(w_, 30);
#define SHA1_R1(v, w_, x, y, z, i)                                                                                     \
    z += ((w_ & (x ^ y)) ^ y) + SHA1_BLK(i) + 0x5A827999 + rol(v, 5);                                                  \
    w_ = rol(w_, 30);
// Rounds 20 to 39, and again 60 to 79, mix the words with plain XOR.
#define SHA1_R2(v, w_, x, y, z, i)                                                                                     \
    z += (w_ ^ x ^ y) + SHA1_BLK(i) + 0x6ED9EBA1 + rol(v, 5);                                                          \
    w_ = rol(w_, 30);
// Rounds 40 to 59 use the majority of the three words, bit by bit.
#define SHA1_R3(v, w_, x, y, z, i)                                                                                     \
    z += (((w_ | x) & y) | (w_ & x)) + SHA1_BLK(i) + 0x8F1BBCDC + rol(v, 5);                                           \
    w_ = rol(w_, 30);
#define SHA1_R4(v, w_, x, y, z, i)                                                                                     \
    z += (w_ ^ x ^ y) + SHA1_BLK(i) + 0xCA62C1D6 + rol(v, 5);                                                          \
    w_ = rol(w_, 30);

namespace {

void portableBlock(uint32_t state[5], const uint8_t* block)
{
    // Sixteen words are enough because each expanded word needs only the 16 words before it.
    uint32_t w[16];
    w[0] = loadBigEndian(block + 0);
    w[1] = loadBigEndian(block + 4);
    w[2] = loadBigEndian(block + 8);
    w[3] = loadBigEndian(block + 12);
    w[4] = loadBigEndian(block + 16);
    w[5] = loadBigEndian(block + 20);
    w[6] = loadBigEndian(block + 24);
    w[7] = loadBigEndian(block + 28);
    w[8] = loadBigEndian(block + 32);
    w[9] = loadBigEndian(block + 36);
    w[10] = loadBigEndian(block + 40);
    w[11] = loadBigEndian(block + 44);
    w[12] = loadBigEndian(block + 48);
    w[13] = loadBigEndian(block + 52);
    w[14] = loadBigEndian(block + 56);
    w[15] = loadBigEndian(block + 60);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    SHA1_R0(a, b, c, d, e, 0) SHA1_R0(e, a, b, c, d, 1) SHA1_R0(d, e, a, b, c, 2) SHA1_R0(c, d, e, a, b, 3);
    SHA1_R0(b, c, d, e, a, 4) SHA1_R0(a, b, c, d, e, 5) SHA1_R0(e, a, b, c, d, 6) SHA1_R0(d, e, a, b, c, 7);
    SHA1_R0(c, d, e, a, b, 8) SHA1_R0(b, c, d, e, a, 9) SHA1_R0(a, b, c, d, e, 10) SHA1_R0(e, a, b, c, d, 11);
    SHA1_R0(d, e, a, b, c, 12) SHA1_R0(c, d, e, a, b, 13) SHA1_R0(b, c, d, e, a, 14) SHA1_R0(a, b, c, d, e, 15);
    SHA1_R1(e, a, b, c, d, 16) SHA1_R1(d, e, a, b, c, 17) SHA1_R1(c, d, e, a, b, 18) SHA1_R1(b, c, d, e, a, 19);
    SHA1_R2(a, b, c, d, e, 20) SHA1_R2(e, a, b, c, d, 21) SHA1_R2(d, e, a, b, c, 22) SHA1_R2(c, d, e, a, b, 23);
    SHA1_R2(b, c, d, e, a, 24) SHA1_R2(a, b, c, d, e, 25) SHA1_R2(e, a, b, c, d, 26) SHA1_R2(d, e, a, b, c, 27);
    SHA1_R2(c, d, e, a, b, 28) SHA1_R2(b, c, d, e, a, 29) SHA1_R2(a, b, c, d, e, 30) SHA1_R2(e, a, b, c, d, 31);
    SHA1_R2(d, e, a, b, c, 32) SHA1_R2(c, d, e, a, b, 33) SHA1_R2(b, c, d, e, a, 34) SHA1_R2(a, b, c, d, e, 35);
    SHA1_R2(e, a, b, c, d, 36) SHA1_R2(d, e, a, b, c, 37) SHA1_R2(c, d, e, a, b, 38) SHA1_R2(b, c, d, e, a, 39);
    SHA1_R3(a, b, c, d, e, 40) SHA1_R3(e, a, b, c, d, 41) SHA1_R3(d, e, a, b, c, 42) SHA1_R3(c, d, e, a, b, 43);
    SHA1_R3(b, c, d, e, a, 44) SHA1_R3(a, b, c, d, e, 45) SHA1_R3(e, a, b, c, d, 46) SHA1_R3(d, e, a, b, c, 47);
    SHA1_R3(c, d, e, a, b, 48) SHA1_R3(b, c, d, e, a, 49) SHA1_R3(a, b, c, d, e, 50) SHA1_R3(e, a, b, c, d, 51);
    SHA1_R3(d, e, a, b, c, 52) SHA1_R3(c, d, e, a, b, 53) SHA1_R3(b, c, d, e, a, 54) SHA1_R3(a, b, c, d, e, 55);
    SHA1_R3(e, a, b, c, d, 56) SHA1_R3(d, e, a, b, c, 57) SHA1_R3(c, d, e, a, b, 58) SHA1_R3(b, c, d, e, a, 59);
    SHA1_R4(a, b, c, d, e, 60) SHA1_R4(e, a, b, c, d, 61) SHA1_R4(d, e, a, b, c, 62) SHA1_R4(c, d, e, a, b, 63);
    SHA1_R4(b, c, d, e, a, 64) SHA1_R4(a, b, c, d, e, 65) SHA1_R4(e, a, b, c, d, 66) SHA1_R4(d, e, a, b, c, 67);
    SHA1_R4(c, d, e, a, b, 68) SHA1_R4(b, c, d, e, a, 69) SHA1_R4(a, b, c, d, e, 70) SHA1_R4(e, a, b, c, d, 71);
    SHA1_R4(d, e, a, b, c, 72) SHA1_R4(c, d, e, a, b, 73) SHA1_R4(b, c, d, e, a, 74) SHA1_R4(a, b, c, d, e, 75);
    SHA1_R4(e, a, b, c, d, 76) SHA1_R4(d, e, a, b, c, 77) SHA1_R4(c, d, e, a, b, 78) SHA1_R4(b, c, d, e, a, 79);

    // The block's result is added onto the chaining state, so blocks must be processed in message
    // order.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    WipeBuffer(w, sizeof w);
}

} // namespace

#undef SHA1_BLK
#undef SHA1_R0
#undef SHA1_R1
#undef SHA1_R2
#undef SHA1_R3
#undef SHA1_R4

namespace sha1_blocks {

// Processes count consecutive 64-byte blocks; a count of 0 does nothing.
void portable(uint32_t state[5], const uint8_t* blocks, size_t count)
{
    for (; count > 0; --count, blocks += 64)
        portableBlock(state, blocks);
}

} // namespace sha1_blocks

CSha1::CSha1(Sha1Kernel kernel)
{
    // shaExtensions() yields a block function or nullptr, and ResolveKernel picks it only when it
    // is not null.
    m_blocks
        = ResolveKernel(kernel) == Sha1Kernel::ShaExtensions ? sha1_blocks::shaExtensions() : &sha1_blocks::portable;
    Init();
}

bool CSha1::KernelAvailable(Sha1Kernel kernel)
{
    return kernel != Sha1Kernel::ShaExtensions || sha1_blocks::shaExtensions() != nullptr;
}

Sha1Kernel CSha1::ResolveKernel(Sha1Kernel kernel)
{
    // Automatic and ShaExtensions both end up here when no hardware block function exists.
    if (kernel == Sha1Kernel::Portable || !KernelAvailable(Sha1Kernel::ShaExtensions))
        return Sha1Kernel::Portable;
    return Sha1Kernel::ShaExtensions;
}

CSha1::~CSha1()
{
    WipeState();
    WipeBuffer(m_digest.data(), m_digest.size());
}

void CSha1::Init()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_state[4] = 0xC3D2E1F0;
    m_countLow = 0;
    m_countHigh = 0;
}

void CSha1::Update(const void* data, size_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Counts the bytes waiting in m_buffer: the bit count divided by 8, modulo 64. After 70 bytes
    // the count is 560 bits, so 6 bytes wait.
    size_t used = (m_countLow >> 3) & 63;
    // The two 32-bit halves are added as one 64-bit number, so a carry out of the low half reaches
    // the high half.
    uint64_t bits = (uint64_t(m_countHigh) << 32 | m_countLow) + uint64_t(length) * 8;
    m_countLow = static_cast<uint32_t>(bits);
    m_countHigh = static_cast<uint32_t>(bits >> 32);

    size_t index = 0;
    // With 6 bytes waiting and 130 new ones, 58 fill the buffer, which is compressed. One whole
    // block then goes straight from the input, index ends at 122, and 8 bytes are buffered.
    if (used + length >= BLOCK_SIZE) {
        index = BLOCK_SIZE - used;
        std::memcpy(m_buffer + used, bytes, index);
        m_blocks(m_state, m_buffer, 1);
        const size_t wholeBlocks = (length - index) / BLOCK_SIZE;
        m_blocks(m_state, bytes + index, wholeBlocks);
        index += wholeBlocks * BLOCK_SIZE;
        used = 0;
    }
    // Leftover bytes wait in the buffer for the next Update or Final.
    if (index < length)
        std::memcpy(m_buffer + used, bytes + index, length - index);
}

void CSha1::Final()
{
    // The length is captured before padding because the padding's own Update calls raise the
    // count.
    uint8_t lengthBytes[8];
    for (int k = 0; k < 4; ++k) {
        lengthBytes[k] = static_cast<uint8_t>(m_countHigh >> (24 - 8 * k));
        lengthBytes[4 + k] = static_cast<uint8_t>(m_countLow >> (24 - 8 * k));
    }
    const uint8_t pad = 0x80;
    Update(&pad, 1);
    const uint8_t zero = 0;
    // Zeros run the buffer to 56 bytes so that the 8 length bytes end the block exactly. A 3-byte
    // message gets the 0x80 byte, 52 zeros and the length in one block; a 60-byte message spills
    // into a second block.
    while (((m_countLow >> 3) & 63) != 56)
        Update(&zero, 1);
    Update(lengthBytes, 8);
    // Each chaining word gives four digest bytes, most significant first.
    for (size_t k = 0; k < DIGEST_SIZE; ++k)
        m_digest[k] = static_cast<uint8_t>(m_state[k / 4] >> (24 - 8 * (k % 4)));
    WipeBuffer(lengthBytes, sizeof lengthBytes);
    // m_blocks and m_digest are not touched, so Digest() stays readable and Init can start a new
    // message.
    WipeState();
}

void CSha1::WipeState()
{
    WipeBuffer(m_buffer, sizeof m_buffer);
    WipeBuffer(m_state, sizeof m_state);
    WipeBuffer(&m_countLow, sizeof m_countLow);
    WipeBuffer(&m_countHigh, sizeof m_countHigh);
}

Sha1Digest CSha1::Hash(const void* data, size_t length, Sha1Kernel kernel)
{
    // Uses a fresh context for each call, so its state is wiped when it goes out of scope.
    CSha1 context(kernel);
    context.Update(data, length);
    context.Final();
    return context.Digest();
}

std::string HexText(const uint8_t* bytes, size_t count, HexCase letterCase, const std::string& separator)
{
    const char* digits = letterCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (size_t index = 0; index < count; ++index) {
        // The separator goes only between bytes: a count of 0 gives an empty string, and the byte
        // 0x3C gives "3c" in lower case.
        if (index > 0)
            text += separator;
        text += digits[bytes[index] >> 4];
        text += digits[bytes[index] & 15];
    }
    return text;
}

} // namespace devadire
