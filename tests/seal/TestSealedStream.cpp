/*
 * Checks the sealed stream format end to end. An in-memory sink and source hold the bytes. Seal
 * writes a plain buffer through SealedWriter in fixed pieces and calls Finish. Unseal opens the
 * result with SealedReader, reads an expected number of bytes and then calls Finish. The tests
 * check the sealed size and clear parameter bytes, and that every truncation, reordering, appended
 * byte or flipped byte is refused. They also check that unread plain bytes before the end count as
 * a change, and that a wrong password is reported only after one key derivation over the header.
 */
#include "seal/SealedStream.h"

#include "tests/seal/FastKeyDeriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace devadire {
namespace {

using Bytes = std::vector<uint8_t>;

// Keeps every written byte in m_bytes and always reports success, so any sealing failure here
// comes from the writer.
class MemorySink final : public IByteSink
{
public:
    bool Write(const void* bytes, size_t count) override
    {
        const auto* data = static_cast<const uint8_t*>(bytes);
        m_bytes.insert(m_bytes.end(), data, data + count);
        return true;
    }
    Bytes m_bytes;
};

class MemorySource final : public IByteSource
{
public:
    explicit MemorySource(const Bytes& bytes)
        : m_bytes(bytes)
    { }
    ErrorOr<size_t> Read(void* bytes, size_t count) override
    {
        // Clamps the read to what is left, so reading at the end returns 0 instead of failing.
        // With 10 bytes left and count 1000, take is 10, and the next call gives 0.
        const size_t take = std::min(count, m_bytes.size() - m_offset);
        std::memcpy(bytes, m_bytes.data() + m_offset, take);
        m_offset += take;
        return take;
    }
    size_t Offset() const { return m_offset; }

private:
    // A reference, not a copy, so the vector given to the constructor must outlive the source.
    const Bytes& m_bytes;
    size_t m_offset = 0;
};

Bytes Pattern(size_t size)
{
    Bytes plain(size);
    for (size_t n = 0; n < size; ++n)
        plain[n] = static_cast<uint8_t>(n * 7 + n / 251);
    return plain;
}

// Seals with the KDF_MINIMUM parameters in pieces of `piece` bytes. A piece size that does not
// divide the chunk size makes writes straddle chunk boundaries. Finish must run for the final
// chunk to be written.
Bytes Seal(const Bytes& plain, const std::string& password, const KeyDeriver& derive, size_t piece = 4096)
{
    MemorySink sink;
    auto writer = SealedWriter::Create(sink, password, KDF_MINIMUM, derive);
    EXPECT_FALSE(writer.isError());
    for (size_t at = 0; at < plain.size(); at += piece)
        EXPECT_TRUE(writer.value()->Write(plain.data() + at, std::min(piece, plain.size() - at)));
    EXPECT_FALSE(writer.value()->Finish().isError());
    return sink.m_bytes;
}

// Reads `expected.size()` plain bytes and the end of the stream; Ok only when all of it is there
// and authentic.
SealedStatus Unseal(const Bytes& sealed, const std::string& password, const KeyDeriver& derive, Bytes& plain,
                    size_t expectedSize, size_t piece = 1000)
{
    MemorySource source(sealed);
    // Open reads the header and derives the key. Any status but Ok is returned before a reader
    // exists.
    auto opened = SealedReader::Open(source, sealed.size(), password, derive);
    if (opened.status != SealedStatus::Ok)
        return opened.status;
    plain.assign(expectedSize, 0);
    for (size_t at = 0; at < expectedSize; at += piece) {
        // A short read while the status is still Ok means the data ran out, and it is reported as
        // Truncated. Otherwise the reader's own status is returned.
        if (!opened.reader->Read(plain.data() + at, std::min(piece, expectedSize - at)))
            return opened.reader->Status() == SealedStatus::Ok ? SealedStatus::Truncated : opened.reader->Status();
    }
    // Finish checks that the end of the stream was reached with nothing after it, so Ok is only
    // known here.
    return opened.reader->Finish();
}

TEST(SealedStream, RoundTripsAroundChunkBoundaries)
{
    // Covers an empty stream, exactly one chunk, and two chunks plus 5 bytes. Writing in 3001-byte
    // pieces and reading in 777-byte ones makes both sides cross chunk boundaries.
    for (size_t size : {size_t{0}, SEALED_CHUNK_SIZE, 2 * SEALED_CHUNK_SIZE + 5}) {
        SCOPED_TRACE(size);
        const Bytes plain = Pattern(size);
        const Bytes sealed = Seal(plain, "pass word", DeriveKey, 3001);

        // Every stream has a final chunk, even an empty one. Size 0 gives 0 + 1 = 1 chunk,
        // SEALED_CHUNK_SIZE gives 1 + 0 = 1, and 2 * SEALED_CHUNK_SIZE + 5 gives 2 + 1 = 3.
        const size_t chunks = size / SEALED_CHUNK_SIZE + (size % SEALED_CHUNK_SIZE != 0 || size == 0 ? 1 : 0);
        EXPECT_EQ(sealed.size(), SEALED_HEADER_SIZE + size + chunks * SEALED_CHUNK_OVERHEAD);
        EXPECT_TRUE(IsSealedContainerStart(sealed.data(), sealed.size()));
        const Bytes clear = {0x01, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x4C, 0x00, 0x00};
        EXPECT_EQ(Bytes(sealed.begin() + 25, sealed.begin() + 37), clear); // version, Argon2id, reserved, 2, 19456 KiB

        Bytes back;
        EXPECT_EQ(Unseal(sealed, "pass word", DeriveKey, back, size, 777), SealedStatus::Ok);
        EXPECT_EQ(back, plain);
    }
}

TEST(SealedStream, RefusesTruncationReorderingAndChangesAtEveryChunkBoundary)
{
    const std::string password = "pass word";
    const Bytes plain = Pattern(2 * SEALED_CHUNK_SIZE + 100);
    const Bytes sealed = Seal(plain, password, test::FastKeyDeriver);
    Bytes back;
    ASSERT_EQ(Unseal(sealed, password, test::FastKeyDeriver, back, plain.size()), SealedStatus::Ok);

    // A full chunk on disk is its plain size plus SEALED_CHUNK_OVERHEAD. The three chunks start at
    // first, second and third, and the last holds the remaining 100 bytes.
    const size_t full = SEALED_CHUNK_SIZE + SEALED_CHUNK_OVERHEAD;
    const size_t first = SEALED_HEADER_SIZE, second = first + full, third = second + full;
    auto cut = [&](size_t end) { return Bytes(sealed.begin(), sealed.begin() + end); };
    auto flip = [&](size_t at) {
        Bytes changed = sealed;
        changed[at] ^= 0x01;
        return changed;
    };
    auto chunk
        = [&](size_t start, size_t length) { return Bytes(sealed.begin() + start, sealed.begin() + start + length); };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Bytes header = cut(first), one = chunk(first, full), two = chunk(second, full),
                last = chunk(third, sealed.size() - third);

    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Each case must give some status other than Ok. Offsets 25, 26, 27, 29 and 34 each hit one of
    // the clear fields from the first test, 40 the salt and 60 the stream header.
    std::vector<Case> cases = {
        {"only the header", cut(first)},
        {"cut after the first chunk", cut(second)},
        {"cut after the second chunk", cut(third)},
        {"cut inside the final chunk", cut(sealed.size() - 1)},
        {"chunks two and one swapped", join({header, two, one, last})},
        {"chunk one repeated", join({header, one, one, two, last})},
        {"chunk two left out", join({header, one, last})},
        {"final chunk moved forward", join({header, last, one, two})},
        {"a byte after the final chunk", join({sealed, Bytes{0x00}})},
        {"a chunk after the final chunk", join({sealed, two})},
        {"version", flip(25)},
        {"key derivation", flip(26)},
        {"reserved", flip(27)},
        {"passes", flip(29)},
        {"memory", flip(34)},
        {"salt", flip(40)},
        {"stream header", flip(60)},
    };
    // Flipping each boundary byte and the one before it hits the first byte of every chunk, and
    // the last byte of the header or of the chunk before.
    for (size_t boundary : {first, second, third}) {
        cases.push_back({"first byte of a chunk", flip(boundary)});
        cases.push_back({"last byte before a chunk", flip(boundary - 1)});
    }
    cases.push_back({"last byte", flip(sealed.size() - 1)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(Unseal(c.bytes, password, test::FastKeyDeriver, back, plain.size()), SealedStatus::Ok);
    }
    // Byte 0 is part of the container start, so flipping it must be reported as NotSealed rather
    // than as a failed check.
    EXPECT_EQ(Unseal(flip(0), password, test::FastKeyDeriver, back, plain.size()), SealedStatus::NotSealed);
}

TEST(SealedStream, PlainBytesAfterThePayloadEndAreRefused)
{
    // The payload reader stops at its end marker; bytes the stream still holds then mean a change.
    const Bytes sealed = Seal(Pattern(100), "pw", test::FastKeyDeriver);
    Bytes back;
    // Reading 99 of 100 bytes leaves one unread, and Finish reports WrongPasswordOrChanged.
    // Reading all 100 reaches the end exactly.
    EXPECT_EQ(Unseal(sealed, "pw", test::FastKeyDeriver, back, 99), SealedStatus::WrongPasswordOrChanged);
    EXPECT_EQ(Unseal(sealed, "pw", test::FastKeyDeriver, back, 100), SealedStatus::Ok);
}

TEST(SealedStream, AWrongPasswordIsRefusedOnlyAfterAFullDerivation)
{
    const Bytes plain = Pattern(1000);
    const Bytes sealed = Seal(plain, "right", DeriveKey);
    MemorySource source(sealed);
    int derivations = 0;
    size_t readBeforeDerivation = 0;
    // Wraps DeriveKey to count calls and to note how far the source had been read when the key was
    // derived. It also checks that the stored parameters come back as KDF_MINIMUM.
    KeyDeriver watched
        = [&](const std::string& password, const uint8_t* salt, const KdfParameters& parameters, DerivedKey& key) {
              ++derivations;
              readBeforeDerivation = source.Offset();
              EXPECT_EQ(parameters.passes, KDF_MINIMUM.passes);
              EXPECT_EQ(parameters.memoryKiB, KDF_MINIMUM.memoryKiB);
              return DeriveKey(password, salt, parameters, key);
          };
    auto opened = SealedReader::Open(source, sealed.size(), "wrong", watched);
    EXPECT_EQ(opened.status, SealedStatus::WrongPasswordOrChanged);
    EXPECT_EQ(opened.reader, nullptr);
    // Exactly one derivation ran, so the refusal of the wrong password cost a full derivation.
    EXPECT_EQ(derivations, 1);
    // Only the clear parameters were read before the key existed.
    EXPECT_EQ(readBeforeDerivation, SEALED_HEADER_SIZE);
}

} // namespace
} // namespace devadire
