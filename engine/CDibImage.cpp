/*
 * Loads a bitmap file into one normalised in-memory block and writes 4- or 8-bit palette pictures
 * back out as uncompressed 24-bit bitmaps. Load parses the header with ParseBitmapHeader and
 * checks the pixel size against the file length. It then builds the block: a rewritten 40-byte
 * info header, the colour table widened to 4-byte entries, and the pixel bytes as stored. The
 * object's fields are set only after every read has succeeded, so a failed Load leaves it cleared.
 * SaveAs24Bit checks the loaded format and size, then hands writeConvertedPicture to the atomic
 * file writer, which expands each palette index into its blue, green and red bytes row by row.
 */
#include "engine/CDibImage.h"

#include "engine/BitmapHeader.h"
#include "engine/LittleEndian.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace devadire {

namespace {

constexpr uint64_t LARGEST_BITMAP_FILE = 0xFFFFFFFFull; // the file size field has 32 bits
constexpr size_t OUTPUT_BUFFER_SIZE = 1 << 16;

// Prefixes the path so that messages passed up from the header parser name the file.
Error loadError(const std::string& path, const std::string& what)
{
    return Error::withMessage(path + ": " + what);
}

// Reads exactly `size` bytes at `offset`; a short read means the file changed under us.
ErrorOr<void> readExactly(platform::File& file, uint64_t offset, void* buffer, size_t size)
{
    // Seeks first so that each read lands at an absolute offset, whatever earlier reads left
    // behind.
    auto seeked = file.seek(offset);
    if (seeked.isError())
        return seeked.error();
    auto got = file.read(buffer, size);
    if (got.isError())
        return got.error();
    if (got.value() != size)
        return Error::withMessage(file.path() + ": file ended early");
    return {};
}

// Writes both headers with the file size left zero, then each row as 3 bytes per pixel plus zero
// padding up to outputRow, then seeks back to fill in the size and checks that the file's length
// equals fileSize. Compression and the other info fields stay zero from the array's
// initialisation, and no colour table is written, so the pixel offset at byte 10 points straight
// past the two headers.
ErrorOr<void> writeConvertedPicture(platform::File& file, int32_t width, int32_t height, uint16_t bitCount,
                                    const uint8_t* colours, uint32_t colourCount, const uint8_t* pixels,
                                    uint64_t outputRow, uint64_t fileSize)
{
    uint8_t headers[BITMAP_FILE_HEADER_SIZE + CDibImage::INFO_HEADER_SIZE] = {};
    headers[0] = 'B';
    headers[1] = 'M';
    // The file size is patched in once everything else is written.
    writeLe32(headers + 10, BITMAP_FILE_HEADER_SIZE + CDibImage::INFO_HEADER_SIZE);
    uint8_t* info = headers + BITMAP_FILE_HEADER_SIZE;
    writeLe32(info + 0, CDibImage::INFO_HEADER_SIZE);
    writeLe32(info + 4, static_cast<uint32_t>(width));
    writeLe32(info + 8, static_cast<uint32_t>(height));
    writeLe16(info + 12, 1);
    writeLe16(info + 14, 24);
    auto written = file.write(headers, sizeof headers);
    if (written.isError())
        return written;

    // The height keeps its sign in the header, so a top-down picture stays top-down; only the row
    // count needs its magnitude, and a height of -20 gives 20 rows.
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    // Source rows are stepped by their stored size, padding included, not by the pixel count.
    const uint64_t inputRow = BitmapRowSize(uint64_t(width), bitCount);
    // A width of 5 needs 15 pixel bytes; with a 16-byte outputRow, one zero byte follows each row.
    const uint64_t padding = outputRow - uint64_t(width) * 3;
    static const uint8_t BLACK[4] = {0, 0, 0, 0};
    static const uint8_t ZEROS[4] = {0, 0, 0, 0};
    platform::BufferedFileWriter writer(file, OUTPUT_BUFFER_SIZE);
    for (uint64_t row = 0; row < rows; ++row) {
        const uint8_t* source = pixels + row * inputRow;
        for (uint64_t column = 0; column < uint64_t(width); ++column) {
            uint32_t index;
            // In 4-bit rows the high nibble holds the even column: a byte 0xA3 gives index 10 for
            // column 0 and index 3 for column 1.
            if (bitCount == 8)
                index = source[column];
            else
                index = column % 2 == 0 ? source[column / 2] >> 4 : source[column / 2] & 0x0F;
            // Indices beyond a short colour table would read past it; such pixels show black.
            const uint8_t* colour = index < colourCount ? colours + 4 * index : BLACK;
            // Copies blue, green and red from the 4-byte table entry and drops the reserved byte;
            // that is the byte order of a 24-bit pixel.
            auto put = writer.write(colour, 3);
            if (put.isError())
                return put;
        }
        auto padded = writer.write(ZEROS, static_cast<size_t>(padding));
        if (padded.isError())
            return padded;
    }
    // Pushes the buffered rows out before the seek below, so they reach the file in order.
    auto flushed = writer.flush();
    if (flushed.isError())
        return flushed;

    uint8_t size[4];
    writeLe32(size, static_cast<uint32_t>(fileSize));
    // Offset 2 is the file size field that was left zero when the headers were written.
    auto seeked = file.seek(2);
    if (seeked.isError())
        return seeked;
    written = file.write(size, sizeof size);
    if (written.isError())
        return written;
    auto length = file.length();
    if (length.isError())
        return length.error();
    // A length other than fileSize fails the write, so the target is not replaced with a wrong
    // picture.
    if (length.value() != fileSize)
        return Error::withMessage(file.path() + ": converted picture has an unexpected length");
    return {};
}

} // namespace

// Releases the block's memory as well as emptying it. Load calls this first, so every failure path
// leaves nothing loaded.
void CDibImage::Clear()
{
    m_block.clear();
    m_block.shrink_to_fit();
    m_loaded = false;
    m_width = 0;
    m_height = 0;
    m_bitCount = 0;
    m_compression = 0;
    m_colourCount = 0;
    m_pixelBytes = 0;
}

const uint8_t* CDibImage::Colour(uint32_t index) const
{
    assert(m_loaded && index < m_colourCount);
    // Entries sit right after the 40-byte header, 4 bytes each, so entry 2 starts at byte 48.
    return m_block.data() + INFO_HEADER_SIZE + 4 * size_t(index);
}

const uint8_t* CDibImage::Pixels() const
{
    assert(m_loaded);
    // The pixel rows follow the whole colour table; with 16 colours they start at byte 104.
    return m_block.data() + INFO_HEADER_SIZE + 4 * size_t(m_colourCount);
}

ErrorOr<void> CDibImage::Load(const std::string& path)
{
    Clear();
    auto opened = platform::File::open(path, platform::FileMode::Read);
    if (opened.isError())
        return opened.error();
    platform::File& file = opened.value();
    auto lengthOr = file.length();
    if (lengthOr.isError())
        return lengthOr.error();
    const uint64_t length = lengthOr.value();

    uint8_t prefix[BITMAP_PREFIX_SIZE] = {};
    // A file shorter than the prefix is read in full and left to ParseBitmapHeader to judge.
    const size_t prefixSize = static_cast<size_t>(std::min<uint64_t>(length, sizeof prefix));
    auto read = readExactly(file, 0, prefix, prefixSize);
    if (read.isError())
        return read;
    auto parsed = ParseBitmapHeader(prefix, prefixSize, length);
    if (parsed.isError())
        return loadError(path, parsed.error().message);
    const BitmapHeader& bitmap = parsed.value();
    const uint64_t colourCount = bitmap.paletteEntries;
    const size_t entrySize = static_cast<size_t>(bitmap.entrySize);
    // The bytes from the pixel offset to the end of the file are the most the pixel data can
    // occupy.
    const uint64_t available = length - bitmap.pixelOffset;

    uint64_t pixelBytes;
    const bool uncompressed = bitmap.compression == BITMAP_COMPRESSION_NONE
        || bitmap.compression == BITMAP_COMPRESSION_BITFIELDS
        || bitmap.compression == BITMAP_COMPRESSION_ALPHABITFIELDS;
    // The check divides instead of multiplying so it cannot overflow: with 1000 bytes available
    // and 100 rows, rows of up to 10 bytes fit.
    if (uncompressed) {
        // The stored image size is often 0 or wrong; the rows are what counts.
        if (bitmap.rowSize > available / bitmap.rows)
            return loadError(path, "pixel data is truncated");
        pixelBytes = bitmap.rowSize * bitmap.rows;
    } else {
        // An image size of 0 means the compressed data runs to the end of the file.
        pixelBytes = bitmap.imageSize != 0 ? bitmap.imageSize : available;
        if (pixelBytes > available)
            return loadError(path, "compressed pixel data is truncated");
    }
    // The size must fit the 32-bit image size field written at byte 20 of the header.
    if (pixelBytes > UINT32_MAX)
        return loadError(path, "picture is too large");

    // The block is zero-filled, so table entries shorter than 4 bytes get a zero for the bytes
    // they lack.
    std::vector<uint8_t> block(INFO_HEADER_SIZE + 4 * colourCount + pixelBytes, 0);
    uint8_t* header = block.data();
    writeLe32(header + 0, INFO_HEADER_SIZE);
    writeLe32(header + 4, static_cast<uint32_t>(bitmap.width));
    writeLe32(header + 8, static_cast<uint32_t>(bitmap.height));
    writeLe16(header + 12, bitmap.planes);
    writeLe16(header + 14, bitmap.bitCount);
    writeLe32(header + 16, bitmap.compression);
    writeLe32(header + 20, static_cast<uint32_t>(pixelBytes));
    writeLe32(header + 24, bitmap.xResolution);
    writeLe32(header + 28, bitmap.yResolution);
    writeLe32(header + 32, static_cast<uint32_t>(colourCount));
    writeLe32(header + 36, bitmap.coloursImportant);

    uint8_t* table = block.data() + INFO_HEADER_SIZE;
    if (colourCount != 0) {
        // The stored table is read in one piece and then spread out into 4-byte entries.
        std::vector<uint8_t> stored(static_cast<size_t>(colourCount * entrySize));
        read = readExactly(file, bitmap.tableStart, stored.data(), stored.size());
        if (read.isError())
            return read;
        for (uint64_t entry = 0; entry < colourCount; ++entry)
            std::memcpy(table + 4 * entry, stored.data() + entry * entrySize, entrySize);
    }
    if (pixelBytes != 0) {
        read = readExactly(file, bitmap.pixelOffset, table + 4 * colourCount, static_cast<size_t>(pixelBytes));
        if (read.isError())
            return read;
    }

    // The members change only here, after every read has succeeded.
    m_block = std::move(block);
    m_width = bitmap.width;
    m_height = bitmap.height;
    m_bitCount = bitmap.bitCount;
    m_compression = bitmap.compression;
    m_colourCount = static_cast<uint32_t>(colourCount);
    m_pixelBytes = static_cast<size_t>(pixelBytes);
    m_loaded = true;
    return {};
}

int32_t CDibImage::SaveAs24Bit(const std::string& path) const
{
    if (!m_loaded)
        return SAVE_NOTHING_LOADED;
    if (m_compression != BITMAP_COMPRESSION_NONE)
        return SAVE_COMPRESSED;
    if (m_bitCount != 4 && m_bitCount != 8)
        return SAVE_UNSUPPORTED_DEPTH;

    const uint64_t rows = m_height < 0 ? uint64_t(-int64_t(m_height)) : uint64_t(m_height);
    const uint64_t outputRow = BitmapRowSize(uint64_t(m_width), 24);
    // The file size is both headers plus the padded 24-bit rows, and it must fit the 32-bit size
    // field.
    const uint64_t fileSize = BITMAP_FILE_HEADER_SIZE + INFO_HEADER_SIZE + outputRow * rows;
    if (fileSize > LARGEST_BITMAP_FILE)
        return SAVE_CANNOT_CREATE;

    // The atomic writer replaces the file a symbolic link points to and keeps the permission bits.
    if (platform::isDirectory(path))
        return SAVE_CANNOT_CREATE;
    // Any error from the writer maps to SAVE_CANNOT_CREATE; the target is replaced only when the
    // lambda succeeds.
    auto written = platform::writeFileAtomically(path, [&](platform::File& file) {
        // The colour table starts right after the info header in the block.
        return writeConvertedPicture(file, m_width, m_height, m_bitCount, m_block.data() + INFO_HEADER_SIZE,
                                     m_colourCount, Pixels(), outputRow, fileSize);
    });
    if (written.isError())
        return SAVE_CANNOT_CREATE;
    return SAVE_OK;
}

} // namespace devadire
