/*
 * Exercises the piece codec from both sides: CompressPiece output must be accepted by zlib's own
 * uncompress() as well as by InflatePiece, and InflatePiece must accept streams that zlib's
 * compress2() wrote at several levels. The two helpers in the anonymous namespace pack a sample
 * into a buffer of PIECE_PACKED_LIMIT bytes and shrink it to the reported length. The last two
 * tests check refusals: each failure must come back as a PieceStatus value with zero length. Guard
 * bytes past the given capacity show whether InflatePiece wrote beyond it.
 */
#include "engine/PieceCodec.h"

#include "tests/engine/PieceSamples.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

using namespace devadire;
using test::sampleBytes;
using test::SampleKind;

namespace {

std::vector<uint8_t> compressed(const std::vector<uint8_t>& plain)
{
    std::vector<uint8_t> packed(PIECE_PACKED_LIMIT);
    PieceOutcome outcome = CompressPiece(plain.data(), plain.size(), packed.data(), packed.size());
    // The outcome is tested as a truth value, and the status text is streamed so that a failure
    // names its cause in the log.
    EXPECT_TRUE(outcome) << PieceStatusText(outcome.status);
    packed.resize(outcome.length);
    return packed;
}

std::vector<uint8_t> zlibCompressed(const std::vector<uint8_t>& plain, int level)
{
    std::vector<uint8_t> packed(PIECE_PACKED_LIMIT);
    uLongf length = packed.size();
    // compress2 takes the buffer's capacity in `length` and replaces it with the number of bytes
    // actually written, which the resize below keeps.
    EXPECT_EQ(::compress2(packed.data(), &length, plain.data(), plain.size(), level), Z_OK);
    packed.resize(length);
    return packed;
}

} // namespace

// Every piece must stay readable by zlib's uncompress(), which is what older readers use, and
// fit the 11000-byte bound even when it does not compress.
TEST(PieceCodec, PiecesRoundTripAndInflateWithZlib)
{
    struct Case
    {
        const char* name;
        SampleKind kind;
        size_t length;
    };
    // The lengths cover the boundaries: zero bytes, a single byte and a full PIECE_PLAIN_LIMIT
    // piece. At full size, random bytes are the least compressible input and zeros the most.
    const Case cases[] = {
        {"empty", SampleKind::Text, 0},
        {"one byte", SampleKind::Random, 1},
        {"short text", SampleKind::Text, 4321},
        {"full text", SampleKind::Text, PIECE_PLAIN_LIMIT},
        {"random", SampleKind::Random, PIECE_PLAIN_LIMIT},
        {"zeros", SampleKind::Zeros, PIECE_PLAIN_LIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> plain = sampleBytes(c.kind, c.length);
        const std::vector<uint8_t> packed = compressed(plain);
        // Even empty input must give a nonempty stream, since a zlib stream carries header and
        // checksum bytes whatever its content.
        ASSERT_FALSE(packed.empty());
        EXPECT_LE(packed.size(), PIECE_PACKED_LIMIT);

        // Both decoders get PIECE_PLAIN_LIMIT bytes of room, the largest plain size any case uses,
        // so a correct stream fits.
        std::vector<uint8_t> byZlib(PIECE_PLAIN_LIMIT);
        uLongf zlibLength = byZlib.size();
        ASSERT_EQ(::uncompress(byZlib.data(), &zlibLength, packed.data(), packed.size()), Z_OK);
        byZlib.resize(zlibLength);
        EXPECT_EQ(byZlib, plain);

        std::vector<uint8_t> inflated(PIECE_PLAIN_LIMIT);
        PieceOutcome outcome = InflatePiece(packed.data(), packed.size(), inflated.data(), inflated.size());
        ASSERT_TRUE(outcome) << PieceStatusText(outcome.status);
        inflated.resize(outcome.length);
        EXPECT_EQ(inflated, plain);
    }
}

TEST(PieceCodec, IncompressiblePieceIsStoredAtSmallCost)
{
    const std::vector<uint8_t> plain = sampleBytes(SampleKind::Random, PIECE_PLAIN_LIMIT);
    // Two header bytes, one stored block of five header bytes, the checksum's four.
    EXPECT_EQ(compressed(plain).size(), PIECE_PLAIN_LIMIT + 11);

    // Random bytes below 128 look busy, but coding them saves an eighth: they are not stored.
    std::vector<uint8_t> sevenBits = plain;
    for (auto& byte : sevenBits)
        byte &= 0x7F;
    // The bound is 15/16 of the plain size, half of the one-eighth saving, while a stored piece
    // would be PIECE_PLAIN_LIMIT + 11 bytes and fail it.
    EXPECT_LT(compressed(sevenBits).size(), PIECE_PLAIN_LIMIT * 15 / 16);
}

// Pieces written by zlib at any level, as every existing file holds them, inflate.
TEST(PieceCodec, InflatesStreamsOfEveryZlibLevel)
{
    const std::vector<uint8_t> plain = sampleBytes(SampleKind::Text, PIECE_PLAIN_LIMIT);
    // Level 0 writes stored blocks only, 1 and 9 the fastest and strongest compression, 6 zlib's
    // default, so the inflater sees stored blocks as well as compressed ones.
    for (int level : {0, 1, 6, 9}) {
        SCOPED_TRACE(level);
        const std::vector<uint8_t> packed = zlibCompressed(plain, level);
        std::vector<uint8_t> inflated(PIECE_PLAIN_LIMIT);
        PieceOutcome outcome = InflatePiece(packed.data(), packed.size(), inflated.data(), inflated.size());
        ASSERT_TRUE(outcome);
        inflated.resize(outcome.length);
        EXPECT_EQ(inflated, plain);
    }
}

TEST(PieceCodec, CompressRefusesWhatDoesNotFit)
{
    const std::vector<uint8_t> plain = sampleBytes(SampleKind::Random, PIECE_PLAIN_LIMIT + 1);
    std::vector<uint8_t> packed(2 * PIECE_PACKED_LIMIT);
    // One byte over PIECE_PLAIN_LIMIT is refused even with an output buffer twice the packed
    // limit, so the input bound is checked on its own.
    EXPECT_EQ(CompressPiece(plain.data(), plain.size(), packed.data(), packed.size()).status, PieceStatus::TooLarge);
    // A full random piece is stored at PIECE_PLAIN_LIMIT + 11 bytes, as the test above shows, so
    // an output of only PIECE_PLAIN_LIMIT bytes cannot hold it.
    EXPECT_EQ(CompressPiece(plain.data(), PIECE_PLAIN_LIMIT, packed.data(), PIECE_PLAIN_LIMIT).status,
              PieceStatus::TooLarge);
}

// Damaged or oversized streams are refused as values, and nothing is written past the capacity.
TEST(PieceCodec, InflateRefusesDamagedAndOversizedStreams)
{
    const std::vector<uint8_t> plain = sampleBytes(SampleKind::Text, PIECE_PLAIN_LIMIT);
    const std::vector<uint8_t> good = compressed(plain);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> packed;
        size_t capacity;
        PieceStatus expected;
    };
    std::vector<Case> cases;
    cases.push_back({"empty input", {}, PIECE_PLAIN_LIMIT, PieceStatus::Damaged});
    // Dropping the last ten bytes removes the four checksum bytes and more.
    cases.push_back(
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 10), PIECE_PLAIN_LIMIT, PieceStatus::Damaged});
    std::vector<uint8_t> badChecksum = good;
    badChecksum.back() ^= 0x01;
    cases.push_back({"checksum", badChecksum, PIECE_PLAIN_LIMIT, PieceStatus::Damaged});
    std::vector<uint8_t> badHeader = good;
    badHeader[0] = 0x79; // method 9 is not deflate
    cases.push_back({"header", badHeader, PIECE_PLAIN_LIMIT, PieceStatus::Damaged});
    std::vector<uint8_t> badBody = good;
    // Inverting every bit of a middle byte damages the compressed body; Damaged is expected
    // whether the inflater trips over the codes or only over the checksum.
    badBody[good.size() / 2] ^= 0xFF;
    cases.push_back({"body", badBody, PIECE_PLAIN_LIMIT, PieceStatus::Damaged});
    // The good stream inflates to exactly PIECE_PLAIN_LIMIT bytes, so one byte less room must be
    // refused rather than filled with a truncated piece.
    cases.push_back({"capacity one short", good, PIECE_PLAIN_LIMIT - 1, PieceStatus::TooLarge});
    const std::vector<uint8_t> zeros = compressed(sampleBytes(SampleKind::Zeros, PIECE_PLAIN_LIMIT));
    // A full piece of zeros packs very small, so inflating it would run far past a 100-byte buffer
    // if output were not bounded.
    cases.push_back({"zeros into a small buffer", zeros, 100, PieceStatus::TooLarge});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr uint8_t GUARD = 0xA5;
        // The buffer is 64 bytes longer than the capacity passed in, all set to GUARD, so any
        // write past the capacity changes a guard byte.
        std::vector<uint8_t> output(c.capacity + 64, GUARD);
        PieceOutcome outcome = InflatePiece(c.packed.data(), c.packed.size(), output.data(), c.capacity);
        EXPECT_EQ(outcome.status, c.expected);
        // A refusal reports zero length, not a partial count.
        EXPECT_EQ(outcome.length, 0u);
        for (size_t at = c.capacity; at < output.size(); ++at)
            ASSERT_EQ(output[at], GUARD) << "written past the capacity at " << at;
    }
}
