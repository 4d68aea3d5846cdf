#pragma once

#include "platform/ErrorOr.h"
#include "seal/KeyDerivation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace devadire {

// The integrity record of a classic payload. Its marker lies in the range that every payload
// reader skips (a 32-bit length, then that many bytes), so older readers pass over it; this
// program checks it. It is the last record, directly before the end marker. Layout, little-endian:
//
//   offset size
//    0      4   marker 64 (signed 32-bit)
//    4      4   60, the length of what follows (unsigned 32-bit)
//    8      1   record version, 1
//    9      1   key derivation, 2 = Argon2id 1.3
//   10      1   tag algorithm, 1 = HMAC-SHA-256 over the SHA-256 digest of the covered bytes
//   11      1   0, reserved
//   12      4   Argon2id passes
//   16      4   Argon2id memory in KiB
//   20     16   salt
//   36     32   tag
//
// Covered bytes, in order: every payload byte before the record, bytes 0..35 of the record, then
// the context: the six plain stream-header bytes (check byte, version, length). The context comes
// last so that a writer that patches the length in afterwards still signs in one pass.
// The key is Argon2id(password, salt, passes, memory); tag = HMAC-SHA-256(key, SHA-256(covered)).
inline constexpr int32_t RECORD_INTEGRITY = 64;
inline constexpr size_t INTEGRITY_RECORD_SIZE = 68;
inline constexpr uint32_t INTEGRITY_CONTENT_SIZE = 60;
inline constexpr size_t INTEGRITY_TAG_OFFSET = 36;
inline constexpr size_t INTEGRITY_TAG_SIZE = 32;
inline constexpr uint8_t INTEGRITY_VERSION = 1;
inline constexpr uint8_t INTEGRITY_HMAC_SHA256 = 1;
// The record and the end marker after it: how a reader recognises a protected stream.
inline constexpr size_t INTEGRITY_TAIL_SIZE = INTEGRITY_RECORD_SIZE + 4;

using IntegrityRecordBytes = std::array<uint8_t, INTEGRITY_RECORD_SIZE>;

struct IntegrityRecord
{
    KdfParameters kdf;
    std::array<uint8_t, KDF_SALT_SIZE> salt{};
    std::array<uint8_t, INTEGRITY_TAG_SIZE> tag{};
};

IntegrityRecordBytes EncodeIntegrityRecord(const IntegrityRecord& record);

// Reads INTEGRITY_RECORD_SIZE bytes (marker included). Refuses, naming the field, anything this
// program would not have written: another marker or length, an unknown version or algorithm, a
// reserved byte that is not 0, or key-derivation parameters outside the accepted range.
ErrorOr<IntegrityRecord> DecodeIntegrityRecord(const uint8_t* bytes, size_t size);

// SHA-256 over bytes fed in pieces, through OpenSSL, which uses the processor's SHA instructions
// where there are any (libsodium's portable code takes about six times as long, and every byte of
// a payload passes through here). The state is cleansed when the object goes.
class IntegrityDigest
{
public:
    IntegrityDigest();
    ~IntegrityDigest();
    IntegrityDigest(const IntegrityDigest& other);
    IntegrityDigest& operator=(const IntegrityDigest&) = delete;

    void Update(const void* bytes, size_t count);
    // The digest of everything fed so far; the object can go on being fed afterwards.
    std::array<uint8_t, 32> Digest() const;

private:
    struct ContextFree
    {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> m_context;
};

// The key derivation new records get: the least that readers accept. The classic encryption
// around the record already lets a guesser test passwords quickly, so a costlier derivation would
// not make a password harder to guess; it would only add its time and its memory (64 MiB at the
// sealed format's cost) to every save and every open. The sealed format, where the derivation is
// the only thing a guesser can test against, keeps KDF_DEFAULT.
inline constexpr KdfParameters INTEGRITY_KDF = KDF_MINIMUM;

// Bytes that the tag covers after the record's own: the stream header.
struct IntegrityContext
{
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// The writer's side: fed every payload byte before the record, in order; Finish derives the key
// once and gives the record to write next, before the end marker.
class IntegritySigner
{
public:
    void Update(const void* bytes, size_t count) { m_digest.Update(bytes, count); }
    ErrorOr<IntegrityRecordBytes> Finish(const std::string& password, IntegrityContext context,
                                         const KdfParameters& parameters = INTEGRITY_KDF,
                                         const KeyDeriver& derive = DeriveKey);

private:
    IntegrityDigest m_digest;
};

enum class IntegrityVerdict {
    Unprotected, // the stream does not end in an integrity record: written without one
    Intact, // the tag matches
    Changed, // the record is not one this program writes, or the tag does not match
};

// The reader's side: fed every payload byte as it is read, the end marker last. It keeps the last bytes back, so it
// needs no knowledge of the payload's records: whatever the payload reader made of the bytes, Verify judges the stream
// by its end.
class IntegrityVerifier
{
public:
    void Update(const void* bytes, size_t count);
    // The stream fed so far ends in an integrity record and the end marker. Damage does not hide
    // a record: the sixteen fixed bytes of that tail (marker, length, version, algorithms,
    // reserved byte, end marker) need to match in all but one byte. A stream written without the
    // record matches by chance with a probability far below 2^-80.
    bool HasRecord() const;
    // Unprotected without a record; Changed when the record is not exactly one this program
    // writes; otherwise derives the key (slow) and compares the tags in constant time. Fails only
    // when the key cannot be derived (memory).
    ErrorOr<IntegrityVerdict> Verify(const std::string& password, IntegrityContext context,
                                     const KeyDeriver& derive = DeriveKey) const;

private:
    // The tag and the end marker: the bytes the digest must not see.
    static constexpr size_t HELD_BACK = INTEGRITY_TAG_SIZE + 4;

    IntegrityDigest m_digest;
    std::array<uint8_t, INTEGRITY_TAIL_SIZE> m_tail{}; // the last bytes fed, oldest first
    size_t m_tailSize = 0;
    std::array<uint8_t, HELD_BACK> m_held{};
    size_t m_heldSize = 0;
};

} // namespace devadire
