#include "engine/PieceCodec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cmath>

namespace devadire {

namespace {

// libdeflate against zlib, both at level 6, on 10000-byte pieces (one core, Release, processor
// time, bench/BenchPieces.cpp): libdeflate packs text about 1.7 times as fast, random bytes 1.4
// times (both store them, 10011 bytes a piece) and zeros 1.2 times; it inflates 1.5 to 6 times
// as fast. Its streams are as large on program source (within 0.3 %, mostly smaller), 3 % smaller
// on zeros, the same on random bytes, and 3 % larger on text made of a few repeated words, where
// zlib's longer match search pays off; no libdeflate level is both faster than zlib and as small
// there. So libdeflate serves every piece, and zlib is kept for the streams libdeflate refuses
// (uncompress() stays the reference for what a valid piece is) and for a thread whose libdeflate
// state could not be allocated.
constexpr int COMPRESSION_LEVEL = 6;

// Already compressed or encrypted data does not shrink: level 6 spends as long on such a piece as
// on text and then stores it anyway. A piece whose byte values are spread so evenly that coding
// them one by one would save under 1.25 % (7.9 bits a byte) goes straight into stored blocks;
// only repeats inside the piece could have made it smaller, and data that spread rarely has any.
// Short pieces are always searched: their spread says little.
constexpr double STORE_ABOVE_BITS_PER_BYTE = 7.9;
constexpr size_t STORE_FROM_LENGTH = 4096;

bool looksIncompressible(const uint8_t* plain, size_t length)
{
    if (length < STORE_FROM_LENGTH)
        return false;
    // Four tables counted in turn: consecutive equal bytes do not wait on each other's store.
    uint32_t counts[4][256] = {};
    size_t index = 0;
    for (; index + 4 <= length; index += 4) {
        ++counts[0][plain[index]];
        ++counts[1][plain[index + 1]];
        ++counts[2][plain[index + 2]];
        ++counts[3][plain[index + 3]];
    }
    for (; index < length; ++index)
        ++counts[0][plain[index]];
    double bits = 0;
    for (size_t value = 0; value < 256; ++value) {
        uint32_t count = counts[0][value] + counts[1][value] + counts[2][value] + counts[3][value];
        if (count != 0)
            bits += count * std::log2(static_cast<double>(length) / count);
    }
    return bits >= STORE_ABOVE_BITS_PER_BYTE * static_cast<double>(length);
}

// One compressor and one decompressor per thread, made on first use and freed when the thread
// ends. libdeflate's state is not shareable between threads.
struct ThreadCodecs
{
    ThreadCodecs() = default;
    ThreadCodecs(const ThreadCodecs&) = delete;
    ThreadCodecs& operator=(const ThreadCodecs&) = delete;
    ~ThreadCodecs()
    {
        libdeflate_free_compressor(compressor);
        libdeflate_free_compressor(storer);
        libdeflate_free_decompressor(decompressor);
    }

    libdeflate_compressor* compressor = nullptr;
    libdeflate_compressor* storer = nullptr; // level 0: stored blocks only
    libdeflate_decompressor* decompressor = nullptr;
};

ThreadCodecs& threadCodecs()
{
    thread_local ThreadCodecs codecs;
    return codecs;
}

PieceOutcome succeeded(size_t length)
{
    return PieceOutcome{PieceStatus::Ok, length};
}

PieceOutcome failed(PieceStatus status)
{
    return PieceOutcome{status, 0};
}

PieceOutcome compressWithZlib(const uint8_t* plain, size_t plainLength, uint8_t* packed, size_t packedCapacity)
{
    uLongf packedLength = static_cast<uLongf>(packedCapacity);
    switch (::compress2(packed, &packedLength, plain, static_cast<uLong>(plainLength), COMPRESSION_LEVEL)) {
    case Z_OK:
        return succeeded(packedLength);
    case Z_MEM_ERROR:
        return failed(PieceStatus::OutOfMemory);
    default:
        return failed(PieceStatus::TooLarge);
    }
}

PieceOutcome inflateWithZlib(const uint8_t* packed, size_t packedLength, uint8_t* plain, size_t plainCapacity)
{
    uLongf plainLength = static_cast<uLongf>(plainCapacity);
    uLong consumed = static_cast<uLong>(packedLength);
    switch (::uncompress2(plain, &plainLength, packed, &consumed)) {
    case Z_OK:
        return succeeded(plainLength);
    case Z_MEM_ERROR:
        return failed(PieceStatus::OutOfMemory);
    case Z_BUF_ERROR:
        // uncompress2() reports a stream cut short as Z_DATA_ERROR; this one means a full output.
        return failed(PieceStatus::TooLarge);
    default:
        return failed(PieceStatus::Damaged);
    }
}

} // namespace

const char* PieceStatusText(PieceStatus status)
{
    switch (status) {
    case PieceStatus::Ok:
        return "no error";
    case PieceStatus::TooLarge:
        return "the piece is larger than allowed";
    case PieceStatus::Damaged:
        return "the compressed piece is damaged";
    case PieceStatus::OutOfMemory:
        return "not enough memory to compress or inflate a piece";
    }
    return "unknown piece status";
}

PieceOutcome CompressPiece(const uint8_t* plain, size_t plainLength, uint8_t* packed, size_t packedCapacity)
{
    if (plainLength > PIECE_PLAIN_LIMIT)
        return failed(PieceStatus::TooLarge);
    ThreadCodecs& codecs = threadCodecs();
    libdeflate_compressor* compressor = nullptr;
    if (looksIncompressible(plain, plainLength)) {
        if (!codecs.storer)
            codecs.storer = libdeflate_alloc_compressor(0);
        compressor = codecs.storer;
    } else {
        if (!codecs.compressor)
            codecs.compressor = libdeflate_alloc_compressor(COMPRESSION_LEVEL);
        compressor = codecs.compressor;
    }
    if (!compressor)
        return compressWithZlib(plain, plainLength, packed, packedCapacity);
    const size_t length = libdeflate_zlib_compress(compressor, plain, plainLength, packed, packedCapacity);
    return length == 0 ? failed(PieceStatus::TooLarge) : succeeded(length);
}

PieceOutcome InflatePiece(const uint8_t* packed, size_t packedLength, uint8_t* plain, size_t plainCapacity)
{
    ThreadCodecs& codecs = threadCodecs();
    if (!codecs.decompressor)
        codecs.decompressor = libdeflate_alloc_decompressor();
    if (!codecs.decompressor)
        return inflateWithZlib(packed, packedLength, plain, plainCapacity);
    size_t plainLength = 0;
    switch (libdeflate_zlib_decompress(codecs.decompressor, packed, packedLength, plain, plainCapacity, &plainLength)) {
    case LIBDEFLATE_SUCCESS:
        return succeeded(plainLength);
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        return failed(PieceStatus::TooLarge);
    default:
        // zlib has the last word on what it accepts, so that every piece it ever wrote opens.
        return inflateWithZlib(packed, packedLength, plain, plainCapacity);
    }
}

} // namespace devadire
