// The graphic converter: GIF and PCX pictures into 24-bit bitmaps, pixel for pixel as ImageMagick
// decodes them, and hostile files refused without harm.

#include "providers/CPictureConverterComponent.h"
#include "components/ComponentCalls.h"
#include "providers/GifDecoder.h"
#include "providers/PcxDecoder.h"
#include "platform/FileSystem.h"
#include "platform/ScriptedUserInterface.h"

#include "ComponentTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>

using namespace devadire;
using namespace devadire::test;

namespace {

using Converter = IGraphicConverterComponent;

std::string fixtureBytes(const std::string& name)
{
    // Reads a fixture file whole, as the byte string the decoders take.
    return readFile(componentFixture(name));
}

PictureDecoding decode(const std::string& bytes, bool gif)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The flag selects the decoder. Both decoders read the bytes in place through the same pointer
    // and length.
    return gif ? DecodeGif(data, bytes.size()) : DecodePcx(data, bytes.size());
}

std::string rgbOf(const CPicture& picture)
{
    // Holds three bytes per pixel, with rows top first. The size_t cast keeps width × height × 3
    // from being computed in 32 bits.
    std::string rgb(size_t(picture.Width()) * picture.Height() * 3, '\0');
    for (uint32_t row = 0; row < picture.Height(); ++row)
        picture.RowAsRgb(row, reinterpret_cast<uint8_t*>(&rgb[size_t(row) * picture.Width() * 3]));
    return rgb;
}

void put16(std::string& bytes, size_t at, uint16_t value)
{
    // Stores the value little-endian, low byte first, as GIF and PCX headers need.
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// A GIF header: logical screen and, when `tableBits` > 0, a global table of 2^tableBits colours.
std::string gifHeader(uint16_t width, uint16_t height, int tableBits)
{
    std::string bytes = "GIF89a";
    // Seven zero bytes form the logical screen descriptor: the width at 6, the height at 8, the
    // packed flags at 10, and the background index and aspect byte left at zero.
    bytes.append(7, '\0');
    put16(bytes, 6, width);
    put16(bytes, 8, height);
    if (tableBits > 0) {
        // Bit 7 marks a global table, and the low bits hold its size as a power of two minus one.
        // For tableBits 1 the byte is 0x80, and the table has 2 colours in 6 bytes.
        bytes[10] = char(0x80 | (tableBits - 1));
        for (int i = 0; i < (1 << tableBits); ++i)
            bytes += std::string{char(i * 40), char(i * 20), char(255 - i * 40)};
    }
    return bytes;
}

// An image descriptor without a local table and the start of its data (minimum code size 2).
std::string gifImage(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    // Byte 0 is the image separator, followed by left, top, width and height. The packed byte 9
    // stays zero, so the image has no local table and no interlacing.
    std::string bytes(10, '\0');
    bytes[0] = ',';
    put16(bytes, 1, left);
    put16(bytes, 3, top);
    put16(bytes, 5, width);
    put16(bytes, 7, height);
    return bytes + "\x02";
}

// A 128-byte PCX header.
std::string pcxHeader(uint8_t bits, uint8_t planes, uint16_t width, uint16_t height, uint16_t bytesPerLine)
{
    // The encoding byte is 1, meaning run-length encoded. The window runs from 0 to size minus
    // one, so a width of 4 is stored as 3. Planes sit at 65 and bytes per line at 66. The palette
    // area at 16 is left zero.
    std::string bytes(PCX_HEADER_SIZE, '\0');
    bytes[0] = 0x0A;
    bytes[1] = 5;
    bytes[2] = 1;
    bytes[3] = char(bits);
    put16(bytes, 8, uint16_t(width - 1));
    put16(bytes, 10, uint16_t(height - 1));
    bytes[65] = char(planes);
    put16(bytes, 66, bytesPerLine);
    return bytes;
}

// Where the first image descriptor of a GIF starts (after the global table and any extensions).
size_t firstImageDescriptor(const std::string& gif)
{
    // The search starts after the 13-byte header. A global table adds 3 × 2^(N+1) bytes, so packed
    // bits 0x87 add 3 << 8 = 768 bytes.
    size_t at = 13;
    if (uint8_t(gif[10]) & 0x80)
        at += 3u << ((uint8_t(gif[10]) & 7) + 1);
    while (at < gif.size() && gif[at] == '!') {
        // Each extension skips its introducer and label, then every length-prefixed sub-block up
        // to and past the zero terminator.
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += uint8_t(gif[at]) + 1;
        ++at;
    }
    return at;
}

// Converts through the same system call as the program does, with a scripted user interface, so
// tests can also check that no message box was raised.
struct ConverterSet
{
    CComponentSet components;
    platform::ScriptedUserInterface userInterface;

    ConverterSet()
    {
        components.SetGraphicConverterFactory([] { return std::make_shared<CPictureConverterComponent>(); });
        EXPECT_TRUE(components.Create(ComponentKind::GraphicConverter));
    }
    uint8_t Convert(const std::string& source, const std::string& target)
    {
        return ConvertGraphic(components, userInterface, source, target);
    }
};

} // namespace

TEST(PictureConverter, ConvertsLikeImageMagickDecodes)
{
    const char* fixtures[] = {"plasma_64.gif", "plasma_interlaced.gif", "plasma_8bit.pcx", "plasma_24bit.pcx"};
    ConverterSet set;
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const std::string source = componentFixture(name);
        const std::string target = folder.file("picture.bmp");
        // Each fixture is a 37 × 23 picture, and each is converted to a bitmap through the system
        // call.
        ASSERT_EQ(set.Convert(source, target), Converter::CONVERSION_OK);

        uint32_t width = 0, height = 0;
        const std::string converted = bitmapRgb(readFile(target), width, height);
        ASSERT_FALSE(converted.empty()) << "not a 24-bit bitmap with a 40-byte header";
        EXPECT_EQ(width, 37u);
        EXPECT_EQ(height, 23u);
        // ImageMagick's raw 8-bit RGB output is compared byte for byte with the converted pixels,
        // so both must use the same row order.
        const ToolResult reference = runTool("/usr/bin/convert " + shellQuoted(source) + " -depth 8 rgb:-");
        ASSERT_EQ(reference.exitStatus, 0);
        EXPECT_TRUE(converted == reference.output) << "the pixels differ from ImageMagick's";
        EXPECT_EQ(runTool("/usr/bin/identify " + shellQuoted(target)).exitStatus, 0);
        // The query must accept both the original source and the bitmap written from it.
        EXPECT_EQ(set.components.GraphicConverter()->QueryImage(target), 1);
        EXPECT_EQ(set.components.GraphicConverter()->QueryImage(source), 1);
    }
    EXPECT_TRUE(set.userInterface.messageBoxes().empty());
}

TEST(PictureConverter, PcxVariantsWithTheHeaderPalette)
{
    {
        SCOPED_TRACE("1 bit, empty palette: black and white; runs across scan lines");
        // The picture is 10 × 2 at one bit and one plane, with 2 bytes per line. That makes 4
        // decoded bytes, of which each line uses only 10 of its 16 bits.
        std::string pcx = pcxHeader(1, 1, 10, 2, 2);
        pcx += "\xAA\xC1\xC0"; // 1010101011.......
        pcx += "\xC2";
        pcx += '\0'; // two zero bytes: the second line all black
        PictureDecoding decoding = decode(pcx, false);
        ASSERT_EQ(decoding.failure, PictureFailure::None) << decoding.message;
        const std::string rgb = rgbOf(decoding.picture);
        const std::string white(3, '\xFF'), black(3, '\0');
        std::string expected;
        for (char bit : std::string("1010101011") + std::string("0000000000"))
            expected += bit == '1' ? white : black;
        // The header palette is all zeros, yet the result is pure white and black: a one-bit
        // single-plane picture does not take its colours from that palette.
        EXPECT_EQ(rgb, expected);
    }
    {
        SCOPED_TRACE("1 bit in 4 planes: 16 colours");
        std::string pcx = pcxHeader(1, 4, 8, 1, 1);
        // Fills 16 header palette entries starting at offset 16, with index i giving the colour (i
        // × 16, i × 8, 255 - i × 16).
        for (int i = 0; i < 16; ++i) {
            pcx[16 + 3 * i] = char(i * 16);
            pcx[17 + 3 * i] = char(i * 8);
            pcx[18 + 3 * i] = char(255 - i * 16);
        }
        pcx += "\xC1\xF0\xC1\xCC\xAA";
        pcx += '\0';
        PictureDecoding decoding = decode(pcx, false);
        ASSERT_EQ(decoding.failure, PictureFailure::None) << decoding.message;
        const std::string rgb = rgbOf(decoding.picture);
        // Each pixel's index is built from one bit in each of the four planes. It is checked
        // through the palette colour it selects.
        const int expected[] = {7, 3, 5, 1, 6, 2, 4, 0};
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(uint8_t(rgb[3 * x]), expected[x] * 16);
            EXPECT_EQ(uint8_t(rgb[3 * x + 1]), expected[x] * 8);
            EXPECT_EQ(uint8_t(rgb[3 * x + 2]), 255 - expected[x] * 16);
        }
    }
}

TEST(PictureConverter, GifImageIsPlacedOnItsScreen)
{
    // The fixture's image moved 30 pixels to the right: the rest of it is clipped, the uncovered
    // part shows the background colour.
    std::string gif = fixtureBytes("plasma_64.gif");
    // Finds the first image descriptor in the fixture, so its left offset can be rewritten in
    // place.
    const size_t descriptor = firstImageDescriptor(gif);
    ASSERT_EQ(gif[descriptor], ',');
    put16(gif, descriptor + 1, 30);
    PictureDecoding moved = decode(gif, true);
    ASSERT_EQ(moved.failure, PictureFailure::None) << moved.message;
    PictureDecoding original = decode(fixtureBytes("plasma_64.gif"), true);
    ASSERT_EQ(original.failure, PictureFailure::None);

    const std::string before = rgbOf(original.picture), after = rgbOf(moved.picture);
    // Byte 11 of the screen descriptor is the background index. Its colour sits in the global
    // table, which starts at offset 13.
    const uint8_t background = uint8_t(gif[11]);
    const std::string backgroundColour = gif.substr(13 + 3 * background, 3);
    for (uint32_t row = 0; row < 23; ++row) {
        SCOPED_TRACE(row);
        const size_t line = size_t(row) * 37 * 3;
        // The first 30 columns of every row are uncovered and must show the background colour.
        for (uint32_t x = 0; x < 30; ++x)
            EXPECT_EQ(after.substr(line + 3 * x, 3), backgroundColour);
        // Only 7 of the 37 columns remain on screen, and they must equal the first 7 pixels of the
        // unmoved image.
        EXPECT_EQ(after.substr(line + 30 * 3, 7 * 3), before.substr(line, 7 * 3));
    }
}

TEST(PictureConverter, AbsurdGifsAreRefused)
{
    const std::string terminator = ";";
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Each case must fail in the decoder itself and in the system call, and out.bmp must never
    // appear. Because it never does, the same target name is safe to reuse in every case.
    const Case cases[] = {
        {"empty", ""},
        {"signature only", "GIF89a"},
        {"not a GIF", "GIF12a" + std::string(40, '\0')},
        {"screen of 65535 x 65535", gifHeader(65535, 65535, 1) + gifImage(0, 0, 1, 1) + "\x01\x04\0;"},
        {"screen wider than the limit", gifHeader(16385, 1, 1) + gifImage(0, 0, 1, 1) + "\x01\x04\0;"},
        {"screen far too large for the file", gifHeader(16384, 16384, 1) + gifImage(0, 0, 1, 1) + "\x01\x04\0;"},
        {"screen without size", gifHeader(0, 10, 1) + gifImage(0, 0, 1, 1) + "\x01\x04\0;"},
        {"image of 60000 x 60000 on a small screen",
         gifHeader(10, 10, 1) + gifImage(0, 0, 60000, 60000) + "\x01\x04\0;"},
        {"image without size", gifHeader(10, 10, 1) + gifImage(0, 0, 0, 5) + "\x01\x04\0;"},
        {"no colour table anywhere", gifHeader(4, 4, 0) + gifImage(0, 0, 4, 4) + "\x02\x4C\x01\0;"},
        {"no image at all", gifHeader(4, 4, 1) + terminator},
        {"extension running past the end", gifHeader(4, 4, 1) + "!\xF9\x04\x01\0\0"},
        {"image data that ends at once", gifHeader(4, 4, 1) + gifImage(0, 0, 4, 4)},
        {"image data shorter than the image", gifHeader(4, 4, 1) + gifImage(0, 0, 4, 4) + "\x01\x04\0;"},
    };
    ConverterSet set;
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PictureDecoding decoding = decode(c.bytes, true);
        EXPECT_NE(decoding.failure, PictureFailure::None);
        const std::string source = folder.file("hostile.gif");
        writeFile(source, c.bytes);
        EXPECT_NE(set.Convert(source, folder.file("out.bmp")), Converter::CONVERSION_OK);
        EXPECT_FALSE(platform::exists(folder.file("out.bmp")));
    }
}

TEST(PictureConverter, AbsurdPcxFilesAreRefused)
{
    // Appends the 0x0C marker and a 768-byte palette, 256 colours of three bytes each, as the end
    // of an 8-bit PCX needs.
    auto withPalette = [](std::string bytes) { return bytes + "\x0C" + std::string(768, '\x10'); };
    std::string reversed = pcxHeader(8, 3, 4, 4, 4);
    // The window's left edge is set to 9 while its right edge stays at 3, so the window runs
    // backwards.
    put16(reversed, 4, 9); // x from 9 to 3
    std::string noEncoding = pcxHeader(8, 3, 4, 4, 4) + std::string(100, '\x01');
    noEncoding[2] = 0;
    std::string notPcx = pcxHeader(8, 3, 4, 4, 4) + std::string(100, '\x01');
    notPcx[0] = 0x0B;
    struct Case
    {
        const char* what;
        std::string bytes;
        // Only the last two cases carry sound headers. The query accepts them even though their
        // data cannot be decoded.
        bool headerUsable = false; // the query reads headers only
    };
    const Case cases[] = {
        {"empty", ""},
        {"half a header", pcxHeader(8, 3, 4, 4, 4).substr(0, 64)},
        {"header only", pcxHeader(8, 3, 4, 4, 4)},
        {"not PCX", notPcx},
        {"not run-length encoded", noEncoding},
        {"window backwards", reversed + std::string(100, '\x01')},
        {"wider than the limit", pcxHeader(8, 3, 20000, 1, 20000) + std::string(100, '\x01')},
        {"height far beyond the file", pcxHeader(8, 3, 16000, 16000, 16000) + std::string(1000, '\xFF')},
        {"scan line shorter than the width", pcxHeader(8, 3, 40, 2, 39) + std::string(300, '\x01')},
        {"scan line of 65535 bytes", pcxHeader(8, 1, 4, 2, 65535) + std::string(300, '\x01')},
        {"8 bits in 2 planes", pcxHeader(8, 2, 4, 4, 4) + std::string(100, '\x01')},
        {"24 bits in 1 plane", pcxHeader(24, 1, 4, 4, 12) + std::string(100, '\x01')},
        {"4 bits in 4 planes", pcxHeader(4, 4, 4, 4, 2) + std::string(100, '\x01')},
        {"no 256-colour palette", pcxHeader(8, 1, 4, 4, 4) + std::string(900, '\x01')},
        {"palette marker wrong", pcxHeader(8, 1, 4, 4, 4) + std::string(16, '\x01') + "\x0D" + std::string(768, '\0')},
        {"data ends inside a run", withPalette(pcxHeader(8, 1, 4, 4, 4) + std::string(12, '\x01') + "\xC4"), true},
        {"data ends early", pcxHeader(8, 3, 4, 4, 4) + std::string(40, '\x01'), true},
    };
    ConverterSet set;
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PictureDecoding decoding = decode(c.bytes, false);
        EXPECT_NE(decoding.failure, PictureFailure::None);
        const std::string source = folder.file("hostile.pcx");
        writeFile(source, c.bytes);
        // The query reads headers only, so it gives 1 exactly for the cases with a usable header
        // and 0 for the rest.
        EXPECT_EQ(set.components.GraphicConverter()->QueryImage(source), c.headerUsable ? 1 : 0);
        EXPECT_NE(set.Convert(source, folder.file("out.bmp")), Converter::CONVERSION_OK);
        EXPECT_FALSE(platform::exists(folder.file("out.bmp")));
    }
}

TEST(PictureConverter, TruncatedAndDamagedFixturesNeverCrash)
{
    const std::pair<const char*, bool> fixtures[] = {{"plasma_64.gif", true},
                                                     {"plasma_interlaced.gif", true},
                                                     {"plasma_8bit.pcx", false},
                                                     {"plasma_24bit.pcx", false}};
    // A fixed seed makes every damaged variant repeatable from run to run.
    std::mt19937 random(20240521);
    for (const auto& [name, gif] : fixtures) {
        SCOPED_TRACE(name);
        const std::string whole = fixtureBytes(name);
        // The whole fixture's pixels serve as the reference for any prefix that still decodes.
        const std::string expected = rgbOf(decode(whole, gif).picture);
        // Every proper prefix is tried, down to the empty one. A prefix may succeed only if it
        // drops at most three bytes, and then its pixels must equal the whole file's.
        for (size_t length = 0; length < whole.size(); ++length) {
            PictureDecoding decoding = decode(whole.substr(0, length), gif);
            // A GIF may lose its trailer and the end of its last data block and still be whole.
            if (decoding.failure == PictureFailure::None) {
                EXPECT_GT(length, whole.size() - 4) << "length " << length;
                EXPECT_EQ(rgbOf(decoding.picture), expected);
            }
        }
        for (int round = 0; round < 300; ++round) {
            std::string damaged = whole;
            // Each round damages between 1 and 8 bytes, at random positions and with random
            // values.
            const int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i)
                damaged[random() % damaged.size()] = char(random());
            PictureDecoding decoding = decode(damaged, gif);
            // A damaged file may still decode, but then its width must lie between 1 and
            // CPicture::MAX_DIMENSION.
            if (decoding.failure == PictureFailure::None) {
                EXPECT_GE(decoding.picture.Width(), 1u);
                EXPECT_LE(decoding.picture.Width(), CPicture::MAX_DIMENSION);
            }
        }
    }
}

TEST(PictureConverter, FailedConversionsLeaveTheTargetAlone)
{
    ConverterSet set;
    TempFolder folder;
    const std::string target = folder.file("keep.bmp");
    writeFile(target, "the old picture");
    // A GIF signature followed by a single byte, far too short for a screen descriptor.
    writeFile(folder.file("broken.gif"), "GIF89a\x04");

    IGraphicConverterComponent& converter = *set.components.GraphicConverter();
    uint8_t result = 0;
    // The direct calls report through the result argument. Missing, malformed and wrong-format
    // sources each give their own code.
    converter.ConvertGifToBmp(folder.file("missing.gif"), target, 0, result);
    EXPECT_EQ(result, Converter::CONVERSION_CANNOT_READ);
    converter.ConvertGifToBmp(folder.file("broken.gif"), target, 0, result);
    EXPECT_EQ(result, Converter::CONVERSION_MALFORMED);
    // A GIF passed to the PCX converter is treated as malformed, not as unreadable.
    converter.ConvertPcxToBmp(componentFixture("plasma_64.gif"), target, 0, result);
    EXPECT_EQ(result, Converter::CONVERSION_MALFORMED);
    // None of the three failed calls touched the existing target.
    EXPECT_EQ(readFile(target), "the old picture");
    // The target folder does not exist, so even a valid source fails, this time with the write
    // code.
    converter.ConvertGifToBmp(componentFixture("plasma_64.gif"), folder.file("no/such/folder/x.bmp"), 0, result);
    EXPECT_EQ(result, Converter::CONVERSION_CANNOT_WRITE);

    // Through the system's call a broken source is refused by the query.
    EXPECT_EQ(set.Convert(folder.file("broken.gif"), target), CONVERT_SOURCE_UNUSABLE);
    EXPECT_EQ(readFile(target), "the old picture");
    writeFile(folder.file("words.gif"), "just some text");
    // Text that merely ends in .gif, and a missing file, are both rejected by the query with 0.
    EXPECT_EQ(converter.QueryImage(folder.file("words.gif")), 0);
    EXPECT_EQ(converter.QueryImage(folder.file("missing.gif")), 0);

    // A successful conversion replaces the target.
    ASSERT_EQ(set.Convert(componentFixture("plasma_8bit.pcx"), target), Converter::CONVERSION_OK);
    EXPECT_NE(readFile(target), "the old picture");
}
