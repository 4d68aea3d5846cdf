// The command-line carrier chooser: new pictures and sounds sized for the payload, the check, and
// files that must be left alone.

#include "components/ComponentCalls.h"
#include "engine/CCryptedCarrier.h"
#include "engine/DetectabilityCheck.h"
#include "platform/FileSystem.h"
#include "providers/BitmapWriter.h"
#include "providers/CCarrierGenerator.h"
#include "providers/CPathCarrierCreator.h"

#include "ComponentTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>

using namespace devadire;
using namespace devadire::test;

namespace {

// The engine's own measure of a carrier.
int64_t engineCapacity(const std::string& path)
{
    CCryptedCarrier carrier;
    // This callback answers every engine notice with 0 and shows nothing, so the measure runs
    // without any interaction.
    const EngineCallback silent = [](const EngineNotice&) { return 0; };
    // Any failed Open returns -1 instead of a capacity, so the callers' checks against a requested
    // size, or against the size the file length predicts, fail visibly rather than reading a
    // closed carrier.
    if (!carrier.Open(path, OpenMode::Capacity, silent, "KZ", LENGTH_NOT_GIVEN, true))
        return -1;
    int64_t capacity = carrier.Capacity();
    carrier.Close();
    return capacity;
}

// Hides `data` in the carrier and reads it back with the same password.
bool hidesAndGivesBack(const std::string& path, const std::string& data)
{
    const EngineCallback silent = [](const EngineNotice&) { return 0; };
    CCryptedCarrier writer;
    // The writer is given the exact payload length, while the reader below opens with
    // LENGTH_NOT_GIVEN and must find the length itself.
    if (!writer.Open(path, OpenMode::Write, silent, "pw", int64_t(data.size()), true))
        return false;
    // Close is part of success: a carrier whose writing or closing fails counts as not holding the
    // data, and the read-back is never tried.
    if (!writer.Write(data.data(), data.size()) || !writer.Close())
        return false;
    CCryptedCarrier reader;
    if (!reader.Open(path, OpenMode::Read, silent, "pw", LENGTH_NOT_GIVEN, true))
        return false;
    // The buffer is exactly the payload's size, so the reader can hand back no more than was
    // hidden.
    std::string back(data.size(), '\0');
    // Both conditions must hold: Read must return the full count, and the bytes must match. A
    // short read with matching leading bytes still fails.
    bool same = reader.Read(back.data(), back.size()) == back.size() && back == data;
    reader.Close();
    return same;
}

// Lists every name in the folder except the "." and ".." entries. A folder that cannot be opened
// gives an empty list. The tests use this to prove that no temporary or reserved file was left
// behind.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

// Only the path is set here. Every other option keeps its default, and individual tests override
// createWhenMissing, replaceExisting or kind where they need to.
CarrierChoiceOptions choice(const std::string& path)
{
    CarrierChoiceOptions options;
    options.path = path;
    return options;
}

// Pairs a creator with the list of messages it reports, so tests can count refusals and search
// their text.
struct Chooser
{
    // This field must stay declared before the creator. Members are built in declaration order and
    // destroyed in reverse, so the vector exists before the callback can fire and outlives the
    // creator that writes into it.
    std::vector<std::string> reports;
    std::unique_ptr<CPathCarrierCreator> creator;

    // The callback captures this, so a Chooser is used only in place. A moved copy would still
    // push messages into the original object's reports.
    explicit Chooser(CarrierChoiceOptions options)
        : creator(std::make_unique<CPathCarrierCreator>(
            std::move(options), [this](const std::string& message) { reports.push_back(message); }))
    { }
};

} // namespace

// Each case checks the returned path, the absence of a temporary copy and of reports, the capacity
// formula, and that the file looks like a real picture or sound to outside tools.
TEST(CarrierCreator, NewCarriersHoldTheBytesAndLookNatural)
{
    struct Case
    {
        const char* name;
        uint32_t bytes;
    };
    // The endings cover an upper-case ".BMP" and ".dib" next to ".bmp", and the sizes include a
    // request of zero bytes, which must still produce a valid carrier.
    const Case cases[] = {
        {"small.bmp", 256}, {"large.BMP", 70001}, {"picture.dib", 0}, {"small.wav", 256}, {"large.wav", 40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file(c.name);
        Chooser chooser(choice(path));
        CarrierPaths paths;
        ASSERT_EQ(chooser.creator->ChooseCarrierForBytes(c.bytes, paths), ICarrierCreatorComponent::CHOICE_OK);
        EXPECT_EQ(paths.chosen, path);
        // A newly made carrier is written straight to its final path, so no temporary copy is
        // reported.
        EXPECT_TRUE(paths.temporaryCopy.empty());
        EXPECT_TRUE(chooser.reports.empty());
        // The folder held nothing before the call, so exactly one entry means only the carrier
        // itself was written.
        EXPECT_EQ(folderEntries(folder.path()).size(), 1u) << "a temporary file was left behind";

        const std::string bytes = readFile(path);
        const int64_t capacity = engineCapacity(path);
        EXPECT_GE(capacity, int64_t(c.bytes));
        // The kind is taken from a lower-case ".wav" in the name. All sound cases in the table use
        // that spelling, and every other case is a picture.
        const bool sound = std::string(c.name).find(".wav") != std::string::npos;
        const int64_t perByte = sound ? 16 : 8;
        // The engine capacity must follow exactly from the file length. For a 2102-byte picture:
        // (2102 - 64) / 8 - 6 = 254 - 6 = 248, using integer division. A sound divides by 16
        // instead of 8.
        EXPECT_EQ(capacity, (int64_t(bytes.size()) - 64) / perByte - 6);

        if (sound) {
            // sox --i must accept the file as a sound, with exit status 0.
            EXPECT_EQ(runTool("/usr/bin/sox --i " + shellQuoted(path)).exitStatus, 0);
            EXPECT_EQ(le16(bytes, 22), 2); // stereo
            // Offset 34 of the canonical WAV header holds the bits per sample, so every sample is
            // a 16-bit value.
            EXPECT_EQ(le16(bytes, 34), 16);
            std::set<int16_t> values;
            int16_t loudest = 0;
            // Samples start right after the 44-byte canonical header and are read as little-endian
            // 16-bit pairs. The bound stops before any odd trailing byte.
            for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
                auto sample = int16_t(le16(bytes, at));
                values.insert(sample);
                loudest = std::max<int16_t>(loudest, int16_t(std::abs(sample)));
            }
            // More than 2000 distinct sample values and a peak above 3000 rule out silence, a
            // constant tone level, and output from only a few levels.
            EXPECT_GT(values.size(), 2000u);
            EXPECT_GT(loudest, 3000);
            // Faded in: the first frame is close to silence.
            EXPECT_LT(std::abs(int16_t(le16(bytes, 44))), 200);
        } else {
            EXPECT_EQ(runTool("/usr/bin/identify " + shellQuoted(path)).exitStatus, 0);
            uint32_t width = 0, height = 0;
            // bitmapRgb fills in the width and height and returns the pixels as RGB triples. An
            // empty result means the bytes could not be read as a bitmap.
            const std::string rgb = bitmapRgb(bytes, width, height);
            ASSERT_FALSE(rgb.empty());
            EXPECT_GE(width, CCarrierGenerator::MIN_WIDTH);
            EXPECT_GE(height, CCarrierGenerator::MIN_HEIGHT);
            std::set<uint32_t> colours;
            // Each pixel's three bytes are packed into one 24-bit key, so the set counts distinct
            // colours, not distinct byte values.
            for (size_t at = 0; at + 2 < rgb.size(); at += 3)
                colours.insert(uint32_t(uint8_t(rgb[at])) << 16 | uint32_t(uint8_t(rgb[at + 1])) << 8
                               | uint8_t(rgb[at + 2]));
            EXPECT_GT(colours.size(), 2000u);
            // A picture, not noise: neighbouring pixels are mostly alike.
            uint64_t difference = 0;
            // Each byte is compared with the one three places later, which is the same channel of
            // the next pixel; row ends are crossed as well. The average difference per byte must
            // stay under 12.
            for (size_t at = 0; at + 3 < rgb.size(); ++at)
                difference += uint64_t(std::abs(int(uint8_t(rgb[at])) - int(uint8_t(rgb[at + 3]))));
            EXPECT_LT(difference / rgb.size(), 12u);
        }
        // The round trip is run only for non-empty requests of at most 256 bytes. The zero-byte
        // case and the larger cases are checked only for size and appearance.
        if (c.bytes > 0 && c.bytes <= 256) {
            EXPECT_TRUE(hidesAndGivesBack(path, std::string(c.bytes, 'x')));
        }
    }
}

// A new carrier has room to spare: hiding what it was made for with ±1 embedding passes the
// detectability check without a warning. Each size here would fill more than the smallest
// picture or sound the generator makes, so a carrier made just large enough would warn.
TEST(CarrierCreator, NewCarriersDoNotGiveTheirDataAway)
{
    struct Case
    {
        const char* name;
        uint32_t bytes;
    };
    // Each size is made twice over: once as a picture and once as a sound, at a smaller and a
    // larger size.
    const Case cases[] = {{"meadow.bmp", 5000}, {"meadow.bmp", 30000}, {"wind.wav", 15000}, {"wind.wav", 60000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes));
        TempFolder folder;
        const std::string path = folder.file(c.name);
        Chooser chooser(choice(path));
        CarrierPaths paths;
        ASSERT_EQ(chooser.creator->ChooseCarrierForBytes(c.bytes, paths), ICarrierCreatorComponent::CHOICE_OK);

        // Random payload bytes, drawn from the platform's random source.
        std::string data(c.bytes, '\0');
        platform::randomBytes(data.data(), data.size());
        DetectabilityReview review;
        CCryptedCarrier carrier;
        // Matching embedding is the ±1 embedding named above. The review is attached before Open,
        // and its verdict is read only after Close.
        carrier.SetEmbedding(Embedding::Matching);
        carrier.SetReview(&review);
        const EngineCallback silent = [](const EngineNotice&) { return 0; };
        ASSERT_TRUE(carrier.Open(path, OpenMode::Write, silent, "pw", int64_t(data.size()), true));
        ASSERT_TRUE(carrier.Write(data.data(), data.size()));
        ASSERT_TRUE(carrier.Close());
        // A missing verdict would mean the check never ran, so the test stops here instead of
        // reading an empty optional.
        ASSERT_TRUE(review.Verdict().has_value());
        const DetectabilityVerdict& verdict = *review.Verdict();
        EXPECT_TRUE(verdict.after.measured);
        // The payload may fill at most a fifth of the carrier. The 1e-9 allows for floating-point
        // rounding at exactly 0.2.
        EXPECT_LE(verdict.fill.fraction(), 0.2 + 1e-9);
        EXPECT_FALSE(verdict.warn) << DescribeDetectability(verdict);
    }
}

// However large the request, a new carrier stays within the generator's size limit.
TEST(CarrierCreator, LargestNewCarriersStayWithinTheLimit)
{
    // The largest byte count the generator accepts for each kind must still map to a valid size,
    // so the two limits agree with each other.
    EXPECT_FALSE(CCarrierGenerator::BitmapSizeFor(CCarrierGenerator::MaxBytes(CarrierKind::Bitmap)).isError());
    EXPECT_FALSE(CCarrierGenerator::WaveFramesFor(CCarrierGenerator::MaxBytes(CarrierKind::Wave)).isError());
}

TEST(CarrierCreator, ExistingFilesAreNeverOverwrittenUnlessAsked)
{
    TempFolder folder;
    const std::string path = folder.file("holiday.bmp");
    // The existing file is not a picture at all, so it cannot serve as a carrier whatever its
    // size.
    writeFile(path, "not a picture at all");

    Chooser keep(choice(path));
    CarrierPaths paths;
    // Without replaceExisting, the unusable file is refused: nothing is chosen, its contents stay
    // the same, and exactly one report explains why.
    EXPECT_NE(keep.creator->ChooseCarrierForBytes(256, paths), ICarrierCreatorComponent::CHOICE_OK);
    EXPECT_TRUE(paths.chosen.empty());
    EXPECT_EQ(readFile(path), "not a picture at all");
    EXPECT_EQ(keep.reports.size(), 1u);

    CarrierChoiceOptions replace = choice(path);
    replace.replaceExisting = true;
    Chooser replacing(replace);
    // With replaceExisting set, the same file is overwritten by a generated carrier with room for
    // at least 256 bytes.
    ASSERT_EQ(replacing.creator->ChooseCarrierForBytes(256, paths), ICarrierCreatorComponent::CHOICE_OK);
    EXPECT_GE(engineCapacity(path), 256);

    // A carrier that is big enough is taken as it is, even when replacing is allowed.
    const std::string before = readFile(path);
    // 100 bytes fit into the carrier just made for 256, so it is taken unchanged. The same paths
    // object is reused, and its chosen entry must again be the path.
    ASSERT_EQ(replacing.creator->ChooseCarrierForBytes(100, paths), ICarrierCreatorComponent::CHOICE_OK);
    EXPECT_EQ(paths.chosen, path);
    EXPECT_EQ(readFile(path), before);

    // Too small, and not to be replaced: refused with the numbers.
    ASSERT_NE(keep.creator->ChooseCarrierForBytes(1000000, paths), ICarrierCreatorComponent::CHOICE_OK);
    EXPECT_NE(keep.reports.back().find("1000000"), std::string::npos);
    EXPECT_EQ(readFile(path), before);
}

TEST(CarrierCreator, NamesKindsAndRefusals)
{
    TempFolder folder;
    {
        SCOPED_TRACE("a kind option appends the ending");
        CarrierChoiceOptions options = choice(folder.file("breeze"));
        // The name has no ending. The Wave kind must add ".wav", and the carrier is created under
        // that longer name.
        options.kind = CarrierKind::Wave;
        Chooser chooser(options);
        CarrierPaths paths;
        ASSERT_EQ(chooser.creator->ChooseCarrierForBytes(10, paths), ICarrierCreatorComponent::CHOICE_OK);
        EXPECT_EQ(paths.chosen, folder.file("breeze.wav"));
        EXPECT_GE(engineCapacity(paths.chosen), 10);
    }
    struct Refusal
    {
        const char* what;
        std::string path;
        bool createWhenMissing;
        uint32_t bytes;
    };
    // Each refusal differs from a valid request in one respect: an empty path, an ending no
    // carrier type uses, creation forbidden for a missing file, or a size beyond what the
    // generator can make.
    const Refusal refusals[] = {
        {"no name", "", true, 10},
        {"no carrier ending", folder.file("notes.txt2"), true, 10},
        {"creating not allowed", folder.file("new.bmp"), false, 10},
        {"larger than any carrier made", folder.file("huge.bmp"), true, 0xFFFFFFF0u},
        {"larger than any sound made", folder.file("huge.wav"), true, 0x7FFFFFFFu},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        CarrierChoiceOptions options = choice(refusal.path);
        // Only createWhenMissing varies. The other cases keep choice()'s defaults, which the first
        // test shows already allow creating a new carrier.
        options.createWhenMissing = refusal.createWhenMissing;
        Chooser chooser(options);
        CarrierPaths paths;
        EXPECT_NE(chooser.creator->ChooseCarrierForBytes(refusal.bytes, paths), ICarrierCreatorComponent::CHOICE_OK);
        EXPECT_TRUE(paths.chosen.empty());
        // Every refusal is reported exactly once and leaves paths.chosen empty.
        EXPECT_EQ(chooser.reports.size(), 1u);
    }
    // Nothing of the refused ones was left behind, not even a reserved name.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"breeze.wav"});
}

TEST(CarrierCreator, ChoosingAnExistingCarrierAndTheCheck)
{
    TempFolder folder;
    const std::string path = folder.file("meadow.bmp");
    // Writes a generated bitmap to the path before any component is made, so the creator finds an
    // existing carrier there.
    ASSERT_FALSE(CCarrierGenerator::WriteBitmap(path, 500, 42).isError());
    const int64_t capacity = engineCapacity(path);
    // The capacity is measured once and reused below as the exact boundary for CheckChosenCarrier.
    ASSERT_GE(capacity, 500);

    CComponentSet components;
    // The creator is built without a report callback. The factory runs inside Create, which must
    // succeed before any of the calls below.
    components.SetCarrierCreatorFactory([&] { return std::make_shared<CPathCarrierCreator>(choice(path)); });
    ASSERT_TRUE(components.Create(ComponentKind::CarrierCreator));

    CarrierPaths paths;
    ASSERT_TRUE(ChooseExistingCarrier(components, "", paths));
    EXPECT_EQ(paths.chosen, path);
    EXPECT_TRUE(paths.temporaryCopy.empty());

    std::string updated, second;
    // A check for 0 bytes passes on the valid carrier and hands back the same path in updated.
    EXPECT_TRUE(CheckChosenCarrier(components, path, 0, 0, updated, second));
    EXPECT_EQ(updated, path);
    // At exactly the measured capacity the check passes. One byte more is refused, so the check
    // uses the engine's own measure.
    EXPECT_TRUE(CheckChosenCarrier(components, path, uint32_t(capacity), 0, updated, second));
    EXPECT_FALSE(CheckChosenCarrier(components, path, uint32_t(capacity + 1), 0, updated, second));
    EXPECT_FALSE(CheckChosenCarrier(components, folder.file("missing.bmp"), 0, 0, updated, second));
    // Not a sound, and a text of one line, too short to hold anything.
    writeFile(folder.file("fake.wav"), std::string("RIFF\0\0\0\0XAVE", 12) + std::string(200, '\0'));
    writeFile(folder.file("line.wav"), "RIFF but nothing else");
    for (const char* name : {"fake.wav", "line.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CheckChosenCarrier(components, folder.file(name), 0, 0, updated, second));
    }

    std::string moved;
    // Updating with an empty second argument leaves the carrier where it is and returns its path
    // in moved.
    EXPECT_TRUE(UpdateChosenCarrier(components, path, 7, "", moved));
    EXPECT_EQ(moved, path);

    CComponentSet missing;
    missing.SetCarrierCreatorFactory(
        [&] { return std::make_shared<CPathCarrierCreator>(choice(folder.file("none.bmp")), [](auto&) {}); });
    ASSERT_TRUE(missing.Create(ComponentKind::CarrierCreator));
    // paths.chosen still held the earlier path, so checking that it is empty shows the failed
    // choice clears it.
    EXPECT_FALSE(ChooseExistingCarrier(missing, "", paths));
    EXPECT_TRUE(paths.chosen.empty());
}

TEST(CarrierCreator, EqualSeedsGiveEqualFilesAndSizesFollowTheEngine)
{
    TempFolder folder;
    ASSERT_FALSE(CCarrierGenerator::WriteWave(folder.file("a.wav"), 300, 9).isError());
    ASSERT_FALSE(CCarrierGenerator::WriteWave(folder.file("b.wav"), 300, 9).isError());
    ASSERT_FALSE(CCarrierGenerator::WriteWave(folder.file("c.wav"), 300, 10).isError());
    // The same seed and size give byte-identical files. Changing only the seed changes the
    // contents.
    EXPECT_EQ(readFile(folder.file("a.wav")), readFile(folder.file("b.wav")));
    EXPECT_NE(readFile(folder.file("a.wav")), readFile(folder.file("c.wav")));

    // Large requests get pictures just big enough: the capacity exceeds the request by less than
    // one row.
    for (uint32_t bytes : {100000u, 1234567u}) {
        SCOPED_TRACE(bytes);
        auto size = CCarrierGenerator::BitmapSizeFor(bytes);
        ASSERT_FALSE(size.isError());
        // 54 bytes of BMP headers plus every padded row give the file length. The capacity then
        // follows the same formula as in the first test.
        const uint64_t length = 54 + Bitmap24RowBytes(size.value().width) * size.value().height;
        const uint64_t capacity = (length - 64) / 8 - 6;
        EXPECT_GE(capacity, bytes);
        // The slack must be smaller than what one more row would add, which is its padded byte
        // count divided by 8, plus one.
        EXPECT_LT(capacity - bytes, Bitmap24RowBytes(size.value().width) / 8 + 1);
        const double aspect = double(size.value().width) / size.value().height;
        // The picture's shape must stay close to landscape, with a width-to-height ratio between
        // 1.2 and 1.45.
        EXPECT_GT(aspect, 1.2);
        EXPECT_LT(aspect, 1.45);
    }
}

// Rows are drawn in bands on several threads and must still land bottom-up, each in its place,
// as blue, green, red: here every pixel tells its own row and column.
TEST(CarrierCreator, BitmapRowsKeepTheirPlaceWhenDrawnInBands)
{
    TempFolder folder;
    const uint32_t width = 5, height = 53; // several bands and a short last one; rows padded to 16 bytes
    // The callback fills one row in RGB order: red holds the row index, green the column, and blue
    // the marker 0xEE. Height 53 keeps every row index within a byte.
    auto written = WriteBitmap24(folder.file("rows.bmp"), width, height, [&](uint32_t row, uint8_t* rgb) {
        for (uint32_t x = 0; x < width; ++x) {
            rgb[3 * x] = static_cast<uint8_t>(row);
            rgb[3 * x + 1] = static_cast<uint8_t>(x);
            rgb[3 * x + 2] = 0xEE;
        }
    });
    ASSERT_FALSE(written.isError()) << written.error().message;
    const std::string bytes = readFile(folder.file("rows.bmp"));
    const size_t rowBytes = Bitmap24RowBytes(width);
    // The file must be exactly the headers plus height padded rows, with nothing before or after
    // them.
    ASSERT_EQ(bytes.size(), BITMAP_HEADERS_SIZE + rowBytes * height);
    for (uint32_t stored = 0; stored < height; ++stored) {
        const uint32_t row = height - 1 - stored; // the file starts with the bottom row
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = BITMAP_HEADERS_SIZE + stored * rowBytes + 3 * x;
            // Stored bytes run blue, green, red, so the marker comes first and the row index last.
            ASSERT_EQ(static_cast<uint8_t>(bytes[at]), 0xEE);
            ASSERT_EQ(static_cast<uint8_t>(bytes[at + 1]), x);
            ASSERT_EQ(static_cast<uint8_t>(bytes[at + 2]), row) << "stored row " << stored;
        }
    }
}
