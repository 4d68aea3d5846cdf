// Damaged, hostile and too-small carriers, and writes that do not finish.

#include "engine/CCryptedCarrier.h"

#include "CarrierTestHelpers.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::test;

namespace {

// Lists the folder's names without "." and "..", sorted so comparisons do not depend on readdir
// order. A folder that cannot be opened gives an empty list.
std::vector<std::string> folderEntries(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (dir)
        ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CarrierFaults, RefusedCarriersGetTheirMessageInEveryMode)
{
    std::string shortWav = makeWav(16, 1, 10); // 54 bytes: shorter than the 64 never touched
    std::string wavNoBits = makeWav(16, 1, 4000);
    // Sets the 16-bit field at offset 34 of the WAV, bits per sample, to 0; the next case sets it
    // to 4.
    putLe16(wavNoBits, 34, 0);
    std::string wav4Bit = makeWav(16, 1, 4000);
    putLe16(wav4Bit, 34, 4);
    std::string shortPalette = makeBitmap(8, 16, 16); // 1078 + 256 bytes, but with 16 colours:
    // Colours used, at offset 46, drops to 16. The 240 unused 4-byte entries are then cut out, and
    // the pixel offset (at 10) and the file size (at 2) are made to match the shortened file.
    putLe32(shortPalette, 46, 16);
    shortPalette.erase(54 + 64, 4 * 240); // now shorter than 1088
    putLe32(shortPalette, 10, 54 + 64);
    putLe32(shortPalette, 2, static_cast<uint32_t>(shortPalette.size()));
    std::string deepBitmap = makeBitmap(24, 16, 16);
    // Offset 28 is the bitmap's bit count; 200 and, below, 2 are depths that are refused.
    deepBitmap[28] = static_cast<char>(200);
    std::string twoBit = makeBitmap(24, 16, 16);
    twoBit[28] = 2;
    std::string rle = makeBitmap(8, 16, 16);
    // Offset 30 is the compression field; 1 marks RLE.
    rle[30] = 1;
    // Three bytes: a signature with almost nothing after it.
    std::string truncated = "BM\x10";

    struct Case
    {
        const char* name;
        std::string bytes;
        // Message codes the Recorder collects while reading; writeMessages holds those collected
        // while writing.
        std::vector<int64_t> readMessages;
        std::vector<int64_t> writeMessages;
    };
    // Most cases give the same single code for reading and writing. The palette case is the
    // exception: writing reports 0 and then 12, for the conversion offer that was declined, as its
    // comment says.
    const Case cases[] = {
        {"short.wav", shortWav, {8}, {12}},
        {"nobits.wav", wavNoBits, {4}, {4}},
        {"fourbit.wav", wav4Bit, {4}, {4}},
        {"palette.bmp", shortPalette, {8}, {0, 12}}, // asked whether to convert, declined
        {"deep.bmp", deepBitmap, {9}, {9}},
        {"twobit.bmp", twoBit, {9}, {9}},
        {"rle.bmp", rle, {10}, {10}},
        {"truncated.bmp", truncated, {9}, {9}},
        {"notwav.wav", std::string(100, 'x') + "\x01", {4}, {4}},
        {"notvoc.voc", makeBitmap(24, 8, 8), {5}, {5}},
        {"notbmp.bmp", makeVoc(100), {3}, {3}},
        {"binary.txt", std::string("text\0more", 9), {7}, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the entry check sees only that case's file.
        TempFolder folder;
        std::string path = folder.file(c.name);
        writeFile(path, c.bytes);
        Recorder reading;
        EXPECT_FALSE(readStream(path, "pw", &reading).has_value());
        EXPECT_EQ(reading.messages(), c.readMessages);
        Recorder writing;
        EXPECT_FALSE(writeStream(path, "pw", "data", &writing));
        EXPECT_EQ(writing.messages(), c.writeMessages);
        // Every refusal, in either mode, leaves the carrier byte-identical and adds no file.
        EXPECT_EQ(readFile(path), c.bytes);
        EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{c.name}) << "no working copy left";
    }
}

TEST(CarrierFaults, TooSmallCarrierHasCapacityZero)
{
    TempFolder folder;
    std::string path = folder.file("tiny.wav");
    writeFile(path, makeWav(16, 1, 10));
    EXPECT_EQ(capacityOf(path), 0u);
}

TEST(CarrierFaults, DataLargerThanTheCarrierIsRefusedBeforeWriting)
{
    TempFolder folder;
    std::string path = folder.file("small.bmp");
    std::string original = makeBitmap(24, 8, 8);
    writeFile(path, original);
    Recorder recorder;
    // 1000 bytes of data into an 8 by 8 24-bit bitmap is refused with code 12, and the bitmap is
    // untouched.
    EXPECT_FALSE(writeStream(path, "pw", patternData(1000), &recorder));
    EXPECT_EQ(recorder.messages(), std::vector<int64_t>{12});
    EXPECT_EQ(readFile(path), original);
}

TEST(CarrierFaults, UnfinishedWriteLeavesTheTargetByteIdentical)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"old.vef", "previous container content"},
        {"new.vef", ""},
        {"picture.bmp", makeBitmap(24, 64, 64)},
        {"sound.wav", makeWav(16, 1, 20000)},
        {"voice.voc", makeVoc(8000)},
        {"notes.txt", makeText(300, "\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string path = folder.file(c.name);
        // new.vef is left uncreated, to check that an unfinished write does not create the target
        // either.
        if (!c.bytes.empty())
            writeFile(path, c.bytes);
        {
            CCryptedCarrier carrier;
            ASSERT_TRUE(carrier.Open(path, OpenMode::Write, {}, "pw", 200, true));
            // Writes 100 bytes, half of the 200 passed to Open, so the stream is unfinished when
            // Close is called.
            std::string half = patternData(100);
            ASSERT_TRUE(carrier.Write(half.data(), half.size()));
            EXPECT_FALSE(carrier.Close()) << "an unfinished stream is not put in place";
        }
        // For the target that did not exist, nothing at all may appear in the folder.
        if (c.bytes.empty())
            EXPECT_TRUE(folderEntries(folder.path()).empty());
        else
            EXPECT_EQ(readFile(path), c.bytes);
        {
            // Abandoning the object without Close is the same.
            CCryptedCarrier carrier;
            // The carrier goes out of scope right after Open, with nothing written and Close never
            // called.
            ASSERT_TRUE(carrier.Open(path, OpenMode::Write, {}, "pw", 200, true));
        }
        // Only targets that existed are checked: content unchanged and no other entry in the
        // folder.
        if (!c.bytes.empty()) {
            EXPECT_EQ(readFile(path), c.bytes);
            EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{c.name});
        }
    }
}

TEST(CarrierFaults, ReadingNeverWritesAndMissingFilesAreMessage13)
{
    TempFolder folder;
    Recorder recorder;
    // Neither a missing container nor a missing picture creates anything; both report 13.
    EXPECT_FALSE(readStream(folder.file("missing.vef"), "pw", &recorder).has_value());
    EXPECT_FALSE(readStream(folder.file("missing.bmp"), "pw", &recorder).has_value());
    EXPECT_EQ(recorder.messages(), (std::vector<int64_t>{13, 13}));
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

TEST(CarrierFaults, ContainerShorterThanItsHeaderIsNoData)
{
    TempFolder folder;
    std::string path = folder.file("short.vef");
    // The first 25 characters of CONTAINER_TEXT and two more bytes: the file is shorter than a
    // container header, and reading reports 8.
    writeFile(path, std::string(CONTAINER_TEXT, 25) + "ab");
    Recorder recorder;
    EXPECT_FALSE(readStream(path, "pw", &recorder).has_value());
    EXPECT_EQ(recorder.messages(), std::vector<int64_t>{8});
}

TEST(CarrierFaults, WritingThroughALinkChangesTheTargetAndKeepsTheLink)
{
    TempFolder folder;
    std::string target = folder.file("real.bmp");
    std::string link = folder.file("link.bmp");
    writeFile(target, makeBitmap(24, 32, 32));
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Writing goes through the link, the data reads back from the target, and lstat shows the link
    // was not replaced by a regular file.
    ASSERT_TRUE(writeStream(link, "pw", "through the link"));
    EXPECT_EQ(readStream(target, "pw"), "through the link");
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}
