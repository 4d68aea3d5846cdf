#pragma once

#include "platform/ErrorOr.h"
#include "platform/File.h"
#include "seal/KeyDerivation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devadire {

// The sealed container: the payload records inside an authenticated stream, keyed from the
// password through Argon2id. Layout, little-endian:
//
//   offset size
//    0     25   "Devadire II Sealed File." and a zero byte, in clear
//   25      1   format version, 1
//   26      1   key derivation, 2 = Argon2id 1.3
//   27      2   0, reserved
//   29      4   Argon2id passes
//   33      4   Argon2id memory in KiB
//   37     16   salt
//   53     24   secret-stream header (XChaCha20-Poly1305 secret stream of libsodium)
//   77      -   chunks: each SEALED_CHUNK_SIZE plain bytes or fewer, stored with 17 bytes more;
//               every chunk but the last holds exactly SEALED_CHUNK_SIZE bytes and the message
//               tag, the last one 0..SEALED_CHUNK_SIZE bytes and the final tag; the first chunk
//               authenticates bytes 0..52 as associated data. Nothing follows the final chunk.
//
// The key is Argon2id(password, salt, passes, memory), 32 bytes. A wrong password and a changed
// byte anywhere after the clear text look the same: the first chunk that fails to open.
inline constexpr size_t SEALED_TEXT_SIZE = 25;
inline constexpr char SEALED_TEXT[SEALED_TEXT_SIZE] = "Devadire II Sealed File.";
inline constexpr uint8_t SEALED_VERSION = 1;
inline constexpr size_t SEALED_PARAMETERS_END = 53; // the bytes the first chunk authenticates
inline constexpr size_t SEALED_HEADER_SIZE = 77;
inline constexpr size_t SEALED_CHUNK_SIZE = 65536;
inline constexpr size_t SEALED_CHUNK_OVERHEAD = 17;

// True when `bytes` start with the sealed container's clear text (at least SEALED_TEXT_SIZE bytes).
bool IsSealedContainerStart(const uint8_t* bytes, size_t size);

// Where sealed bytes go and come from: a file, or memory in tests.
class IByteSink
{
public:
    virtual ~IByteSink() = default;
    [[nodiscard]] virtual bool Write(const void* bytes, size_t count) = 0;
};

class IByteSource
{
public:
    virtual ~IByteSource() = default;
    // Up to `count` bytes; fewer only at the end.
    virtual ErrorOr<size_t> Read(void* bytes, size_t count) = 0;
};

class FileByteSink final : public IByteSink
{
public:
    explicit FileByteSink(platform::File& file)
        : m_file(file)
    { }
    bool Write(const void* bytes, size_t count) override { return !m_file.write(bytes, count).isError(); }

private:
    platform::File& m_file;
};

class FileByteSource final : public IByteSource
{
public:
    explicit FileByteSource(platform::File& file)
        : m_file(file)
    { }
    ErrorOr<size_t> Read(void* bytes, size_t count) override { return m_file.read(bytes, count); }

private:
    platform::File& m_file;
};

struct SealedState; // the secret-stream state, wiped when it goes

// Writes a sealed container's bytes in order: Create writes the clear header, Write collects the
// plain payload into chunks, Finish writes the final chunk. Plain bytes are wiped after use.
class SealedWriter
{
public:
    ~SealedWriter();
    SealedWriter(const SealedWriter&) = delete;
    SealedWriter& operator=(const SealedWriter&) = delete;

    // Derives the key (slow, once) and writes the header to `sink`, which must outlive the writer.
    static ErrorOr<std::unique_ptr<SealedWriter>> Create(IByteSink& sink, const std::string& password,
                                                         const KdfParameters& parameters = KDF_DEFAULT,
                                                         const KeyDeriver& derive = DeriveKey);

    // False when the sink refused bytes; the stream is then unusable.
    [[nodiscard]] bool Write(const void* bytes, size_t count);
    // Writes the final chunk; nothing may be written afterwards.
    ErrorOr<void> Finish();

private:
    explicit SealedWriter(IByteSink& sink);
    bool PushChunk(bool final);

    IByteSink& m_sink;
    std::unique_ptr<SealedState> m_state;
    std::array<uint8_t, SEALED_PARAMETERS_END> m_header{}; // authenticated with the first chunk
    std::vector<uint8_t> m_plain; // the chunk being filled
    std::vector<uint8_t> m_sealed;
    bool m_pushedAny = false;
    bool m_failed = false;
    bool m_finished = false;
};

enum class SealedStatus {
    Ok,
    NotSealed, // the clear text is not the sealed container's
    Unsupported, // a version, algorithm or parameters this program does not write
    WrongPasswordOrChanged, // a chunk did not open: the password is wrong or the file was changed
    Truncated, // the stream ends before its final chunk
    ReadFailed, // the source failed
    KeyDerivationFailed, // the derivation could not run (memory)
};

// Reads a sealed container's payload. Open checks the header, derives the key (slow) and opens
// the first chunk, so that a wrong password is known at once; Read then delivers plain bytes, each
// chunk only after it was authenticated.
class SealedReader
{
public:
    ~SealedReader();
    SealedReader(const SealedReader&) = delete;
    SealedReader& operator=(const SealedReader&) = delete;

    struct Opened;
    // `sourceSize`: the bytes the source holds from its start (the file's length), for Remaining.
    static Opened Open(IByteSource& source, uint64_t sourceSize, const std::string& password,
                       const KeyDeriver& derive = DeriveKey);

    // Fills `count` bytes; false when the stream ends or fails before (Status says why).
    [[nodiscard]] bool Read(void* bytes, size_t count);
    // An upper bound of the plain bytes left: no record may claim more.
    uint64_t Remaining() const;
    // True once the final chunk was read and every plain byte delivered.
    bool AtEnd() const { return m_finalSeen && m_offset == m_plain.size(); }
    // After the payload's end marker: Ok only when the stream ends there, with its final chunk.
    // Plain bytes after the end, or a missing final chunk, refuse the whole stream.
    SealedStatus Finish();
    SealedStatus Status() const { return m_status; }

private:
    explicit SealedReader(IByteSource& source);
    SealedStatus ReadChunk(const uint8_t* associated, size_t associatedSize);

    IByteSource& m_source;
    std::unique_ptr<SealedState> m_state;
    std::vector<uint8_t> m_plain; // the chunk being delivered
    std::vector<uint8_t> m_sealed;
    size_t m_offset = 0;
    uint64_t m_sourceLeft = 0;
    bool m_finalSeen = false;
    SealedStatus m_status = SealedStatus::Ok;
};

struct SealedReader::Opened
{
    SealedStatus status = SealedStatus::Ok;
    std::string detail;
    std::unique_ptr<SealedReader> reader; // set when status is Ok
};

} // namespace devadire
