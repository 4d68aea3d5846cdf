/*
 * Tests that InspectCarrierLayout sorts bitmap, WAV and VOC files into Plain, NeedsRewrite or
 * Unsupported, and that WritePlainCarrier turns every file it accepts into a plain one. Each case
 * goes through checkCase in a fixed order: write the source, inspect it, rewrite it, check the
 * plain file's headers and payload with plainPayload, then inspect the result again, which must
 * now be Plain. The main test then has ImageMagick and SoX decode each plain file and compares the
 * result with the source or with the expected sample bytes. Other tests cover real fixture files,
 * exact header bytes after a rewrite, refused requests and a sparse VOC file too long for one
 * block.
 */
#include "engine/CarrierLayout.h"

#include "CarrierTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace devadire;
using namespace carriertest;

namespace {

// One inline test case: the carrier bytes, the status they must get and, for cases that are not
// Unsupported, the bytes the plain file must still hold.
struct LayoutCase
{
    std::string name;
    // Picks which header checks plainPayload and WritePlainCarrier apply to the bytes.
    CarrierFormat format;
    // The whole source file, written to disk as is before it is inspected.
    Bytes bytes;
    // Compared by name in checkCase, so a mismatch prints both statuses as words.
    LayoutStatus expected;
    Bytes payload; // the pixels or samples that the plain layout must hold unchanged
    std::string reason = {}; // Unsupported: a part of the reason
    bool toolReadsSource = true; // ImageMagick decodes the source as intended (to compare with)
};

// Maps a status to its name for gtest messages; the fallback "?" only appears if the enum holds a
// value outside the three cases.
const char* statusName(LayoutStatus status)
{
    switch (status) {
    case LayoutStatus::Plain:
        return "Plain";
    case LayoutStatus::NeedsRewrite:
        return "NeedsRewrite";
    case LayoutStatus::Unsupported:
        return "Unsupported";
    }
    return "?";
}

// Checks that `bytes` has the plain layout and returns the pixels or samples it holds. A file
// that WritePlainCarrier rewrote (rather than copied) must also have every header field it sets.
Bytes plainPayload(CarrierFormat format, const Bytes& bytes, bool rewritten)
{
    // Offsets in each branch are those of the standard BMP, canonical 44-byte WAV and Creative
    // Voice layouts that the plain form must follow exactly.
    switch (format) {
    case CarrierFormat::Bitmap: {
        // The plain bitmap starts with the 14-byte file header followed by a 40-byte info header,
        // so the pixel data can start no earlier than offset 54.
        EXPECT_EQ(bytes.at(0), 'B');
        EXPECT_EQ(bytes.at(1), 'M');
        EXPECT_EQ(get32(bytes, 14), 40u);
        EXPECT_EQ(get32(bytes, 30), 0u); // compression
        const uint32_t bitCount = get16(bytes, 28);
        const uint32_t coloursUsed = get32(bytes, 46);
        // Palette length as the plain layout stores it: none above 8 bits, otherwise the
        // colours-used count or the full 2^bitCount. For 8 bits with 16 colours used that is 16
        // entries, so the offset must be 54 + 64 = 118.
        const uint32_t entries = bitCount > 8 ? 0 : coloursUsed != 0 ? coloursUsed : 1u << bitCount;
        const uint32_t offset = get32(bytes, 10);
        // A plain bitmap has nothing between the colour table and the pixels, so a 24-bit file
        // that carries an optional palette cannot pass this check and has to be rewritten.
        EXPECT_EQ(offset, 54 + 4 * entries);
        // A negative height marks a top-down picture; the row count is its absolute value.
        const int32_t height = int32_t(get32(bytes, 22));
        const size_t pixelBytes = bitmapRowSize(int32_t(get32(bytes, 18)), uint16_t(bitCount))
            * size_t(height < 0 ? -int64_t(height) : height);
        // These fields only have to be exact after a rewrite; a plain file is copied byte for
        // byte, so its file size, reserved word and image size may hold whatever the source had.
        if (rewritten) {
            EXPECT_EQ(get32(bytes, 2), bytes.size());
            EXPECT_EQ(get32(bytes, 6), 0u);
            // A rewritten file ends right after the pixels, so trailing data such as a profile is
            // dropped.
            EXPECT_EQ(bytes.size(), offset + pixelBytes);
            EXPECT_EQ(get32(bytes, 34), pixelBytes); // image size
            EXPECT_EQ(coloursUsed, entries);
            // Colours-important may not exceed colours used; the short-palette case stores 40
            // against 16 used, so the rewrite has to clamp it.
            EXPECT_LE(get32(bytes, 50), coloursUsed);
        }
        return slice(bytes, offset, pixelBytes);
    }
    case CarrierFormat::Wav: {
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        // The RIFF size counts everything after its own 8-byte header.
        EXPECT_EQ(get32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        // Only a 16-byte fmt body keeps the data chunk header at offset 36 and the samples at 44.
        EXPECT_EQ(get32(bytes, 16), 16u);
        EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
        const uint32_t size = get32(bytes, 40);
        // An odd data size is followed by one pad byte, so 201 samples give a 246-byte file.
        EXPECT_EQ(bytes.size(), 44 + size + size % 2);
        return slice(bytes, 44, size);
    }
    case CarrierFormat::Voc: {
        // A plain VOC header is exactly 26 bytes, so the single sound block starts at offset 26.
        EXPECT_EQ(get16(bytes, 20), 26u);
        const uint8_t type = bytes.at(26);
        // Only a type 1 or type 9 sound block can make up the plain file on its own.
        EXPECT_TRUE(type == 1 || type == 9);
        // A type 9 block has 12 parameter bytes before its samples and a type 1 block has 2; both
        // count in the block size.
        const size_t parameters = type == 9 ? 12 : 2;
        // The block size is a 24-bit little-endian value after the type byte, so the block body
        // starts at 30.
        const uint32_t size = get16(bytes, 27) | (uint32_t(bytes.at(29)) << 16);
        // The block runs to the end of the file, or to the terminator that ends it.
        EXPECT_TRUE(bytes.size() == 30 + size || (bytes.size() == 31 + size && bytes.back() == 0));
        // The returned samples leave out the parameter bytes: a type 1 block of 302 bytes holds
        // 300 samples.
        return slice(bytes, 30 + parameters, size - parameters);
    }
    }
    return {};
}

// Bitmap cases grouped by expected status: plain layouts, layouts that need a rewrite, then inputs
// that must be refused with a given reason.
std::vector<LayoutCase> bitmapCases()
{
    std::vector<LayoutCase> cases;
    // Builds the file from a shape; Unsupported cases get an empty payload because checkCase stops
    // before payloads are compared.
    auto add = [&](std::string name, const BitmapShape& shape, LayoutStatus expected, std::string reason = {}) {
        Bytes payload = expected == LayoutStatus::Unsupported ? Bytes{} : bitmapPixels(shape);
        cases.push_back({std::move(name), CarrierFormat::Bitmap, buildBitmap(shape), expected, payload, reason});
    };
    // Starts from the BitmapShape defaults and sets only header size, depth and dimensions;
    // callers change any other field before adding the case.
    auto shape = [](uint32_t headerSize, uint16_t bitCount, int32_t width, int32_t height) {
        BitmapShape made;
        made.headerSize = headerSize;
        made.bitCount = bitCount;
        made.width = width;
        made.height = height;
        return made;
    };

    add("8-bit, full palette", shape(40, 8, 3, 2), LayoutStatus::Plain);
    BitmapShape shortPalette = shape(40, 8, 5, 3);
    shortPalette.coloursUsed = 16;
    shortPalette.coloursImportant = 40; // more than it uses: clamped when rewritten
    add("8-bit, 16 colours used", shortPalette, LayoutStatus::Plain);
    add("4-bit", shape(40, 4, 7, 3), LayoutStatus::Plain);
    add("1-bit", shape(40, 1, 9, 2), LayoutStatus::Plain);
    add("16-bit", shape(40, 16, 3, 2), LayoutStatus::Plain);
    // 5 pixels of 3 bytes make 15 bytes per row, padded to 16, so the padding must count as pixel
    // data.
    add("24-bit, padded rows", shape(40, 24, 5, 3), LayoutStatus::Plain);
    add("32-bit", shape(40, 32, 2, 2), LayoutStatus::Plain);
    add("24-bit top-down", shape(40, 24, 3, -4), LayoutStatus::Plain);
    BitmapShape rounded = shape(40, 24, 3, 2);
    rounded.trailing = 2;
    // Two spare bytes after the pixels still count as plain; the copy keeps them, since
    // plainPayload only checks the file length after a rewrite.
    add("two bytes after the pixels", rounded, LayoutStatus::Plain);

    // Any info header other than the 40-byte one needs a rewrite, even when the pixels themselves
    // are unchanged.
    add("V4 header", shape(108, 24, 4, 3), LayoutStatus::NeedsRewrite);
    add("V5 header with palette", shape(124, 8, 5, 2), LayoutStatus::NeedsRewrite);
    add("V2 header", shape(52, 24, 3, 2), LayoutStatus::NeedsRewrite);
    add("V3 header", shape(56, 4, 3, 2), LayoutStatus::NeedsRewrite);
    add("OS/2 2.x header", shape(64, 8, 3, 2), LayoutStatus::NeedsRewrite);
    cases.back().toolReadsSource = false; // ImageMagick 6 takes the colours from the wrong place
    add("core header, 3-byte colours", shape(12, 8, 3, 2), LayoutStatus::NeedsRewrite);
    BitmapShape shortCore = shape(12, 8, 4, 2);
    shortCore.paletteEntries = 20; // only the colours in use, as old writers store them
    add("core header with a short colour table", shortCore, LayoutStatus::NeedsRewrite);
    cases.back().toolReadsSource = false; // ImageMagick 6 expects all 256 colours
    add("V5 top-down", shape(124, 24, 3, -3), LayoutStatus::NeedsRewrite);
    BitmapShape gap = shape(40, 24, 3, 2);
    gap.gap = 100;
    // Bytes between the headers and the pixels break the offset rule in plainPayload, so they must
    // be removed.
    add("gap before the pixels", gap, LayoutStatus::NeedsRewrite);
    BitmapShape profile = shape(124, 24, 3, 2);
    profile.trailing = 600; // an embedded ICC profile after the pixels
    add("profile after the pixels", profile, LayoutStatus::NeedsRewrite);
    BitmapShape optionalPalette = shape(40, 24, 3, 2);
    optionalPalette.coloursUsed = 5; // a display palette that a 24-bit picture may carry
    add("24-bit with an optional palette", optionalPalette, LayoutStatus::NeedsRewrite);
    BitmapShape fields555 = shape(40, 16, 3, 2);
    // Compression 3 is bit fields; the 5-5-5 masks and the alpha-mask case are accepted for
    // rewriting while the 5-6-5 layout is refused.
    fields555.compression = 3;
    fields555.masks = {0x7C00, 0x03E0, 0x001F};
    add("16-bit bit fields 5-5-5", fields555, LayoutStatus::NeedsRewrite);
    BitmapShape fields888 = shape(124, 32, 3, 2);
    fields888.compression = 3;
    fields888.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    add("32-bit bit fields with alpha mask", fields888, LayoutStatus::NeedsRewrite);

    BitmapShape fields565 = shape(40, 16, 3, 2);
    fields565.compression = 3;
    fields565.masks = {0xF800, 0x07E0, 0x001F};
    add("16-bit bit fields 5-6-5", fields565, LayoutStatus::Unsupported, "masks");
    BitmapShape fields24 = shape(40, 24, 3, 2);
    fields24.compression = 3;
    fields24.masks = {0xFF0000, 0xFF00, 0xFF};
    add("bit fields at 24 bits", fields24, LayoutStatus::Unsupported, "compressed");
    BitmapShape huffman = shape(64, 1, 8, 2);
    // The same compression value 3 means a different coding under a 64-byte header, so it must be
    // refused as compressed instead of being read as bit fields.
    huffman.compression = 3; // Huffman 1D in the OS/2 header
    add("OS/2 Huffman", huffman, LayoutStatus::Unsupported, "compressed");
    BitmapShape rle = shape(40, 8, 3, 2);
    rle.compression = 1;
    add("RLE8", rle, LayoutStatus::Unsupported, "compressed");
    BitmapShape jpeg = shape(40, 24, 3, 2);
    jpeg.compression = 4;
    add("JPEG", jpeg, LayoutStatus::Unsupported, "compressed");
    add("depth 2", shape(40, 2, 3, 2), LayoutStatus::Unsupported, "depth");
    add("depth 0", shape(40, 0, 3, 2), LayoutStatus::Unsupported, "depth");
    // A 12-byte core header cannot describe 16-bit pixels, so this depth is refused there although
    // 16 bits is allowed with a 40-byte header.
    add("depth 16 in a core header", shape(12, 16, 3, 2), LayoutStatus::Unsupported, "depth");
    add("width 0", shape(40, 24, 0, 2), LayoutStatus::Unsupported, "width");
    add("negative width", shape(40, 24, -3, 2), LayoutStatus::Unsupported, "width");
    add("height 0", shape(40, 24, 3, 0), LayoutStatus::Unsupported, "height");
    BitmapShape lowest = shape(40, 24, 3, 2);
    Bytes lowestBytes = buildBitmap(lowest);
    // Writes 0x80000000 little-endian into the height field, whose absolute value does not fit an
    // int32.
    lowestBytes[22] = 0x00, lowestBytes[23] = 0x00, lowestBytes[24] = 0x00, lowestBytes[25] = 0x80;
    cases.push_back({"height INT32_MIN", CarrierFormat::Bitmap, lowestBytes, LayoutStatus::Unsupported, {}, "height"});
    BitmapShape wide = shape(40, 32, 3, 2);
    Bytes wideBytes = buildBitmap(wide);
    // Width and height both become INT32_MAX, so the pixel size far exceeds the file and the case
    // is refused as truncated instead of overflowing.
    wideBytes[18] = 0xFF, wideBytes[19] = 0xFF, wideBytes[20] = 0xFF, wideBytes[21] = 0x7F;
    wideBytes[22] = 0xFF, wideBytes[23] = 0xFF, wideBytes[24] = 0xFF, wideBytes[25] = 0x7F;
    cases.push_back(
        {"absurd width and height", CarrierFormat::Bitmap, wideBytes, LayoutStatus::Unsupported, {}, "truncated"});
    BitmapShape manyColours = shape(40, 8, 3, 2);
    // 300 colours cannot fit an 8-bit index, even with a full 256-entry table stored.
    manyColours.coloursUsed = 300;
    manyColours.paletteEntries = 256;
    add("300 colours at 8 bits", manyColours, LayoutStatus::Unsupported, "colours");
    BitmapShape hugeTable = shape(40, 24, 3, 2);
    // A colour count this large puts the table's end far past the file, which has to be caught as
    // an overlap without the size arithmetic wrapping.
    hugeTable.coloursUsed = 0x40000000;
    hugeTable.paletteEntries = 0;
    add("optional palette larger than the file", hugeTable, LayoutStatus::Unsupported, "overlaps");
    BitmapShape intoHeader = shape(40, 24, 3, 2);
    // Offset 20 points inside the 54 bytes of headers.
    intoHeader.pixelOffset = 20;
    add("pixel offset inside the headers", intoHeader, LayoutStatus::Unsupported, "overlaps");
    BitmapShape pastEnd = shape(40, 24, 3, 2);
    pastEnd.pixelOffset = 100000;
    add("pixel offset past the end", pastEnd, LayoutStatus::Unsupported, "past the end");
    add("header size 41", shape(41, 24, 3, 2), LayoutStatus::Unsupported, "header size");
    BitmapShape bare = shape(40, 8, 3, 2);
    // Without the 14-byte file header the data starts at the info header, so the BM magic check is
    // what rejects it.
    bare.fileHeader = false;
    add("bare bitmap without file header", bare, LayoutStatus::Unsupported, "BM");

    Bytes truncated = buildBitmap(shape(40, 24, 3, 2));
    truncated.pop_back();
    cases.push_back(
        {"last pixel byte missing", CarrierFormat::Bitmap, truncated, LayoutStatus::Unsupported, {}, "truncated"});
    // A 124-byte header cut to 60 bytes ends before the header itself does.
    cases.push_back({"header cut short",
                     CarrierFormat::Bitmap,
                     slice(buildBitmap(shape(124, 24, 3, 2)), 0, 60),
                     LayoutStatus::Unsupported,
                     {},
                     "past the end"});
    // Ten bytes are shorter than the 14-byte file header.
    cases.push_back({"ten bytes",
                     CarrierFormat::Bitmap,
                     Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0},
                     LayoutStatus::Unsupported,
                     {},
                     "short"});
    cases.push_back({"empty", CarrierFormat::Bitmap, {}, LayoutStatus::Unsupported, {}, "short"});
    return cases;
}

// WAV cases: plain canonical files, chunk layouts a rewrite can flatten, and formats or damaged
// files that must be refused.
std::vector<LayoutCase> wavCases()
{
    std::vector<LayoutCase> cases;
    auto add = [&](std::string name, Bytes bytes, LayoutStatus expected, Bytes payload, std::string reason = {}) {
        cases.push_back({std::move(name), CarrierFormat::Wav, std::move(bytes), expected, std::move(payload), reason});
    };
    // A default WavFormat stands for the 16-bit PCM case; the others change only the fields that
    // differ from it.
    WavFormat pcm16;
    WavFormat pcm8;
    pcm8.bitsPerSample = 8;
    WavFormat stereo16;
    stereo16.channels = 2;
    WavFormat alaw;
    alaw.tag = 6;
    alaw.bitsPerSample = 8;
    WavFormat float32;
    float32.tag = 3;
    float32.bitsPerSample = 32;
    const Bytes samples = pattern(200);
    // Float samples that SoX reads back exactly: i / 64 for i = -25..24.
    Bytes floats;
    // Fifty floats of four bytes give 200 bytes, the same size as the PCM samples.
    for (int index = -25; index < 25; ++index) {
        const float value = float(index) / 64.0f;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        put32(floats, bits);
    }
    const Bytes floatData = riffChunk("data", floats);
    const Bytes oddSamples = pattern(201);
    const Bytes fmt16 = riffChunk("fmt ", wavFormatBody(pcm16));
    const Bytes data = riffChunk("data", samples);
    // A LIST INFO chunk holding one ICMT comment, a metadata chunk a plain file has no room for.
    const Bytes list = riffChunk("LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 4, 0, 0, 0, 'd', 'e', 'm', 'o'});
    // A fact chunk holding a 4-byte value; any chunk besides fmt and data means the file needs a
    // rewrite.
    const Bytes fact = riffChunk("fact", Bytes{100, 0, 0, 0});

    add("16-bit PCM", riffWave({fmt16, data}), LayoutStatus::Plain, samples);
    add("8-bit, odd size with pad byte",
        riffWave({riffChunk("fmt ", wavFormatBody(pcm8)), riffChunk("data", oddSamples)}), LayoutStatus::Plain,
        oddSamples);
    add("A-law", riffWave({riffChunk("fmt ", wavFormatBody(alaw)), data}), LayoutStatus::Plain, samples);
    add("float", riffWave({riffChunk("fmt ", wavFormatBody(float32)), floatData}), LayoutStatus::Plain, floats);

    add("LIST before the data", riffWave({fmt16, list, data}), LayoutStatus::NeedsRewrite, samples);
    add("LIST after the data", riffWave({fmt16, data, list}), LayoutStatus::NeedsRewrite, samples);
    add("fact chunk", riffWave({fmt16, fact, data}), LayoutStatus::NeedsRewrite, samples);
    // Chunk order matters: the plain layout needs fmt first and data right after it.
    add("fmt chunk after the data", riffWave({data, fmt16}), LayoutStatus::NeedsRewrite, samples);
    Bytes fmt18 = wavFormatBody(float32);
    // Appending a zero extension size turns the 16-byte float fmt body into an 18-byte one.
    put16(fmt18, 0);
    add("18-byte fmt chunk", riffWave({riffChunk("fmt ", fmt18), fact, floatData}), LayoutStatus::NeedsRewrite, floats);
    // The extensible fmt chunk must be rewritten as a 16-byte one whose tag comes from its
    // sub-format.
    add("extensible PCM", riffWave({riffChunk("fmt ", wavExtensibleBody(stereo16, 1)), data}),
        LayoutStatus::NeedsRewrite, samples);
    add("extensible float", riffWave({riffChunk("fmt ", wavExtensibleBody(float32, 3)), fact, floatData}),
        LayoutStatus::NeedsRewrite, floats);
    // A RIFF size that disagrees with the file length is repaired by the rewrite, not refused.
    add("wrong RIFF size", riffWave({fmt16, data}, 0xFFFFFFFF), LayoutStatus::NeedsRewrite, samples);
    Bytes junk = riffWave({fmt16, data});
    junk.insert(junk.end(), {1, 2, 3});
    add("stray bytes after the last chunk", junk, LayoutStatus::NeedsRewrite, samples);
    Bytes noPad = riffWave({riffChunk("fmt ", wavFormatBody(pcm8)), riffChunk("data", oddSamples)});
    noPad.pop_back();
    // Removing the pad byte of an odd 201-byte data chunk leaves a file that is one byte short of
    // the plain layout.
    add("odd data size without its pad byte", noPad, LayoutStatus::NeedsRewrite, oddSamples);
    // The data chunk declares 1000 bytes but holds 200; the rewrite keeps only the whole blocks
    // actually present.
    Bytes overlong = riffWave({riffChunk("fmt ", wavFormatBody(stereo16)), riffChunk("data", samples, 1000)});
    overlong.resize(overlong.size() - 2); // 198 bytes present: 49 whole blocks of 4 bytes
    add("data size larger than the file", overlong, LayoutStatus::NeedsRewrite, slice(samples, 0, 196));
    // A chunk after the data may run past the end of the file; the samples are already complete,
    // so the file is still rewritten.
    Bytes bogusTail = riffWave({fmt16, data, riffChunk("junk", Bytes{1, 2}, 5000)});
    add("chunk after the data runs past the end", bogusTail, LayoutStatus::NeedsRewrite, samples);

    Bytes rifx = riffWave({fmt16, data});
    // RIFX is the big-endian RIFF variant and is refused by the same RIFF WAVE check as AVI.
    rifx[3] = 'X';
    add("RIFX", rifx, LayoutStatus::Unsupported, {}, "RIFF WAVE");
    Bytes avi = riffWave({fmt16, data});
    avi[8] = 'A', avi[9] = 'V', avi[10] = 'I', avi[11] = ' ';
    add("AVI", avi, LayoutStatus::Unsupported, {}, "RIFF WAVE");
    add("no fmt chunk", riffWave({list, data}), LayoutStatus::Unsupported, {}, "no fmt");
    add("no data chunk", riffWave({fmt16, list}), LayoutStatus::Unsupported, {}, "no data");
    // Fourteen bytes lack the bits-per-sample field, so the fmt chunk is too short to use.
    add("14-byte fmt chunk", riffWave({riffChunk("fmt ", slice(wavFormatBody(pcm16), 0, 14)), data}),
        LayoutStatus::Unsupported, {}, "shorter");
    WavFormat adpcm = pcm16;
    adpcm.tag = 2;
    adpcm.bitsPerSample = 4;
    add("MS ADPCM", riffWave({riffChunk("fmt ", wavFormatBody(adpcm)), data}), LayoutStatus::Unsupported, {},
        "audio format 2");
    add("extensible ADPCM", riffWave({riffChunk("fmt ", wavExtensibleBody(stereo16, 2)), data}),
        LayoutStatus::Unsupported, {}, "sub-format 2");
    add("extensible with an unknown GUID", riffWave({riffChunk("fmt ", wavExtensibleBody(stereo16, 1, false)), data}),
        LayoutStatus::Unsupported, {}, "sub-format");
    Bytes shortExtensible = wavFormatBody(stereo16);
    // Tag 0xFFFE marks the extensible format, but a zero extension size leaves no sub-format to
    // read.
    shortExtensible[0] = 0xFE, shortExtensible[1] = 0xFF;
    put16(shortExtensible, 0);
    add("extensible without sub-format", riffWave({riffChunk("fmt ", shortExtensible), data}),
        LayoutStatus::Unsupported, {}, "sub-format");
    WavFormat silent = pcm16;
    silent.channels = 0;
    // Block align is kept at 2 so that only the channel count is wrong.
    silent.blockAlign = 2;
    add("no channels", riffWave({riffChunk("fmt ", wavFormatBody(silent)), data}), LayoutStatus::Unsupported, {},
        "channels");
    WavFormat noBlock = pcm16;
    noBlock.blockAlign = 0;
    add("block align 0", riffWave({riffChunk("fmt ", wavFormatBody(noBlock)), data}), LayoutStatus::Unsupported, {},
        "block align");
    WavFormat twelve = pcm16;
    twelve.bitsPerSample = 12;
    // Block align stays 2, so only the unsupported sample width causes the refusal.
    twelve.blockAlign = 2;
    add("12 bits per sample", riffWave({riffChunk("fmt ", wavFormatBody(twelve)), data}), LayoutStatus::Unsupported, {},
        "bits per sample");
    // A chunk before the data that runs past the end leaves no reachable data chunk, unlike a
    // damaged chunk after the data.
    add("LIST before the data runs past the end", riffWave({fmt16, riffChunk("LIST", Bytes(10, 0), 100000), data}),
        LayoutStatus::Unsupported, {}, "before the data");
    // Cutting the file at 30 bytes ends it inside the fmt body, which needs 16 bytes from offset
    // 20.
    add("fmt chunk runs past the end", slice(riffWave({fmt16, data}), 0, 30), LayoutStatus::Unsupported, {},
        "fmt chunk");
    // The data chunk declares 100 bytes but holds a single one, which a 16-bit mono block of 2
    // bytes cannot fit.
    Bytes halfBlock = riffWave({fmt16, riffChunk("data", Bytes{7}, 100)});
    halfBlock.pop_back(); // drop the pad byte: 1 byte of a 2-byte block
    add("data holds less than one block", halfBlock, LayoutStatus::Unsupported, {}, "no whole sample block");
    // Eight bytes hold only the RIFF header, so there is no WAVE form type to find.
    add("eight bytes", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}, LayoutStatus::Unsupported, {}, "RIFF WAVE");
    return cases;
}

// VOC cases: single-block files that are already plain, files whose sound blocks can be merged
// into one, and block kinds or formats that must be refused.
std::vector<LayoutCase> vocCases()
{
    std::vector<LayoutCase> cases;
    auto add = [&](std::string name, Bytes bytes, LayoutStatus expected, Bytes payload, std::string reason = {}) {
        cases.push_back({std::move(name), CarrierFormat::Voc, std::move(bytes), expected, std::move(payload), reason});
    };
    // Whole 16-bit samples, so that SoX gives back every byte of the type 9 cases.
    const Bytes first = pattern(300, 1);
    const Bytes second = pattern(102, 2);
    // Merged cases expect the samples of both blocks in order, 402 bytes in all.
    const Bytes both = concat({first, second});
    const Bytes terminator{0};

    add("one type 1 block", concat({vocHeader(), vocSound(first)}), LayoutStatus::Plain, first);
    add("one type 9 block", concat({vocHeader(), vocSoundNew(first)}), LayoutStatus::Plain, first);

    // A single terminator after the only block is still plain, matching the second branch of the
    // size check in plainPayload.
    add("terminator, as sox writes", concat({vocHeader(), vocSound(first), terminator}), LayoutStatus::Plain, first);
    add("two type 1 blocks", concat({vocHeader(), vocSound(first), vocSound(second), terminator}),
        LayoutStatus::NeedsRewrite, both);
    // A type 2 block continues the previous sound block and is merged into it.
    add("continuation block", concat({vocHeader(), vocSound(first), vocBlock(2, second)}), LayoutStatus::NeedsRewrite,
        both);
    // The reserved bytes of the second type 9 block differ from the first, but its sound format
    // matches, so the two blocks can still be merged.
    add("two type 9 blocks, reserved bytes differ",
        concat({vocHeader(), vocSoundNew(first), vocSoundNew(second, 8000, 16, 1, 4, 0x12345678)}),
        LayoutStatus::NeedsRewrite, both);
    // Marker and text blocks carry no samples; the rewrite drops them and keeps the sound blocks
    // in order.
    add("marker and text blocks",
        concat({vocHeader(), vocBlock(5, Bytes{'h', 'i', 0}), vocSound(first), vocBlock(4, Bytes{1, 0}),
                vocBlock(2, second), terminator}),
        LayoutStatus::NeedsRewrite, both);
    // A header longer than 26 bytes is rewritten back to 26 bytes.
    add("longer header", concat({vocHeader(32), vocSound(first)}), LayoutStatus::NeedsRewrite, first);
    add("bytes after the terminator", concat({vocHeader(), vocSound(first), terminator, Bytes{9, 9, 9}}),
        LayoutStatus::NeedsRewrite, first);

    Bytes badMagic = concat({vocHeader(), vocSound(first)});
    badMagic[0] = 'c';
    add("wrong magic", badMagic, LayoutStatus::Unsupported, {}, "Creative");
    // Twenty bytes are too short for the header's own size and version fields, which end at 26.
    add("header size 20", concat({vocHeader(20), vocSound(first)}), LayoutStatus::Unsupported, {}, "header size");
    Bytes longHeader = concat({vocHeader(), vocSound(first)});
    longHeader[20] = 0xA0, longHeader[21] = 0x0F; // 4000
    add("header size past the end", longHeader, LayoutStatus::Unsupported, {}, "header size");
    // Silence, repeat and extended blocks change how the samples play, so their files are refused
    // instead of losing meaning.
    add("silence", concat({vocHeader(), vocSound(first), vocBlock(3, Bytes{100, 0, 131})}), LayoutStatus::Unsupported,
        {}, "silence");
    add("repeat", concat({vocHeader(), vocBlock(6, Bytes{2, 0}), vocSound(first), vocBlock(7, {})}),
        LayoutStatus::Unsupported, {}, "repeat");
    add("extended block", concat({vocHeader(), vocBlock(8, Bytes{0, 0, 0, 1}), vocSound(first)}),
        LayoutStatus::Unsupported, {}, "extended");
    // Blocks can only be merged when they share one sound format; a different divisor, block type
    // or rate is refused.
    add("different divisors", concat({vocHeader(), vocSound(first), vocSound(second, 156)}), LayoutStatus::Unsupported,
        {}, "another sound format");
    add("type 1 and type 9", concat({vocHeader(), vocSound(first), vocSoundNew(second, 8000, 8, 1, 0)}),
        LayoutStatus::Unsupported, {}, "another sound format");
    add("type 9 blocks of different rates", concat({vocHeader(), vocSoundNew(first), vocSoundNew(second, 11025)}),
        LayoutStatus::Unsupported, {}, "another sound format");
    // A continuation block with no sound block before it has nothing to continue.
    add("continuation first", concat({vocHeader(), vocBlock(2, second), vocSound(first)}), LayoutStatus::Unsupported,
        {}, "continues");
    // Cutting at 200 bytes ends the file inside the declared 302-byte sound block.
    add("block runs past the end", slice(concat({vocHeader(), vocSound(first)}), 0, 200), LayoutStatus::Unsupported, {},
        "past the end");
    // The trailing bytes start a type 2 block header but stop after two of its four bytes.
    add("block header cut short", concat({vocHeader(), vocSound(first), Bytes{2, 5}}), LayoutStatus::Unsupported, {},
        "truncated");
    // Each of these files holds no sample bytes at all.
    add("terminator only", concat({vocHeader(), terminator}), LayoutStatus::Unsupported, {}, "no sound");
    add("header only", vocHeader(), LayoutStatus::Unsupported, {}, "no sound");
    add("type 1 block without samples", concat({vocHeader(), vocSound({})}), LayoutStatus::Unsupported, {}, "no sound");
    // A type 1 block of one byte cannot even hold its 2 parameter bytes, and eight bytes are short
    // of the 12 that a type 9 block needs.
    add("type 1 block of one byte", concat({vocHeader(), vocBlock(1, Bytes{131})}), LayoutStatus::Unsupported, {},
        "too short");
    add("type 9 block of eight bytes", concat({vocHeader(), vocBlock(9, Bytes(8, 1))}), LayoutStatus::Unsupported, {},
        "too short");
    add("unknown block type", concat({vocHeader(), vocSound(first), vocBlock(10, Bytes{1})}), LayoutStatus::Unsupported,
        {}, "unknown");
    // The file ends inside the 20-byte magic, so the Creative check fails first.
    add("short file", slice(vocHeader(), 0, 20), LayoutStatus::Unsupported, {}, "Creative");
    return cases;
}

// Each test gets its own TempFolder for the source, target and renamed files it writes.
class CarrierLayoutTest : public ::testing::Test
{
protected:
    // Inspects the case's bytes, rewrites them, and checks the result; returns the plain file.
    std::string checkCase(const LayoutCase& item, const std::string& stem)
    {
        // The source goes to disk first because both functions under test take paths, not bytes.
        const std::string source = writeFile(m_folder.file(stem + ".in"), item.bytes);
        auto info = InspectCarrierLayout(source, item.format);
        // An error here means the file could not be inspected at all, which is different from a
        // clean Unsupported status.
        if (info.isError()) {
            ADD_FAILURE() << info.error().message;
            return {};
        }
        EXPECT_EQ(statusName(info.value().status), std::string(statusName(item.expected))) << info.value().reason;
        const std::string target = m_folder.file(stem + ".plain");
        // The target is created empty before the rewrite, as every test in this document does.
        writeFile(target, {});
        auto written = WritePlainCarrier(source, target, item.format);
        // An Unsupported file must carry the expected reason text and must also be refused by
        // WritePlainCarrier.
        if (item.expected == LayoutStatus::Unsupported) {
            EXPECT_NE(info.value().reason.find(item.reason), std::string::npos) << info.value().reason;
            EXPECT_TRUE(written.isError());
            return {};
        }
        if (written.isError()) {
            ADD_FAILURE() << written.error().message;
            return {};
        }
        const Bytes plain = readFile(target);
        // The length predicted by the inspection must match what the rewrite produced.
        EXPECT_EQ(plain.size(), info.value().plainLength);
        if (item.expected == LayoutStatus::Plain) {
            // A Plain source is copied unchanged instead of being rebuilt from its fields.
            EXPECT_EQ(plain, item.bytes) << "a plain carrier is copied as it is";
        }
        // The strict header checks apply only to NeedsRewrite cases, since a copied file keeps the
        // source's own size and reserved fields.
        EXPECT_EQ(plainPayload(item.format, plain, item.expected == LayoutStatus::NeedsRewrite), item.payload);
        // A second inspection of the result must report Plain with the same length, so a rewrite
        // never needs another rewrite.
        auto again = InspectCarrierLayout(target, item.format);
        EXPECT_FALSE(again.isError());
        if (!again.isError()) {
            EXPECT_EQ(again.value().status, LayoutStatus::Plain) << again.value().reason;
            EXPECT_EQ(again.value().plainLength, plain.size());
        }
        EXPECT_EQ(readFile(source), item.bytes) << "the source is never changed";
        // The returned path tells the caller the case produced a plain file worth decoding; an
        // empty string means it did not.
        return target;
    }

    TempFolder m_folder;
};

// Every case is checked against the tools that would open the file later: the plain layout must
// decode to the same picture as the original, or to exactly the sample bytes kept.
TEST_F(CarrierLayoutTest, InlineCasesAreClassifiedAndRewrittenFaithfully)
{
    std::vector<LayoutCase> cases = bitmapCases();
    // Runs every bitmap case first, then the WAV cases, then the VOC cases, numbering the files in
    // that order.
    for (auto& more : {wavCases(), vocCases()})
        cases.insert(cases.end(), more.begin(), more.end());
    int index = 0;
    for (const LayoutCase& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string plain = checkCase(item, "case" + std::to_string(index++));
        // Cases that were refused, or that already failed in checkCase, have no plain file to
        // decode.
        if (plain.empty())
            continue;
        if (item.format == CarrierFormat::Bitmap) {
            ToolResult rewritten = decodePicture(plain);
            EXPECT_EQ(rewritten.exitStatus, 0);
            EXPECT_FALSE(rewritten.output.empty());
            // The decoded picture is compared only where ImageMagick reads the source correctly;
            // otherwise the plain file just has to decode.
            if (item.toolReadsSource) {
                const std::string source = writeFile(m_folder.file("decoded.bmp"), item.bytes);
                EXPECT_EQ(rewritten.output, decodePicture(source).output);
            }
        } else {
            // The file gets a .wav or .voc extension before the sound decoder runs.
            const std::string named = plain + (item.format == CarrierFormat::Wav ? ".wav" : ".voc");
            std::filesystem::rename(plain, named);
            ToolResult decoded = decodeSound(named);
            EXPECT_EQ(decoded.exitStatus, 0);
            // The decoded sound must be exactly the expected payload, so the rewrite can neither
            // lose nor reorder samples.
            EXPECT_EQ(decoded.output, item.payload);
        }
    }
}

TEST_F(CarrierLayoutTest, FilesWrittenByImageMagickAndSox)
{
    // Each real file is described by its expected status and the offset and length of its pixels
    // or samples in the original.
    struct FixtureCase
    {
        const char* name;
        CarrierFormat format;
        LayoutStatus expected;
        size_t payloadOffset;
        size_t payloadSize;
    };
    // The bitmap offsets follow the header sizes: 1078 is 54 plus 256 colours of 4 bytes, 118 is
    // 54 plus 16 colours, and 138 is the 14-byte file header plus a 124-byte V5 header.
    const FixtureCase fixtures[] = {
        {"plasma_v5_24bit.bmp", CarrierFormat::Bitmap, LayoutStatus::NeedsRewrite, 138, 40 * 30 * 3},
        {"plasma_8bit.bmp", CarrierFormat::Bitmap, LayoutStatus::Plain, 1078, 40 * 23},
        {"plasma_4bit.bmp", CarrierFormat::Bitmap, LayoutStatus::Plain, 118, 20 * 23},
        {"plasma_8bit_rle.bmp", CarrierFormat::Bitmap, LayoutStatus::Unsupported, 0, 0},
        {"tone_16bit_list.wav", CarrierFormat::Wav, LayoutStatus::NeedsRewrite, 44, 4800},
        {"tone_24bit_stereo.wav", CarrierFormat::Wav, LayoutStatus::NeedsRewrite, 80, 2400},
        {"tone_8bit.voc", CarrierFormat::Voc, LayoutStatus::Plain, 32, 2400},
    };
    int index = 0;
    for (const FixtureCase& entry : fixtures) {
        SCOPED_TRACE(entry.name);
        const Bytes bytes = readFile(fixture(entry.name));
        ASSERT_FALSE(bytes.empty());
        // The reason "compressed" matters only for the RLE fixture, which is the one Unsupported
        // entry.
        LayoutCase item{
            entry.name,  entry.format, bytes, entry.expected, slice(bytes, entry.payloadOffset, entry.payloadSize),
            "compressed"};
        const std::string plain = checkCase(item, "fixture" + std::to_string(index++));
        if (plain.empty())
            continue;
        if (entry.format == CarrierFormat::Bitmap) {
            const std::string named = plain + ".bmp";
            std::filesystem::rename(plain, named);
            // The plain file has to pass identify as well as decode to the same picture as the
            // fixture.
            EXPECT_TRUE(identifyAccepts(named));
            EXPECT_EQ(decodePicture(named).output, decodePicture(fixture(entry.name)).output);
        } else {
            const std::string named = plain + (entry.format == CarrierFormat::Wav ? ".wav" : ".voc");
            std::filesystem::rename(plain, named);
            EXPECT_TRUE(soxAccepts(named));
            // The plain sound has to match both the fixture's own decoding and the sample bytes
            // sliced from it.
            EXPECT_EQ(decodeSound(named).output, decodeSound(fixture(entry.name)).output);
            EXPECT_EQ(decodeSound(named).output, item.payload);
        }
    }
}

TEST_F(CarrierLayoutTest, ExtensibleWavGetsItsSubFormatAsTag)
{
    // The extensible 24-bit stereo fixture must come out as a plain PCM fmt chunk.
    const std::string target = writeFile(m_folder.file("plain.wav"), {});
    ASSERT_FALSE(WritePlainCarrier(fixture("tone_24bit_stereo.wav"), target, CarrierFormat::Wav).isError());
    const Bytes plain = readFile(target);
    EXPECT_EQ(get16(plain, 20), 1u); // PCM
    EXPECT_EQ(get16(plain, 22), 2u); // channels
    EXPECT_EQ(get32(plain, 24), 8000u);
    // The byte rate is 8000 frames times 6 bytes per frame, and 6 is 2 channels of 3 bytes each.
    EXPECT_EQ(get32(plain, 28), 48000u);
    EXPECT_EQ(get16(plain, 32), 6u);
    EXPECT_EQ(plain.at(34), 24); // the carrier code reads the sample size from this byte
    // sox --i -s prints the sample count per channel: 2400 data bytes divided by 6 bytes per frame
    // gives 400.
    EXPECT_EQ(runTool("/usr/bin/sox --i -s " + shellQuoted(target)).output, (Bytes{'4', '0', '0', '\n'}));
}

TEST_F(CarrierLayoutTest, VocRewriteKeepsVersionAndFirstBlockFormat)
{
    // The source has a 40-byte header, a type 1 block with parameters 156 and 0, a continuation
    // block and a terminator.
    Bytes source = concat({vocHeader(40), vocSound(pattern(10), 156, 0), vocBlock(2, pattern(5)), Bytes{0}});
    source[22] = 0x14, source[23] = 0x01, source[24] = 0x1F, source[25] = 0x11; // version 1.20 and its checksum
    const std::string input = writeFile(m_folder.file("in.voc"), source);
    const std::string target = writeFile(m_folder.file("out.voc"), {});
    ASSERT_FALSE(WritePlainCarrier(input, target, CarrierFormat::Voc).isError());
    // The first 20 bytes, the magic, are kept; the header size becomes 26 and the version and
    // checksum are copied.
    Bytes expected = slice(source, 0, 20);
    // The one merged type 1 block has size 17: its 2 parameter bytes plus 10 and 5 samples, with
    // the first block's 156 and 0 kept.
    expected.insert(expected.end(), {26, 0, 0x14, 0x01, 0x1F, 0x11, 1, 17, 0, 0, 156, 0});
    append(expected, pattern(10));
    append(expected, pattern(5));
    expected.push_back(0); // the terminator that ends the file
    EXPECT_EQ(readFile(target), expected);
}

TEST_F(CarrierLayoutTest, BitmapRewriteHeaderFields)
{
    // A 4-bit picture with a 12-byte core header, which must be widened to a 40-byte header with
    // 4-byte colour entries.
    BitmapShape shape;
    shape.headerSize = 12;
    shape.bitCount = 4;
    shape.width = 5;
    shape.height = 3;
    const Bytes source = buildBitmap(shape);
    const std::string input = writeFile(m_folder.file("core.bmp"), source);
    const std::string target = writeFile(m_folder.file("plain.bmp"), {});
    ASSERT_FALSE(WritePlainCarrier(input, target, CarrierFormat::Bitmap).isError());
    const Bytes plain = readFile(target);
    // 64 bytes of palette for 16 colours, then 3 rows of 4 bytes each, since 5 pixels at 4 bits
    // take 3 bytes padded to 4.
    ASSERT_EQ(plain.size(), 54u + 64 + 12);
    // The pixels start at 54 + 64 = 118.
    EXPECT_EQ(get32(plain, 10), 118u);
    EXPECT_EQ(get32(plain, 18), 5u);
    EXPECT_EQ(get32(plain, 22), 3u);
    // The rewritten header writes one plane and keeps the source's 4-bit depth.
    EXPECT_EQ(get16(plain, 26), 1u);
    EXPECT_EQ(get16(plain, 28), 4u);
    EXPECT_EQ(get32(plain, 34), 12u);
    // Colours used is written out as the full 16 entries.
    EXPECT_EQ(get32(plain, 46), 16u);
    // Core colour entries are blue, green, red; the plain table widens them with a zero byte.
    for (size_t entry = 0; entry < 16; ++entry) {
        SCOPED_TRACE(entry);
        // The source's core table starts at 26, after the 14-byte file header and the 12-byte core
        // header, and uses 3 bytes per entry.
        EXPECT_EQ(slice(plain, 54 + 4 * entry, 4), concat({slice(source, 26 + 3 * entry, 3), Bytes{0}}));
    }
}

TEST_F(CarrierLayoutTest, RefusesBadRequests)
{
    const Bytes sound = concat({vocHeader(), vocSound(pattern(50)), Bytes{0}});
    const std::string source = writeFile(m_folder.file("in.voc"), sound);

    // A missing file is an error, not an Unsupported status.
    auto missing = InspectCarrierLayout(m_folder.file("missing.voc"), CarrierFormat::Voc);
    EXPECT_TRUE(missing.isError());

    // Writing onto the source is refused, whether the same path is used directly or reached
    // through a symbolic link.
    EXPECT_TRUE(WritePlainCarrier(source, source, CarrierFormat::Voc).isError());
    const std::string sameThroughLink = m_folder.file("link.voc");
    std::filesystem::create_symlink(source, sameThroughLink);
    EXPECT_TRUE(WritePlainCarrier(source, sameThroughLink, CarrierFormat::Voc).isError());
    // A refused request must leave the source bytes as they were.
    EXPECT_EQ(readFile(source), sound);

    // A target in a folder that does not exist must fail instead of being created.
    EXPECT_TRUE(WritePlainCarrier(source, m_folder.file("no/such/folder.voc"), CarrierFormat::Voc).isError());

    const std::string picture = writeFile(m_folder.file("rle.bmp"), readFile(fixture("plasma_8bit_rle.bmp")));
    const std::string target = writeFile(m_folder.file("out.bmp"), {});
    // An RLE picture is refused with the same reason text that the inspection gives.
    auto refused = WritePlainCarrier(picture, target, CarrierFormat::Bitmap);
    ASSERT_TRUE(refused.isError());
    EXPECT_NE(refused.error().message.find("compressed"), std::string::npos) << refused.error().message;
}

// A VOC file whose blocks together hold more samples than one block can: made sparse, so that the
// 16 MB of samples cost nothing.
TEST_F(CarrierLayoutTest, VocSamplesBeyondOneBlockAreUnsupported)
{
    const std::string path = m_folder.file("long.voc");
    {
        // The first block declares the largest 24-bit size, 0xFFFFFF, but only its first two bytes
        // are written.
        Bytes start = concat({vocHeader(), vocBlock(1, Bytes{131, 0}, 0xFFFFFF)});
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(start.data()), std::streamsize(start.size()));
        // Seeking to the end of the declared block before writing leaves a hole, so the file is
        // sparse and its 16 MB cost no disk space.
        out.seekp(26 + 4 + 0xFFFFFF);
        // A continuation block adds one more sample, so the merged samples no longer fit the
        // 24-bit size of a single block.
        const Bytes more = vocBlock(2, Bytes{0x80});
        out.write(reinterpret_cast<const char*>(more.data()), std::streamsize(more.size()));
    }
    auto info = InspectCarrierLayout(path, CarrierFormat::Voc);
    ASSERT_FALSE(info.isError());
    EXPECT_EQ(info.value().status, LayoutStatus::Unsupported);
    EXPECT_NE(info.value().reason.find("one block"), std::string::npos) << info.value().reason;

    // Cutting the file right after the first block removes the continuation, and the lone
    // full-size block is plain.
    std::filesystem::resize_file(path, 26 + 4 + 0xFFFFFF);
    info = InspectCarrierLayout(path, CarrierFormat::Voc);
    ASSERT_FALSE(info.isError());
    EXPECT_EQ(info.value().status, LayoutStatus::Plain);
}

} // namespace
