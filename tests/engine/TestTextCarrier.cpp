/*
 * Tests the plain-text carrier, which hides data as blanks and tabs at line ends. IsTextFile
 * decides from the first 500 bytes whether a file qualifies. writeStream and readStream put data
 * in and take it back under a password, and ScanTextLines reports line counts. The write tests
 * check three things: only data lines change, each gaining eight blank-or-tab characters before
 * its line end; the file's line end is kept; and an overlong line stops the write with the file
 * unchanged.
 */
#include "engine/TextCarrier.h"

#include "CarrierTestHelpers.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace devadire;
using namespace devadire::test;

TEST(TextCarrier, TextTest)
{
    struct Case
    {
        std::string bytes;
        bool text;
    };
    // A CR counts only before an LF or as the file's last byte. NUL and bell rule a file out,
    // while tab, form feed, 0x1A and bytes above 127 are allowed.
    const Case cases[] = {
        {"", true},
        {"plain\r\nlines\r\n", true},
        {"line feeds\nalone\n", true},
        {"tab\tform\ffeed\x1a\xe4\xf6", true},
        {"lone\rreturn", false},
        {"ends in return\r", true},
        {std::string("nul\0", 4), false},
        {"bell\a", false},
        {std::string(500, 'a') + std::string("\0", 1), true}, // only the first 500 bytes count
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        writeFile(folder.file("t"), c.bytes);
        EXPECT_EQ(IsTextFile(folder.file("t")), c.text);
    }
    // A file that cannot be opened is not text.
    EXPECT_FALSE(IsTextFile(folder.file("missing")));
}

TEST(TextCarrier, LineFeedTextRoundTripsKeepingItsLineEndsAndTail)
{
    TempFolder folder;
    std::string path = folder.file("notes.txt");
    // Line-feed lines, a CR LF line, then bytes after the first 500 that are not text at all.
    std::string original = makeText(40, "\n") + "windows line\r\n" + std::string("tail\0\x1a\n\nlast", 12);
    writeFile(path, original);
    std::string data = patternData(20);
    ASSERT_TRUE(writeStream(path, "pw", data));
    std::string written = readFile(path);

    // Lines 0..25 carry the header and data: 8 blanks or tabs before each line feed.
    size_t at = 0;
    // Each data line keeps its original text and LF and gains exactly eight characters, all blanks
    // or tabs, with no CR inserted even though a CR LF line follows.
    for (int line = 0; line < 26; ++line) {
        size_t end = written.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::string content = written.substr(at, end - at);
        EXPECT_EQ(content.find('\r'), std::string::npos);
        EXPECT_EQ(content.substr(0, content.size() - 8), "Line " + std::to_string(line) + " of a quiet little text.");
        EXPECT_EQ(content.find_first_not_of(" \t", content.size() - 8), std::string::npos);
        at = end + 1;
    }
    // Everything after the last data line is unchanged.
    std::string rest = original.substr(original.find("Line 26 "));
    EXPECT_EQ(written.substr(at), rest);
    EXPECT_EQ(readStream(path, "pw"), data);
}

TEST(TextCarrier, CrLfLinesKeepCrLf)
{
    TempFolder folder;
    std::string path = folder.file("dos.txt");
    writeFile(path, makeText(10, "\r\n"));
    ASSERT_TRUE(writeStream(path, "pw", "abcd"));
    std::string written = readFile(path);
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
    // Ten CR LF lines must keep exactly ten CRs and ten LFs, so no line end was added, dropped or
    // converted.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 10);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\r'), 10);
    EXPECT_EQ(readStream(path, "pw"), "abcd");
}

TEST(TextCarrier, LastLineWithoutEndGetsTheFilesLineEnd)
{
    TempFolder folder;
    std::string path = folder.file("short.txt");
    // Seven lines, the last one "g" with no line end; after writing, the file ends in CR LF, the
    // end its other lines use.
    writeFile(path, "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng");
    ASSERT_TRUE(writeStream(path, "pw", "x"));
    std::string written = readFile(path);
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
    EXPECT_EQ(readStream(path, "pw"), "x");
}

TEST(TextCarrier, LongLinesReadableUpTo4010WritableUpTo4000)
{
    TempFolder folder;
    std::string path = folder.file("long.txt");
    std::string original = makeText(20, "\n") + std::string(4005, 'w') + "\n";
    writeFile(path, original);
    Recorder writing;
    // A 4005-character line is over the 4000 writable limit, so the write fails with message 6 and
    // the file stays as it was. It is within the 4010 readable limit, so reading only reports
    // message 8.
    EXPECT_FALSE(writeStream(path, "pw", "x", &writing));
    EXPECT_EQ(writing.messages(), std::vector<int64_t>{6});
    EXPECT_EQ(readFile(path), original);
    // Reading a file with such a line is allowed; this one holds no data.
    Recorder reading;
    EXPECT_FALSE(readStream(path, "pw", &reading).has_value());
    EXPECT_EQ(reading.messages(), std::vector<int64_t>{8});

    // A line of a million characters is past even the reading limit, so reading stops with message
    // 6, the same code a write gets for an overlong line.
    std::string huge = makeText(20, "\n") + std::string(1000000, 'w');
    writeFile(path, huge);
    Recorder hugeLine;
    EXPECT_FALSE(readStream(path, "pw", &hugeLine).has_value());
    EXPECT_EQ(hugeLine.messages(), std::vector<int64_t>{6});
}

TEST(TextCarrier, ScanCountsLinesAndLongest)
{
    TempFolder folder;
    std::string path = folder.file("scan.txt");
    writeFile(path, "ab\r\ncdef\nxyz");
    auto scan = ScanTextLines(path);
    ASSERT_FALSE(scan.isError());
    // The unterminated last line counts as a line, and the longest line's length excludes its line
    // end ("cdef" is 4). The first line end found is CR LF.
    EXPECT_EQ(scan.value().lines, 3u);
    EXPECT_EQ(scan.value().longestLine, 4u);
    EXPECT_EQ(scan.value().firstLineEnd, "\r\n");
}

TEST(TextCarrier, BlankAndShortLinesCarryDataLikeAnyOther)
{
    // Every data line ends up exactly 8 characters longer: a blank one is then nothing but the
    // hidden bits, a short one little more.
    std::string original;
    for (int line = 0; line < 30; ++line) {
        switch (line % 4) {
        case 0:
            original += "\n";
            break;
        case 1:
            original += "x\n";
            break;
        case 2:
            original += "seven c\n";
            break;
        default:
            original += "\r\n";
        }
    }
    // Each run begins the file with an empty line of one kind, which sets the file's line end even
    // though the lines after it mix LF and CR LF.
    for (const std::string& lineEnd : {std::string("\n"), std::string("\r\n")}) {
        SCOPED_TRACE(lineEnd.size());
        TempFolder folder;
        std::string path = folder.file("sparse.txt");
        // The first line's end is the one the file is written with.
        std::string text = lineEnd + original;
        writeFile(path, text);
        // The data fills the whole measured capacity, so blank and short lines cannot be skipped
        // over.
        std::string data = patternData(capacityOf(path), 11);
        ASSERT_FALSE(data.empty());
        ASSERT_TRUE(writeStream(path, "pw", data));
        EXPECT_EQ(readStream(path, "pw"), data);
    }
}
