/*
 * Writes and reads the sealed container with libsodium's secret stream. SealedWriter builds the
 * clear header, derives the key through the given deriver and seals the payload in chunks of
 * SEALED_CHUNK_SIZE bytes. SealedReader checks the same header, derives the key and opens the
 * stream chunk by chunk, handing out plain bytes only from an authenticated chunk. Each side keeps
 * its stream state in a SealedState, which is wiped when destroyed, and buffers one plain and one
 * sealed chunk. On both sides the first chunk carries header bytes 0..52 as associated data.
 */
#include "seal/SealedStream.h"

#include "platform/LittleEndian.h"
#include "platform/Wipe.h"
#include "seal/Sodium.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace devadire {

static_assert(SEALED_CHUNK_OVERHEAD == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(SEALED_HEADER_SIZE == SEALED_PARAMETERS_END + crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(DERIVED_KEY_SIZE == crypto_secretstream_xchacha20poly1305_KEYBYTES);

struct SealedState
{
    crypto_secretstream_xchacha20poly1305_state stream;
    ~SealedState() { WipeBuffer(&stream, sizeof stream); }
};

namespace {

// Fills `count` bytes unless the source ends first; returns how many arrived.
ErrorOr<size_t> ReadFully(IByteSource& source, uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        auto got = source.Read(bytes + done, count - done);
        if (got.isError())
            return got.error();
        if (got.value() == 0)
            break;
        done += got.value();
    }
    return done;
}

} // namespace

bool IsSealedContainerStart(const uint8_t* bytes, size_t size)
{
    // Input shorter than the clear text never matches, so the comparison never reads past `size`.
    return size >= SEALED_TEXT_SIZE && std::memcmp(bytes, SEALED_TEXT, SEALED_TEXT_SIZE) == 0;
}

SealedWriter::SealedWriter(IByteSink& sink)
    : m_sink(sink)
    , m_state(std::make_unique<SealedState>())
{
    m_plain.reserve(SEALED_CHUNK_SIZE);
    // Sized once for the largest sealed chunk, 65536 + 17 = 65553 bytes, so a push always has
    // room.
    m_sealed.resize(SEALED_CHUNK_SIZE + SEALED_CHUNK_OVERHEAD);
}

SealedWriter::~SealedWriter()
{
    // Wipes the whole capacity, which covers bytes not yet pushed as well as anything else left in
    // the reserved space.
    WipeBuffer(m_plain.data(), m_plain.capacity());
}

ErrorOr<std::unique_ptr<SealedWriter>> SealedWriter::Create(IByteSink& sink, const std::string& password,
                                                            const KdfParameters& parameters, const KeyDeriver& derive)
{
    if (!InitialiseSodium())
        return Error::withMessage("the cryptography library cannot be initialised");
    std::array<uint8_t, SEALED_HEADER_SIZE> header{};
    std::memcpy(header.data(), SEALED_TEXT, SEALED_TEXT_SIZE);
    // Bytes 27 and 28 stay zero from the initialisation as the reserved field. The passes go to
    // 29..32, the memory to 33..36 and the salt to 37..52.
    header[25] = SEALED_VERSION;
    header[26] = KDF_ARGON2ID13;
    writeLe32(&header[29], parameters.passes);
    writeLe32(&header[33], parameters.memoryKiB);
    const auto salt = NewSalt();
    std::copy(salt.begin(), salt.end(), header.begin() + 37);

    DerivedKey key;
    // The key is derived before any writer exists, so a failed derivation writes nothing to the
    // sink.
    auto derived = derive(password, salt.data(), parameters, key);
    if (derived.isError())
        return derived.error();
    std::unique_ptr<SealedWriter> writer(new SealedWriter(sink));
    std::copy(header.begin(), header.begin() + SEALED_PARAMETERS_END, writer->m_header.begin());
    // init_push fills the secret-stream header at bytes 53..76 itself, so the 77-byte header can
    // be written only after this call.
    crypto_secretstream_xchacha20poly1305_init_push(&writer->m_state->stream, header.data() + SEALED_PARAMETERS_END,
                                                    key.data());
    if (!sink.Write(header.data(), header.size()))
        return Error::withMessage("the sealed header could not be written");
    return writer;
}

bool SealedWriter::PushChunk(bool final)
{
    // The first chunk also authenticates the clear parameters, so that none of them can change.
    const bool first = !m_pushedAny;
    unsigned long long sealedSize = 0;
    crypto_secretstream_xchacha20poly1305_push(
        &m_state->stream, m_sealed.data(), &sealedSize, m_plain.data(), m_plain.size(),
        first ? m_header.data() : nullptr, first ? SEALED_PARAMETERS_END : 0,
        final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    m_pushedAny = true;
    // Plain bytes are wiped as soon as they are sealed; m_plain keeps its capacity for the next
    // chunk.
    WipeBuffer(m_plain.data(), m_plain.size());
    m_plain.clear();
    // A refused write sets m_failed for good, so every later Write and Finish fails too.
    if (!m_sink.Write(m_sealed.data(), static_cast<size_t>(sealedSize)))
        m_failed = true;
    return !m_failed;
}

bool SealedWriter::Write(const void* bytes, size_t count)
{
    if (m_failed || m_finished)
        return false;
    const auto* data = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // A full chunk is pushed only when more bytes follow: the last one must carry the final tag.
        if (m_plain.size() == SEALED_CHUNK_SIZE && !PushChunk(false))
            return false;
        // Example: with 65000 bytes buffered and 2000 offered, 536 complete the chunk; the next
        // turn pushes it and buffers the other 1464.
        const size_t take = std::min(count, SEALED_CHUNK_SIZE - m_plain.size());
        m_plain.insert(m_plain.end(), data, data + take);
        data += take;
        count -= take;
    }
    return true;
}

ErrorOr<void> SealedWriter::Finish()
{
    if (m_finished)
        return Error::withMessage("the sealed stream was already finished");
    // Set before pushing, so a second Finish is refused whether or not this one succeeds.
    m_finished = true;
    // Writing exactly 65536 bytes gives one chunk with the final tag here, 65553 bytes long.
    // Writing none gives an empty final chunk of 17 bytes.
    if (m_failed || !PushChunk(true))
        return Error::withMessage("the sealed stream could not be written");
    return {};
}

SealedReader::SealedReader(IByteSource& source)
    : m_source(source)
    , m_state(std::make_unique<SealedState>())
{
    m_plain.reserve(SEALED_CHUNK_SIZE);
    m_sealed.resize(SEALED_CHUNK_SIZE + SEALED_CHUNK_OVERHEAD);
}

SealedReader::~SealedReader()
{
    WipeBuffer(m_plain.data(), m_plain.capacity());
}

SealedReader::Opened SealedReader::Open(IByteSource& source, uint64_t sourceSize, const std::string& password,
                                        const KeyDeriver& derive)
{
    if (!InitialiseSodium())
        return {SealedStatus::KeyDerivationFailed, "the cryptography library cannot be initialised", nullptr};
    std::array<uint8_t, SEALED_HEADER_SIZE> header{};
    // The order of checks decides the status. Fewer than 25 bytes, or different clear text, is
    // NotSealed; the right clear text in a source under 77 bytes is Truncated.
    auto got = ReadFully(source, header.data(), header.size());
    if (got.isError())
        return {SealedStatus::ReadFailed, got.error().message, nullptr};
    if (!IsSealedContainerStart(header.data(), got.value()))
        return {SealedStatus::NotSealed, "not a sealed container", nullptr};
    if (got.value() < header.size())
        return {SealedStatus::Truncated, "the sealed header is incomplete", nullptr};
    if (header[25] != SEALED_VERSION)
        return {SealedStatus::Unsupported, "sealed format version " + std::to_string(header[25]), nullptr};
    if (header[26] != KDF_ARGON2ID13)
        return {SealedStatus::Unsupported, "unknown key derivation " + std::to_string(header[26]), nullptr};
    const KdfParameters parameters{readLe32(&header[29]), readLe32(&header[33])};
    if (!KdfParametersAcceptable(parameters))
        return {SealedStatus::Unsupported, "key derivation parameters out of range", nullptr};

    // Nothing after the clear parameters is looked at before the key exists: no byte can be
    // tested against a password guess without paying for a derivation.
    DerivedKey key;
    auto derived = derive(password, &header[37], parameters, key);
    if (derived.isError())
        return {SealedStatus::KeyDerivationFailed, derived.error().message, nullptr};

    std::unique_ptr<SealedReader> reader(new SealedReader(source));
    // Counts the raw bytes after the 77-byte header, for Remaining. A source no longer than the
    // header gives 0 instead of wrapping.
    reader->m_sourceLeft = sourceSize > SEALED_HEADER_SIZE ? sourceSize - SEALED_HEADER_SIZE : 0;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&reader->m_state->stream, &header[SEALED_PARAMETERS_END],
                                                        key.data())
        != 0)
        return {SealedStatus::WrongPasswordOrChanged, "the sealed stream header is invalid", nullptr};
    // The first chunk is opened at once, with bytes 0..52 as associated data. A wrong password or
    // a changed clear parameter therefore fails here, inside Open.
    const SealedStatus first = reader->ReadChunk(header.data(), SEALED_PARAMETERS_END);
    if (first != SealedStatus::Ok)
        return {first, "the first chunk did not open", nullptr};
    return {SealedStatus::Ok, {}, std::move(reader)};
}

SealedStatus SealedReader::ReadChunk(const uint8_t* associated, size_t associatedSize)
{
    // Asks for a full sealed chunk of 65553 bytes. Only the stream's last chunk comes back
    // shorter, because the source ends there.
    auto got = ReadFully(m_source, m_sealed.data(), m_sealed.size());
    if (got.isError())
        return m_status = SealedStatus::ReadFailed;
    const size_t sealedSize = got.value();
    // The clamped subtraction keeps m_sourceLeft from wrapping when the given source size was
    // smaller than what was actually read.
    m_sourceLeft -= std::min<uint64_t>(m_sourceLeft, sealedSize);
    // Fewer than 17 bytes cannot hold even an empty chunk. This includes 0 bytes, when the stream
    // ends before its final chunk.
    if (sealedSize < SEALED_CHUNK_OVERHEAD)
        return m_status = SealedStatus::Truncated;

    // Gives room for the largest plain chunk before pull; after a successful pull it is shrunk to
    // the real size.
    m_plain.resize(SEALED_CHUNK_SIZE);
    unsigned long long plainSize = 0;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&m_state->stream, m_plain.data(), &plainSize, &tag, m_sealed.data(),
                                                   sealedSize, associated, associatedSize)
        != 0) {
        WipeBuffer(m_plain.data(), m_plain.size());
        m_plain.clear();
        return m_status = SealedStatus::WrongPasswordOrChanged;
    }
    m_plain.resize(static_cast<size_t>(plainSize));
    m_offset = 0;

    bool refused = false;
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
        // Nothing may follow the final chunk.
        uint8_t extra = 0;
        // Reads one byte past the final chunk. Any byte found there refuses the stream, just as a
        // changed chunk would.
        auto more = ReadFully(m_source, &extra, 1);
        if (more.isError())
            return m_status = SealedStatus::ReadFailed;
        refused = more.value() != 0;
        m_finalSeen = true;
    } else if (tag == crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
        // Only the final chunk may be short: a short message chunk means the stream was cut.
        if (plainSize != SEALED_CHUNK_SIZE)
            return m_status = SealedStatus::Truncated;
    } else {
        // The writer uses only the message and final tags, so any other tag refuses the stream.
        refused = true;
    }
    if (refused) {
        WipeBuffer(m_plain.data(), m_plain.size());
        m_plain.clear();
        return m_status = SealedStatus::WrongPasswordOrChanged;
    }
    return SealedStatus::Ok;
}

bool SealedReader::Read(void* bytes, size_t count)
{
    auto* out = static_cast<uint8_t*>(bytes);
    while (count > 0) {
        if (m_status != SealedStatus::Ok)
            return false;
        // The current chunk is used up. After the final chunk the stream is over; otherwise the
        // next chunk is opened without associated data, since only the first chunk carries it.
        if (m_offset == m_plain.size()) {
            if (m_finalSeen)
                return false;
            WipeBuffer(m_plain.data(), m_plain.size());
            if (ReadChunk(nullptr, 0) != SealedStatus::Ok)
                return false;
            continue;
        }
        const size_t take = std::min(count, m_plain.size() - m_offset);
        std::memcpy(out, m_plain.data() + m_offset, take);
        m_offset += take;
        out += take;
        count -= take;
    }
    return true;
}

SealedStatus SealedReader::Finish()
{
    if (m_status == SealedStatus::Ok && m_offset == m_plain.size() && !m_finalSeen)
        ReadChunk(nullptr, 0); // an empty final chunk may still follow
    if (m_status != SealedStatus::Ok)
        return m_status;
    // Undelivered plain bytes, or a last chunk that was not the final one, make AtEnd false. The
    // stored status then stays WrongPasswordOrChanged for later Status calls.
    return AtEnd() ? SealedStatus::Ok : m_status = SealedStatus::WrongPasswordOrChanged;
}

uint64_t SealedReader::Remaining() const
{
    // Example: 100 bytes left in the current chunk and 65553 raw bytes left in the source give
    // 65653. This overstates the plain bytes by the 17-byte overhead of each remaining chunk.
    return (m_plain.size() - m_offset) + m_sourceLeft;
}

} // namespace devadire
