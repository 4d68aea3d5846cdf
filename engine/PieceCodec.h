#pragma once

#include <cstddef>
#include <cstdint>

// Compression of the payload's pieces. A piece is at most PIECE_PLAIN_LIMIT bytes of a file,
// stored as one zlib-format stream (RFC 1950) of at most PIECE_PACKED_LIMIT bytes that zlib's
// uncompress() accepts.
//
// Usage, on any thread (each thread keeps its own compressor state, so pieces can be packed in
// parallel, for example as jobs of an OrderedPool):
//
//     uint8_t packed[PIECE_PACKED_LIMIT];
//     PieceOutcome packedOutcome = CompressPiece(plain, plainLength, packed, sizeof packed);
//     if (!packedOutcome) ... // packedOutcome.status says why
//     write packedOutcome.length bytes of `packed`
//
//     uint8_t plain[PIECE_PLAIN_LIMIT];
//     PieceOutcome plainOutcome = InflatePiece(packed, packedLength, plain, sizeof plain);
//     if (!plainOutcome) ... // damaged, or more than the capacity
//
// Neither function allocates per call once a thread has made its compressor and decompressor.
// Both work in the caller's buffers, which the caller owns and wipes; the per-thread state kept
// between calls holds match positions and code tables, not plain bytes.
namespace devadire {

// The largest piece of plain bytes, and the largest stream one piece may take.
inline constexpr size_t PIECE_PLAIN_LIMIT = 10000;
inline constexpr size_t PIECE_PACKED_LIMIT = 11000;

enum class PieceStatus {
    Ok,
    // The input is longer than a piece, or the result would not fit the capacity given.
    TooLarge,
    // The stream is not a valid zlib stream (bad header, code, distance or checksum).
    Damaged,
    // No memory for the compressor or decompressor state.
    OutOfMemory,
};

struct [[nodiscard]] PieceOutcome
{
    PieceStatus status = PieceStatus::Ok;
    // Bytes written to the output when status is Ok, else 0.
    size_t length = 0;

    explicit operator bool() const { return status == PieceStatus::Ok; }
};

// A short English description of a status, for messages.
const char* PieceStatusText(PieceStatus status);

// Packs plain[0..plainLength), plainLength <= PIECE_PLAIN_LIMIT, into packed[0..packedCapacity)
// as one zlib stream at the level the format has always used (zlib's default, 6); a piece whose
// bytes look like compressed or encrypted data is stored without a search. A capacity of
// PIECE_PACKED_LIMIT always suffices: a piece that does not compress is stored, which costs
// 11 bytes over its length. The output never depends on the thread or on earlier pieces.
PieceOutcome CompressPiece(const uint8_t* plain, size_t plainLength, uint8_t* packed, size_t packedCapacity);

// Unpacks one zlib stream from packed[0..packedLength) into plain[0..plainCapacity). Streams
// written by any zlib level are accepted; bytes after the end of the stream are ignored, as
// uncompress() ignores them. A stream that would give more than plainCapacity bytes is refused
// with TooLarge without writing past the capacity. On failure the output holds undefined bytes,
// which the caller should wipe if they may be secret.
PieceOutcome InflatePiece(const uint8_t* packed, size_t packedLength, uint8_t* plain, size_t plainCapacity);

} // namespace devadire
