/*
 * Checks a picture or sound carrier and, when needed, rebuilds it in the plain layout of its
 * format. Each `inspect…` function walks the headers through a HeaderReader and returns a Plan:
 * Plain, Unsupported with a reason, or a rewrite made of new header bytes (`head`), source ranges
 * copied unchanged (`body`) and trailing bytes (`tail`). InspectCarrierLayout returns only the
 * plan's LayoutInfo. WritePlainCarrier reuses the same open source for inspection and copying,
 * writes head, body ranges and tail in that order, then compares the result's length with the
 * planned `plainLength`.
 */
#include "engine/CarrierLayout.h"

#include "engine/BitmapHeader.h"
#include "engine/LittleEndian.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <vector>

namespace devadire {

namespace {

// Bitmaps.
constexpr uint64_t BITMAP_PLAIN_HEADERS = BITMAP_FILE_HEADER_SIZE + BITMAP_INFO_HEADER_SIZE;
// A few bytes after the pixels (some writers round the file up) are harmless junk in the
// embedding area; anything longer is other data (an ICC profile, say) and is dropped.
constexpr uint64_t BITMAP_TOLERATED_TRAILING_BYTES = 16;

// WAV.
constexpr uint64_t WAV_PLAIN_HEADERS = 44;
// The fmt chunk body of plain PCM: tag, channels, rate, byte rate, block align and bits per
// sample.
constexpr uint32_t WAV_PLAIN_FMT_SIZE = 16;
// The fmt chunk header follows the 12-byte "RIFF" size "WAVE" header directly.
constexpr uint64_t WAV_PLAIN_FMT_OFFSET = 12;
// 12 + 8-byte chunk header + 16-byte fmt body = 36; the samples then start at 44
// (WAV_PLAIN_HEADERS).
constexpr uint64_t WAV_PLAIN_DATA_OFFSET = 36;
constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr uint16_t WAVE_FORMAT_ALAW = 6;
constexpr uint16_t WAVE_FORMAT_MULAW = 7;
// With this tag the real format is the first two bytes of the sub-format GUID at offset 24 of the
// fmt body.
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
constexpr uint32_t WAV_EXTENSIBLE_FMT_SIZE = 40;
// Bounds the chunk walk so a file of many tiny chunks is rejected rather than read in full.
constexpr size_t WAV_MAX_CHUNKS = 4096;
// Bytes 2..15 of every standard sub-format GUID {xxxxxxxx-0000-0010-8000-00AA00389B71}; bytes 0..1
// hold the format tag.
constexpr uint8_t WAV_SUBFORMAT_GUID_TAIL[14]
    = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// VOC.
constexpr char VOC_MAGIC[] = "Creative Voice File\x1A";
constexpr size_t VOC_MAGIC_SIZE = 20;
// 20 magic bytes, the 2-byte header size, then 2 bytes of version and 2 of its checksum.
constexpr uint16_t VOC_HEADER_SIZE = 26;
constexpr uint8_t VOC_TERMINATOR = 0;
constexpr uint8_t VOC_SOUND = 1;
constexpr uint8_t VOC_CONTINUATION = 2;
constexpr uint8_t VOC_SILENCE = 3;
constexpr uint8_t VOC_MARKER = 4;
constexpr uint8_t VOC_TEXT = 5;
constexpr uint8_t VOC_REPEAT_START = 6;
constexpr uint8_t VOC_REPEAT_END = 7;
constexpr uint8_t VOC_EXTENDED = 8;
constexpr uint8_t VOC_SOUND_NEW = 9;
constexpr uint32_t VOC_LARGEST_BLOCK = 0xFFFFFF; // the block length has 24 bits
// Bounds the block walk in the same way as WAV_MAX_CHUNKS.
constexpr size_t VOC_MAX_BLOCKS = 1 << 16;

// Largest single read HeaderReader serves, and the size of the window it refills.
constexpr size_t READ_WINDOW_SIZE = 4096;
constexpr size_t COPY_BUFFER_SIZE = 1 << 16;

// Appends raw bytes, such as four-character codes or copied header fields, to a header under
// construction.
void append(std::vector<uint8_t>& out, const void* bytes, size_t size)
{
    const auto* begin = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), begin, begin + size);
}

// Little-endian, low byte first, as every field of these headers is stored.
void append16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Low 24 bits, low byte first: 1502 (0x5DE) becomes 0xDE, 0x05, 0x00, the VOC block length.
void append24(std::vector<uint8_t>& out, uint32_t value)
{
    for (int index = 0; index < 3; ++index)
        out.push_back(static_cast<uint8_t>(value >> (8 * index)));
}

void append32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int index = 0; index < 4; ++index)
        out.push_back(static_cast<uint8_t>(value >> (8 * index)));
}

// Makes a chunk identifier printable for an error message: bytes outside 32..126 become '?'.
std::string fourCc(const uint8_t* bytes)
{
    std::string text;
    for (int index = 0; index < 4; ++index)
        text += bytes[index] >= 32 && bytes[index] < 127 ? char(bytes[index]) : '?';
    return text;
}

// A run of source bytes that goes into the plain layout unchanged.
struct Range
{
    // Absolute file offset of the first byte to copy.
    uint64_t offset = 0;
    uint64_t size = 0;
};

// How to build the plain layout: `head`, then the source bytes of `body` in order, then `tail`.
struct Plan
{
    LayoutInfo info;
    std::vector<uint8_t> head;
    std::vector<Range> body;
    std::vector<uint8_t> tail;
};

// A plan whose only content is the reason; head, body and tail stay empty.
Plan unsupported(std::string reason)
{
    Plan plan;
    plan.info.status = LayoutStatus::Unsupported;
    plan.info.reason = std::move(reason);
    return plan;
}

// The plain length is the sum of all three parts; WritePlainCarrier later checks the written file
// against it. Example: a 54-byte head, one 24-byte range and no tail give 78.
Plan rewrite(std::vector<uint8_t> head, std::vector<Range> body, std::vector<uint8_t> tail)
{
    Plan plan;
    plan.info.status = LayoutStatus::NeedsRewrite;
    plan.info.plainLength = head.size() + tail.size();
    for (const Range& range : body)
        plan.info.plainLength += range.size;
    plan.head = std::move(head);
    plan.body = std::move(body);
    plan.tail = std::move(tail);
    return plan;
}

// Reads small pieces of a file's headers through a window, so that walking many short blocks
// does not cost two system calls per block.
class HeaderReader
{
public:
    // `length` is taken once from the open file; every range check compares against it, not
    // against the current size on disk.
    HeaderReader(platform::File& file, uint64_t length)
        : m_file(file)
        , m_length(length)
    { }

    // The length passed at construction.
    uint64_t length() const { return m_length; }

    // Reads `size` bytes at `offset`. False when they do not all lie inside the file.
    ErrorOr<bool> read(uint64_t offset, uint8_t* out, size_t size)
    {
        // Keeps each request within one window, so one refill always covers it.
        assert(size <= READ_WINDOW_SIZE);
        // Written as a subtraction so that offset + size cannot overflow; an out-of-range request
        // is a false result, not an Error.
        if (offset > m_length || size > m_length - offset)
            return false;
        // Refills only when the request is not wholly inside the current window; a refill starts
        // at the requested offset and reads up to 4096 bytes, fewer near the end of the file.
        if (offset < m_windowStart || offset + size > m_windowStart + m_window.size()) {
            auto seeked = m_file.seek(offset);
            if (seeked.isError())
                return seeked.error();
            // The window never reaches past `m_length`, so it is at least `size` bytes long by the
            // check above.
            m_window.resize(static_cast<size_t>(std::min<uint64_t>(READ_WINDOW_SIZE, m_length - offset)));
            auto got = m_file.read(m_window.data(), m_window.size());
            if (got.isError())
                return got.error();
            m_windowStart = offset;
            m_window.resize(got.value());
            // The length promised these bytes, so a short read means the file changed under the
            // reader.
            if (got.value() < size)
                return Error::withMessage(m_file.path() + ": file shrank while it was read");
        }
        // The request lies inside the window here, either already or after the refill.
        std::memcpy(out, m_window.data() + (offset - m_windowStart), size);
        return true;
    }

private:
    platform::File& m_file;
    uint64_t m_length;
    uint64_t m_windowStart = 0;
    std::vector<uint8_t> m_window;
};

// Bitmaps -----------------------------------------------------------------------------------------

// Bit fields that say the same as an uncompressed picture (5-5-5 for 16 bits, 8-8-8 for 32).
bool hasDefaultMasks(const BitmapHeader& bitmap)
{
    // 16-bit pictures compare against 5-5-5 masks; every other depth reaching here is 32-bit and
    // compares against 8-8-8.
    if (bitmap.bitCount == 16)
        return bitmap.redMask == 0x7C00 && bitmap.greenMask == 0x03E0 && bitmap.blueMask == 0x001F;
    return bitmap.redMask == 0x00FF0000 && bitmap.greenMask == 0x0000FF00 && bitmap.blueMask == 0x000000FF;
}

ErrorOr<Plan> inspectBitmap(HeaderReader& reader)
{
    const uint64_t length = reader.length();
    // Shorter than the 14-byte file header plus the info header's size field.
    if (length < BITMAP_FILE_HEADER_SIZE + 4)
        return unsupported("too short for a bitmap");
    uint8_t prefix[BITMAP_PREFIX_SIZE];
    // Never asks for more than the file holds, so the read stays inside the file.
    const size_t prefixSize = static_cast<size_t>(std::min<uint64_t>(length, sizeof prefix));
    auto got = reader.read(0, prefix, prefixSize);
    if (got.isError())
        return got.error();
    if (prefix[0] != 'B' || prefix[1] != 'M')
        return unsupported("does not start with \"BM\"");
    auto parsed = ParseBitmapHeader(prefix, prefixSize, length);
    if (parsed.isError())
        return unsupported(parsed.error().message);
    const BitmapHeader& bitmap = parsed.value();

    const bool bitFieldDepth = bitmap.bitCount == 16 || bitmap.bitCount == 32;
    // Bit fields are accepted only outside OS/2 headers and at 16 or 32 bits, and only with the
    // default masks, because the rewritten header says compression 0 and must still describe the
    // same pixels.
    if (bitmap.compression == BITMAP_COMPRESSION_BITFIELDS && bitmap.headerSize != BITMAP_OS2_HEADER_SIZE
        && bitFieldDepth) {
        if (!hasDefaultMasks(bitmap))
            return unsupported("colour masks other than the uncompressed layout's");
    } else if (bitmap.compression != BITMAP_COMPRESSION_NONE) {
        return unsupported("compressed (method " + std::to_string(bitmap.compression) + ")");
    }

    // Deeper pictures may carry a display palette; it is dropped.
    const uint64_t entries = bitmap.bitCount <= 8 ? bitmap.paletteEntries : 0;
    const uint64_t pixelOffset = bitmap.pixelOffset;
    const uint64_t available = length - pixelOffset;
    // Division instead of multiplication avoids overflowing rowSize * rows while checking that the
    // pixel rows fit in the file.
    if (bitmap.rowSize > available / bitmap.rows)
        return unsupported("pixel data is truncated");
    const uint64_t pixelBytes = bitmap.rowSize * bitmap.rows;
    const uint64_t paletteBytes = 4 * entries;
    // The file size field of the rewritten header has 32 bits.
    if (BITMAP_PLAIN_HEADERS + paletteBytes + pixelBytes > UINT32_MAX)
        return unsupported("picture is too large");

    // Plain only with a 40-byte header, no compression, the pixels right after the colour table
    // and fewer than 16 trailing bytes; bit-field pictures are always rewritten.
    if (bitmap.headerSize == BITMAP_INFO_HEADER_SIZE && bitmap.compression == BITMAP_COMPRESSION_NONE
        && pixelOffset == BITMAP_PLAIN_HEADERS + paletteBytes
        && available - pixelBytes < BITMAP_TOLERATED_TRAILING_BYTES) {
        Plan plan;
        plan.info.status = LayoutStatus::Plain;
        // A plain file keeps its own length, trailing bytes included.
        plan.info.plainLength = length;
        return plan;
    }

    std::vector<uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    // File size: for a 24-bit picture with rowSize 12 and 2 rows, 54 + 0 + 24 = 78.
    append32(head, static_cast<uint32_t>(BITMAP_PLAIN_HEADERS + paletteBytes + pixelBytes));
    append32(head, 0); // both reserved fields
    // Pixel offset: the pixels follow the headers and the kept colour table directly.
    append32(head, static_cast<uint32_t>(BITMAP_PLAIN_HEADERS + paletteBytes));
    append32(head, BITMAP_INFO_HEADER_SIZE);
    append32(head, static_cast<uint32_t>(bitmap.width));
    append32(head, static_cast<uint32_t>(bitmap.height));
    append16(head, bitmap.planes);
    append16(head, bitmap.bitCount);
    append32(head, BITMAP_COMPRESSION_NONE);
    append32(head, static_cast<uint32_t>(pixelBytes));
    append32(head, bitmap.xResolution);
    append32(head, bitmap.yResolution);
    append32(head, static_cast<uint32_t>(entries));
    // The important-colour count cannot exceed the number of entries now written.
    append32(head, std::min<uint32_t>(bitmap.coloursImportant, static_cast<uint32_t>(entries)));
    for (uint64_t entry = 0; entry < entries; ++entry) {
        // Zeroed first, so an entry shorter than 4 bytes is padded with zero bytes to the 4-byte
        // entries of the 40-byte header's table.
        uint8_t colour[4] = {0, 0, 0, 0};
        got = reader.read(bitmap.tableStart + entry * bitmap.entrySize, colour, static_cast<size_t>(bitmap.entrySize));
        if (got.isError())
            return got.error();
        assert(got.value()); // the table lies before the pixel offset, inside the file
        append(head, colour, sizeof colour);
    }
    // The pixel rows are copied unchanged; anything between table and pixels and after the pixels
    // is left out.
    return rewrite(std::move(head), {Range{pixelOffset, pixelBytes}}, {});
}

// WAV ---------------------------------------------------------------------------------------------

struct ChunkPlace
{
    // Set for the first chunk of its kind only; later chunks with the same name count as other
    // chunks.
    bool found = false;
    // The chunk's 8-byte header starts here; its body starts 8 bytes later.
    uint64_t offset = 0; // of the chunk header
    // The size as stored in the chunk header, not cut down to the file.
    uint32_t size = 0;
};

ErrorOr<Plan> inspectWav(HeaderReader& reader)
{
    const uint64_t length = reader.length();
    uint8_t riff[12];
    // A false result means the file is shorter than 12 bytes.
    auto got = reader.read(0, riff, sizeof riff);
    if (got.isError())
        return got.error();
    if (!got.value() || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return unsupported("not a RIFF WAVE file");
    // Used only to decide whether the file is plain; the rewrite computes its own.
    const uint32_t riffSize = readLe32(riff + 4);

    ChunkPlace fmt;
    ChunkPlace data;
    // Zeroed so that bytes past a short fmt chunk read as 0 in the checks below.
    uint8_t format[WAV_EXTENSIBLE_FMT_SIZE] = {};
    bool otherChunks = false;
    bool dataTruncated = false;
    uint64_t position = 12;
    size_t chunks = 0;
    // Stops when fewer than 8 bytes remain, too few for another chunk header.
    while (length - position >= 8) {
        if (++chunks > WAV_MAX_CHUNKS)
            return unsupported("more than " + std::to_string(WAV_MAX_CHUNKS) + " chunks");
        uint8_t header[8];
        got = reader.read(position, header, sizeof header);
        if (got.isError())
            return got.error();
        const uint32_t size = readLe32(header + 4);
        const uint64_t body = position + 8;
        const uint64_t available = length - body;
        if (!fmt.found && std::memcmp(header, "fmt ", 4) == 0) {
            if (size < WAV_PLAIN_FMT_SIZE)
                return unsupported("fmt chunk is shorter than 16 bytes");
            if (size > available)
                return unsupported("fmt chunk runs past the end of the file");
            // At most 40 bytes are kept, enough for the extensible fields; the rest of a longer
            // chunk is ignored.
            got = reader.read(body, format, std::min<size_t>(size, sizeof format));
            if (got.isError())
                return got.error();
            fmt = ChunkPlace{true, position, size};
        } else if (!data.found && std::memcmp(header, "data", 4) == 0) {
            data = ChunkPlace{true, position, size};
            if (size > available) {
                // Writers that stopped early leave the size they meant to reach.
                dataTruncated = true;
                // The walk ends here, so nothing after a truncated data chunk is looked at.
                break;
            }
        } else {
            otherChunks = true;
        }
        // Chunk bodies of odd size are followed by a pad byte.
        const uint64_t next = body + size + (size & 1);
        if (next > length) {
            if (!data.found)
                return unsupported("chunk \"" + fourCc(header) + "\" runs past the end of the file before the data");
            // Whatever follows the samples is dropped anyway.
            otherChunks = true;
            // Leaves the position at the end so the stray-bytes check below does not fire again.
            position = length;
            break;
        }
        position = next;
    }
    // Also true after a truncated data chunk breaks the loop, which is rewritten anyway.
    if (position < length)
        otherChunks = true; // a few stray bytes after the last chunk
    if (!fmt.found)
        return unsupported("no fmt chunk");
    if (!data.found)
        return unsupported("no data chunk");

    uint16_t tag = readLe16(format);
    const uint16_t channels = readLe16(format + 2);
    const uint32_t sampleRate = readLe32(format + 4);
    const uint32_t byteRate = readLe32(format + 8);
    const uint16_t blockAlign = readLe16(format + 12);
    const uint16_t bitsPerSample = readLe16(format + 14);
    const bool extensible = tag == WAVE_FORMAT_EXTENSIBLE;
    if (extensible) {
        // The extensible fields need a 40-byte chunk whose extension size (offset 16) is at least
        // 22.
        if (fmt.size < WAV_EXTENSIBLE_FMT_SIZE || readLe16(format + 16) < 22)
            return unsupported("extensible format without its sub-format");
        const uint8_t* subFormat = format + 24;
        if (std::memcmp(subFormat + 2, WAV_SUBFORMAT_GUID_TAIL, sizeof WAV_SUBFORMAT_GUID_TAIL) != 0)
            return unsupported("extensible format with a non-standard sub-format");
        // The rewritten header carries the sub-format's tag instead of the extensible tag.
        tag = readLe16(subFormat);
        if (tag != WAVE_FORMAT_PCM && tag != WAVE_FORMAT_IEEE_FLOAT)
            return unsupported("extensible sub-format " + std::to_string(tag) + " is neither PCM nor float");
    } else if (tag != WAVE_FORMAT_PCM && tag != WAVE_FORMAT_IEEE_FLOAT && tag != WAVE_FORMAT_ALAW
               && tag != WAVE_FORMAT_MULAW) {
        return unsupported("audio format " + std::to_string(tag) + " is not supported");
    }
    // Zero channels or a zero block align are rejected; block align is also the divisor below.
    if (channels == 0)
        return unsupported("no channels");
    if (blockAlign == 0)
        return unsupported("block align is 0");
    // The carrier code takes its unit size from the bits per sample: only whole bytes work.
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32 && bitsPerSample != 64)
        return unsupported(std::to_string(bitsPerSample) + " bits per sample are not supported");

    // The samples begin right after the data chunk's 8-byte header.
    const uint64_t samplesStart = data.offset + 8;
    uint64_t dataSize = data.size;
    if (dataTruncated) {
        // Keeps only whole sample blocks: 1001 bytes present with blockAlign 4 gives 1000.
        const uint64_t available = length - samplesStart;
        dataSize = available - available % blockAlign;
        if (dataSize == 0)
            return unsupported("data chunk runs past the end of the file and holds no whole sample block");
    }
    // The RIFF size field has 32 bits and counts everything but its first 8 bytes.
    if (dataSize > UINT32_MAX - WAV_PLAIN_HEADERS)
        return unsupported("data chunk is too large");
    // An odd data size needs a pad byte: 1001 bytes of samples give 44 + 1001 + 1 = 1046 and a
    // RIFF size of 1038.
    const uint32_t pad = dataSize & 1;
    const uint64_t plainLength = WAV_PLAIN_HEADERS + dataSize + pad;

    // Every part of the plain layout must hold, including a RIFF size that matches the actual
    // length, or the file is rewritten.
    if (!otherChunks && !dataTruncated && fmt.offset == WAV_PLAIN_FMT_OFFSET && fmt.size == WAV_PLAIN_FMT_SIZE
        && !extensible && data.offset == WAV_PLAIN_DATA_OFFSET && riffSize == plainLength - 8
        && length == plainLength) {
        Plan plan;
        plan.info.status = LayoutStatus::Plain;
        plan.info.plainLength = length;
        return plan;
    }

    std::vector<uint8_t> head;
    append(head, "RIFF", 4);
    append32(head, static_cast<uint32_t>(plainLength - 8));
    append(head, "WAVE", 4);
    append(head, "fmt ", 4);
    // The rewritten fmt chunk is always the 16-byte form, without extension fields.
    append32(head, WAV_PLAIN_FMT_SIZE);
    append16(head, tag);
    append16(head, channels);
    append32(head, sampleRate);
    append32(head, byteRate);
    append16(head, blockAlign);
    append16(head, bitsPerSample);
    append(head, "data", 4);
    append32(head, static_cast<uint32_t>(dataSize));
    // Either empty or the single zero pad byte.
    std::vector<uint8_t> tail(pad, 0);
    return rewrite(std::move(head), {Range{samplesStart, dataSize}}, std::move(tail));
}

// VOC ---------------------------------------------------------------------------------------------

ErrorOr<Plan> inspectVoc(HeaderReader& reader)
{
    const uint64_t length = reader.length();
    uint8_t header[VOC_HEADER_SIZE];
    // A false result means the file is shorter than the 26-byte header.
    auto got = reader.read(0, header, sizeof header);
    if (got.isError())
        return got.error();
    if (!got.value() || std::memcmp(header, VOC_MAGIC, VOC_MAGIC_SIZE) != 0)
        return unsupported("not a Creative Voice File");
    // Blocks start at this offset, which may lie past 26 when the header is longer.
    const uint16_t headerSize = readLe16(header + 20);
    if (headerSize < VOC_HEADER_SIZE)
        return unsupported("header size " + std::to_string(headerSize) + " is too small");
    if (headerSize > length)
        return unsupported("header size runs past the end of the file");

    // The sound format of the first sound block; every later one must match it.
    uint8_t soundType = 0;
    // Holds the first sound block's parameters: 2 bytes for type 1, 12 bytes for type 9.
    uint8_t parameters[12] = {};
    size_t parameterSize = 0;
    std::vector<Range> samples;
    uint64_t sampleBytes = 0;
    size_t blocks = 0;
    bool droppedBlocks = false;
    bool terminated = false;
    // The walk ends at a terminator or at the end of the file; a file without a terminator is
    // accepted.
    uint64_t position = headerSize;
    while (position < length) {
        uint8_t blockHeader[4];
        // One byte first, since a terminator at the very end has no length bytes after it.
        got = reader.read(position, blockHeader, 1);
        if (got.isError())
            return got.error();
        if (blockHeader[0] == VOC_TERMINATOR) {
            terminated = true;
            break;
        }
        // Only non-terminator blocks are counted; a plain file has exactly one.
        if (++blocks > VOC_MAX_BLOCKS)
            return unsupported("more than " + std::to_string(VOC_MAX_BLOCKS) + " blocks");
        got = reader.read(position, blockHeader, sizeof blockHeader);
        if (got.isError())
            return got.error();
        if (!got.value())
            return unsupported("block header at offset " + std::to_string(position) + " is truncated");
        const uint8_t type = blockHeader[0];
        // Lengths have 24 bits, so no block exceeds VOC_LARGEST_BLOCK bytes.
        const uint32_t size = readLe24(blockHeader + 1);
        const uint64_t body = position + 4;
        const std::string where = "block of type " + std::to_string(type) + " at offset " + std::to_string(position);
        if (size > length - body)
            return unsupported(where + " runs past the end of the file");

        switch (type) {
        case VOC_SOUND:
        case VOC_SOUND_NEW: {
            const size_t needed = type == VOC_SOUND ? 2 : 12;
            if (size < needed)
                return unsupported(where + " is too short");
            uint8_t blockParameters[12];
            got = reader.read(body, blockParameters, needed);
            if (got.isError())
                return got.error();
            // Type 9 ends in 4 reserved bytes that say nothing about the samples.
            const size_t compared = type == VOC_SOUND ? 2 : 8;
            // The first sound block fixes the format; later sound blocks must match it, so all
            // samples can go into one block.
            if (soundType == 0) {
                soundType = type;
                parameterSize = needed;
                std::memcpy(parameters, blockParameters, needed);
            } else if (soundType != type || std::memcmp(parameters, blockParameters, compared) != 0) {
                return unsupported(where + " has another sound format than the first sound block");
            }
            // Only the bytes after the parameters are samples; a block without samples adds no
            // range.
            if (size > needed)
                samples.push_back(Range{body + needed, size - needed});
            sampleBytes += size - needed;
            break;
        }
        // A continuation holds samples only, in the format of the sound block before it.
        case VOC_CONTINUATION:
            if (soundType == 0)
                return unsupported(where + " continues a sound block that does not exist");
            if (size > 0)
                samples.push_back(Range{body, size});
            sampleBytes += size;
            break;
        // Markers and text hold no samples; they are left out, which forces a rewrite.
        case VOC_MARKER:
        case VOC_TEXT:
            droppedBlocks = true;
            break;
        // These blocks cannot be turned into sample bytes, so the file is refused.
        case VOC_SILENCE:
            return unsupported(where + ": silence cannot be kept as samples");
        case VOC_REPEAT_START:
        case VOC_REPEAT_END:
            return unsupported(where + ": repeated sections cannot be kept as samples");
        case VOC_EXTENDED:
            return unsupported(where + ": extended format blocks are not supported");
        default:
            return unsupported(where + ": unknown block type");
        }
        // The size was checked against the file above, so this never passes the end.
        position = body + size;
    }
    if (soundType == 0 || sampleBytes == 0)
        return unsupported("no sound data");
    // The single rewritten block holds parameters and samples under one 24-bit length.
    if (sampleBytes > VOC_LARGEST_BLOCK - parameterSize)
        return unsupported("sound data does not fit one block");

    // The terminator ends a complete file; the plain layout keeps it as the last byte.
    const bool endsInTerminator = terminated && position + 1 == length;
    // Plain needs the 26-byte header, one block, no dropped blocks, and either no terminator or
    // one as the last byte; with soundType set, the one block is a sound block.
    if (headerSize == VOC_HEADER_SIZE && blocks == 1 && (!terminated || endsInTerminator) && !droppedBlocks) {
        Plan plan;
        plan.info.status = LayoutStatus::Plain;
        plan.info.plainLength = length;
        return plan;
    }

    // Example: a type 1 block of 1002 bytes and a 500-byte continuation give 1500 sample bytes, a
    // 32-byte head, a block length of 1502 and a plain length of 32 + 1500 + 1 = 1533.
    std::vector<uint8_t> head;
    append(head, header, VOC_MAGIC_SIZE);
    append16(head, VOC_HEADER_SIZE);
    // Version and checksum are copied from the source header unchanged.
    append(head, header + 22, 4); // version and its checksum
    head.push_back(soundType);
    append24(head, static_cast<uint32_t>(parameterSize + sampleBytes));
    append(head, parameters, parameterSize);
    // The sample ranges are copied in file order, then the terminator ends the file.
    return rewrite(std::move(head), std::move(samples), {VOC_TERMINATOR});
}

ErrorOr<Plan> inspect(platform::File& file, CarrierFormat format)
{
    // The length is taken once here and shared by every check of the inspection.
    auto length = file.length();
    if (length.isError())
        return length.error();
    HeaderReader reader(file, length.value());
    switch (format) {
    case CarrierFormat::Bitmap:
        return inspectBitmap(reader);
    case CarrierFormat::Wav:
        return inspectWav(reader);
    case CarrierFormat::Voc:
        return inspectVoc(reader);
    }
    // Reached only for a value that matches none of the enumerators.
    return unsupported("unknown carrier format");
}

// Seeks once and then reads forward; the buffer is at most 64 KiB and empty for an empty range,
// which copies nothing.
ErrorOr<void> copyRange(platform::File& source, platform::File& target, const Range& range)
{
    auto seeked = source.seek(range.offset);
    if (seeked.isError())
        return seeked;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(COPY_BUFFER_SIZE, range.size)));
    uint64_t left = range.size;
    while (left > 0) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(buffer.size(), left));
        auto got = source.read(buffer.data(), piece);
        if (got.isError())
            return got.error();
        // Inspection found these bytes in the file, so fewer now means the file changed.
        if (got.value() != piece)
            return Error::withMessage(source.path() + ": file shrank while it was copied");
        auto written = target.write(buffer.data(), piece);
        if (written.isError())
            return written;
        left -= piece;
    }
    return {};
}

} // namespace

// Opens the file for this inspection only; the plan's ranges are discarded and only the LayoutInfo
// is returned.
ErrorOr<LayoutInfo> InspectCarrierLayout(const std::string& path, CarrierFormat format)
{
    auto file = platform::File::open(path, platform::FileMode::Read);
    if (file.isError())
        return file.error();
    auto plan = inspect(file.value(), format);
    if (plan.isError())
        return plan.error();
    return plan.value().info;
}

ErrorOr<void> WritePlainCarrier(const std::string& source, const std::string& target, CarrierFormat format)
{
    // Truncating the target first would destroy a source that is the same file.
    auto sourceStatus = platform::getStatus(source);
    if (sourceStatus.isError())
        return sourceStatus.error();
    if (platform::exists(target)) {
        auto targetStatus = platform::getStatus(target);
        if (targetStatus.isError())
            return targetStatus.error();
        if (targetStatus.value().fullName == sourceStatus.value().fullName)
            return Error::withMessage(source + ": cannot rewrite a carrier into itself");
    }

    auto input = platform::File::open(source, platform::FileMode::Read);
    if (input.isError())
        return input.error();
    auto inspected = inspect(input.value(), format);
    if (inspected.isError())
        return inspected.error();
    // Inspection reads the same open file that is copied from below.
    Plan plan = inspected.releaseValue();
    if (plan.info.status == LayoutStatus::Unsupported)
        return Error::withMessage(source + ": " + plan.info.reason);
    if (plan.info.status == LayoutStatus::Plain)
        plan.body = {Range{0, plan.info.plainLength}};

    auto output = platform::File::open(target, platform::FileMode::CreateTruncate);
    if (output.isError())
        return output.error();
    auto written = output.value().write(plan.head.data(), plan.head.size());
    if (written.isError())
        return written;
    for (const Range& range : plan.body) {
        auto copied = copyRange(input.value(), output.value(), range);
        if (copied.isError())
            return copied;
    }
    written = output.value().write(plan.tail.data(), plan.tail.size());
    if (written.isError())
        return written;
    // Checks that head, body and tail together gave the planned length.
    auto length = output.value().length();
    if (length.isError())
        return length.error();
    if (length.value() != plan.info.plainLength)
        return Error::withMessage(target + ": plain carrier has an unexpected length");
    // An error from closing is returned as the result.
    return output.value().close();
}

std::optional<CarrierFormat> CarrierFormatOfName(const std::string& path)
{
    // Only the file name is searched, never the folders above it.
    std::string name = platform::fileName(path);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    // The first match wins in the order VOC, WAV, BMP/DIB: "a.VOCAL.wav" contains ".VOC" and
    // counts as VOC.
    if (name.find(".VOC") != std::string::npos)
        return CarrierFormat::Voc;
    if (name.find(".WAV") != std::string::npos)
        return CarrierFormat::Wav;
    if (name.find(".BMP") != std::string::npos || name.find(".DIB") != std::string::npos)
        return CarrierFormat::Bitmap;
    return std::nullopt;
}

} // namespace devadire
