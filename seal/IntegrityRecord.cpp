/*
 * Encodes and decodes the 68-byte integrity record and computes its tag: HMAC-SHA-256, under a key
 * derived from the password, over a SHA-256 digest of the covered bytes. IntegritySigner feeds
 * each payload byte to its IntegrityDigest; Finish adds the record's first 36 bytes, derives the
 * key and fills in the tag. IntegrityVerifier takes the whole stream, the record and end marker
 * included. It keeps the newest 72 bytes for inspection and holds the newest 36 back from its
 * digest, so its digest covers the same bytes as the signer's. ComputeTag appends the
 * stream-header context to a copy of either digest.
 */
#include "seal/IntegrityRecord.h"

#include "platform/LittleEndian.h"
#include "platform/Wipe.h"
#include "seal/Sodium.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace devadire {

namespace {

// Appends `count` bytes to a window of capacity N that keeps the newest bytes.
template <size_t N> void KeepNewest(std::array<uint8_t, N>& window, size_t& size, const uint8_t* bytes, size_t count)
{
    // When the new bytes fill the window by themselves, only their last N survive.
    if (count >= N) {
        std::memcpy(window.data(), bytes + count - N, N);
        size = N;
        return;
    }
    // For N = 72, size 70 and count 5, the newest 67 old bytes move to the front (memmove, since
    // the ranges overlap) and the 5 new ones follow, giving 72.
    const size_t keep = std::min(size, N - count);
    std::memmove(window.data(), window.data() + size - keep, keep);
    std::memcpy(window.data() + keep, bytes, count);
    size = keep + count;
}

} // namespace

IntegrityRecordBytes EncodeIntegrityRecord(const IntegrityRecord& record)
{
    IntegrityRecordBytes bytes{};
    // The offsets follow the layout in the header; the fixed bytes never depend on the record's
    // fields.
    writeLe32(&bytes[0], static_cast<uint32_t>(RECORD_INTEGRITY));
    writeLe32(&bytes[4], INTEGRITY_CONTENT_SIZE);
    bytes[8] = INTEGRITY_VERSION;
    bytes[9] = KDF_ARGON2ID13;
    bytes[10] = INTEGRITY_HMAC_SHA256;
    bytes[11] = 0;
    writeLe32(&bytes[12], record.kdf.passes);
    writeLe32(&bytes[16], record.kdf.memoryKiB);
    std::copy(record.salt.begin(), record.salt.end(), bytes.begin() + 20);
    std::copy(record.tag.begin(), record.tag.end(), bytes.begin() + INTEGRITY_TAG_OFFSET);
    return bytes;
}

ErrorOr<IntegrityRecord> DecodeIntegrityRecord(const uint8_t* bytes, size_t size)
{
    if (size != INTEGRITY_RECORD_SIZE)
        return Error::withMessage("integrity record: " + std::to_string(size) + " bytes instead of "
                                  + std::to_string(INTEGRITY_RECORD_SIZE));
    // The marker is compared as a signed value, as it is defined.
    if (static_cast<int32_t>(readLe32(bytes)) != RECORD_INTEGRITY)
        return Error::withMessage("integrity record: wrong marker");
    if (readLe32(bytes + 4) != INTEGRITY_CONTENT_SIZE)
        return Error::withMessage("integrity record: wrong length");
    if (bytes[8] != INTEGRITY_VERSION)
        return Error::withMessage("integrity record: unknown version " + std::to_string(bytes[8]));
    if (bytes[9] != KDF_ARGON2ID13)
        return Error::withMessage("integrity record: unknown key derivation " + std::to_string(bytes[9]));
    if (bytes[10] != INTEGRITY_HMAC_SHA256)
        return Error::withMessage("integrity record: unknown tag algorithm " + std::to_string(bytes[10]));
    if (bytes[11] != 0)
        return Error::withMessage("integrity record: reserved byte is not 0");
    IntegrityRecord record;
    record.kdf = {readLe32(bytes + 12), readLe32(bytes + 16)};
    // The parameters are checked before anything derives a key from them, so a record cannot ask
    // for a derivation outside the accepted range.
    if (!KdfParametersAcceptable(record.kdf))
        return Error::withMessage("integrity record: key derivation parameters out of range");
    std::copy(bytes + 20, bytes + 20 + KDF_SALT_SIZE, record.salt.begin());
    std::copy(bytes + INTEGRITY_TAG_OFFSET, bytes + INTEGRITY_RECORD_SIZE, record.tag.begin());
    return record;
}

void IntegrityDigest::ContextFree::operator()(evp_md_ctx_st* context) const
{
    // Frees the digest state after cleansing it.
    EVP_MD_CTX_free(context);
}

namespace {

// A context as make_unique would give one: out of memory throws, it never comes back empty.
EVP_MD_CTX* newContext()
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        throw std::bad_alloc();
    return context;
}

} // namespace

IntegrityDigest::IntegrityDigest()
    : m_context(newContext())
{
    // Any failure to set up SHA-256 is reported as an allocation failure, so a constructed object
    // always has a usable context.
    if (EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

IntegrityDigest::IntegrityDigest(const IntegrityDigest& other)
    : m_context(newContext())
{
    // Duplicates the running state, so the copy can be finished or fed without touching the
    // original.
    if (EVP_MD_CTX_copy_ex(m_context.get(), other.m_context.get()) != 1)
        throw std::bad_alloc();
}

IntegrityDigest::~IntegrityDigest() = default;

void IntegrityDigest::Update(const void* bytes, size_t count)
{
    // Empty updates are skipped and the update's result is not checked.
    if (count != 0)
        (void)EVP_DigestUpdate(m_context.get(), bytes, count);
}

std::array<uint8_t, 32> IntegrityDigest::Digest() const
{
    // Finishing a copy keeps this object's own state open, which is what lets Digest be const and
    // feeding continue.
    IntegrityDigest copy(*this);
    std::array<uint8_t, 32> digest{};
    unsigned int length = 0;
    (void)EVP_DigestFinal_ex(copy.m_context.get(), digest.data(), &length);
    return digest;
}

namespace {

// HMAC-SHA-256 under the key derived from the password over the covered bytes' digest.
ErrorOr<std::array<uint8_t, INTEGRITY_TAG_SIZE>> ComputeTag(const std::string& password, const IntegrityRecord& record,
                                                            const IntegrityDigest& digest, IntegrityContext context,
                                                            const KeyDeriver& derive)
{
    DerivedKey key;
    // The key comes from the record's salt and parameters; a derivation failure, such as lack of
    // memory, is passed on unchanged.
    auto derived = derive(password, record.salt.data(), record.kdf, key);
    if (derived.isError())
        return derived.error();
    // The context goes into a copy, so the caller's digest never holds it and the same function
    // serves signer and verifier.
    IntegrityDigest withContext(digest);
    withContext.Update(context.bytes, context.size);
    std::array<uint8_t, 32> covered = withContext.Digest();
    std::array<uint8_t, INTEGRITY_TAG_SIZE> tag{};
    static_assert(DerivedKey::size() == crypto_auth_hmacsha256_KEYBYTES);
    crypto_auth_hmacsha256(tag.data(), covered.data(), covered.size(), key.data());
    // The covered digest is wiped once the tag is made.
    WipeBuffer(covered.data(), covered.size());
    return tag;
}

} // namespace

ErrorOr<IntegrityRecordBytes> IntegritySigner::Finish(const std::string& password, IntegrityContext context,
                                                      const KdfParameters& parameters, const KeyDeriver& derive)
{
    IntegrityRecord record;
    record.kdf = parameters;
    // Each Finish draws a fresh salt.
    record.salt = NewSalt();
    IntegrityRecordBytes bytes = EncodeIntegrityRecord(record);
    // Only the bytes before the tag are digested, matching what the verifier's digest holds;
    // Finish updates the running digest, so a second call would add these bytes again.
    m_digest.Update(bytes.data(), INTEGRITY_TAG_OFFSET);
    auto tag = ComputeTag(password, record, m_digest, context, derive);
    if (tag.isError())
        return tag.error();
    std::copy(tag.value().begin(), tag.value().end(), bytes.begin() + INTEGRITY_TAG_OFFSET);
    return bytes;
}

void IntegrityVerifier::Update(const void* bytes, size_t count)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    // The tail window sees every byte, held back or not.
    KeepNewest(m_tail, m_tailSize, data, count);
    // Everything except the newest HELD_BACK bytes goes into the digest.
    if (m_heldSize + count <= HELD_BACK) {
        // These bytes fit, because the total stays within HELD_BACK.
        std::memcpy(m_held.data() + m_heldSize, data, count);
        m_heldSize += count;
        return;
    }
    // With 36 bytes held and 50 new ones, 50 are released: all 36 held, then the first 14 new; the
    // last 36 new bytes become the held ones.
    const size_t release = m_heldSize + count - HELD_BACK;
    const size_t fromHeld = std::min(release, m_heldSize);
    m_digest.Update(m_held.data(), fromHeld);
    m_digest.Update(data, release - fromHeld);
    KeepNewest(m_held, m_heldSize, data, count);
}

bool IntegrityVerifier::HasRecord() const
{
    if (m_tailSize < INTEGRITY_TAIL_SIZE)
        return false;
    // A blank record serves only for its fixed bytes, which do not depend on its fields.
    IntegrityRecord blank;
    const IntegrityRecordBytes expected = EncodeIntegrityRecord(blank);
    size_t differing = 0;
    for (size_t n = 0; n < 12; ++n) // marker, length, version, algorithms, reserved byte
        differing += m_tail[n] != expected[n];
    for (size_t n = INTEGRITY_RECORD_SIZE; n < INTEGRITY_TAIL_SIZE; ++n) // end marker
        differing += m_tail[n] != 0;
    // One damaged byte still counts as a record; Verify then reports Changed rather than
    // Unprotected.
    return differing <= 1;
}

ErrorOr<IntegrityVerdict> IntegrityVerifier::Verify(const std::string& password, IntegrityContext context,
                                                    const KeyDeriver& derive) const
{
    if (!HasRecord())
        return IntegrityVerdict::Unprotected;
    // Decoding is strict, so a tail accepted by HasRecord with one wrong byte ends as Changed
    // here.
    auto record = DecodeIntegrityRecord(m_tail.data(), INTEGRITY_RECORD_SIZE);
    if (record.isError() || readLe32(m_tail.data() + INTEGRITY_RECORD_SIZE) != 0) // the end marker is not covered
        return IntegrityVerdict::Changed;
    auto tag = ComputeTag(password, record.value(), m_digest, context, derive);
    if (tag.isError())
        return tag.error();
    // sodium_memcmp takes the same time wherever the tags differ.
    const bool same = sodium_memcmp(tag.value().data(), record.value().tag.data(), INTEGRITY_TAG_SIZE) == 0;
    return same ? IntegrityVerdict::Intact : IntegrityVerdict::Changed;
}

} // namespace devadire
