/*
 * Tests the integrity record: its fixed byte layout, the decoder's refusals, the SHA-256 digest
 * that signer and verifier both feed, and signing then verifying a small stream. SignedStream
 * builds payload records and feeds them to an IntegritySigner in two uneven pieces. It then
 * appends the returned record and a four-byte zero end marker. VerifyStream replays any stream
 * into an IntegrityVerifier in fixed-size pieces and checks it against a given header. The same
 * header bytes must reach both Finish and Verify, since the tests show that a changed header turns
 * Intact into Changed. Most tests use test::FastKeyDeriver because every verification derives a
 * key.
 */
#include "seal/IntegrityRecord.h"

#include "tests/seal/FastKeyDeriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace devadire {
namespace {

using Bytes = std::vector<uint8_t>;

// Fills the salt with 0x10, 0x11, ... and the tag with 0xA0, 0xA1, ..., so each byte's position in
// the encoding can be read from its value.
IntegrityRecord SampleRecord()
{
    IntegrityRecord record;
    record.kdf = {3, 65536};
    for (size_t n = 0; n < record.salt.size(); ++n)
        record.salt[n] = static_cast<uint8_t>(0x10 + n);
    for (size_t n = 0; n < record.tag.size(); ++n)
        record.tag[n] = static_cast<uint8_t>(0xA0 + n);
    return record;
}

TEST(IntegrityRecord, EncodesTheDocumentedLayout)
{
    // The offsets follow from this table: marker at 0, length at 4, the four one-byte fields at 8
    // to 11, passes at 12, memory at 16, the 16 salt bytes at 20 and the 32 tag bytes at 36. That
    // makes 68 bytes in all, and the length word counts the 60 after the first 8. Integers are
    // little-endian, so 65536 is 00 00 01 00.
    Bytes expected = {
        0x40, 0x00, 0x00, 0x00, // marker 64
        0x3C, 0x00, 0x00, 0x00, // 60 bytes follow
        0x01, 0x02, 0x01, 0x00, // version 1, Argon2id 1.3, HMAC-SHA-256, reserved
        0x03, 0x00, 0x00, 0x00, // 3 passes
        0x00, 0x00, 0x01, 0x00, // 65536 KiB
    };
    for (int n = 0; n < 16; ++n)
        expected.push_back(static_cast<uint8_t>(0x10 + n));
    for (int n = 0; n < 32; ++n)
        expected.push_back(static_cast<uint8_t>(0xA0 + n));

    const IntegrityRecordBytes encoded = EncodeIntegrityRecord(SampleRecord());
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), expected);

    // Decoding the bytes just encoded shows that encoder and decoder agree field by field.
    auto decoded = DecodeIntegrityRecord(encoded.data(), encoded.size());
    ASSERT_FALSE(decoded.isError()) << decoded.error().message;
    EXPECT_EQ(decoded.value().kdf.passes, 3u);
    EXPECT_EQ(decoded.value().kdf.memoryKiB, 65536u);
    EXPECT_EQ(decoded.value().salt, SampleRecord().salt);
    EXPECT_EQ(decoded.value().tag, SampleRecord().tag);
}

TEST(IntegrityRecord, DecodingRefusesWhatThisProgramDoesNotWrite)
{
    struct Case
    {
        size_t offset;
        uint8_t value;
        const char* what;
    };
    // Each case overwrites one byte of a valid encoding. Memory occupies offsets 16 to 19, so
    // zeroing byte 18 leaves 0 KiB, and writing 1 into byte 19 sets the top byte. Passes starts at
    // 12, so writing 1 there yields one pass.
    const Case cases[] = {
        {0, 0x41, "marker"},         {4, 0x3D, "length"},         {8, 0x02, "version"},
        {9, 0x01, "key derivation"}, {10, 0x02, "tag algorithm"}, {11, 0x01, "reserved"},
        {12, 0x01, "one pass"},      {18, 0x00, "no memory"},     {19, 0x01, "16 GiB of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntegrityRecordBytes bytes = EncodeIntegrityRecord(SampleRecord());
        bytes[c.offset] = c.value;
        EXPECT_TRUE(DecodeIntegrityRecord(bytes.data(), bytes.size()).isError());
    }
    const IntegrityRecordBytes bytes = EncodeIntegrityRecord(SampleRecord());
    // An input one byte shorter than the full encoding must also be refused.
    EXPECT_TRUE(DecodeIntegrityRecord(bytes.data(), bytes.size() - 1).isError());
}

const Bytes HEADER = {0x5E, 0x11, 0x66, 0x00, 0x00, 0x00}; // check byte, version 17, length

// A few payload records, the integrity record and the end marker, as a writer produces them.
Bytes SignedStream(const std::string& password, const KeyDeriver& derive, const KdfParameters& kdf = KDF_MINIMUM)
{
    // The explicit lengths of 8, 10 and 10 are needed because the literals contain zero bytes,
    // where the plain const char* constructor would stop.
    const std::string payload = std::string("\x01\x00\x00\x00tree", 8) + std::string("\x02\x00\x00\x00\x05notes", 10)
        + std::string("\x07\x00\x00\x00\x02\x00\x00\x00"
                      "ab",
                      10);
    Bytes stream(payload.begin(), payload.end());

    IntegritySigner signer;
    // Splitting the input at byte 3 checks that a tag computed over pieces matches one computed
    // over the whole, while VerifyStream replays the stream in other splits.
    signer.Update(stream.data(), 3); // in pieces, as the writer's buffer flushes them
    signer.Update(stream.data() + 3, stream.size() - 3);
    // The header is signed together with the payload but is not part of the returned stream, so
    // VerifyStream must be given the same header bytes.
    auto record = signer.Finish(password, {HEADER.data(), HEADER.size()}, kdf, derive);
    EXPECT_FALSE(record.isError());
    stream.insert(stream.end(), record.value().begin(), record.value().end());
    // Four zero bytes after the record form the end marker.
    stream.insert(stream.end(), 4, 0x00);
    return stream;
}

ErrorOr<IntegrityVerdict> VerifyStream(const Bytes& stream, size_t piece, const std::string& password,
                                       const KeyDeriver& derive, const Bytes& header = HEADER)
{
    IntegrityVerifier verifier;
    // The last piece is whatever is left: a 100-byte stream in pieces of 7 gives 14 pieces of 7
    // and then one of 2. A piece larger than the stream feeds it in a single call.
    for (size_t at = 0; at < stream.size(); at += piece)
        verifier.Update(stream.data() + at, std::min(piece, stream.size() - at));
    return verifier.Verify(password, {header.data(), header.size()}, derive);
}

// Records already written hold tags over SHA-256 digests: the digest must stay SHA-256 exactly,
// whatever pieces it is fed in and when it is asked in between (FIPS 180-2 examples).
TEST(IntegrityRecord, DigestIsSha256InAnyPieces)
{
    // Writes each byte as two lowercase hex digits, high nibble first, so 0xBA becomes "ba".
    auto hex = [](const std::array<uint8_t, 32>& digest) {
        std::string text;
        for (uint8_t byte : digest)
            text += "0123456789abcdef"[byte >> 4], text += "0123456789abcdef"[byte & 15];
        return text;
    };
    // At 56 bytes, this input makes SHA-256 padding spill into a second 64-byte block.
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    IntegrityDigest digest;
    // Asked for before any Update, the digest must be that of the empty message.
    EXPECT_EQ(hex(digest.Digest()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    digest.Update("ab", 2);
    digest.Update("c", 1);
    // "abc" arrives as "ab" and then "c" after a Digest call, so asking for the digest must leave
    // the running state usable.
    EXPECT_EQ(hex(digest.Digest()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    IntegrityDigest pieces;
    for (char letter : twoBlocks)
        pieces.Update(&letter, 1);
    // The copy must carry the whole running state, including a block only partly filled by
    // one-byte updates.
    IntegrityDigest copied(pieces);
    EXPECT_EQ(hex(copied.Digest()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(IntegrityRecord, VerifiesWithTheRealDerivationInAnyPieceSize)
{
    const Bytes stream = SignedStream("secret", DeriveKey);
    // A piece size of 4096 exceeds the whole stream, so that case feeds it in one call.
    for (size_t piece : {size_t{1}, size_t{5}, size_t{71}, size_t{4096}}) {
        SCOPED_TRACE(piece);
        auto verdict = VerifyStream(stream, piece, "secret", DeriveKey);
        ASSERT_FALSE(verdict.isError());
        EXPECT_EQ(verdict.value(), IntegrityVerdict::Intact);
    }
    // A password differing only in case gives Changed rather than an error, because verification
    // cannot tell a wrong password from altered bytes.
    auto wrong = VerifyStream(stream, 4096, "Secret", DeriveKey);
    ASSERT_FALSE(wrong.isError());
    EXPECT_EQ(wrong.value(), IntegrityVerdict::Changed);
}

// New records declare the cheapest derivation readers accept; records written with the earlier,
// costlier default still verify, since a record carries its own parameters.
TEST(IntegrityRecord, NewRecordsTakeTheLeastCostAndEarlierCostsStillVerify)
{
    IntegritySigner signer;
    signer.Update("payload", 7);
    // Finish is called with no parameters or deriver, and the decode below shows which parameters
    // it wrote.
    auto written = signer.Finish("secret", {HEADER.data(), HEADER.size()});
    ASSERT_FALSE(written.isError());
    auto record = DecodeIntegrityRecord(written.value().data(), written.value().size());
    ASSERT_FALSE(record.isError());
    EXPECT_EQ(record.value().kdf.passes, KDF_MINIMUM.passes);
    EXPECT_EQ(record.value().kdf.memoryKiB, KDF_MINIMUM.memoryKiB);

    // These are 3 passes and 64 * 1024 = 65536 KiB, the same values as SampleRecord. Verify is
    // given no parameters, so it must use those stored in the record.
    auto earlier = VerifyStream(SignedStream("secret", DeriveKey, {3, 64 * 1024}), 4096, "secret", DeriveKey);
    ASSERT_FALSE(earlier.isError());
    EXPECT_EQ(earlier.value(), IntegrityVerdict::Intact);
}

TEST(IntegrityRecord, EverySingleBitFlipIsReportedAsChanged)
{
    const Bytes stream = SignedStream("secret", test::FastKeyDeriver);
    ASSERT_EQ(VerifyStream(stream, 4096, "secret", test::FastKeyDeriver).value(), IntegrityVerdict::Intact);
    // Records, every field of the integrity record and the end marker.
    for (size_t bit = 0; bit < stream.size() * 8; ++bit) {
        Bytes changed = stream;
        // Bit n flips byte n / 8 with the mask 1 << (n % 8), so bit 13 flips byte 1 with mask
        // 0x20.
        changed[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        auto verdict = VerifyStream(changed, 7, "secret", test::FastKeyDeriver);
        // Even a flip in the record's own marker or length must produce a verdict, not an error.
        ASSERT_FALSE(verdict.isError());
        EXPECT_EQ(verdict.value(), IntegrityVerdict::Changed) << "byte " << bit / 8 << " bit " << bit % 8;
    }
    // The stream header it covers.
    for (size_t bit = 0; bit < HEADER.size() * 8; ++bit) {
        Bytes header = HEADER;
        header[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        // The stream itself is untouched here; only the header passed to Verify differs, which
        // shows the header is bound into the tag.
        EXPECT_EQ(VerifyStream(stream, 4096, "secret", test::FastKeyDeriver, header).value(), IntegrityVerdict::Changed)
            << "header byte " << bit / 8 << " bit " << bit % 8;
    }
}

TEST(IntegrityRecord, AStreamWithoutTheRecordIsUnprotected)
{
    const Bytes stream = SignedStream("secret", test::FastKeyDeriver);
    // Dropping INTEGRITY_TAIL_SIZE bytes from the end and adding a fresh zero end marker leaves
    // the payload records with no integrity record.
    Bytes classic(stream.begin(), stream.end() - INTEGRITY_TAIL_SIZE);
    classic.insert(classic.end(), 4, 0x00);
    EXPECT_EQ(VerifyStream(classic, 4096, "secret", test::FastKeyDeriver).value(), IntegrityVerdict::Unprotected);
    // A stream consisting only of an end marker, fed one byte at a time, also verifies as
    // Unprotected.
    EXPECT_EQ(VerifyStream(Bytes(4, 0x00), 1, "secret", test::FastKeyDeriver).value(), IntegrityVerdict::Unprotected);
}

} // namespace
} // namespace devadire
