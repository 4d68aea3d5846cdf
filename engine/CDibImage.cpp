#include "engine/CDibImage.h"

#include "engine/LittleEndian.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>

namespace devadire {

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr size_t CORE_HEADER_SIZE = 12;
constexpr size_t LARGEST_INFO_HEADER = 124;
constexpr uint32_t COMPRESSION_NONE = 0;
constexpr uint32_t COMPRESSION_BITFIELDS = 3;
constexpr uint32_t COMPRESSION_ALPHABITFIELDS = 6;
constexpr uint64_t LARGEST_BITMAP_FILE = 0xFFFFFFFFull; // the file size field has 32 bits
constexpr size_t OUTPUT_BUFFER_SIZE = 1 << 16;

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

Error loadError(const std::string& path, const std::string& what)
{
    return Error::withMessage(path + ": " + what);
}

// Reads exactly `size` bytes at `offset`; a short read means the file changed under us.
ErrorOr<void> readExactly(platform::File& file, uint64_t offset, void* buffer, size_t size)
{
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

// Collects output bytes and writes them in large pieces.
class BufferedWriter
{
public:
    explicit BufferedWriter(platform::File& file)
        : m_file(file)
    {
        m_buffer.reserve(OUTPUT_BUFFER_SIZE);
    }

    ErrorOr<void> put(const uint8_t* bytes, size_t size)
    {
        for (size_t index = 0; index < size; ++index) {
            m_buffer.push_back(bytes[index]);
            if (m_buffer.size() == OUTPUT_BUFFER_SIZE) {
                auto flushed = flush();
                if (flushed.isError())
                    return flushed;
            }
        }
        return {};
    }

    ErrorOr<void> flush()
    {
        auto written = m_file.write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return written;
    }

private:
    platform::File& m_file;
    std::vector<uint8_t> m_buffer;
};

ErrorOr<void> writeConvertedPicture(platform::File& file, int32_t width, int32_t height, uint16_t bitCount,
                                    const uint8_t* colours, uint32_t colourCount, const uint8_t* pixels,
                                    uint64_t outputRow, uint64_t fileSize)
{
    uint8_t headers[FILE_HEADER_SIZE + CDibImage::INFO_HEADER_SIZE] = {};
    headers[0] = 'B';
    headers[1] = 'M';
    // The file size is patched in once everything else is written.
    writeLe32(headers + 10, FILE_HEADER_SIZE + CDibImage::INFO_HEADER_SIZE);
    uint8_t* info = headers + FILE_HEADER_SIZE;
    writeLe32(info + 0, CDibImage::INFO_HEADER_SIZE);
    writeLe32(info + 4, static_cast<uint32_t>(width));
    writeLe32(info + 8, static_cast<uint32_t>(height));
    writeLe16(info + 12, 1);
    writeLe16(info + 14, 24);
    auto written = file.write(headers, sizeof headers);
    if (written.isError())
        return written;

    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint64_t inputRow = ((uint64_t(bitCount) * uint64_t(width) + 31) / 32) * 4;
    const uint64_t padding = outputRow - uint64_t(width) * 3;
    static const uint8_t BLACK[4] = {0, 0, 0, 0};
    static const uint8_t ZEROS[4] = {0, 0, 0, 0};
    BufferedWriter writer(file);
    for (uint64_t row = 0; row < rows; ++row) {
        const uint8_t* source = pixels + row * inputRow;
        for (uint64_t column = 0; column < uint64_t(width); ++column) {
            uint32_t index;
            if (bitCount == 8)
                index = source[column];
            else
                index = column % 2 == 0 ? source[column / 2] >> 4 : source[column / 2] & 0x0F;
            // Indices beyond a short colour table would read past it; such pixels show black.
            const uint8_t* colour = index < colourCount ? colours + 4 * index : BLACK;
            auto put = writer.put(colour, 3);
            if (put.isError())
                return put;
        }
        auto padded = writer.put(ZEROS, static_cast<size_t>(padding));
        if (padded.isError())
            return padded;
    }
    auto flushed = writer.flush();
    if (flushed.isError())
        return flushed;

    uint8_t size[4];
    writeLe32(size, static_cast<uint32_t>(fileSize));
    auto seeked = file.seek(2);
    if (seeked.isError())
        return seeked;
    written = file.write(size, sizeof size);
    if (written.isError())
        return written;
    auto length = file.length();
    if (length.isError())
        return length.error();
    if (length.value() != fileSize)
        return Error::withMessage(file.path() + ": converted picture has an unexpected length");
    return file.sync();
}

} // namespace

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
    return m_block.data() + INFO_HEADER_SIZE + 4 * size_t(index);
}

const uint8_t* CDibImage::Pixels() const
{
    assert(m_loaded);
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

    uint8_t prefix[FILE_HEADER_SIZE + LARGEST_INFO_HEADER] = {};
    const size_t prefixSize = static_cast<size_t>(std::min<uint64_t>(length, sizeof prefix));
    auto read = readExactly(file, 0, prefix, prefixSize);
    if (read.isError())
        return read;

    // A bitmap file starts with "BM"; anything else is taken as a bare bitmap that starts with
    // its info header and keeps its colour table and pixels right behind it.
    const bool hasFileHeader = prefixSize >= 2 && prefix[0] == 'B' && prefix[1] == 'M';
    const size_t infoStart = hasFileHeader ? FILE_HEADER_SIZE : 0;
    if (prefixSize < infoStart + 4)
        return loadError(path, "too short for a bitmap header");
    const uint64_t pixelOffsetField = hasFileHeader ? readLe32(prefix + 10) : 0;
    const uint8_t* info = prefix + infoStart;
    const uint32_t headerSize = readLe32(info);
    if (!isKnownInfoHeaderSize(headerSize))
        return loadError(path, "unknown info header size " + std::to_string(headerSize));
    if (infoStart + headerSize > prefixSize)
        return loadError(path, "info header runs past the end of the file");

    const bool core = headerSize == CORE_HEADER_SIZE;
    int64_t width;
    int64_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression = COMPRESSION_NONE;
    uint32_t imageSizeField = 0;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
    if (core) {
        width = readLe16(info + 4);
        height = readLe16(info + 6);
        planes = readLe16(info + 8);
        bitCount = readLe16(info + 10);
    } else {
        width = static_cast<int32_t>(readLe32(info + 4));
        height = static_cast<int32_t>(readLe32(info + 8));
        planes = readLe16(info + 12);
        bitCount = readLe16(info + 14);
        compression = readLe32(info + 16);
        imageSizeField = readLe32(info + 20);
        xResolution = readLe32(info + 24);
        yResolution = readLe32(info + 28);
        coloursUsed = readLe32(info + 32);
        coloursImportant = readLe32(info + 36);
    }
    if (width <= 0)
        return loadError(path, "width " + std::to_string(width) + " is not positive");
    if (height == 0 || height == INT32_MIN)
        return loadError(path, "height " + std::to_string(height) + " is not usable");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return loadError(path, "unsupported depth " + std::to_string(bitCount));
    if (core && (bitCount == 16 || bitCount == 32))
        return loadError(path, "core header with depth " + std::to_string(bitCount));
    const uint64_t rows = height < 0 ? uint64_t(-height) : uint64_t(height);

    // Colour masks stand between a 40-byte header and the colour table.
    uint64_t tableStart = infoStart + headerSize;
    if (headerSize == 40 && compression == COMPRESSION_BITFIELDS)
        tableStart += 12;
    else if (headerSize == 40 && compression == COMPRESSION_ALPHABITFIELDS)
        tableStart += 16;

    const size_t entrySize = core ? 3 : 4;
    uint64_t colourCount;
    if (bitCount <= 8) {
        const uint32_t fullTable = 1u << bitCount;
        if (coloursUsed > fullTable)
            return loadError(path, std::to_string(coloursUsed) + " colours for depth " + std::to_string(bitCount));
        colourCount = coloursUsed != 0 ? coloursUsed : fullTable;
        // Old core-format writers often store only the colours they use; the gap up to the
        // pixels tells how many.
        if (core && hasFileHeader && pixelOffsetField > tableStart
            && pixelOffsetField < tableStart + colourCount * entrySize)
            colourCount = (pixelOffsetField - tableStart) / entrySize;
        if (colourCount == 0)
            return loadError(path, "palette picture without colours");
    } else {
        colourCount = coloursUsed;
    }
    const uint64_t tableEnd = tableStart + colourCount * entrySize;
    if (tableEnd > length)
        return loadError(path, "colour table runs past the end of the file");
    if (hasFileHeader && pixelOffsetField < tableEnd)
        return loadError(path, "pixel data overlaps the headers");
    const uint64_t pixelStart = hasFileHeader ? pixelOffsetField : tableEnd;
    if (pixelStart > length)
        return loadError(path, "pixel offset past the end of the file");
    const uint64_t available = length - pixelStart;

    uint64_t pixelBytes;
    const bool uncompressed = compression == COMPRESSION_NONE || compression == COMPRESSION_BITFIELDS
        || compression == COMPRESSION_ALPHABITFIELDS;
    if (uncompressed) {
        // The stored image size is often 0 or wrong; the rows are what counts.
        const uint64_t rowSize = ((uint64_t(bitCount) * uint64_t(width) + 31) / 32) * 4;
        if (rowSize > available / rows)
            return loadError(path, "pixel data is truncated");
        pixelBytes = rowSize * rows;
    } else {
        pixelBytes = imageSizeField != 0 ? imageSizeField : available;
        if (pixelBytes > available)
            return loadError(path, "compressed pixel data is truncated");
    }
    if (pixelBytes > UINT32_MAX)
        return loadError(path, "picture is too large");

    std::vector<uint8_t> block(INFO_HEADER_SIZE + 4 * colourCount + pixelBytes, 0);
    uint8_t* header = block.data();
    writeLe32(header + 0, INFO_HEADER_SIZE);
    writeLe32(header + 4, static_cast<uint32_t>(width));
    writeLe32(header + 8, static_cast<uint32_t>(height));
    writeLe16(header + 12, planes);
    writeLe16(header + 14, bitCount);
    writeLe32(header + 16, compression);
    writeLe32(header + 20, static_cast<uint32_t>(pixelBytes));
    writeLe32(header + 24, xResolution);
    writeLe32(header + 28, yResolution);
    writeLe32(header + 32, static_cast<uint32_t>(colourCount));
    writeLe32(header + 36, coloursImportant);

    uint8_t* table = block.data() + INFO_HEADER_SIZE;
    if (colourCount != 0) {
        std::vector<uint8_t> stored(static_cast<size_t>(colourCount * entrySize));
        read = readExactly(file, tableStart, stored.data(), stored.size());
        if (read.isError())
            return read;
        for (uint64_t entry = 0; entry < colourCount; ++entry)
            std::memcpy(table + 4 * entry, stored.data() + entry * entrySize, entrySize);
    }
    if (pixelBytes != 0) {
        read = readExactly(file, pixelStart, table + 4 * colourCount, static_cast<size_t>(pixelBytes));
        if (read.isError())
            return read;
    }

    m_block = std::move(block);
    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    m_bitCount = bitCount;
    m_compression = compression;
    m_colourCount = static_cast<uint32_t>(colourCount);
    m_pixelBytes = static_cast<size_t>(pixelBytes);
    m_loaded = true;
    return {};
}

int32_t CDibImage::SaveAs24Bit(const std::string& path) const
{
    if (!m_loaded)
        return SAVE_NOTHING_LOADED;
    if (m_compression != COMPRESSION_NONE)
        return SAVE_COMPRESSED;
    if (m_bitCount != 4 && m_bitCount != 8)
        return SAVE_UNSUPPORTED_DEPTH;

    const uint64_t rows = m_height < 0 ? uint64_t(-int64_t(m_height)) : uint64_t(m_height);
    const uint64_t outputRow = ((24 * uint64_t(m_width) + 31) / 32) * 4;
    const uint64_t fileSize = FILE_HEADER_SIZE + INFO_HEADER_SIZE + outputRow * rows;
    if (fileSize > LARGEST_BITMAP_FILE)
        return SAVE_CANNOT_CREATE;

    // Replace the file a symbolic link points to, not the link, and keep the permission bits.
    std::string target = path;
    uint32_t mode = 0600;
    if (platform::exists(path)) {
        auto status = platform::getStatus(path);
        if (status.isError() || status.value().isDirectory)
            return SAVE_CANNOT_CREATE;
        target = status.value().fullName;
        mode = status.value().mode;
    }
    auto temporary = platform::createTemporaryFile(platform::parentFolder(target), "VII_");
    if (temporary.isError())
        return SAVE_CANNOT_CREATE;
    const std::string& temporaryPath = temporary.value();

    auto written = [&]() -> ErrorOr<void> {
        auto opened = platform::File::open(temporaryPath, platform::FileMode::ReadWrite);
        if (opened.isError())
            return opened.error();
        auto converted
            = writeConvertedPicture(opened.value(), m_width, m_height, m_bitCount, m_block.data() + INFO_HEADER_SIZE,
                                    m_colourCount, Pixels(), outputRow, fileSize);
        if (converted.isError())
            return converted;
        auto closed = opened.value().close();
        if (closed.isError())
            return closed;
        auto status = platform::getStatus(temporaryPath);
        if (status.isError())
            return status.error();
        status.value().mode = mode;
        auto restored = platform::setStatus(temporaryPath, status.value());
        if (restored.isError())
            return restored;
        return platform::renameFile(temporaryPath, target);
    }();
    if (written.isError()) {
        (void)platform::removeFile(temporaryPath);
        return SAVE_CANNOT_CREATE;
    }
    return SAVE_OK;
}

} // namespace devadire
