#include "engine/Sha1Blocks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define DEVADIRE_SHA1_EXTENSIONS 1
#endif

namespace devadire::sha1_blocks {

#ifdef DEVADIRE_SHA1_EXTENSIONS

namespace {

// Four rounds per instruction. The message words live in four registers: m[g % 4] holds the four
// words of round group g, and the schedule W[i] = rol(W[i-3] ^ W[i-8] ^ W[i-14] ^ W[i-16], 1)
// makes group g from the four groups before it. `previous` keeps A B C D of the group before,
// from which sha1nexte derives E (rol(A, 30)) and adds it to the first message word.
#define SHA1_GROUP(g)                                                                                                  \
    if ((g) >= 4) {                                                                                                    \
        m[(g) % 4] = _mm_sha1msg2_epu32(                                                                               \
            _mm_xor_si128(_mm_sha1msg1_epu32(m[(g) % 4], m[((g) + 1) % 4]), m[((g) + 2) % 4]), m[((g) + 3) % 4]);      \
    }                                                                                                                  \
    e = _mm_sha1nexte_epu32(previous, m[(g) % 4]);                                                                     \
    previous = abcd;                                                                                                   \
    abcd = _mm_sha1rnds4_epu32(abcd, e, (g) / 5);

__attribute__((target("sha,sse4.1"))) void shaExtensionBlocks(uint32_t state[5], const uint8_t* blocks, size_t count)
{
    // Message bytes are big-endian words; the instructions want word 0 in the highest lane.
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // A in the highest lane, D in the lowest; E alone in the highest lane of its register.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i eStart = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdStart = abcd;
        __m128i m[4];
        for (int part = 0; part < 4; ++part) {
            m[part]
                = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * part)), byteOrder);
        }
        // Group 0 takes E as it stands.
        __m128i e = _mm_add_epi32(eStart, m[0]);
        __m128i previous = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e, 0);
        SHA1_GROUP(1)
        SHA1_GROUP(2)
        SHA1_GROUP(3)
        SHA1_GROUP(4)
        SHA1_GROUP(5)
        SHA1_GROUP(6)
        SHA1_GROUP(7)
        SHA1_GROUP(8)
        SHA1_GROUP(9)
        SHA1_GROUP(10)
        SHA1_GROUP(11)
        SHA1_GROUP(12)
        SHA1_GROUP(13)
        SHA1_GROUP(14)
        SHA1_GROUP(15)
        SHA1_GROUP(16)
        SHA1_GROUP(17)
        SHA1_GROUP(18)
        SHA1_GROUP(19)
        // E after the last group is rol(A, 30) of the group before; add the starting E to it.
        eStart = _mm_sha1nexte_epu32(previous, eStart);
        abcd = _mm_add_epi32(abcd, abcdStart);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(eStart, 3));
}

#undef SHA1_GROUP

} // namespace

BlockFunction shaExtensions()
{
    // SSSE3 and SSE4.1 come with every processor that has the SHA extensions, but ask anyway.
    static const bool available = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
            return false;
        const bool ssse3 = (ecx & bit_SSSE3) != 0;
        const bool sse41 = (ecx & bit_SSE4_1) != 0;
        if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
            return false;
        return ssse3 && sse41 && (ebx & bit_SHA) != 0;
    }();
    return available ? &shaExtensionBlocks : nullptr;
}

#else

BlockFunction shaExtensions()
{
    return nullptr;
}

#endif

} // namespace devadire::sha1_blocks
