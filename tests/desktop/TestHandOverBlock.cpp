/*
 * Tests the reader and writer of the hand-over block: an 8-byte header holding the operation and a
 * path count as two little-endian 32-bit values, followed by that many NUL-terminated paths. The
 * cases build their input bytes by hand with the helpers below, so the exact layout is checked
 * independently of EncodeHandOverBlock. The reader must refuse a malformed block outright rather
 * than return part of it, and the writer must refuse any path the reader would reject.
 */
#include "desktop/HandOverBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace devadire;
using namespace devadire::desktop;

namespace {

// Lays out each value low byte first, so header(104, 2) gives 68 00 00 00 02 00 00 00.
std::vector<uint8_t> header(uint32_t operation, uint32_t count)
{
    std::vector<uint8_t> bytes;
    for (uint32_t value : {operation, count}) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    return bytes;
}

// Takes the vector by value, so the header it extends stays unchanged for reuse.
std::vector<uint8_t> operator+(std::vector<uint8_t> bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A literal with "\0" in it would end at that byte, so the terminator is carried as a
// one-character string.
const std::string NUL(1, '\0');

} // namespace

// The path "/home/ann/b c" shows that a space stays inside a path; only NUL separates paths.
TEST(HandOverBlock, ReadsOperationAndPathsInOrder)
{
    // Trailing bytes after the last path are padding and ignored.
    auto bytes = header(104, 2) + ("/home/ann/a.txt" + NUL + "/home/ann/b c" + NUL + "junk");
    auto block = ParseHandOverBlock(bytes.data(), bytes.size());
    ASSERT_FALSE(block.isError()) << block.error().message;
    EXPECT_EQ(block.value().operation, 104u);
    EXPECT_EQ(block.value().paths, (std::vector<std::string>{"/home/ann/a.txt", "/home/ann/b c"}));
}

TEST(HandOverBlock, NoPathsIsAnEmptyList)
{
    auto bytes = header(109, 0);
    auto block = ParseHandOverBlock(bytes.data(), bytes.size());
    ASSERT_FALSE(block.isError());
    EXPECT_TRUE(block.value().paths.empty());
}

// A 259-byte path is the longest one accepted, since 260 is refused below. The multi-byte UTF-8
// path passes through byte for byte.
TEST(HandOverBlock, EncodedBlocksReadBack)
{
    HandOverBlock block{103, {"/a", std::string(259, 'x'), "/ü/ß"}};
    auto bytes = EncodeHandOverBlock(block);
    ASSERT_FALSE(bytes.isError());
    EXPECT_EQ(bytes.value(), header(103, 3) + ("/a" + NUL + std::string(259, 'x') + NUL + "/ü/ß" + NUL));
    auto back = ParseHandOverBlock(bytes.value().data(), bytes.value().size());
    ASSERT_FALSE(back.isError());
    EXPECT_EQ(back.value().paths, block.paths);
}

TEST(HandOverBlock, HostileBlocksAreRefusedAsAWhole)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } CASES[] = {
        {"empty", {}, "shorter than its 8-byte header"},
        {"header cut short", std::vector<uint8_t>{103, 0, 0, 0, 1}, "shorter than its 8-byte header"},
        {"count beyond the bytes", header(105, 5) + ("a" + NUL + "b" + NUL), "5 paths do not fit in 4 bytes"},
        {"huge count", header(105, 0xFFFFFFFF) + ("a" + NUL), "do not fit"},
        {"no terminator", header(105, 1) + "/home/ann/a.vef", "path 1 has no terminator"},
        {"second path without terminator", header(103, 2) + ("/a" + NUL + "/b"), "path 2 has no terminator"},
        {"path of 260 bytes", header(103, 1) + (std::string(260, 'p') + NUL), "path 1 is 260 bytes or longer"},
        {"long second path", header(103, 2) + ("/a" + NUL + std::string(300, 'p') + NUL), "path 2 is 260 bytes"},
        {"empty path", header(103, 2) + ("/a" + NUL + NUL), "path 2 is empty"},
    };
    for (const auto& hostile : CASES) {
        SCOPED_TRACE(hostile.name);
        auto block = ParseHandOverBlock(hostile.bytes.data(), hostile.bytes.size());
        ASSERT_TRUE(block.isError());
        EXPECT_NE(block.error().message.find(hostile.why), std::string::npos) << block.error().message;
    }
}

TEST(HandOverBlock, WriterRefusesWhatTheReaderWould)
{
    // The three-argument string constructor keeps the embedded NUL, which a plain literal would
    // cut off.
    for (const std::string& path : {std::string(), std::string(260, 'x'), std::string("a\0b", 3)}) {
        auto bytes = EncodeHandOverBlock({103, {"/fine", path}});
        EXPECT_TRUE(bytes.isError()) << path.size();
    }
}

TEST(HandOverBlock, OperationNames)
{
    // Names are matched case-sensitively; a plain decimal number is accepted even without a word
    // for it, and trailing letters or a value too large give 0.
    const std::pair<const char*, ShellOperation> CASES[] = {
        {"encrypt", 103}, {"hide", 104}, {"open", 105}, {"new", 107}, {"restore-here", 109}, {"110", 110},
        {"106", 106},     {"", 0},       {"Open", 0},   {"12x", 0},   {"99999999999", 0},
    };
    for (const auto& [name, operation] : CASES)
        EXPECT_EQ(ShellOperationFromName(name), operation) << name;
}
