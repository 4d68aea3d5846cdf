/*
 * Test helpers for building carrier files in memory and inspecting them. They locate fixture files
 * under the test data folder, read and write files as byte vectors, and run external command-line
 * tools through a shell pipe, keeping their standard output. The put8 to put32 writers append
 * little-endian values to a Bytes buffer; buildBitmap uses them to assemble file header, info
 * header, masks, colour table, gap, pixels and trailing bytes in that order. riffChunk and
 * riffWave nest WAV chunks, and vocHeader, vocBlock and concat join VOC parts. No helper keeps
 * state; each builder returns a new vector.
 */
#pragma once

// Helpers shared by the carrier layout and bitmap conversion tests: the shared temporary folder,
// file access in bytes, external tools, and builders for small carrier files held in memory.

#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace carriertest {

using Bytes = std::vector<uint8_t>;

using devadire::test::TempFolder;

inline std::string fixture(const std::string& name)
{
    // DEVADIRE_TEST_DATA must be defined when compiling; fixture("a.bmp") gives
    // "<data>/engine/a.bmp".
    return std::string(DEVADIRE_TEST_DATA) + "/engine/" + name;
}

inline Bytes readFile(const std::string& path)
{
    // The string-based helper does the reading, and each char is copied into a uint8_t, so byte
    // values above 0x7F survive whatever the signedness of char.
    const std::string bytes = devadire::test::readFile(path);
    return Bytes(bytes.begin(), bytes.end());
}

// Returns `path`, so that a file can be written where its path is needed.
inline std::string writeFile(const std::string& path, const Bytes& bytes)
{
    devadire::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

inline std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    // Only bare file names are collected, in whatever order directory_iterator yields them.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

inline Bytes slice(const Bytes& bytes, size_t offset, size_t size)
{
    // An offset past the end gives an empty slice instead of throwing; an offset equal to the size
    // also ends empty through the clamp below.
    if (offset > bytes.size())
        return {};
    // The subtraction cannot wrap because offset <= size here; a 10-byte input sliced at offset 8
    // with size 5 returns 2 bytes.
    size = std::min(size, bytes.size() - offset);
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

struct ToolResult
{
    // Stays -1 when popen fails or when the child did not exit normally, for instance when a
    // signal ended it.
    int exitStatus = -1;
    Bytes output; // standard output; standard error is discarded
};

inline std::string shellQuoted(const std::string& text)
{
    // Wraps the text in single quotes for the shell; each embedded quote becomes '\'' (close,
    // escaped quote, reopen), so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command and collects its standard output.
inline ToolResult runTool(const std::string& command)
{
    ToolResult result;
    // Standard error is redirected inside the command, so only standard output reaches the pipe.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t got;
    // Reads 4096-byte pieces until fread returns 0 at end of stream or on error.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.insert(result.output.end(), buffer, buffer + got);
    int status = ::pclose(pipe);
    // pclose returns a wait status, so the exit code is decoded with WIFEXITED and WEXITSTATUS
    // rather than used directly.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// ImageMagick's own decoding of a picture as 8-bit RGB triples (no alpha).
inline ToolResult decodePicture(const std::string& path)
{
    // The tool paths are absolute, so these helpers need the tools installed under /usr/bin;
    // "rgb:-" sends raw pixels to standard output, and -depth 8 gives one byte per channel.
    return runTool("/usr/bin/convert " + shellQuoted(path) + " -depth 8 rgb:-");
}

inline bool identifyAccepts(const std::string& path)
{
    // Acceptance means only that the tool exited with status 0.
    return runTool("/usr/bin/identify " + shellQuoted(path)).exitStatus == 0;
}

// SoX's decoding of a sound into raw samples of the file's own encoding.
inline ToolResult decodeSound(const std::string& path)
{
    return runTool("/usr/bin/sox " + shellQuoted(path) + " -t raw -");
}

inline bool soxAccepts(const std::string& path)
{
    // With --i, SoX only reports on the file; an exit status of 0 counts as acceptance.
    return runTool("/usr/bin/sox --i " + shellQuoted(path)).exitStatus == 0;
}

// Little-endian writers -------------------------------------------------------------------------

inline void put8(Bytes& out, uint32_t value)
{
    // Only the low 8 bits are kept; the wider writers shift and call this, so put16(out, 0x1234)
    // appends 0x34, then 0x12.
    out.push_back(static_cast<uint8_t>(value));
}

inline void put16(Bytes& out, uint32_t value)
{
    put8(out, value);
    put8(out, value >> 8);
}

inline void put24(Bytes& out, uint32_t value)
{
    // Three bytes, low first; the VOC block size fields use this width.
    put16(out, value);
    put8(out, value >> 16);
}

inline void put32(Bytes& out, uint32_t value)
{
    put16(out, value);
    put16(out, value >> 16);
}

inline void putText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

inline void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

inline uint32_t get16(const Bytes& bytes, size_t offset)
{
    // at() throws std::out_of_range when the field runs past the end, rather than reading beyond
    // the vector.
    return uint32_t(bytes.at(offset)) | (uint32_t(bytes.at(offset + 1)) << 8);
}

inline uint32_t get32(const Bytes& bytes, size_t offset)
{
    // The bytes 01 02 03 04 at offset give 0x04030201.
    return get16(bytes, offset) | (get16(bytes, offset + 2) << 16);
}

// A recognisable byte pattern for samples and pixels.
inline Bytes pattern(size_t size, uint32_t seed = 11)
{
    Bytes bytes(size);
    for (size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<uint8_t>(index * 37 + seed + (index >> 8));
    return bytes;
}

// Bitmaps ---------------------------------------------------------------------------------------

struct BitmapShape
{
    uint32_t headerSize = 40; // 12, 40, 52, 56, 64, 108, 124 (or anything, to test refusals)
    int32_t width = 3;
    int32_t height = 2;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0; // header field
    int64_t paletteEntries = -1; // entries stored; -1: coloursUsed, or 2^depth for depths up to 8
    std::vector<uint32_t> masks; // red, green, blue (, alpha): after a 40-byte header or inside a longer one
    uint32_t gap = 0; // bytes between the colour table and the pixels
    uint32_t trailing = 0; // bytes after the pixels
    int64_t pixelOffset = -1; // -1: where the pixels really start
    bool fileHeader = true;
    uint32_t coloursImportant = 0;
    bool indicesInPalette = true; // 8-bit pixels only use indices that the colour table holds
};

inline size_t bitmapRowSize(int32_t width, uint16_t bitCount)
{
    // Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    return ((size_t(bitCount) * size_t(width) + 31) / 32) * 4;
}

inline size_t bitmapPaletteEntries(const BitmapShape& shape)
{
    // The order of precedence is an explicit entry count, then a nonzero coloursUsed, then
    // 2^bitCount up to 8 bits (256 entries at 8 bits); deeper pixels get no table.
    if (shape.paletteEntries >= 0)
        return size_t(shape.paletteEntries);
    if (shape.coloursUsed != 0)
        return shape.coloursUsed;
    return shape.bitCount <= 8 ? size_t(1) << shape.bitCount : 0;
}

inline Bytes bitmapPixels(const BitmapShape& shape)
{
    // A negative height means rows stored top-down; it is widened to int64_t before negation so
    // that INT32_MIN still gives a positive row count.
    const size_t rows = size_t(shape.height < 0 ? -int64_t(shape.height) : shape.height);
    // A negative width is clamped to 0 so the row size cannot wrap; seed 5 keeps pixels distinct
    // from other patterns.
    Bytes pixels = pattern(bitmapRowSize(std::max(shape.width, 0), shape.bitCount) * rows, 5);
    const size_t entries = bitmapPaletteEntries(shape);
    // Folds 8-bit indices into the table: with 16 entries a pixel byte of 200 becomes 200 % 16 =
    // 8. With a full 256-entry table or indicesInPalette false the bytes stay as they are, so
    // out-of-table indices can be tested.
    if (shape.bitCount == 8 && shape.indicesInPalette && entries > 0 && entries < 256) {
        for (uint8_t& pixel : pixels)
            pixel = uint8_t(pixel % entries);
    }
    return pixels;
}

inline Bytes buildBitmap(const BitmapShape& shape)
{
    // A 12-byte header is the core layout, with 16-bit width and height and 3-byte colour table
    // entries; every other size uses the 32-bit layout.
    const bool core = shape.headerSize == 12;
    Bytes info;
    put32(info, shape.headerSize);
    if (core) {
        put16(info, uint32_t(shape.width));
        put16(info, uint32_t(shape.height));
        // Plane count, always 1 here.
        put16(info, 1);
        put16(info, shape.bitCount);
    } else {
        put32(info, uint32_t(shape.width));
        put32(info, uint32_t(shape.height));
        put16(info, 1);
        put16(info, shape.bitCount);
        put32(info, shape.compression);
        put32(info, 0); // image size: often 0 in real files
        // The two resolution fields, in pixels per metre.
        put32(info, 2835);
        put32(info, 2835);
        put32(info, shape.coloursUsed);
        put32(info, shape.coloursImportant);
        // Headers longer than 40 bytes get four mask words straight after the first 40 bytes;
        // masks that are not given are written as 0.
        if (shape.headerSize > 40) {
            for (size_t index = 0; index < 4; ++index)
                put32(info, index < shape.masks.size() ? shape.masks[index] : 0);
        }
        // The colour space tag is written only when it fits in the declared header size: at 108
        // the info holds 56 bytes, and 56 + 4 <= 108.
        if (shape.headerSize >= 108 && info.size() + 4 <= shape.headerSize)
            putText(info, "BGRs");
        // Pads with zeros or cuts to the declared size: a 52-byte header keeps red, green and blue
        // but loses the alpha mask (56 bytes cut to 52).
        info.resize(shape.headerSize, 0);
    }
    Bytes afterHeader;
    // A 40-byte header has no room for masks, so they follow it as separate words before the
    // colour table.
    if (shape.headerSize == 40) {
        for (uint32_t mask : shape.masks)
            put32(afterHeader, mask);
    }
    const size_t entries = bitmapPaletteEntries(shape);
    for (size_t entry = 0; entry < entries; ++entry) {
        // Entries are stored blue, green, red; each value is cut to 8 bits by put8, and core
        // entries have no fourth reserved byte.
        put8(afterHeader, uint32_t(entry * 7));
        put8(afterHeader, uint32_t(255 - entry));
        put8(afterHeader, uint32_t(entry * 3 + 1));
        if (!core)
            put8(afterHeader, 0);
    }
    afterHeader.resize(afterHeader.size() + shape.gap, 0xEE);

    const size_t fileHeaderSize = shape.fileHeader ? 14 : 0;
    // For the default 8-bit 3x2 shape: 14 + 40 + 256 * 4 = 1078.
    const size_t pixelStart = fileHeaderSize + info.size() + afterHeader.size();
    const Bytes pixels = bitmapPixels(shape);
    Bytes out;
    if (shape.fileHeader) {
        putText(out, "BM");
        // The file size field also counts the trailing bytes.
        put32(out, uint32_t(pixelStart + pixels.size() + shape.trailing));
        put32(out, 0);
        // An explicit pixelOffset lets a test declare an offset that disagrees with where the
        // pixels really start.
        put32(out, uint32_t(shape.pixelOffset >= 0 ? size_t(shape.pixelOffset) : pixelStart));
    }
    append(out, info);
    append(out, afterHeader);
    append(out, pixels);
    out.resize(out.size() + shape.trailing, 0xA5);
    return out;
}

// WAV -------------------------------------------------------------------------------------------

inline Bytes riffChunk(const std::string& id, const Bytes& body, int64_t sizeField = -1)
{
    Bytes out;
    putText(out, id);
    // The size field may be overridden to lie. An odd body gets one zero pad byte that the size
    // field does not count, keeping the next chunk on an even offset.
    put32(out, uint32_t(sizeField >= 0 ? uint64_t(sizeField) : body.size()));
    append(out, body);
    if (body.size() % 2 == 1)
        out.push_back(0);
    return out;
}

struct WavFormat
{
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t sampleRate = 8000;
    uint16_t bitsPerSample = 16;
    int32_t blockAlign = -1; // -1: channels * bits / 8
};

inline uint16_t wavBlockAlign(const WavFormat& format)
{
    // Default example: 2 channels at 16 bits give 2 * 16 / 8 = 4 bytes per frame.
    return uint16_t(format.blockAlign >= 0 ? format.blockAlign : format.channels * format.bitsPerSample / 8);
}

// The 16 bytes every fmt chunk starts with.
inline Bytes wavFormatBody(const WavFormat& format)
{
    Bytes body;
    put16(body, format.tag);
    put16(body, format.channels);
    put32(body, format.sampleRate);
    // Byte rate is sample rate times block align: 8000 * 2 = 16000 with the defaults.
    put32(body, format.sampleRate * wavBlockAlign(format));
    put16(body, wavBlockAlign(format));
    put16(body, format.bitsPerSample);
    return body;
}

// A WAVE_FORMAT_EXTENSIBLE fmt body with the given sub-format tag.
inline Bytes wavExtensibleBody(WavFormat format, uint16_t subFormat, bool standardGuid = true)
{
    format.tag = 0xFFFE;
    Bytes body = wavFormatBody(format);
    // Extension size 22, valid bits equal to bitsPerSample, then a channel mask of 3 for two
    // channels and 4 for any other count.
    put16(body, 22);
    put16(body, format.bitsPerSample);
    put32(body, format.channels == 2 ? 3 : 4);
    put16(body, subFormat);
    // The remaining bytes of the sub-format GUID follow the 16-bit sub-format; only the last byte
    // depends on standardGuid.
    const uint8_t tail[14]
        = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, uint8_t(standardGuid ? 0x71 : 0x72)};
    body.insert(body.end(), tail, tail + sizeof tail);
    return body;
}

inline Bytes riffWave(const std::vector<Bytes>& chunks, int64_t riffSizeField = -1)
{
    Bytes content;
    putText(content, "WAVE");
    for (const Bytes& chunk : chunks)
        append(content, chunk);
    Bytes out;
    putText(out, "RIFF");
    // The RIFF size counts "WAVE" and every chunk, pad bytes included, unless a test overrides it.
    put32(out, uint32_t(riffSizeField >= 0 ? uint64_t(riffSizeField) : content.size()));
    append(out, content);
    return out;
}

// VOC -------------------------------------------------------------------------------------------

inline Bytes vocHeader(uint16_t headerSize = 26)
{
    Bytes out;
    putText(out, "Creative Voice File");
    put8(out, 0x1A);
    put16(out, headerSize);
    put16(out, 0x010A);
    // The check word is computed from the version word as ~0x010A + 0x1234 and kept to 16 bits.
    put16(out, uint16_t(~0x010A + 0x1234));
    // The header is padded to its declared size, but never below 26 bytes, so a smaller declared
    // size still produces 26 bytes.
    out.resize(headerSize < 26 ? 26 : headerSize, 0);
    return out;
}

inline Bytes vocBlock(uint8_t type, const Bytes& body, int64_t sizeField = -1)
{
    Bytes out;
    put8(out, type);
    // The 24-bit size field counts only the body; a test may override it.
    put24(out, uint32_t(sizeField >= 0 ? uint64_t(sizeField) : body.size()));
    append(out, body);
    return out;
}

inline Bytes vocSound(const Bytes& samples, uint8_t divisor = 131, uint8_t codec = 0)
{
    // Block type 1 body: the divisor byte, the codec byte, then the samples.
    Bytes body{divisor, codec};
    append(body, samples);
    return vocBlock(1, body);
}

inline Bytes vocSoundNew(const Bytes& samples, uint32_t sampleRate = 8000, uint8_t bits = 16, uint8_t channels = 1,
                         uint16_t codec = 4, uint32_t reserved = 0)
{
    // Block type 9 has a 12-byte prefix (rate, bits, channels, codec, 4 reserved bytes) before the
    // samples.
    Bytes body;
    put32(body, sampleRate);
    put8(body, bits);
    put8(body, channels);
    put16(body, codec);
    put32(body, reserved);
    append(body, samples);
    return vocBlock(9, body);
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    // Parts are joined in the order given, with nothing between them.
    Bytes out;
    for (const Bytes& part : parts)
        append(out, part);
    return out;
}

} // namespace carriertest
