/*
 * Decodes run-length encoded PCX pictures from memory into an indexed or RGB CPicture. checkHeader
 * parses the 128-byte header into a PcxHeader and checks every size against the file, and
 * IsAcceptablePcx and DecodePcx both go through it, so they accept the same files. DecodePcx then
 * takes the palette from the end of the file or from the header. RunReader expands the byte stream
 * one scan line at a time, all planes back to back, keeping an unfinished run for the next line.
 * Each line is unpacked into the picture row according to the layout.
 */
#include "providers/PcxDecoder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace devadire {

namespace {

// The trailing palette occupies exactly the last 769 bytes of the file.
constexpr size_t VGA_PALETTE_SIZE = 1 + 256 * 3; // marker 0x0C and 256 RGB triples
constexpr uint8_t VGA_PALETTE_MARKER = 0x0C;
// A run of up to 63 bytes takes two bytes of the file.
constexpr uint64_t MAX_EXPANSION = 32;
// Scan lines may be padded; more padding than this is not from any writer.
constexpr uint32_t MAX_LINE_PADDING = 16;

// Reads a little-endian 16-bit value from two bytes.
uint16_t le16(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

enum class Layout {
    Indexed, // palette indices, packed or planar
    Rgb, // 8 bits per component, one plane per component
};

struct PcxHeader
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t planes = 0;
    uint32_t bytesPerLine = 0;
    uint8_t version = 0;
    Layout layout = Layout::Indexed;
    bool vgaPalette = false;
};

// Checks the header against the file; an empty message means it can be decoded.
PictureDecoding checkHeader(const uint8_t* data, size_t size, PcxHeader& header)
{
    // Byte 0 must be 0x0A and byte 2, the encoding, must be 1.
    if (size < PCX_HEADER_SIZE || data[0] != 0x0A)
        return PictureDecoding::Fail(PictureFailure::Malformed, "not a PCX file");
    if (data[2] != 1)
        return PictureDecoding::Fail(PictureFailure::Unsupported, "not run-length encoded");
    header.version = data[1];
    header.bitsPerPixel = data[3];
    const uint16_t xMin = le16(data + 4), yMin = le16(data + 6), xMax = le16(data + 8), yMax = le16(data + 10);
    if (xMax < xMin || yMax < yMin)
        return PictureDecoding::Fail(PictureFailure::Malformed, "the picture window is empty");
    // The window is inclusive: xMin 0 and xMax 639 give a width of 640; the order check above
    // keeps the difference from going negative.
    header.width = uint32_t(xMax - xMin) + 1;
    header.height = uint32_t(yMax - yMin) + 1;
    header.planes = data[65];
    header.bytesPerLine = le16(data + 66);

    const uint8_t bits = header.bitsPerPixel;
    const uint8_t planes = header.planes;
    // The order matters: 8 bits in 1 plane is left to the next branch, which marks it as using the
    // 256-colour palette.
    if (bits == 8 && (planes == 3 || planes == 4)) {
        header.layout = Layout::Rgb;
    } else if (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) {
        header.layout = Layout::Indexed;
        header.vgaPalette = bits == 8;
    } else if (bits == 1 && planes >= 2 && planes <= 4) {
        header.layout = Layout::Indexed;
    } else {
        return PictureDecoding::Fail(PictureFailure::Unsupported,
                                     "unsupported depth of " + std::to_string(bits) + " bits in "
                                         + std::to_string(planes) + " planes");
    }
    if (header.width > CPicture::MAX_DIMENSION || header.height > CPicture::MAX_DIMENSION)
        return PictureDecoding::Fail(PictureFailure::Unsupported, "the picture is too large");
    // Bytes per plane for one line; a width of 13 at 1 bit needs (13 + 7) / 8 = 2 bytes, so
    // bytesPerLine from 2 to 18 is accepted.
    const uint32_t minimumLine = (header.width * bits + 7) / 8;
    if (header.bytesPerLine < minimumLine || header.bytesPerLine > minimumLine + MAX_LINE_PADDING)
        return PictureDecoding::Fail(PictureFailure::Malformed, "the scan line length does not fit the width");

    size_t dataEnd = size;
    if (header.vgaPalette) {
        // The marker sits at the first of the last 769 bytes; the size test guarantees a full
        // header before it.
        if (size < PCX_HEADER_SIZE + VGA_PALETTE_SIZE || data[size - VGA_PALETTE_SIZE] != VGA_PALETTE_MARKER)
            return PictureDecoding::Fail(PictureFailure::Malformed, "the 256-colour palette is missing");
        dataEnd = size - VGA_PALETTE_SIZE;
    }
    // For example 640 bytes per line, 3 planes and 480 lines make 921,600 decoded bytes, which
    // need at least 28,800 bytes of data after the header, checked before any buffer is allocated.
    const uint64_t decodedBytes = uint64_t(header.bytesPerLine) * planes * header.height;
    if (decodedBytes > (dataEnd - PCX_HEADER_SIZE) * MAX_EXPANSION)
        return PictureDecoding::Fail(PictureFailure::Malformed, "the file is too short for its picture");
    return {};
}

// The run-length decoded byte stream; runs may cross scan lines.
class RunReader
{
public:
    // position starts at the first byte after the header; end stops before the trailing palette
    // when there is one.
    RunReader(const uint8_t* data, size_t end, size_t position)
        : m_data(data)
        , m_end(end)
        , m_position(position)
    { }

    // Fills `count` bytes; false when the data ends first.
    bool Read(uint8_t* out, size_t count)
    {
        size_t filled = 0;
        while (filled < count) {
            if (m_runLeft == 0) {
                if (m_position >= m_end)
                    return false;
                uint8_t byte = m_data[m_position++];
                // A byte with the top two bits set starts a run: its low six bits give the count
                // and the next byte the value, so a literal of 0xC0 or more only appears inside a
                // run.
                if ((byte & 0xC0) == 0xC0) {
                    if (m_position >= m_end)
                        return false;
                    m_runLeft = byte & 0x3F;
                    m_runValue = m_data[m_position++];
                    // The loop comes back to fill from the run; with a count of 0 the next byte is
                    // read instead.
                    continue; // a run of 0 is skipped
                }
                out[filled++] = byte;
                continue;
            }
            // Whatever is left of a run stays in m_runLeft for the next Read, which is how runs
            // continue into the next scan line.
            size_t piece = std::min<size_t>(m_runLeft, count - filled);
            std::fill(out + filled, out + filled + piece, m_runValue);
            filled += piece;
            m_runLeft -= piece;
        }
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_end;
    size_t m_position;
    size_t m_runLeft = 0;
    uint8_t m_runValue = 0;
};

} // namespace

bool IsAcceptablePcx(const uint8_t* data, size_t size)
{
    PcxHeader header;
    return checkHeader(data, size, header).failure == PictureFailure::None;
}

PictureDecoding DecodePcx(const uint8_t* data, size_t size)
{
    PcxHeader header;
    PictureDecoding checked = checkHeader(data, size, header);
    if (checked.failure != PictureFailure::None)
        return checked;

    // Always the same data end that checkHeader tested against.
    const size_t dataEnd = header.vgaPalette ? size - VGA_PALETTE_SIZE : size;
    const uint32_t width = header.width;
    CPicture picture
        = header.layout == Layout::Rgb ? CPicture::Rgb(width, header.height) : CPicture::Indexed(width, header.height);

    if (header.vgaPalette) {
        const uint8_t* colours = data + size - VGA_PALETTE_SIZE + 1;
        picture.Palette().assign(colours, colours + 256 * 3);
    } else if (header.layout == Layout::Indexed) {
        // The header's 16-colour palette: 48 bytes from offset 16.
        picture.Palette().assign(data + 16, data + 16 + 16 * 3);
        auto& palette = picture.Palette();
        const bool twoColours = header.bitsPerPixel * header.planes == 1;
        // Compares the first entry with the second; two all-zero entries become black at index 0
        // and white at index 1.
        if (twoColours && std::equal(palette.begin(), palette.begin() + 3, palette.begin() + 3)) {
            // Old writers leave the palette empty: black and white.
            std::fill(palette.begin(), palette.begin() + 3, 0);
            std::fill(palette.begin() + 3, palette.begin() + 6, 255);
        }
    }

    RunReader reader(data, dataEnd, PCX_HEADER_SIZE);
    const size_t lineBytes = header.bytesPerLine;
    // Plane p of the line starts at p * lineBytes; padding beyond the width is read but not used.
    std::vector<uint8_t> scanLine(lineBytes * header.planes);
    for (uint32_t row = 0; row < header.height; ++row) {
        if (!reader.Read(scanLine.data(), scanLine.size()))
            return PictureDecoding::Fail(PictureFailure::Malformed,
                                         "the picture data ends at scan line " + std::to_string(row));
        uint8_t* out = picture.Row(row);
        if (header.layout == Layout::Rgb) {
            // Only the first three planes are used, so a fourth plane is read and dropped.
            for (uint32_t x = 0; x < width; ++x) {
                out[3 * x] = scanLine[x];
                out[3 * x + 1] = scanLine[lineBytes + x];
                out[3 * x + 2] = scanLine[2 * lineBytes + x];
            }
        } else if (header.planes == 1) {
            const unsigned bits = header.bitsPerPixel;
            const unsigned perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (uint32_t x = 0; x < width; ++x) {
                // Pixels are packed from the high bits down; with 2 bits, x = 5 sits in byte 1 at
                // shift 8 - 2 * (1 + 1) = 4.
                const unsigned shift = 8 - bits * (x % perByte + 1);
                out[x] = uint8_t((scanLine[x / perByte] >> shift) & mask);
            }
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                unsigned index = 0;
                for (unsigned plane = 0; plane < header.planes; ++plane) {
                    // One bit per plane with plane 0 as the lowest bit; bits 1, 0, 1, 1 from
                    // planes 0 to 3 give index 13.
                    const unsigned bit = (scanLine[plane * lineBytes + x / 8] >> (7 - x % 8)) & 1;
                    index |= bit << plane;
                }
                out[x] = uint8_t(index);
            }
        }
    }

    PictureDecoding decoding;
    decoding.picture = std::move(picture);
    return decoding;
}

} // namespace devadire
