/*
 * Exercises the payload format: a tree record, then file records whose content is split into zlib
 * pieces, then an end marker. The helpers build records by hand so tests can compare WritePayload
 * output byte for byte and feed ReadPayload and ListPayload malformed input. A record is a
 * little-endian 32-bit marker, a one-byte name length and name, three fixed 32-bit fields, the
 * stated size, one byte, and the pieces. Each piece carries a 32-bit length prefix. Round trips
 * run through temporary folders, StringSink and StringSource. Damaged input must come back Damaged
 * and leave nothing outside the working folder.
 */
#include "engine/Payload.h"

#include "tests/support/StringPayload.h"
#include "tests/support/TempFolder.h"
#include "values/CArchiveWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace devadire;
using namespace devadire::test;

namespace {

std::string le32(uint32_t value)
{
    // Little-endian: 10000 becomes the bytes 10 27 00 00.
    std::string bytes(4, '\0');
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<char>(value >> (8 * k));
    return bytes;
}

std::string treeRecord(const CValueNode& tree)
{
    CArchiveWriter archive;
    tree.Store(archive);
    // The serialised node, exactly as CValueNode::Store writes it to an archive.
    return std::string(archive.Bytes().begin(), archive.Bytes().end());
}

std::string piece(const std::string& plain)
{
    // compress sets `length` to the bytes it produced, and only those are kept, after their
    // four-byte length.
    std::string packed(PIECE_BUFFER_SIZE, '\0');
    uLongf length = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
             plain.size());
    return le32(static_cast<uint32_t>(length)) + packed.substr(0, length);
}

// A file record with the given stored path, stated size and pieces.
std::string fileRecord(const std::string& path, uint32_t size, const std::string& pieces)
{
    // The name length is a single byte, so a 256-byte name writes a length byte of 0, followed by
    // all 256 name bytes.
    return le32(RECORD_FILE) + std::string(1, static_cast<char>(path.size())) + path + le32(0) + le32(1000000000)
        + le32(1000000000) + le32(size) + std::string(1, '\x20') + pieces;
}

std::string emptyTreePayload()
{
    // The marker and a stored empty node make up the record that every payload starts with.
    return le32(RECORD_TREE) + treeRecord(CValueNode());
}

PayloadStatus readInto(const std::string& payload, const std::string& folder, CValueNode& tree)
{
    StringSource source(payload);
    // Only the status matters to these tests; the rest of the outcome is dropped.
    return ReadPayload(source, tree, folder).status;
}

} // namespace

TEST(Payload, EmptyFolderAndTreeIsTreeThenEndMarker)
{
    TempFolder folder;
    StringSink sink;
    CValueNode tree;
    ASSERT_EQ(WritePayload(sink, tree, folder.path()).status, PayloadStatus::Ok);
    // An empty folder gives no file records, only the tree and then the end marker.
    EXPECT_EQ(sink.bytes, emptyTreePayload() + le32(RECORD_END));
}

TEST(Payload, FilesRoundTripWithPiecesTimesAndReadOnly)
{
    TempFolder source;
    ASSERT_EQ(::mkdir(source.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(source.file("sub/deeper").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(source.file("empty").c_str(), 0700), 0);
    std::string tenThousand(10000, 'a'), tenThousandOne(10001, 'b'), binary;
    // (k * 7919) >> 3 gives bytes with little repetition, so the content does not shrink to a
    // trivial piece.
    for (int k = 0; k < 30000; ++k)
        binary += static_cast<char>((k * 7919) >> 3);
    writeFile(source.file("zero"), "");
    writeFile(source.file("sub/ten"), tenThousand);
    writeFile(source.file("sub/deeper/eleven"), tenThousandOne);
    writeFile(source.file("binary.bin"), binary);
    // Mode 0444 is removed from the file's write permission bits and must be restored without any.
    ASSERT_EQ(::chmod(source.file("binary.bin").c_str(), 0444), 0);
    struct timespec times[2] = {{1100000000, 0}, {1200000000, 0}};
    // utimensat takes access time first and modification time second, hence 1100000000 and
    // 1200000000 in the checks below.
    ASSERT_EQ(::utimensat(AT_FDCWD, source.file("sub/ten").c_str(), times, 0), 0);

    CValueNode tree;
    tree.SetText(CValueNode::TAG_ID, "root");
    StringSink sink;
    PayloadOutcome written = WritePayload(sink, tree, source.path());
    ASSERT_EQ(written.status, PayloadStatus::Ok);
    // bytesIn counts file content only: 10000 + 10001 + 30000, with the empty file adding 0.
    EXPECT_EQ(written.bytesIn, 10000u + 10001u + 30000u);

    TempFolder target;
    CValueNode loaded;
    StringSource reading(sink.bytes);
    ASSERT_EQ(ReadPayload(reading, loaded, target.path()).status, PayloadStatus::Ok);
    EXPECT_EQ(loaded.GetText(CValueNode::TAG_ID), "root");
    // A freshly loaded tree must not be flagged as modified.
    EXPECT_FALSE(loaded.IsModified());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(target.file("sub/ten").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_atim.tv_sec, 1100000000);
    EXPECT_EQ(readFile(target.file("zero")), "");
    EXPECT_EQ(readFile(target.file("sub/ten")), tenThousand);
    EXPECT_EQ(readFile(target.file("sub/deeper/eleven")), tenThousandOne);
    EXPECT_EQ(readFile(target.file("binary.bin")), binary);
    ASSERT_EQ(::stat(target.file("binary.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only survives";
    // The folder "empty" held no file, so no record named it and it is not recreated.
    EXPECT_NE(::stat(target.file("empty").c_str(), &st), 0) << "empty folders are not kept";
}

TEST(Payload, TenThousandBytesAreOnePieceAndAnEmptyFileHasNone)
{
    TempFolder one;
    std::string content(10000, 'a');
    writeFile(one.file("ten"), content);
    StringSink sink;
    ASSERT_EQ(WritePayload(sink, CValueNode(), one.path()).status, PayloadStatus::Ok);
    // The file's tail is its stated size, the byte 0x20, one piece holding all 10000 bytes, and
    // then the end marker.
    std::string tail = le32(10000) + "\x20" + piece(content) + le32(RECORD_END);
    EXPECT_EQ(sink.bytes.substr(sink.bytes.size() - tail.size()), tail);

    TempFolder empty;
    writeFile(empty.file("zero"), "");
    StringSink emptySink;
    ASSERT_EQ(WritePayload(emptySink, CValueNode(), empty.path()).status, PayloadStatus::Ok);
    // An empty file has no piece at all; its size and flag byte are followed directly by the end
    // marker.
    std::string emptyTail = le32(0) + "\x20" + le32(RECORD_END);
    EXPECT_EQ(emptySink.bytes.substr(emptySink.bytes.size() - emptyTail.size()), emptyTail);
}

TEST(Payload, UnknownRecordsAreSkipped)
{
    TempFolder folder;
    // An unknown marker 7 with length 5 skips the five bytes "skip!". Marker 0xFFFFFFFD with
    // length 0 skips nothing. After both, the file record is still read.
    std::string payload = emptyTreePayload() + le32(7) + le32(5) + "skip!" + le32(static_cast<uint32_t>(-3)) + le32(0)
        + fileRecord("kept", 3, piece("abc")) + le32(RECORD_END);
    CValueNode tree;
    ASSERT_EQ(readInto(payload, folder.path(), tree), PayloadStatus::Ok);
    EXPECT_EQ(readFile(folder.file("kept")), "abc");
}

TEST(Payload, HostileOrDamagedPayloadsAreRefused)
{
    struct Case
    {
        const char* what;
        std::string records;
    };
    const Case cases[] = {
        {"absolute path", fileRecord("\\etc\\passwd", 1, piece("x"))},
        {"parent folder", fileRecord("a\\..\\..\\escape", 1, piece("x"))},
        {"dot dot alone", fileRecord("..", 1, piece("x"))},
        {"drive letter", fileRecord("C:\\boot.ini", 1, piece("x"))},
        {"empty component", fileRecord("a\\\\b", 1, piece("x"))},
        {"NUL in name", fileRecord(std::string("a\0b", 3), 1, piece("x"))},
        {"forward slash escape", fileRecord("../escape", 1, piece("x"))},
        {"marker above 80", le32(81)},
        {"ends before end marker", fileRecord("f", 3, piece("abc"))},
        {"piece too long", fileRecord("f", 3, le32(11001) + std::string(11001, 'x'))},
        {"piece of length 0", fileRecord("f", 3, le32(0))},
        {"piece inflates to nothing", fileRecord("f", 3, piece(""))},
        {"piece inflates past size", fileRecord("f", 3, piece("abcd"))},
        {"piece over 10000", fileRecord("f", 20000, piece(std::string(10001, 'q')))},
        {"not zlib", fileRecord("f", 3, le32(3) + "abc")},
        {"size never reached", fileRecord("f", 4000000000u, piece("abc"))},
        {"same path twice", fileRecord("f", 1, piece("a")) + fileRecord("f", 1, piece("b"))},
        {"same path through both separators", fileRecord("a\\b", 1, piece("a")) + fileRecord("a/b", 1, piece("b"))},
        {"file where a folder is", fileRecord("a", 1, piece("a")) + fileRecord("a\\b", 1, piece("b"))},
        {"folder where a file is", fileRecord("a\\b", 1, piece("a")) + fileRecord("a", 1, piece("b"))},
        {"name over 255 bytes", fileRecord(std::string(256, 'n'), 1, piece("a"))},
        {"unknown record too long", le32(9) + le32(1000000)},
        // A stated tree size near 4 GiB: no allocation of it, and no wrap of size + head.
        {"tree size 0xFFFFFFF0",
         le32(RECORD_TREE) + treeRecord(CValueNode()).substr(0, 4) + le32(0xFFFFFFF0u) + std::string(20, 't')},
        {"tree size 0xFFFFFFFC",
         le32(RECORD_TREE) + treeRecord(CValueNode()).substr(0, 4) + le32(0xFFFFFFFCu) + std::string(20, 't')},
    };
    // Each case gets its own outer folder, so a write escaping "work" would show up as "escape"
    // beside it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder outer;
        std::string work = outer.file("work");
        ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
        CValueNode tree;
        std::string payload = emptyTreePayload() + c.records;
        // Only this case leaves out the end marker, to test a payload that stops early.
        if (std::string(c.what) != "ends before end marker")
            payload += le32(RECORD_END);
        EXPECT_EQ(readInto(payload, work, tree), PayloadStatus::Damaged);
        // A listing fails wherever restoring does.
        StringSource source(payload);
        std::vector<StoredFile> listed;
        // ListPayload reads the same bytes again from a fresh source and must refuse wherever
        // ReadPayload does.
        EXPECT_EQ(ListPayload(source, tree, listed).status, PayloadStatus::Damaged);
        struct stat st
        {
        };
        EXPECT_NE(::stat(outer.file("escape").c_str(), &st), 0) << "nothing outside the working folder";
    }
}

TEST(Payload, DamagedTreeIsRefused)
{
    TempFolder folder;
    CValueNode tree;
    std::string record = treeRecord(CValueNode());
    // Cutting 3 bytes off the stored tree leaves a record that ends in the middle.
    record.resize(record.size() - 3);
    EXPECT_EQ(readInto(le32(RECORD_TREE) + record + le32(0), folder.path(), tree), PayloadStatus::Damaged);
    // A tree whose children element is a text fails the node test.
    CValueNode broken;
    broken.SetText(CValueNode::TAG_CHILDREN, "not children");
    // The children tag holds text instead of nodes, so the record parses but the tree inside is
    // refused.
    EXPECT_EQ(readInto(le32(RECORD_TREE) + treeRecord(broken) + le32(0), folder.path(), tree), PayloadStatus::Damaged);
}

TEST(Payload, LinksAreNotStored)
{
    TempFolder outside;
    writeFile(outside.file("secret"), "outside");
    TempFolder work;
    writeFile(work.file("real"), "inside");
    ASSERT_EQ(::symlink(outside.file("secret").c_str(), work.file("link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.path().c_str(), work.file("folderlink").c_str()), 0);
    StringSink sink;
    ASSERT_EQ(WritePayload(sink, CValueNode(), work.path()).status, PayloadStatus::Ok);
    // Neither the linked file's content nor either link's name may appear anywhere in the output.
    EXPECT_EQ(sink.bytes.find("outside"), std::string::npos);
    EXPECT_EQ(sink.bytes.find("link"), std::string::npos);
}

TEST(Payload, RefusingSinkFailsTheWrite)
{
    struct FullSink final : IPayloadSink
    {
        // The sink accepts 100 bytes in all and refuses any write larger than what remains. The
        // 50000-byte file goes past that, so the payload write must fail with WriteFailed.
        size_t room = 100;
        bool Write(const void*, size_t count) override
        {
            if (count > room)
                return false;
            room -= count;
            return true;
        }
    } sink;
    TempFolder work;
    writeFile(work.file("big"), std::string(50000, 'z'));
    EXPECT_EQ(WritePayload(sink, CValueNode(), work.path()).status, PayloadStatus::WriteFailed);
}

// The pieces come back from the worker threads in file order, and each is a zlib stream that
// uncompress() reads: a plain sequential reader finds every file whole, for every piece count.
TEST(Payload, PiecesKeepTheirOrderAndZlibReadsThem)
{
    // The sizes sit around one piece of 10000 bytes: none, one byte, exactly one piece, one byte
    // over, an exact multiple, and many pieces with a short last one.
    const size_t sizes[] = {0, 1, 10000, 10001, 80000, 123457};
    TempFolder folder;
    std::vector<std::string> contents;
    for (size_t index = 0; index < std::size(sizes); ++index) {
        std::string bytes(sizes[index], '\0');
        for (size_t at = 0; at < bytes.size(); ++at)
            bytes[at] = static_cast<char>((at * 7919 + index) % 251 ^ (at / 10000));
        contents.push_back(bytes);
        writeFile(folder.file("f" + std::to_string(index)), bytes);
    }
    StringSink sink;
    ASSERT_EQ(WritePayload(sink, CValueNode(), folder.path()).status, PayloadStatus::Ok);

    const std::string& payload = sink.bytes;
    // Reading starts after the empty tree record, which WritePayload writes first for an empty
    // node.
    size_t at = emptyTreePayload().size();
    auto take32 = [&](size_t& position) {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k)
            value |= uint32_t(static_cast<uint8_t>(payload.at(position + k))) << (8 * k);
        position += 4;
        return value;
    };
    for (size_t index = 0; index < contents.size(); ++index) {
        SCOPED_TRACE(sizes[index]);
        ASSERT_EQ(take32(at), uint32_t(RECORD_FILE));
        size_t nameLength = static_cast<uint8_t>(payload.at(at));
        EXPECT_EQ(payload.substr(at + 1, nameLength), "f" + std::to_string(index));
        // Skips the length byte, the name and the three fixed 32-bit fields.
        at += 1 + nameLength + 12;
        ASSERT_EQ(take32(at), sizes[index]);
        // Skips the single byte that follows the stated size.
        at += 1;
        std::string restored;
        // Pieces are taken until the stated size is reached. Each piece is a complete zlib stream
        // decoded on its own, so order and boundaries both matter.
        while (restored.size() < sizes[index]) {
            uint32_t length = take32(at);
            ASSERT_LE(length, PIECE_BUFFER_SIZE);
            std::string plain(PIECE_SIZE, '\0');
            uLongf plainLength = plain.size();
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainLength,
                                 reinterpret_cast<const Bytef*>(payload.data() + at), length),
                      Z_OK);
            restored += plain.substr(0, plainLength);
            at += length;
        }
        EXPECT_TRUE(restored == contents[index]);
    }
    EXPECT_EQ(take32(at), uint32_t(RECORD_END));
    // The end marker is the last thing written; nothing follows it.
    EXPECT_EQ(at, payload.size());
}
