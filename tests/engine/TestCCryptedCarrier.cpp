/*
 * Tests hiding a password-encrypted stream in carrier files (24, 16, 32 and 8-bit bitmaps, WAV,
 * VOC, text) and in container files that start with a fixed 25-byte text. After the decrypted
 * header (check byte, version, 4-byte length) comes the payload, spread over carrier units so that
 * one unit in each cell changes. Tests write through writeStream or
 * CCryptedCarrier::Open/Write/Close and read back through readStream or Open/Read. A Recorder
 * collects notices and message numbers. Tests that install a working-copy observer reset it with
 * SetWorkingCopyObserver({}) before returning, because the observer is global.
 */
#include "engine/CCryptedCarrier.h"

#include "CarrierTestHelpers.h"
#include "engine/CStreamCipher.h"
#include "engine/PasswordCheck.h"
#include "engine/WorkingCopyHook.h"
#include "platform/FileSystem.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

using namespace devadire;
using namespace devadire::test;

namespace {

struct CarrierCase
{
    // Used by SCOPED_TRACE and as the file name, whose extension takes part in choosing the
    // carrier type.
    const char* name;
    std::string bytes;
    // Bytes left out before the units start; capacity is (size - skip) / unitBits units.
    uint64_t skip;
    // Carrier bytes taken by one hidden byte at spread 1: eight units, each one byte for 8-bit
    // samples, two for 16-bit samples, four for 32-bit pixels.
    uint32_t unitBits;
};

std::vector<CarrierCase> sampleCarriers()
{
    return {
        {"picture.bmp", makeBitmap(24, 64, 40), 64, 8},     {"picture16.dib", makeBitmap(16, 64, 40), 64, 16},
        {"picture32.bmp", makeBitmap(32, 100, 80), 68, 32}, {"picture8.bmp", makeBitmap(8, 128, 80), 1088, 8},
        {"sound8.wav", makeWav(8, 1, 6000), 64, 8},         {"sound16.wav", makeWav(16, 2, 12000), 64, 16},
        {"sound24.wav", makeWav(24, 1, 18000), 64, 24},     {"voice.voc", makeVoc(6000), 48, 8},
    };
}

} // namespace

TEST(CCryptedCarrier, ContainerIsTextThenEncryptedHeaderAndPayload)
{
    TempFolder folder;
    std::string path = folder.file("data.vef");
    std::string payload = patternData(300);
    ASSERT_TRUE(writeStream(path, "secret", payload));

    // 31 = the 25 text bytes plus the 6 header bytes (check byte, version, length).
    std::string file = readFile(path);
    ASSERT_EQ(file.size(), 31 + payload.size());
    EXPECT_EQ(file.substr(0, 25), std::string("Devadire Encrypted File.\0", 25));

    std::string clear = file.substr(25);
    CStreamCipher cipher;
    // Running the keyed cipher over the ciphertext restores the clear bytes, and the test relies
    // on this.
    cipher.SetKey("secret");
    cipher.CryptBuffer(reinterpret_cast<uint8_t*>(clear.data()), clear.size());
    EXPECT_EQ(static_cast<uint8_t>(clear[0]), PasswordCheckByte("secret"));
    // The version byte that writers store is 17.
    EXPECT_EQ(clear[1], 17);
    // The length is stored little-endian.
    EXPECT_EQ(clear.substr(2, 4), std::string("\x30\x01\x00\x00", 4)); // 300 + 4
    EXPECT_EQ(clear.substr(6), payload);

    EXPECT_EQ(readStream(path, "secret"), payload);
}

TEST(CCryptedCarrier, PasswordCheckByte)
{
    EXPECT_EQ(PasswordCheckByte(""), 0x58);
    // 0x58 ^ ('a' * 1) ^ (('b' * 2) & 0xFF)
    EXPECT_EQ(PasswordCheckByte("ab"), 0x58 ^ 0x61 ^ 0xC4);
    // Non-ASCII text is taken as its Windows-1252 byte: 'ö' is 0xF6.
    EXPECT_EQ(PasswordCheckByte("\xC3\xB6"), 0x58 ^ 0xF6);
}

TEST(CCryptedCarrier, EveryCarrierTypeRoundTripsAtSpreadOneAndAtSpreadHundred)
{
    for (const auto& carrier : sampleCarriers()) {
        SCOPED_TRACE(carrier.name);
        TempFolder folder;
        std::string path = folder.file(carrier.name);
        writeFile(path, carrier.bytes);
        // One unit holds one hidden byte, so capacity is the unit count less the 6 header bytes.
        uint32_t units = static_cast<uint32_t>((carrier.bytes.size() - carrier.skip) / carrier.unitBits);
        ASSERT_EQ(capacityOf(path), units - 6);

        // Exactly full: spread 1.
        std::string full = patternData(units - 6, 7);
        ASSERT_TRUE(writeStream(path, "pw", full));
        // Hiding rewrites bytes in place; the carrier keeps its size.
        EXPECT_EQ(readFile(path).size(), carrier.bytes.size());
        EXPECT_EQ(readStream(path, "pw"), full);
        {
            CCryptedCarrier reader;
            ASSERT_TRUE(reader.Open(path, OpenMode::Read, {}, "pw", LENGTH_NOT_GIVEN, true));
            EXPECT_EQ(reader.Spread(), 1u);
        }

        // Tiny: spread 100.
        writeFile(path, carrier.bytes);
        // units / 200 bytes leave far more room than needed, and the test expects the spread to
        // come out as 100.
        std::string tiny = patternData(units / 200, 9);
        ASSERT_TRUE(writeStream(path, "pw", tiny, nullptr, true, 7));
        CCryptedCarrier reader;
        ASSERT_TRUE(reader.Open(path, OpenMode::Read, {}, "pw", LENGTH_NOT_GIVEN, true));
        EXPECT_EQ(reader.Spread(), 100u);
        reader.Close();
        EXPECT_EQ(readStream(path, "pw", nullptr, true, LENGTH_NOT_GIVEN, 3), tiny);
    }
}

TEST(CCryptedCarrier, SpreadHundredChangesAtMostOneUnitPerCell)
{
    TempFolder folder;
    std::string path = folder.file("cells.bmp");
    std::string original = makeBitmap(24, 200, 100);
    writeFile(path, original);
    std::string data = patternData(50);
    ASSERT_TRUE(writeStream(path, "pw", data));
    std::string written = readFile(path);
    const size_t dataStart = 64 + 6 * 8; // the header sits at spread 1
    // Cells are 100 bytes wide from dataStart, with one extra slot for a partial last cell.
    std::vector<int> changesPerCell((written.size() - dataStart) / 100 + 1, 0);
    for (size_t index = dataStart; index < written.size(); ++index) {
        if (written[index] != original[index])
            ++changesPerCell[(index - dataStart) / 100];
        // Masking with ~1 compares all but bit 0, so only the lowest bit of any byte may differ.
        EXPECT_EQ(written[index] & ~1, original[index] & ~1) << "only the lowest bit may change";
    }
    for (int changes : changesPerCell)
        EXPECT_LE(changes, 1);
}

TEST(CCryptedCarrier, SameDataTwiceChangesTheSameUnits)
{
    TempFolder folder;
    std::string original = makeWav(16, 1, 40000);
    std::string data = patternData(200);
    std::string first = folder.file("a.wav"), second = folder.file("b.wav");
    writeFile(first, original);
    writeFile(second, original);
    ASSERT_TRUE(writeStream(first, "same", data));
    ASSERT_TRUE(writeStream(second, "same", data));
    // Equal output for equal password and data shows that the units chosen depend only on these
    // inputs, not on any randomness per run.
    EXPECT_EQ(readFile(first), readFile(second));
    EXPECT_NE(readFile(first), original);
}

TEST(CCryptedCarrier, WavUnitsAreSamplesAndOnlyTheirLowByteChanges)
{
    TempFolder folder;
    std::string path = folder.file("s.wav");
    std::string original = makeWav(16, 1, 2000);
    writeFile(path, original);
    // Fills the carrier so that many samples are touched.
    ASSERT_TRUE(writeStream(path, "pw", patternData((2044 - 64) / 16 - 6)));
    std::string written = readFile(path);
    for (size_t index = 64; index < written.size(); ++index) {
        // Samples are 16-bit little-endian from offset 64, so odd offsets are high bytes.
        if ((index - 64) % 2 == 1) {
            EXPECT_EQ(written[index], original[index]) << "high byte of a sample at " << index;
        }
    }
}

TEST(CCryptedCarrier, CarrierKeepsTimesAndPermissionsAfterWriting)
{
    TempFolder folder;
    for (const auto& carrier : sampleCarriers()) {
        SCOPED_TRACE(carrier.name);
        std::string path = folder.file(carrier.name);
        writeFile(path, carrier.bytes);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        // Access time, then modification time with 500 ns, to check that nanoseconds are kept too.
        struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_TRUE(writeStream(path, "pw", patternData(100)));
        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 500);
        // Only the permission bits are compared.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

TEST(CCryptedCarrier, WrongPasswordSendsNoticeThenMessage8)
{
    TempFolder folder;
    for (const char* name : {"x.vef", "x.bmp", "x.txt"}) {
        SCOPED_TRACE(name);
        std::string path = folder.file(name);
        // x.vef is not written beforehand, so writeStream creates the container.
        if (std::string(name) == "x.bmp")
            writeFile(path, makeBitmap(24, 64, 64));
        if (std::string(name) == "x.txt")
            writeFile(path, makeText(100, "\n"));
        ASSERT_TRUE(writeStream(path, "right", "payload"));
        // "wrong1" has a check byte of its own; find one that differs from "right"'s.
        std::string wrong = "wrong";
        // Appending '!' until the check bytes differ makes the failure show at the check byte, not
        // at a later test.
        while (PasswordCheckByte(wrong) == PasswordCheckByte("right"))
            wrong += "!";
        Recorder recorder;
        EXPECT_FALSE(readStream(path, wrong, &recorder).has_value());
        std::vector<Recorder::Entry> reported;
        // SLOW_STEP notices are left out, so only the wrong-password notice and the message
        // remain.
        for (const auto& entry : recorder.notices)
            if (entry.kind != EngineKind::SLOW_STEP)
                reported.push_back(entry);
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported[0].kind, EngineKind::WRONG_PASSWORD);
        EXPECT_EQ(reported[0].password, wrong);
        EXPECT_EQ(reported[0].path, path);
        EXPECT_EQ(recorder.messages(), std::vector<int64_t>{8});
    }
}

// A header that passes the check byte by chance must still be believable.
TEST(CCryptedCarrier, ImpossibleStoredLengthsAreRefusedAsNoData)
{
    TempFolder folder;
    std::string path = folder.file("forged.vef");
    // Stored lengths of 4 or less leave no data, 0xFFFFFFFF is far beyond the file, and 25
    // overruns it by 2.
    for (uint32_t stored : {0u, 1u, 4u, 0xFFFFFFFFu, 5u + 20u}) {
        SCOPED_TRACE(stored);
        // Clear stream: check byte, version 0x11 (17), four placeholder length bytes, then 19 data
        // bytes.
        std::string stream
            = std::string(1, static_cast<char>(PasswordCheckByte("pw"))) + "\x11" + "0000" + std::string(19, 'x');
        putLe32(stream, 2, stored);
        CStreamCipher cipher;
        cipher.SetKey("pw");
        cipher.CryptBuffer(reinterpret_cast<uint8_t*>(stream.data()), stream.size());
        writeFile(path, std::string(CONTAINER_TEXT, 25) + stream);
        Recorder recorder;
        // 25 claims 21 data bytes where 19 are present.
        EXPECT_FALSE(readStream(path, "pw", &recorder).has_value());
        EXPECT_EQ(recorder.messages(), std::vector<int64_t>{8});
    }
    // A length that fits is read.
    std::string stream = std::string(1, static_cast<char>(PasswordCheckByte("pw"))) + "\x11" + "0000" + "abc";
    // 7 = 3 data bytes + 4, since the stored length counts itself.
    putLe32(stream, 2, 7);
    CStreamCipher cipher;
    cipher.SetKey("pw");
    cipher.CryptBuffer(reinterpret_cast<uint8_t*>(stream.data()), stream.size());
    writeFile(path, std::string(CONTAINER_TEXT, 25) + stream);
    EXPECT_EQ(readStream(path, "pw"), "abc");
}

TEST(CCryptedCarrier, VersionByteRules)
{
    TempFolder folder;
    std::string path = folder.file("v.vef");
    auto forge = [&](uint8_t version) {
        std::string stream = std::string(1, static_cast<char>(PasswordCheckByte("pw"))) + "v" + "0000" + "abc";
        // Written after construction so that any byte value, including 0x80, can be set.
        stream[1] = static_cast<char>(version);
        putLe32(stream, 2, 7);
        CStreamCipher cipher;
        cipher.SetKey("pw");
        cipher.CryptBuffer(reinterpret_cast<uint8_t*>(stream.data()), stream.size());
        writeFile(path, std::string(CONTAINER_TEXT, 25) + stream);
    };
    // One above the version 17 that writers store: refused with message 11.
    forge(18);
    Recorder newer;
    EXPECT_FALSE(readStream(path, "pw", &newer).has_value());
    EXPECT_EQ(newer.messages(), std::vector<int64_t>{11});
    // 0x80..0xFF compare as negative numbers: accepted.
    forge(0x80);
    EXPECT_EQ(readStream(path, "pw"), "abc");
}

TEST(CCryptedCarrier, ReadStopsAtRemaining)
{
    TempFolder folder;
    std::string path = folder.file("r.vef");
    ASSERT_TRUE(writeStream(path, "pw", "hello"));
    CCryptedCarrier reader;
    ASSERT_TRUE(reader.Open(path, OpenMode::Read, {}, "pw", LENGTH_NOT_GIVEN, true));
    char buffer[16] = {};
    // Read returns how much it delivered, cut to the 5 bytes that remain, and 0 once they are used
    // up.
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0u);
}

TEST(CCryptedCarrier, StreamsWithoutHeaderRoundTrip)
{
    TempFolder folder;
    for (const auto& carrier : sampleCarriers()) {
        SCOPED_TRACE(carrier.name);
        std::string path = folder.file(carrier.name);
        writeFile(path, carrier.bytes);
        std::string data = patternData(150);
        // With false no header is written, so the reader must be given the length, 150 here,
        // because nothing in the carrier stores it.
        ASSERT_TRUE(writeStream(path, "KZ", data, nullptr, false, 64));
        // Without a header the reader repeats the writer's sequence of counts.
        EXPECT_EQ(readStream(path, "KZ", nullptr, false, 150, 64), data);
    }
}

TEST(CCryptedCarrier, ProgressIsReportedAfterEachTransfer)
{
    TempFolder folder;
    std::string path = folder.file("p.vef");
    Recorder recorder;
    ASSERT_TRUE(writeStream(path, "pw", patternData(2500), &recorder));
    std::vector<std::pair<int64_t, int64_t>> progress;
    for (const auto& entry : recorder.notices)
        if (entry.kind == EngineKind::PROGRESS)
            progress.emplace_back(entry.first, entry.second);
    // Each pair is (total, done); 2500 bytes arrive in steps of 1000, so the last step is the 500
    // left over.
    std::vector<std::pair<int64_t, int64_t>> expected = {{2500, 1000}, {2500, 2000}, {2500, 2500}};
    EXPECT_EQ(progress, expected);
}

TEST(CCryptedCarrier, CapacityQueries)
{
    TempFolder folder;
    std::string text = folder.file("lines.txt");
    writeFile(text, makeText(50, "\r\n"));
    // One line holds one unit here: 50 lines give 50 units, less 6 for the header when one is
    // written.
    EXPECT_EQ(capacityOf(text), 44u);
    EXPECT_EQ(capacityOf(text, false), 50u);
    // A container reports free space plus its own length, without deducting any header.
    std::string container = folder.file("c.vef");
    writeFile(container, std::string(1000, 'x'));
    CCryptedCarrier query;
    ASSERT_TRUE(query.Open(container, OpenMode::Capacity, {}, "", LENGTH_NOT_GIVEN, true));
    EXPECT_GE(query.Capacity(), 1000u);
    // Fewer lines than the stream header: nothing fits, and nothing is announced as remaining.
    std::string tiny = folder.file("tiny.txt");
    writeFile(tiny, makeText(3, "\n"));
    CCryptedCarrier small;
    ASSERT_TRUE(small.Open(tiny, OpenMode::Capacity, {}, "", LENGTH_NOT_GIVEN, true));
    // Three lines are fewer than the 6 header bytes.
    EXPECT_EQ(small.Capacity(), 0u);
    EXPECT_EQ(small.Remaining(), 0u);
}

TEST(CCryptedCarrier, HidingInAVocKeepsTheTerminatorThatEndsIt)
{
    // One sound block and its terminator (as sound tools write it), and two blocks that are
    // joined into one when the file is rewritten: either way the carrier ends in the terminator.
    // 6007 samples make the terminator the last byte of a whole unit, were it counted as one.
    std::string terminated = makeVoc(6007) + std::string(1, '\0');
    std::string twoBlocks = makeVoc(3000);
    // A second block of type 2 whose 24-bit size 0x000BBF is 3007, the length of the samples that
    // follow, then the terminator.
    twoBlocks += std::string{'\x02', '\xBF', '\x0B', '\x00'} + patternData(3007, 3) + std::string(1, '\0');
    for (const std::string& original : {terminated, twoBlocks}) {
        TempFolder folder;
        std::string path = folder.file("voice.voc");
        writeFile(path, original);
        const uint32_t capacity = capacityOf(path);
        // 32 bytes come before the samples; 32 + 6007 - 48 = 5991 gives 748 whole units, less 6 is
        // 742. Counting the terminator would give 5992 / 8 = 749.
        EXPECT_EQ(capacity, (32 + 6007 - 48) / 8 - 6);
        std::string data = patternData(capacity, 5);
        ASSERT_TRUE(writeStream(path, "pw", data));
        std::string written = readFile(path);
        // One block remains: the 26-byte header, 4 block header bytes, divisor and codec, 6007
        // samples and the terminator.
        ASSERT_EQ(written.size(), 32 + 6007 + 1u);
        EXPECT_EQ(written.back(), '\0');
        // Bytes 27 to 29 are the 24-bit size of the first block, after the 26-byte header and its
        // type byte at 26.
        const uint32_t blockSize = uint8_t(written[27]) | uint8_t(written[28]) << 8 | uint8_t(written[29]) << 16;
        // 6009 = divisor + codec + 6007 samples, so the two blocks were joined into one.
        EXPECT_EQ(blockSize, 6007 + 2u);
        EXPECT_EQ(readStream(path, "pw"), data);
    }
}

TEST(CCryptedCarrier, WorkingCopiesAreAnnouncedAndTheirEndIsToo)
{
    std::vector<std::pair<std::string, WorkingCopyEvent>> events;
    // Records every Created and Gone event in the order they arrive.
    SetWorkingCopyObserver([&](const std::string& path, WorkingCopyEvent event) { events.emplace_back(path, event); });
    TempFolder folder;
    std::string path = folder.file("picture.bmp");
    writeFile(path, makeBitmap(24, 64, 40));

    ASSERT_TRUE(writeStream(path, "pw", "finished"));
    {
        // Given up before the declared length was written: the copy is removed.
        CCryptedCarrier carrier;
        ASSERT_TRUE(carrier.Open(path, OpenMode::Write, {}, "pw", 100, true));
        ASSERT_TRUE(carrier.Write("part", 4));
        carrier.Close();
    }
    // An 8-bit picture converted to 24 bits in its working copy: the copy is a new file then.
    std::string palette = folder.file("palette.bmp");
    writeFile(palette, makeBitmap(8, 128, 80));
    Recorder converting;
    converting.answers = {ANSWER_YES};
    ASSERT_TRUE(writeStream(palette, "pw", "converted", &converting));
    SetWorkingCopyObserver({});
    // The first write and the abandoned write give two events each; the converted picture's copy
    // accounts for the last three.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[5], std::make_pair(events[4].first, WorkingCopyEvent::Created));
    EXPECT_EQ(events[6], std::make_pair(events[4].first, WorkingCopyEvent::Gone));
    events.resize(4);
    // The first four events are Created/Gone pairs for copies next to the carrier, named with a
    // .VII_ prefix and no longer on disk.
    for (size_t index = 0; index < events.size(); index += 2) {
        EXPECT_EQ(events[index].second, WorkingCopyEvent::Created);
        EXPECT_EQ(events[index + 1], std::make_pair(events[index].first, WorkingCopyEvent::Gone));
        EXPECT_EQ(platform::parentFolder(events[index].first), folder.path());
        EXPECT_EQ(platform::fileName(events[index].first).rfind(".VII_", 0), 0u);
        EXPECT_FALSE(platform::exists(events[index].first));
    }
    // The abandoned write left the earlier payload readable.
    EXPECT_EQ(readStream(path, "pw"), "finished");
}

namespace {

// The bytes a write changed, as "offset value" lines in hexadecimal.
std::string changedBytes(const std::string& before, const std::string& after)
{
    // Expects before to be at least as long as after; a changed byte at 0x36 that becomes 0x5a is
    // listed as "36 5a".
    std::string lines;
    char line[32];
    for (size_t index = 0; index < after.size(); ++index) {
        if (before[index] == after[index])
            continue;
        std::snprintf(line, sizeof line, "%zx %02x\n", index,
                      static_cast<unsigned>(static_cast<uint8_t>(after[index])));
        lines += line;
    }
    return lines;
}

std::string applyChanges(std::string bytes, const std::string& lines)
{
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        unsigned long offset = 0;
        unsigned value = 0;
        // Lines that do not parse, or whose offset lies outside the carrier, are skipped.
        if (std::sscanf(lines.c_str() + at, "%lx %x", &offset, &value) == 2 && offset < bytes.size())
            bytes[offset] = static_cast<char>(value);
        // A last line without a newline ends the loop.
        at = end == std::string::npos ? lines.size() : end + 1;
    }
    return bytes;
}

} // namespace

// Stored answers fix where the hidden bits go at a spread above 1, where the choosing keystream
// picks a unit in each cell: a changed position key, cell size or bit order breaks every carrier
// written before. After a deliberate change of the embedding, DEVADIRE_REGENERATE_FIXTURES=1
// writes the files anew (and the change must keep old carriers readable some other way).
TEST(CCryptedCarrier, EmbeddedBytesAtASpreadAboveOneMatchStoredAnswers)
{
    struct Case
    {
        const char* fixture;
        const char* name;
        std::string carrier;
        uint32_t spread;
    };
    // The spreads are the values the reader reports for this data in each carrier.
    const Case cases[] = {
        {"embedded_bmp24_spread47.txt", "picture.bmp", makeBitmap(24, 64, 40), 47},
        {"embedded_wav16_spread49.txt", "sound.wav", makeWav(16, 1, 16000), 49},
    };
    const std::string data = "spread above one!!!!";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempFolder folder;
        const std::string path = folder.file(c.name);
        writeFile(path, c.carrier);
        ASSERT_TRUE(writeStream(path, "fixed password", data));
        {
            CCryptedCarrier reader;
            ASSERT_TRUE(reader.Open(path, OpenMode::Read, {}, "fixed password", LENGTH_NOT_GIVEN, true));
            EXPECT_EQ(reader.Spread(), c.spread);
        }
        const std::string fixture = std::string(DEVADIRE_TEST_DATA) + "/engine/" + c.fixture;
        const std::string changes = changedBytes(c.carrier, readFile(path));
        // When set, the fixture is written before the comparison, so that run compares against
        // itself.
        if (std::getenv("DEVADIRE_REGENERATE_FIXTURES"))
            writeFile(fixture, changes);
        const std::string stored = readFile(fixture);
        // An empty fixture fails here, rather than matching a write that changed nothing.
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(changes, stored);
        // A carrier written by the stored answer reads back.
        writeFile(path, applyChanges(c.carrier, stored));
        EXPECT_EQ(readStream(path, "fixed password"), data);
    }
}

// A container is read back before it replaces the target: when its working copy no longer holds
// what was written (here another program changes a byte before Close), the target stays as it was
// and the copy goes.
TEST(CCryptedCarrier, ContainerThatDoesNotReadBackLeavesTheTarget)
{
    std::string workingCopy;
    // Keeps the path of the last copy created.
    SetWorkingCopyObserver([&](const std::string& path, WorkingCopyEvent event) {
        if (event == WorkingCopyEvent::Created)
            workingCopy = path;
    });
    TempFolder folder;
    const std::string target = folder.file("box.vef");
    writeFile(target, "the old container");
    const std::string data(50000, 'd');
    for (bool change : {true, false}) {
        SCOPED_TRACE(change ? "changed" : "intact");
        CCryptedCarrier carrier;
        ASSERT_TRUE(carrier.Open(target, OpenMode::Write, {}, "pw", LENGTH_NOT_GIVEN, true));
        ASSERT_TRUE(carrier.Write(data.data(), data.size()));
        ASSERT_FALSE(workingCopy.empty());
        if (change) {
            std::string bytes = readFile(workingCopy);
            // Flips the lowest bit of a middle byte in the working copy before Close reads it
            // back.
            bytes[bytes.size() / 2] ^= 0x01;
            writeFile(workingCopy, bytes);
        }
        // Close reports false when the read-back does not match; the copy is removed in both
        // cases.
        EXPECT_EQ(carrier.Close(), !change);
        EXPECT_FALSE(platform::exists(workingCopy));
        if (change)
            EXPECT_TRUE(readFile(target) == "the old container");
        else
            EXPECT_EQ(readStream(target, "pw"), data);
    }
    SetWorkingCopyObserver({});
}
