#pragma once

#include "platform/ErrorOr.h"

#include <cstddef>
#include <cstdint>

namespace devadire {

constexpr size_t BITMAP_FILE_HEADER_SIZE = 14;
constexpr uint32_t BITMAP_CORE_HEADER_SIZE = 12;
constexpr uint32_t BITMAP_INFO_HEADER_SIZE = 40;
constexpr uint32_t BITMAP_OS2_HEADER_SIZE = 64; // compression 3 means Huffman coding there
constexpr uint32_t BITMAP_LARGEST_HEADER_SIZE = 124;
// ParseBitmapHeader looks at no more than this many leading bytes of a file.
constexpr size_t BITMAP_PREFIX_SIZE = BITMAP_FILE_HEADER_SIZE + BITMAP_LARGEST_HEADER_SIZE;

constexpr uint32_t BITMAP_COMPRESSION_NONE = 0;
constexpr uint32_t BITMAP_COMPRESSION_BITFIELDS = 3;
constexpr uint32_t BITMAP_COMPRESSION_ALPHABITFIELDS = 6;

// The headers of a bitmap, checked, and where its colour table and pixels lie. Offsets count
// from the start of the file.
struct BitmapHeader
{
    bool hasFileHeader = false; // starts with a "BM" file header; else the info header comes first
    uint32_t headerSize = 0; // of the info header: 12 (core), 40, 52, 56, 64, 108 or 124

    // The info header's fields; a core header has only the first four, the others stay 0.
    int32_t width = 0; // positive
    int32_t height = 0; // neither 0 nor INT32_MIN; negative when the rows are stored top-down
    uint16_t planes = 0;
    uint16_t bitCount = 0; // 1, 4, 8, 16, 24 or 32 (16 and 32 never with a core header)
    uint32_t compression = BITMAP_COMPRESSION_NONE;
    uint32_t imageSize = 0; // as stored: often 0 or wrong
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
    // The colour masks, for compression 3 or 6 outside the OS/2 header (else 0): right after a
    // 40-byte info header, inside a longer one.
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;

    uint64_t rows = 0; // the height without its sign
    uint64_t rowSize = 0; // bytes in an uncompressed row (see BitmapRowSize)
    uint64_t tableStart = 0; // the colour table, behind the info header and the masks after it
    uint64_t entrySize = 0; // bytes in a colour table entry: 3 for a core header, else 4
    // Entries in the colour table. For depths up to 8 the palette (at least one entry, at most
    // 2^depth); for deeper pictures an optional display palette, often 0 entries.
    uint64_t paletteEntries = 0;
    // Where the pixels start: the file header's offset, or right after the colour table in a bare
    // bitmap. Never inside the headers or the colour table, never past the end of the file.
    uint64_t pixelOffset = 0;
};

// Bytes in an uncompressed row of `width` pixels at `bitCount` bits: rows are padded to a
// multiple of 4 bytes.
uint64_t BitmapRowSize(uint64_t width, uint16_t bitCount);

// Checks and reads the headers of a bitmap file `fileLength` bytes long, given its first
// min(fileLength, BITMAP_PREFIX_SIZE) bytes in `prefix`. Without "BM" at its start the file is
// taken as a bare bitmap that starts with its info header. The colour table and the pixel offset
// are checked against the file's length; whether the pixels fit behind the offset is left to the
// caller, since compressed pictures have no fixed size. The error says what is wrong.
ErrorOr<BitmapHeader> ParseBitmapHeader(const uint8_t* prefix, size_t prefixSize, uint64_t fileLength);

} // namespace devadire
