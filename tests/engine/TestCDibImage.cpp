/*
 * Checks that CDibImage loads 4-bit and 8-bit palette bitmaps and rewrites them, at the path they
 * came from, as 24-bit bitmaps with a 54-byte header and no colour table. Each expected file is
 * worked out here from the input's own bytes, through PaletteSource and expectedRows, without
 * calling into CDibImage, and is compared byte for byte. Where decodePicture can read both files,
 * their decoded outputs are compared as well. Other tests cover refused depths and compression,
 * malformed files, a write that stops partway, and the keeping of permissions and symbolic links;
 * none of these may change the file or leave an extra one.
 */
#include "engine/CDibImage.h"

#include "CarrierTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace devadire;
using namespace carriertest;

namespace {

// Where a palette picture keeps what the conversion needs, found independently of CDibImage.
struct PaletteSource
{
    // Label passed to SCOPED_TRACE so a failure names its case.
    std::string name;
    // The whole file as written to disk before loading.
    Bytes bytes;
    // Offset of the first colour table entry.
    size_t paletteStart;
    // Bytes per colour entry: 3 after a 12-byte core header, otherwise 4.
    size_t entrySize;
    // Number of colour entries the conversion may use; pixel indices at or above it must come out
    // black.
    size_t entries;
    // Offset of the first stored pixel row, which can be past the end of the colour table when
    // there is a gap.
    size_t pixelStart;
    int32_t width;
    // Height as stored: negative for a top-down picture, and the converted header must keep that
    // sign.
    int32_t height;
    uint16_t bitCount;
    // Cleared for inputs that decodePicture cannot read, so the comparison of decoded pictures is
    // skipped for them.
    bool decodableByImageMagick = true;
};

// Reads the layout of a fixture from its standard header fields: bit count at 28, colours used at
// 46, pixel offset at 10, width at 18, height at 22. Colours used of 0 means the full table, 1 <<
// bitCount, so 256 entries at 8 bits and 16 at 4 bits. The colour table is taken to start at 54
// with 4-byte entries, as it does after a 14-byte file header and a 40-byte info header.
PaletteSource fromPlainFile(const std::string& name, const Bytes& bytes)
{
    const uint16_t bitCount = uint16_t(get16(bytes, 28));
    const uint32_t used = get32(bytes, 46);
    return PaletteSource{name,
                         bytes,
                         54,
                         4,
                         used != 0 ? used : 1u << bitCount,
                         get32(bytes, 10),
                         int32_t(get32(bytes, 18)),
                         int32_t(get32(bytes, 22)),
                         bitCount};
}

// Works out the layout from the shape rather than from the built bytes. For example, a 12-byte
// core header with a file header puts the table at 14 + 12 = 26 with 3-byte entries. A 124-byte
// header with a 20-byte gap puts it at 138, and the pixels start 20 bytes after the table ends.
PaletteSource fromShape(const std::string& name, const BitmapShape& shape)
{
    const size_t fileHeader = shape.fileHeader ? 14 : 0;
    const size_t paletteStart = fileHeader + shape.headerSize;
    const size_t entrySize = shape.headerSize == 12 ? 3 : 4;
    const size_t entries = bitmapPaletteEntries(shape);
    return PaletteSource{name,          buildBitmap(shape),
                         paletteStart,  entrySize,
                         entries,       paletteStart + entrySize * entries + shape.gap,
                         shape.width,   shape.height,
                         shape.bitCount};
}

// The 24-bit rows the conversion must produce: palette lookups, high nibble first, zero padding.
Bytes expectedRows(const PaletteSource& source)
{
    // Rows are produced in stored order whatever the sign of the height, so top-down input gives
    // top-down output. Each input row is bitmapRowSize long, padding included, which is why
    // rowStart steps by inputRow and not by the width.
    const size_t rows = size_t(std::abs(source.height));
    const size_t inputRow = bitmapRowSize(source.width, source.bitCount);
    const size_t outputRow = bitmapRowSize(source.width, 24);
    Bytes out;
    for (size_t row = 0; row < rows; ++row) {
        const size_t rowStart = source.pixelStart + row * inputRow;
        for (size_t column = 0; column < size_t(source.width); ++column) {
            size_t index;
            // At 8 bits each byte is one index. Otherwise, at 4 bits, byte column / 2 holds two
            // pixels: an even column takes the high nibble and an odd column the low one, so 0x12
            // gives 1, then 2.
            if (source.bitCount == 8) {
                index = source.bytes.at(rowStart + column);
            } else {
                const uint8_t pair = source.bytes.at(rowStart + column / 2);
                index = column % 2 == 0 ? pair >> 4 : pair & 0x0F;
            }
            // Copies the first three bytes of the palette entry in their stored order. That covers
            // both 3-byte and 4-byte entries, because the fourth byte of a 4-byte entry is never
            // used.
            for (size_t component = 0; component < 3; ++component) {
                out.push_back(index < source.entries
                                  ? source.bytes.at(source.paletteStart + index * source.entrySize + component)
                                  : 0);
            }
        }
        // Pads each output row with zeros up to bitmapRowSize at 24 bits. For example, width 5
        // gives 15 bytes of colour, so one zero pads the row to 16, while width 4 gives 12 bytes
        // and needs no padding.
        out.resize(out.size() + outputRow - 3 * size_t(source.width), 0);
    }
    return out;
}

// The 14-byte file header and 40-byte info header the converted file must begin with. The pixel
// offset is 54 and the info header size is 40, with width and height copied unchanged, one plane
// and 24 bits. The six zero fields cover compression, image size, both resolutions, colours used
// and colours important.
Bytes expectedHeaders(int32_t width, int32_t height, size_t fileSize)
{
    Bytes out;
    putText(out, "BM");
    put32(out, uint32_t(fileSize));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, 24);
    for (int field = 0; field < 6; ++field)
        put32(out, 0);
    return out;
}

// Only depth and size are set; every other field keeps its BitmapShape default.
BitmapShape paletteShape(uint16_t bitCount, int32_t width, int32_t height)
{
    BitmapShape shape;
    shape.bitCount = bitCount;
    shape.width = width;
    shape.height = height;
    return shape;
}

class CDibImageTest : public ::testing::Test
{
protected:
    // Scratch folder for one test; every file a test writes goes in it.
    TempFolder m_folder;
};

// Each source is loaded, checked for the size, depth and colour count it reports, converted in
// place and compared with the expected headers and rows.
TEST_F(CDibImageTest, ConvertsPalettePicturesInPlace)
{
    std::vector<PaletteSource> sources;
    // Fixtures supply real palette files alongside the built shapes below.
    for (const char* name : {"plasma_8bit.bmp", "plasma_4bit.bmp"})
        sources.push_back(fromPlainFile(name, readFile(fixture(name))));
    // Width 4 at 4 bits: 12-byte output rows that need no padding.
    sources.push_back(fromShape("4-bit, width 4", paletteShape(4, 4, 3)));
    // Height -3 is a top-down picture; its rows and its negative height must pass through
    // unchanged.
    sources.push_back(fromShape("8-bit top-down", paletteShape(8, 5, -3)));
    // A 12-byte core header, whose colour entries are 3 bytes rather than 4.
    BitmapShape core = paletteShape(8, 6, 2);
    core.headerSize = 12;
    sources.push_back(fromShape("core header", core));
    // A 124-byte header followed by 20 unused bytes between the colour table and the pixels.
    BitmapShape v5 = paletteShape(4, 3, 2);
    v5.headerSize = 124;
    v5.gap = 20;
    sources.push_back(fromShape("V5 header with a gap", v5));
    // A bitmap with no 14-byte file header. Its converted form still gets the full 54-byte header
    // that expectedHeaders builds.
    BitmapShape bare = paletteShape(8, 3, 2);
    bare.fileHeader = false;
    PaletteSource bareSource = fromShape("bare bitmap", bare);
    bareSource.decodableByImageMagick = false;
    sources.push_back(bareSource);
    // Indices past a 4-entry table would read beyond it; they become black.
    BitmapShape shortTable = paletteShape(8, 7, 3);
    shortTable.coloursUsed = 4;
    shortTable.indicesInPalette = false;
    PaletteSource shortSource = fromShape("indices beyond the colour table", shortTable);
    shortSource.decodableByImageMagick = false;
    sources.push_back(shortSource);

    // The counter gives every source its own pair of files.
    int index = 0;
    for (const PaletteSource& source : sources) {
        SCOPED_TRACE(source.name);
        // An untouched copy is kept because the picture at path is overwritten, and decodePicture
        // needs the original to compare against.
        const std::string original
            = writeFile(m_folder.file("original" + std::to_string(index) + ".bmp"), source.bytes);
        const std::string path = writeFile(m_folder.file("picture" + std::to_string(index++) + ".bmp"), source.bytes);
        CDibImage image;
        auto loaded = image.Load(path);
        ASSERT_FALSE(loaded.isError()) << loaded.error().message;
        ASSERT_TRUE(image.IsLoaded());
        EXPECT_EQ(image.Width(), source.width);
        EXPECT_EQ(image.Height(), source.height);
        EXPECT_EQ(image.BitCount(), source.bitCount);
        // The reported colour count must match the colours-used field, or the full table when that
        // field is 0.
        EXPECT_EQ(image.ColourCount(), source.entries);

        // Saved over the very file it was loaded from.
        ASSERT_EQ(image.SaveAs24Bit(path), CDibImage::SAVE_OK);
        const Bytes converted = readFile(path);
        const Bytes rows = expectedRows(source);
        // The size is checked first because the header expected on the next line is built from the
        // converted file's own size.
        ASSERT_EQ(converted.size(), 54 + rows.size());
        EXPECT_EQ(slice(converted, 0, 54), expectedHeaders(source.width, source.height, converted.size()));
        EXPECT_EQ(slice(converted, 54, rows.size()), rows);
        if (source.decodableByImageMagick) {
            // An independent check that the converted file shows the same picture as the original,
            // beyond the byte layout worked out here.
            EXPECT_EQ(decodePicture(path).output, decodePicture(original).output);
        }
    }
}

// Hand-placed nibbles check the high-nibble-first order and the row padding on a picture small
// enough to trace.
TEST_F(CDibImageTest, WidthFourAtFourBitsGivesTwelveByteRows)
{
    BitmapShape shape = paletteShape(4, 4, 2);
    Bytes bytes = buildBitmap(shape);
    // Pixels 1, 2, 3, 4 in the first row and 15, 0, 8, 9 in the second (row size 4: 2 bytes padding).
    const size_t pixels = 14 + 40 + 64;
    // 0x12 and 0x34 give pixels 1, 2, 3, 4. Two zero bytes pad the 4-byte row. Then 0xF0 and 0x89
    // give 15, 0, 8, 9.
    const uint8_t stored[8] = {0x12, 0x34, 0, 0, 0xF0, 0x89, 0, 0};
    std::copy(stored, stored + 8, bytes.begin() + pixels);
    const std::string path = writeFile(m_folder.file("tiny.bmp"), bytes);
    CDibImage image;
    ASSERT_FALSE(image.Load(path).isError());
    ASSERT_EQ(image.SaveAs24Bit(path), CDibImage::SAVE_OK);
    const Bytes converted = readFile(path);
    // Two rows of four 3-byte pixels make 12 bytes each; 12 is a multiple of four, so there is no
    // padding.
    ASSERT_EQ(converted.size(), 54u + 2 * 12);
    // Entry i of the input's colour table sits at 54 + 4 * i, and its first three bytes are the
    // expected output pixel.
    auto colour = [&](size_t index) { return slice(bytes, 54 + 4 * index, 3); };
    EXPECT_EQ(slice(converted, 54, 12), concat({colour(1), colour(2), colour(3), colour(4)}));
    // The second stored row starts 12 bytes after the first, at 66.
    EXPECT_EQ(slice(converted, 66, 12), concat({colour(15), colour(0), colour(8), colour(9)}));
}

TEST_F(CDibImageTest, RefusesWhatItCannotConvertAndLeavesTheFile)
{
    struct Refusal
    {
        std::string name;
        Bytes bytes;
        // The SaveAs24Bit status that this input must produce.
        int32_t expected;
    };
    BitmapShape oneBit = paletteShape(1, 9, 2);
    BitmapShape sixteen = paletteShape(16, 3, 2);
    // All four inputs load successfully; only the conversion refuses them, with a status that
    // tells compression apart from depth.
    const Refusal refusals[] = {
        {"RLE8 from ImageMagick", readFile(fixture("plasma_8bit_rle.bmp")), CDibImage::SAVE_COMPRESSED},
        {"24-bit V5 from ImageMagick", readFile(fixture("plasma_v5_24bit.bmp")), CDibImage::SAVE_UNSUPPORTED_DEPTH},
        {"1-bit", buildBitmap(oneBit), CDibImage::SAVE_UNSUPPORTED_DEPTH},
        {"16-bit", buildBitmap(sixteen), CDibImage::SAVE_UNSUPPORTED_DEPTH},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Every case reuses the same file name, so the count of folder entries afterwards shows
        // whether any extra file was left.
        const std::string path = writeFile(m_folder.file("refused.bmp"), refusal.bytes);
        CDibImage image;
        auto loaded = image.Load(path);
        ASSERT_FALSE(loaded.isError()) << loaded.error().message;
        EXPECT_EQ(image.SaveAs24Bit(path), refusal.expected);
        // A refused conversion must leave the file byte-identical.
        EXPECT_EQ(readFile(path), refusal.bytes);
    }
    // Only refused.bmp remains, so no refusal left a working file behind.
    EXPECT_EQ(folderEntries(m_folder.path()).size(), 1u);

    // A default-constructed image has nothing loaded, and saving it must not create the target
    // file.
    CDibImage nothing;
    EXPECT_FALSE(nothing.IsLoaded());
    EXPECT_EQ(nothing.SaveAs24Bit(m_folder.file("never.bmp")), CDibImage::SAVE_NOTHING_LOADED);
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("never.bmp")));
}

TEST_F(CDibImageTest, MalformedFilesFailToLoad)
{
    struct Malformed
    {
        std::string name;
        Bytes bytes;
    };
    std::vector<Malformed> cases;
    // Every case starts from the same valid 8-bit 5 by 3 bitmap and damages one thing.
    Bytes truncated = buildBitmap(paletteShape(8, 5, 3));
    truncated.pop_back();
    cases.push_back({"last pixel byte missing", truncated});
    Bytes absurd = buildBitmap(paletteShape(8, 5, 3));
    // Width and height, little-endian at offsets 18 and 22, both become 0x7FFFFFFF, which gives an
    // enormous pixel size.
    absurd[18] = 0xFF, absurd[19] = 0xFF, absurd[20] = 0xFF, absurd[21] = 0x7F;
    absurd[22] = 0xFF, absurd[23] = 0xFF, absurd[24] = 0xFF, absurd[25] = 0x7F;
    cases.push_back({"absurd width and height", absurd});
    Bytes lowest = buildBitmap(paletteShape(8, 5, 3));
    // Height becomes 0x80000000, the most negative 32-bit value, whose absolute value does not fit
    // in an int32_t.
    lowest[22] = 0, lowest[23] = 0, lowest[24] = 0, lowest[25] = 0x80;
    cases.push_back({"height INT32_MIN", lowest});
    cases.push_back({"height 0", buildBitmap(paletteShape(8, 5, 0))});
    cases.push_back({"width 0", buildBitmap(paletteShape(8, 0, 3))});
    cases.push_back({"depth 7", buildBitmap(paletteShape(7, 5, 3))});
    BitmapShape manyColours = paletteShape(8, 5, 3);
    // 257 colours are more than an 8-bit index can reach.
    manyColours.coloursUsed = 257;
    cases.push_back({"257 colours at 8 bits", buildBitmap(manyColours)});
    // A 24-bit picture that claims 0xFFFFFFFF colours, built with paletteEntries set to 0.
    BitmapShape hugeTable = paletteShape(24, 5, 3);
    hugeTable.coloursUsed = 0xFFFFFFFF;
    hugeTable.paletteEntries = 0;
    cases.push_back({"colour table of 4 billion entries", buildBitmap(hugeTable)});
    BitmapShape overlap = paletteShape(8, 5, 3);
    // A pixel offset of 100 points inside the colour table, which begins at 54.
    overlap.pixelOffset = 100;
    cases.push_back({"pixels inside the colour table", buildBitmap(overlap)});
    BitmapShape beyond = paletteShape(8, 5, 3);
    beyond.pixelOffset = 0x7FFFFFFF;
    cases.push_back({"pixel offset past the end", buildBitmap(beyond)});
    // 41 is not one of the header sizes used elsewhere in these tests (12, 40 and 124).
    cases.push_back({"header size 41", buildBitmap([] {
                         BitmapShape shape = paletteShape(8, 5, 3);
                         shape.headerSize = 41;
                         return shape;
                     }())});
    // The file stops at 40 bytes, inside the info header.
    cases.push_back({"header cut short", slice(buildBitmap(paletteShape(8, 5, 3)), 0, 40)});
    BitmapShape rle = paletteShape(8, 5, 3);
    // RLE compression with the image size field at offset 34 set to 0x7FFFFFFF, far beyond the
    // file.
    rle.compression = 1;
    Bytes rleBytes = buildBitmap(rle);
    rleBytes[34] = 0xFF, rleBytes[35] = 0xFF, rleBytes[36] = 0xFF, rleBytes[37] = 0x7F;
    cases.push_back({"compressed size past the end", rleBytes});
    cases.push_back({"two bytes", Bytes{'B', 'M'}});
    cases.push_back({"empty", Bytes{}});

    // One object is reused. Loading the good file before each bad one shows that a failed load
    // also drops what was loaded before.
    CDibImage image;
    const std::string good = writeFile(m_folder.file("good.bmp"), buildBitmap(paletteShape(8, 5, 3)));
    for (const Malformed& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_FALSE(image.Load(good).isError());
        const std::string path = writeFile(m_folder.file("bad.bmp"), item.bytes);
        EXPECT_TRUE(image.Load(path).isError());
        EXPECT_FALSE(image.IsLoaded()) << "a failed load leaves nothing loaded";
        // After a failed load there is nothing to save, and the bad file must stay as it was.
        EXPECT_EQ(image.SaveAs24Bit(path), CDibImage::SAVE_NOTHING_LOADED);
        EXPECT_EQ(readFile(path), item.bytes);
    }
    EXPECT_TRUE(image.Load(m_folder.file("missing.bmp")).isError());
}

// The conversion runs out of room half-way (a file size limit stands in for a full disk): the
// picture must stay as it was and no temporary file may be left behind.
TEST_F(CDibImageTest, FailedConversionLeavesThePictureUntouched)
{
    const Bytes original = readFile(fixture("plasma_8bit.bmp"));
    const std::string path = writeFile(m_folder.file("picture.bmp"), original);
    const auto before = folderEntries(m_folder.path());

    // Forking confines the file size limit and the ignored signal to the child, so the parent can
    // still inspect the folder and run the second half of the test.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // When SIGXFSZ is ignored, a write past the limit fails with an error instead of killing
        // the process, so the save has to report the failure itself.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit
        {
        };
        // No file the child writes may grow past 1000 bytes.
        limit.rlim_cur = limit.rlim_max = 1000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CDibImage image;
        // Exit code 100 marks a failed load, kept apart from the save status passed out on the
        // next line.
        if (image.Load(path).isError())
            ::_exit(100);
        ::_exit(image.SaveAs24Bit(path));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), CDibImage::SAVE_CANNOT_CREATE);
    // The picture is unchanged and the folder holds exactly the entries it held before the fork,
    // so no partial output was left.
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(folderEntries(m_folder.path()), before);

    CDibImage image;
    ASSERT_FALSE(image.Load(path).isError());
    // A target inside a folder that does not exist gives the same status, and again nothing
    // appears.
    EXPECT_EQ(image.SaveAs24Bit(m_folder.file("no/such/folder/picture.bmp")), CDibImage::SAVE_CANNOT_CREATE);
    EXPECT_EQ(folderEntries(m_folder.path()), before);
}

TEST_F(CDibImageTest, ConversionKeepsPermissionsAndFollowsLinks)
{
    const std::string path = writeFile(m_folder.file("picture.bmp"), readFile(fixture("plasma_4bit.bmp")));
    // Mode 0640 is distinctive enough to show whether the rewritten file keeps the original's
    // permissions.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = m_folder.file("link.bmp");
    std::filesystem::create_symlink(path, link);

    CDibImage image;
    ASSERT_FALSE(image.Load(link).isError());
    // Loading and saving both go through the link.
    ASSERT_EQ(image.SaveAs24Bit(link), CDibImage::SAVE_OK);
    // The link must remain a link, so the new content has to reach the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const Bytes converted = readFile(path);
    ASSERT_GE(converted.size(), 54u);
    // The bit count at offset 28 of the target is now 24.
    EXPECT_EQ(get16(converted, 28), 24u);
    EXPECT_TRUE(identifyAccepts(path));
    auto entries = folderEntries(m_folder.path());
    std::sort(entries.begin(), entries.end());
    // Sorted so the comparison does not depend on directory order; only the link and its target
    // may exist.
    EXPECT_EQ(entries, (std::vector<std::string>{"link.bmp", "picture.bmp"}));
}

} // namespace
