#pragma once

#include "engine/Payload.h"
#include "platform/ErrorOr.h"
#include "seal/IntegrityRecord.h"
#include "seal/SealedStream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace devadire {

// The format a save writes: classic (every version reads it; with the integrity record) or sealed
// (containers only). The number is the settings value.
enum class ProtectionFormat : uint8_t {
    Classic = 0,
    Sealed = 1,
};

// Sends a whole payload into the sink it is given, or reads one from the source.
using PayloadWriter = std::function<PayloadOutcome(IPayloadSink& sink)>;
using PayloadReader = std::function<PayloadOutcome(IPayloadSource& source)>;

// The six stream-header bytes as they stand before encryption: check byte, version, data length
// + 4. The integrity record covers them too, so that a changed version or length is found.
using StreamHeaderBytes = std::array<uint8_t, 6>;
StreamHeaderBytes PlainStreamHeader(const std::string& password, uint8_t version, uint32_t dataLength);

// Puts the integrity record in front of a payload's end marker without the payload writer knowing
// of it: bytes pass through to `target` and into the signer, except the last four, which are held
// back until Finish. The payload grows by INTEGRITY_RECORD_SIZE bytes; the stream header that
// the record covers is the one for the payload's final length, so a writer may patch the length
// into its header afterwards.
class SigningPayloadSink final : public IPayloadSink
{
public:
    explicit SigningPayloadSink(IPayloadSink& target)
        : m_target(target)
    { }

    bool Write(const void* bytes, size_t count) override;
    // After the payload writer finished: when the held-back bytes are the end marker, derives the
    // key (slow, once) and writes the record and the end marker; bytes that do not end with one
    // (a raw stream) go on unchanged, without a record. Fails when the key cannot be derived or
    // the target refuses bytes.
    ErrorOr<void> Finish(const std::string& password, const KdfParameters& parameters = INTEGRITY_KDF,
                         const KeyDeriver& derive = DeriveKey);
    // Payload bytes passed on so far (the whole payload after Finish).
    uint64_t Written() const { return m_written; }

private:
    IPayloadSink& m_target;
    IntegritySigner m_signer;
    std::array<uint8_t, 4> m_held{};
    size_t m_heldSize = 0;
    uint64_t m_written = 0;
};

// `writePayload` with the integrity record in front of its end marker, keyed from `password` (one
// slow derivation per call). A key that cannot be derived fails the payload as WriteFailed.
PayloadWriter WithIntegrityRecord(PayloadWriter writePayload, const std::string& password,
                                  const KdfParameters& parameters = INTEGRITY_KDF, KeyDeriver derive = DeriveKey);

// Reads through `source` and feeds every byte to an integrity verifier, so that a payload reader
// needs no knowledge of the record (it skips it like any unknown record).
class VerifyingPayloadSource final : public IPayloadSource
{
public:
    VerifyingPayloadSource(IPayloadSource& source, const StreamHeaderBytes& header);

    bool Read(void* bytes, size_t count) override;
    uint64_t Remaining() const override { return m_source.Remaining(); }

    // Reads whatever the payload reader left, so that the stream is judged by its real end (after
    // damage, or bytes behind the end marker). False when the source fails before its end.
    bool Drain();
    // Call after Drain. Unprotected, Intact or Changed; an error only when the key cannot be
    // derived.
    ErrorOr<IntegrityVerdict> Verify(const std::string& password, const KeyDeriver& derive = DeriveKey) const
    {
        return m_verifier.Verify(password, {m_header.data(), m_header.size()}, derive);
    }

private:
    IPayloadSource& m_source;
    StreamHeaderBytes m_header;
    IntegrityVerifier m_verifier;
};

// The sealed stream as payload sink and source, so that the payload code is the same for both
// formats.
class SealedPayloadSink final : public IPayloadSink
{
public:
    explicit SealedPayloadSink(SealedWriter& writer)
        : m_writer(writer)
    { }
    bool Write(const void* bytes, size_t count) override { return m_writer.Write(bytes, count); }

private:
    SealedWriter& m_writer;
};

class SealedPayloadSource final : public IPayloadSource
{
public:
    explicit SealedPayloadSource(SealedReader& reader)
        : m_reader(reader)
    { }
    bool Read(void* bytes, size_t count) override { return m_reader.Read(bytes, count); }
    uint64_t Remaining() const override { return m_reader.Remaining(); }

private:
    SealedReader& m_reader;
};

} // namespace devadire
