/*
 * Parses a bitmap's file header, when the data starts with 'BM', and its info header from a prefix
 * of the file, checking that size, depth, colour table and pixel offset are usable and lie inside
 * the file. The result gives the row count, the padded row size, where the colour table starts,
 * how many entries it has and where the pixels begin; colour masks are read for bit-field
 * compression.
 */
#include "engine/BitmapHeader.h"

#include "engine/LittleEndian.h"

#include <cassert>
#include <climits>
#include <string>

namespace devadire {

namespace {

// Only these info header sizes are accepted; any other is refused before a field past the size is
// read.
bool isKnownInfoHeaderSize(uint32_t size)
{
    switch (size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

} // namespace

uint64_t BitmapRowSize(uint64_t width, uint16_t bitCount)
{
    // Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    return ((uint64_t(bitCount) * width + 31) / 32) * 4;
}

ErrorOr<BitmapHeader> ParseBitmapHeader(const uint8_t* prefix, size_t prefixSize, uint64_t fileLength)
{
    // The prefix is either the whole file or at least BITMAP_PREFIX_SIZE bytes long.
    assert(prefixSize <= fileLength && (prefixSize == fileLength || prefixSize >= BITMAP_PREFIX_SIZE));
    BitmapHeader header;
    header.hasFileHeader = prefixSize >= 2 && prefix[0] == 'B' && prefix[1] == 'M';
    const size_t infoStart = header.hasFileHeader ? BITMAP_FILE_HEADER_SIZE : 0;
    if (prefixSize < infoStart + 4)
        return Error::withMessage("too short for a bitmap header");
    const uint8_t* info = prefix + infoStart;
    header.headerSize = readLe32(info);
    if (!isKnownInfoHeaderSize(header.headerSize))
        return Error::withMessage("info header size " + std::to_string(header.headerSize) + " is not supported");
    // The whole info header must lie in the prefix before any of its fields is read.
    if (infoStart + header.headerSize > prefixSize)
        return Error::withMessage("info header runs past the end of the file");

    const bool core = header.headerSize == BITMAP_CORE_HEADER_SIZE;
    if (core) {
        header.width = readLe16(info + 4);
        header.height = readLe16(info + 6);
        header.planes = readLe16(info + 8);
        header.bitCount = readLe16(info + 10);
    } else {
        header.width = static_cast<int32_t>(readLe32(info + 4));
        header.height = static_cast<int32_t>(readLe32(info + 8));
        header.planes = readLe16(info + 12);
        header.bitCount = readLe16(info + 14);
        header.compression = readLe32(info + 16);
        header.imageSize = readLe32(info + 20);
        header.xResolution = readLe32(info + 24);
        header.yResolution = readLe32(info + 28);
        header.coloursUsed = readLe32(info + 32);
        header.coloursImportant = readLe32(info + 36);
    }
    const uint16_t bitCount = header.bitCount;
    if (header.width <= 0)
        return Error::withMessage("width " + std::to_string(header.width) + " is not positive");
    if (header.height == 0 || header.height == INT32_MIN)
        return Error::withMessage("height " + std::to_string(header.height) + " is not usable");
    const bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24
        || (!core && (bitCount == 16 || bitCount == 32));
    if (!knownDepth)
        return Error::withMessage("depth " + std::to_string(bitCount) + " is not supported");
    // A negative height counts by its magnitude: -100 gives 100 rows.
    header.rows = header.height < 0 ? uint64_t(-int64_t(header.height)) : uint64_t(header.height);
    header.rowSize = BitmapRowSize(uint64_t(header.width), bitCount);

    // Colour masks stand between a 40-byte info header and the colour table.
    header.tableStart = infoStart + header.headerSize;
    // With a 40-byte header, three 32-bit masks (four with alpha) follow it and move the colour
    // table 12 or 16 bytes on.
    if (header.headerSize == BITMAP_INFO_HEADER_SIZE && header.compression == BITMAP_COMPRESSION_BITFIELDS)
        header.tableStart += 12;
    else if (header.headerSize == BITMAP_INFO_HEADER_SIZE && header.compression == BITMAP_COMPRESSION_ALPHABITFIELDS)
        header.tableStart += 16;

    header.entrySize = core ? 3 : 4;
    const uint64_t pixelOffsetField = header.hasFileHeader ? readLe32(prefix + 10) : 0;
    if (bitCount <= 8) {
        // A palette picture of depth n has at most 2^n colours, 256 at depth 8; zero colours used
        // means the full table.
        const uint32_t fullTable = 1u << bitCount;
        if (header.coloursUsed > fullTable)
            return Error::withMessage(std::to_string(header.coloursUsed) + " colours for depth "
                                      + std::to_string(bitCount));
        header.paletteEntries = header.coloursUsed != 0 ? header.coloursUsed : fullTable;
        // Old core-format writers often store only the colours they use; the gap up to the
        // pixels tells how many.
        if (core && header.hasFileHeader && pixelOffsetField > header.tableStart
            && pixelOffsetField < header.tableStart + header.paletteEntries * header.entrySize)
            header.paletteEntries = (pixelOffsetField - header.tableStart) / header.entrySize;
        if (header.paletteEntries == 0)
            return Error::withMessage("palette picture without colours");
    } else {
        header.paletteEntries = header.coloursUsed;
    }

    // A display palette of a deeper picture is not needed but must still fit where it claims to be.
    const uint64_t tableEnd = header.tableStart + header.paletteEntries * header.entrySize;
    if (header.hasFileHeader) {
        // The stored pixel offset is used only when it lies inside the file and not before the end
        // of the colour table.
        if (pixelOffsetField > fileLength)
            return Error::withMessage("pixel offset lies past the end of the file");
        if (tableEnd > pixelOffsetField)
            return Error::withMessage("pixel data overlaps the headers or the colour table");
        header.pixelOffset = pixelOffsetField;
    } else {
        if (tableEnd > fileLength)
            return Error::withMessage("colour table runs past the end of the file");
        // Without a file header the pixels are taken to follow the colour table directly.
        header.pixelOffset = tableEnd;
    }

    // The masks lie before the colour table, so inside the file and, as the prefix holds all of a
    // file shorter than BITMAP_PREFIX_SIZE, inside the prefix.
    const bool bitFields
        = header.compression == BITMAP_COMPRESSION_BITFIELDS || header.compression == BITMAP_COMPRESSION_ALPHABITFIELDS;
    // Larger info headers hold the masks at the same offset 40 where they follow a 40-byte header,
    // so one read serves both; the OS/2 header size is left out.
    if (bitFields && !core && header.headerSize != BITMAP_OS2_HEADER_SIZE) {
        assert(infoStart + BITMAP_INFO_HEADER_SIZE + 12 <= prefixSize);
        header.redMask = readLe32(info + 40);
        header.greenMask = readLe32(info + 44);
        header.blueMask = readLe32(info + 48);
    }
    return header;
}

} // namespace devadire
