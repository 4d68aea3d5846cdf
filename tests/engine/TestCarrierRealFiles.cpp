// Carriers written by ordinary tools: after hiding they must still be pictures and sounds that
// those tools open, and give the data back.

#include "engine/CCryptedCarrier.h"

#include "CarrierTestHelpers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace devadire;
using namespace devadire::test;

namespace {

// The fixture path lies under the engine folder of the test data directory set by
// DEVADIRE_TEST_DATA.
std::string fixture(const std::string& name)
{
    return std::string(DEVADIRE_TEST_DATA) + "/engine/" + name;
}

// Runs a shell command quietly; true when it exits with 0.
bool succeeds(const std::string& command)
{
    // Both output streams go to /dev/null. Only an exit status of exactly 0 counts, so a tool that
    // cannot run fails the check too.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Hiding writes into a copy in the temporary folder, so the shared fixture is never changed.
std::string copyFixture(const TempFolder& folder, const std::string& name)
{
    std::string path = folder.file(name);
    writeFile(path, readFile(fixture(name)));
    return path;
}

uint32_t le32(const std::string& bytes, size_t at)
{
    // Each byte goes through uint8_t before shifting, so a char above 0x7F cannot sign-extend. The
    // bytes 36 00 00 00 give 54.
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16
        | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

} // namespace

TEST(CarrierRealFiles, ToolWrittenCarriersStillOpenAfterHiding)
{
    struct Case
    {
        const char* name;
        const char* tool; // %s is the file
    };
    const Case cases[] = {
        {"plasma_v5_24bit.bmp", "identify '%s'"},
        {"tone_16bit_list.wav", "sox --i '%s'"},
        {"tone_24bit_stereo.wav", "sox --i '%s'"},
        {"tone_8bit.voc", "sox --i '%s'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string path = copyFixture(folder, c.name);
        std::string tool = c.tool;
        // Only the first %s is replaced. The template already puts it inside single quotes, so the
        // temporary path reaches the shell as one word.
        tool.replace(tool.find("%s"), 2, path);
        ASSERT_TRUE(succeeds(tool)) << "the fixture itself must open";

        // Asking for half the capacity keeps the write within what the carrier holds. The size
        // check rules out a carrier too small to test anything.
        std::string data = patternData(capacityOf(path) / 2, 3);
        ASSERT_GT(data.size(), 20u);
        ASSERT_TRUE(writeStream(path, "sound and vision", data));
        EXPECT_TRUE(succeeds(tool)) << "still a valid file after hiding";
        EXPECT_EQ(readStream(path, "sound and vision"), data);
    }
}

TEST(CarrierRealFiles, V5BitmapIsRewrittenWithAPlainHeaderKeepingItsPicture)
{
    TempFolder folder;
    std::string path = copyFixture(folder, "plasma_v5_24bit.bmp");
    ASSERT_TRUE(writeStream(path, "pw", "a short secret"));
    std::string written = readFile(path);
    // In a BMP, offset 14 holds the info header's size and offset 10 the pixel offset. 54 is the
    // 14-byte file header plus a 40-byte info header.
    EXPECT_EQ(le32(written, 14), 40u) << "info header";
    EXPECT_EQ(le32(written, 10), 54u) << "pixel offset";
    // Rows of 40 pixels take 120 bytes, already a multiple of 4, so 30 rows need no padding.
    EXPECT_EQ(written.size(), 54u + 40 * 30 * 3);
    // Every pixel is within a lowest bit of the original in each colour.
    EXPECT_TRUE(
        succeeds("/usr/bin/compare -metric AE -fuzz 1% '" + path + "' '" + fixture("plasma_v5_24bit.bmp") + "' null:"));
}

TEST(CarrierRealFiles, EightBitBitmapConvertedOrUsedThroughItsPalette)
{
    TempFolder folder;
    // Declined: the palette indices carry the data and the file stays 8-bit.
    std::string kept = copyFixture(folder, "plasma_8bit.bmp");
    Recorder declined;
    declined.answers = {ANSWER_NO};
    std::string data = "kept in eight bits";
    ASSERT_TRUE(writeStream(kept, "pw", data, &declined));
    // The recorder logs exactly one message, with code 0.
    EXPECT_EQ(declined.messages(), std::vector<int64_t>{0});
    // Byte 28 is the low byte of the bits-per-pixel field in the BMP info header.
    EXPECT_EQ(readFile(kept)[28], 8);
    EXPECT_EQ(readStream(kept, "pw"), data);

    // Accepted: converted to 24 bits first, rows padded to multiples of 4 bytes (37 * 3 = 111 -> 112).
    std::string converted = copyFixture(folder, "plasma_8bit.bmp");
    Recorder accepted;
    accepted.answers = {ANSWER_YES};
    ASSERT_TRUE(writeStream(converted, "pw", data, &accepted));
    std::string bytes = readFile(converted);
    EXPECT_EQ(bytes[28], 24);
    // The pixel data starts at 54 and takes 23 rows of 112 bytes.
    EXPECT_EQ(bytes.size(), 54u + 112 * 23);
    EXPECT_TRUE(succeeds("identify '" + converted + "'"));
    EXPECT_EQ(readStream(converted, "pw"), data);
    // The conversion reports at least one event of kind SLOW_STEP.
    EXPECT_TRUE(accepted.sawKind(EngineKind::SLOW_STEP));
}

TEST(CarrierRealFiles, FourBitBitmapMustBeConverted)
{
    TempFolder folder;
    std::string path = copyFixture(folder, "plasma_4bit.bmp");
    std::string original = readFile(path);
    EXPECT_GT(capacityOf(path), 0u) << "a capacity query accepts it unconverted";

    Recorder declined;
    declined.answers = {ANSWER_NO};
    EXPECT_FALSE(writeStream(path, "pw", "x", &declined));
    EXPECT_EQ(declined.messages(), std::vector<int64_t>{1}) << "refused without a message after the question";
    // After the refusal the file is byte-for-byte what it was before.
    EXPECT_EQ(readFile(path), original);

    Recorder accepted;
    accepted.answers = {ANSWER_YES};
    ASSERT_TRUE(writeStream(path, "pw", "sixteen colours", &accepted));
    EXPECT_EQ(readFile(path)[28], 24);
    EXPECT_EQ(readStream(path, "pw"), "sixteen colours");

    // Without permission to convert, refused silently.
    std::string again = copyFixture(folder, "plasma_4bit.bmp");
    CCryptedCarrier carrier;
    Recorder silent;
    EXPECT_FALSE(carrier.Open(again, OpenMode::Write, silent.callback(), "pw", 1, true, ".VEF", 0, false));
    // Nothing at all reaches the callback here, whereas the declined write above logged one
    // message.
    EXPECT_TRUE(silent.messages().empty());
}

TEST(CarrierRealFiles, CompressedBitmapIsRefused)
{
    TempFolder folder;
    std::string path = copyFixture(folder, "plasma_8bit_rle.bmp");
    Recorder recorder;
    EXPECT_FALSE(writeStream(path, "pw", "x", &recorder));
    // With no answers given, the refusal logs exactly one message, with code 10.
    EXPECT_EQ(recorder.messages(), std::vector<int64_t>{10});
}
