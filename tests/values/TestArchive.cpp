/*
 * Tests the binary archive format of typed values. It checks the exact record bytes for each type,
 * tags, counted string lengths, wide strings turned into stored text, unknown types kept as
 * blocks, and errors for cut, oversized or deeply nested input. Every record starts with an 8-byte
 * header whose tag bytes (2 and 3) and size field (bytes 4 to 7) the tests patch or read. LoadAll
 * requires a load to succeed and use all input; LoadError returns the error text. The ArchiveFuzz
 * fixture writes random value trees, checks they read back byte for byte, and feeds cut, damaged
 * and random input to the reader.
 */
#include "values/CArchiveReader.h"
#include "values/CArchiveWriter.h"
#include "values/CTypedValue.h"
#include "values/CValueSet.h"

#include "ArchiveHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace devadire;
using namespace devadire::test;

namespace {

// Loads one record and insists that it used the whole input.
CTypedValue LoadAll(const std::vector<uint8_t>& bytes)
{
    CArchiveReader reader(bytes);
    CTypedValue value;
    auto result = value.Load(reader);
    EXPECT_FALSE(result.isError()) << result.error().message;
    // Trailing bytes after a successful load also fail, so a decode that stops early is caught.
    EXPECT_TRUE(reader.AtEnd()) << "stopped at " << reader.Position() << " of " << bytes.size();
    return value;
}

std::string LoadError(const std::vector<uint8_t>& bytes)
{
    CArchiveReader reader(bytes);
    CTypedValue value;
    auto result = value.Load(reader);
    // An empty string means the load succeeded; NestingIsLimited relies on that.
    return result.isError() ? result.error().message : std::string();
}

std::vector<uint8_t> TextRecord(ValueType type, const std::string& text)
{
    // Any type other than Text is stored as a string object.
    CTypedValue value = type == ValueType::Text ? CTypedValue::Text(text) : CTypedValue::StringObject(text);
    return StoreBytes(value);
}

} // namespace

TEST(Archive, SetWithTextAndLong)
{
    CValueSet set(7);
    set.SetText(1, "ab");
    set.SetLong(10, 42);
    const auto expected = Hex("02 00 07 00 1B 00 00 00" // the set, tag 7, 27 bytes follow
                              "02 00 00 00" // two elements
                              "6E 00 01 00 03 00 00 00 02 61 62" // text "ab", tag 1
                              "28 00 0A 00 04 00 00 00 2A 00 00 00"); // long 42, tag 10
    EXPECT_EQ(StoreBytes(set), expected);

    // Loading the expected bytes yields the same tag and elements, so writing and reading agree.
    CValueSet loaded(LoadAll(expected));
    EXPECT_EQ(loaded.Tag(), 7);
    EXPECT_EQ(loaded.Count(), 2u);
    EXPECT_EQ(loaded.GetText(1), "ab");
    EXPECT_EQ(loaded.GetLong(10), 42);
}

TEST(Archive, EveryTypeHasItsRecordAndRoundTrips)
{
    static const uint8_t blockBytes[] = {0xDE, 0xAD, 0x00};
    static const int referenced = 5;
    struct Case
    {
        const char* name;
        CTypedValue value;
        std::vector<uint8_t> record;
    };
    const Case cases[] = {
        {"empty", CTypedValue(), Hex("00 00 00 00 00 00 00 00")},
        {"block", CTypedValue::Block(blockBytes, 3), Hex("01 00 00 00 03 00 00 00 DE AD 00")},
        {"empty block", CTypedValue::Block(0), Hex("01 00 00 00 00 00 00 00")},
        {"byte", CTypedValue::Byte(0xFE), Hex("0A 00 00 00 01 00 00 00 FE")},
        {"short", CTypedValue::Short(0xBEEF), Hex("14 00 00 00 02 00 00 00 EF BE")},
        {"long", CTypedValue::Long(-2), Hex("28 00 00 00 04 00 00 00 FE FF FF FF")},
        {"dword", CTypedValue::Dword(0x80000001u), Hex("29 00 00 00 04 00 00 00 01 00 00 80")},
        {"double", CTypedValue::Double(1.5), Hex("50 00 00 00 08 00 00 00 00 00 00 00 00 00 F8 3F")},
        {"text", CTypedValue::Text("Hi\xE4"), Hex("6E 00 00 00 04 00 00 00 03 48 69 E4")},
        {"string object", CTypedValue::StringObject(""), Hex("E9 03 00 00 01 00 00 00 00")},
        {"date", CTypedValue::Date(CValueDate(2000, 5, 3, 9, 7, 5)),
         Hex("C2 0B 00 00 09 00 00 00 D0 07 00 00 05 03 09 07 05")},
        {"vector", CTypedValue::Vector(CVector3(1.0, -2.0, 0.5)),
         Hex("B6 0D 00 00 18 00 00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 C0"
             "00 00 00 00 00 00 E0 3F")},
        {"empty array", CTypedValue::Array(), Hex("02 00 00 00 04 00 00 00 00 00 00 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected records are written with tag 0, so the tag 0x1234 is patched into bytes 2
        // and 3, low byte first.
        CTypedValue tagged = c.value;
        tagged.SetTag(0x1234);
        auto record = c.record;
        record[2] = 0x34;
        record[3] = 0x12;
        EXPECT_EQ(StoreBytes(tagged), record);

        CTypedValue loaded = LoadAll(record);
        EXPECT_EQ(loaded.Type(), c.value.Type());
        EXPECT_EQ(loaded.Tag(), 0x1234);
        EXPECT_EQ(CTypedValue::Compare(loaded, tagged), 0);
        EXPECT_EQ(loaded.Size(), tagged.Size());
        EXPECT_EQ(loaded.VectorValue(), tagged.VectorValue()); // vectors always compare equal
        EXPECT_TRUE(loaded.Validate());
    }

    // A reference archives as nothing and reads back as a null reference.
    CTypedValue reference = CTypedValue::Reference(&referenced, sizeof referenced);
    reference.SetTag(3);
    const auto record = Hex("64 00 03 00 00 00 00 00");
    EXPECT_EQ(StoreBytes(reference), record);
    CTypedValue loaded = LoadAll(record);
    EXPECT_EQ(loaded.Type(), ValueType::Reference);
    EXPECT_EQ(loaded.ReferenceValue(), nullptr);
    EXPECT_EQ(loaded.Size(), 0);
}

TEST(Archive, CountedStringLengths)
{
    struct Case
    {
        size_t length;
        std::vector<uint8_t> prefix;
    };
    // Lengths on each side of where the prefix grows: 254 takes 1 byte, 255 and 0xFFFD take 3,
    // 0xFFFE and 0x10000 take 7.
    const Case cases[] = {
        {0, Hex("00")},
        {254, Hex("FE")},
        {255, Hex("FF FF 00")},
        {0xFFFD, Hex("FF FD FF")},
        {0xFFFE, Hex("FF FF FF FE FF 00 00")}, // 0xFFFE itself is the wide marker
        {0x10000, Hex("FF FF FF 00 00 01 00")},
    };
    for (ValueType type : {ValueType::Text, ValueType::String}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.length);
            const std::string text(c.length, 'x');
            const auto record = TextRecord(type, text);
            // The record is 8 header bytes plus prefix plus text; for length 255 that is 8 + 3 +
            // 255 = 266.
            ASSERT_EQ(record.size(), 8 + c.prefix.size() + c.length);
            EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), record.begin() + 8));
            int32_t size = 0;
            // The size field counts the prefix and the text, not the header.
            std::memcpy(&size, record.data() + 4, 4); // the tests run on little-endian hosts
            EXPECT_EQ(size_t(size), c.prefix.size() + c.length);

            CTypedValue loaded = LoadAll(record);
            EXPECT_EQ(loaded.Type(), type);
            EXPECT_EQ(loaded.TextValue(), text);
        }
    }
}

TEST(Archive, WideCharacterStringsBecomeStoredText)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> counted;
        std::string stored;
    };
    const Case cases[] = {
        {"ascii", Hex("FF FE FF 02 48 00 69 00"), "Hi"},
        {"windows-1252", Hex("FF FE FF 03 E4 00 AC 20 78 01"), "\xE4\x80\x9F"}, // ä € Ÿ
        {"not in windows-1252", Hex("FF FE FF 02 E4 00 2D 4E"), "\xC3\xA4\xE4\xB8\xAD"}, // ä 中: UTF-8
        {"surrogate pair", Hex("FF FE FF 02 3D D8 11 DD"), "\xF0\x9F\x94\x91"},
        {"lone surrogate", Hex("FF FE FF 02 41 00 00 DC"), "A?"},
        {"empty", Hex("FF FE FF 00"), ""},
        {"16-bit count", Concat(Hex("FF FE FF FF 00 01"), std::vector<uint8_t>(512, 0x00)), std::string(256, '\0')},
        {"32-bit count", Hex("FF FE FF FF FF FF 01 00 00 00 5A 00"), "Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each counted string goes after a Text header with tag 5. LoadAll then also confirms the
        // whole counted string was consumed.
        auto record = Concat(Hex("6E 00 05 00 00 00 00 00"), c.counted);
        CTypedValue loaded = LoadAll(record);
        EXPECT_EQ(loaded.Type(), ValueType::Text);
        EXPECT_EQ(loaded.Tag(), 5);
        EXPECT_EQ(loaded.TextValue(), c.stored);
    }
}

TEST(Archive, UnknownTypeIsKeptAsBlock)
{
    // Type 7 is no type of ours: its 3 bytes become a block under the same tag, and the record
    // after it is still found.
    const auto bytes = Hex("02 00 00 00 00 00 00 00 02 00 00 00"
                           "07 00 2A 00 03 00 00 00 01 02 03"
                           "0A 00 0B 00 01 00 00 00 09");
    // The set is built from the loaded value, so the unknown record shows up as its first element.
    CValueSet set(LoadAll(bytes));
    ASSERT_EQ(set.Count(), 2u);
    EXPECT_EQ(set.At(0).Type(), ValueType::Block);
    EXPECT_EQ(set.At(0).Tag(), 0x2A);
    EXPECT_EQ(set.At(0).Bytes(), Hex("01 02 03"));
    EXPECT_EQ(set.GetByte(0x0B), 9);
}

TEST(Archive, FixedSizeTypesIgnoreTheSizeField)
{
    const auto bytes = Hex("02 00 00 00 00 00 00 00 02 00 00 00"
                           "28 00 01 00 63 00 00 00 2A 00 00 00" // long with size 99
                           "00 00 02 00 05 00 00 00" // empty with size 5
    );
    // LoadAll checks that all input was consumed, so the records after the misleading size fields
    // were still found.
    CValueSet set(LoadAll(bytes));
    EXPECT_EQ(set.GetLong(1), 42);
    EXPECT_TRUE(set.Has(2));
}

TEST(Archive, HostileInputIsAnError)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"nothing", {}, "record type"},
        {"header cut", Hex("28 00 01 00 04 00"), "record size"},
        {"long cut", Hex("28 00 01 00 04 00 00 00 2A 00"), "long value"},
        {"negative block size", Hex("01 00 01 00 FF FF FF FF"), "negative"},
        {"negative size of unknown type", Hex("09 00 01 00 00 00 00 80"), "negative"},
        {"block larger than input", Hex("01 00 01 00 00 00 00 7F AA BB"), "needs 2130706432 bytes, 2 left"},
        {"element count larger than input", Hex("02 00 00 00 04 00 00 00 FF FF FF FF"), "element count"},
        {"element count just too large", Hex("02 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00"),
         "element count"},
        {"element cut", Hex("02 00 00 00 00 00 00 00 01 00 00 00 28 00 00 00 04 00 00 00 2A"), "truncated"},
        {"text length 32-bit", Hex("6E 00 00 00 00 00 00 00 FF FF FF F0 FF FF FF 41"), "needs 4294967280 bytes"},
        {"text cut", Hex("6E 00 00 00 00 00 00 00 05 41 42"), "text"},
        {"prefix cut", Hex("6E 00 00 00 00 00 00 00 FF FE"), "text"},
        {"wide count too large", Hex("6E 00 00 00 00 00 00 00 FF FE FF FF FF FF FF FF 7F 41 00"), "truncated"},
        {"wide count odd", Hex("6E 00 00 00 00 00 00 00 FF FE FF 02 41 00 42"), "truncated"},
        {"repeated wide marker", Hex("6E 00 00 00 00 00 00 00 FF FE FF FF FE FF 00"), "repeated"},
        {"date cut", Hex("C2 0B 00 00 09 00 00 00 D0 07 00 00 05 03 09 07"), "date"},
        {"vector cut", Hex("B6 0D 00 00 18 00 00 00 00 00 00 00 00 00 F0 3F"), "vector"},
    };
    // A case passes when its message contains the given substring, so the wording around it may
    // change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = LoadError(c.bytes);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(Archive, FailedLoadLeavesTheValueUnchanged)
{
    CValueSet set(3);
    set.SetText(1, "keep");
    const auto bytes = Hex("02 00 09 00 00 00 00 00 02 00 00 00 0A 00 01 00 01 00 00 00 07 28 00");
    CArchiveReader reader(bytes);
    // The load must fail, and the set must keep its tag 3 and its text.
    EXPECT_TRUE(set.Load(reader).isError());
    EXPECT_EQ(set.Tag(), 3);
    EXPECT_EQ(set.GetText(1), "keep");
}

TEST(Archive, NestingIsLimited)
{
    // `depth` arrays inside each other, the innermost empty.
    auto nested = [](int depth) {
        // Each outer array holds one element, the next array; depth counts the innermost array as
        // well.
        const auto outer = Hex("02 00 00 00 00 00 00 00 01 00 00 00");
        std::vector<uint8_t> bytes;
        for (int level = 1; level < depth; ++level)
            bytes.insert(bytes.end(), outer.begin(), outer.end());
        return Concat(bytes, Hex("02 00 00 00 00 00 00 00 00 00 00 00"));
    };
    // Exactly MAX_NESTING levels still load, and one more fails.
    EXPECT_EQ(LoadError(nested(CArchiveReader::MAX_NESTING)), "");
    EXPECT_NE(LoadError(nested(CArchiveReader::MAX_NESTING + 1)).find("nested deeper than 64"), std::string::npos);
    // A far deeper input also fails with a nesting error.
    EXPECT_NE(LoadError(nested(100000)).find("nested"), std::string::npos);
}

// Random trees of every type, written, read back and written again; then cut and damaged.
class ArchiveFuzz : public ::testing::Test
{
protected:
    // Returns a random value of any type with a random tag. At depth 4 an array pick becomes a
    // long, so arrays nest at most 4 levels and trees stay finite.
    CTypedValue RandomValue(int depth)
    {
        static const ValueType types[]
            = {ValueType::Empty,  ValueType::Block, ValueType::Array,  ValueType::Byte,      ValueType::Short,
               ValueType::Long,   ValueType::Dword, ValueType::Double, ValueType::Reference, ValueType::Text,
               ValueType::String, ValueType::Date,  ValueType::Vector};
        // The table has 13 types, so Pick(13) can reach each of them.
        ValueType type = types[Pick(13)];
        if (depth >= 4 && type == ValueType::Array)
            type = ValueType::Long;
        CTypedValue value;
        switch (type) {
        case ValueType::Block: {
            std::vector<uint8_t> bytes(Pick(300));
            for (auto& byte : bytes)
                byte = uint8_t(Pick(256));
            value = CTypedValue::Block(bytes.data(), bytes.size());
            break;
        }
        case ValueType::Array: {
            value = CTypedValue::Array();
            // Children are appended through the set, each built one level deeper.
            CValueSet set = CValueSet::ViewOf(value);
            for (size_t count = Pick(5); count > 0; --count)
                set.Append(RandomValue(depth + 1));
            break;
        }
        case ValueType::Text:
        case ValueType::String: {
            // Lengths around the prefix limits now and then.
            static const size_t lengths[] = {0, 1, 254, 255, 300, 0xFFFD, 0xFFFE};
            // One string in ten takes a boundary length and the rest 0 to 19 characters; every
            // character is then random, so any byte value can occur.
            std::string text(Pick(10) == 0 ? lengths[Pick(7)] : Pick(20), 'a');
            for (auto& c : text)
                c = char(Pick(256));
            value = type == ValueType::Text ? CTypedValue::Text(text) : CTypedValue::StringObject(text);
            break;
        }
        case ValueType::Byte:
            value = CTypedValue::Byte(uint8_t(Pick(256)));
            break;
        case ValueType::Short:
            value = CTypedValue::Short(uint16_t(Pick(65536)));
            break;
        case ValueType::Long:
            value = CTypedValue::Long(int32_t(m_random()));
            break;
        case ValueType::Dword:
            value = CTypedValue::Dword(uint32_t(m_random()));
            break;
        case ValueType::Double:
            value = CTypedValue::DoubleFromHalves(uint32_t(m_random()), uint32_t(m_random()));
            break;
        case ValueType::Reference:
            // Only a null reference, since a reference is archived without its target.
            value = CTypedValue::Reference(nullptr, 0);
            break;
        case ValueType::Date:
            value = CTypedValue::Date(CValueDate(int32_t(m_random()), uint8_t(Pick(256)), uint8_t(Pick(256)),
                                                 uint8_t(Pick(256)), uint8_t(Pick(256)), uint8_t(Pick(256))));
            break;
        case ValueType::Vector:
            value = CTypedValue::Vector(CVector3(Pick(1000) / 7.0, -1e300, 0.0));
            break;
        case ValueType::Empty:
            break;
        }
        value.SetTag(uint16_t(Pick(65536)));
        return value;
    }

    // Takes the generator's output modulo limit, so limit must not be zero.
    size_t Pick(size_t limit) { return size_t(m_random() % limit); }

    // Loads `bytes`; must not crash. Returns the bytes of what was read, or nothing on error.
    std::vector<uint8_t> TryLoad(const std::vector<uint8_t>& bytes, bool& ok)
    {
        CArchiveReader reader(bytes);
        CTypedValue value;
        auto result = value.Load(reader);
        ok = !result.isError();
        if (!ok) {
            EXPECT_FALSE(result.error().message.empty());
            return {};
        }
        EXPECT_LE(reader.Position(), bytes.size());
        return StoreBytes(value);
    }

    // A fixed seed makes each failure repeat on every run.
    std::mt19937 m_random{20240611};
};

TEST_F(ArchiveFuzz, RoundTripsAndTruncations)
{
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const CTypedValue value = RandomValue(0);
        const auto bytes = StoreBytes(value);
        bool ok = false;
        EXPECT_EQ(TryLoad(bytes, ok), bytes);
        ASSERT_TRUE(ok);

        // Every strict prefix is cut inside some record and must fail (a sample for long ones).
        const size_t step = bytes.size() > 2000 ? bytes.size() / 500 : 1;
        for (size_t length = 0; length < bytes.size(); length += step) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(length));
            TryLoad(cut, ok);
            EXPECT_FALSE(ok) << "prefix of " << length << " bytes was accepted";
        }
    }
}

TEST_F(ArchiveFuzz, DamagedArchivesFailOrReadConsistently)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int index = 0; index < 20; ++index) {
        const auto bytes = StoreBytes(RandomValue(0));
        // Only archives under 5000 bytes are kept, which keeps the 3000 rounds short.
        if (bytes.size() < 5000)
            seeds.push_back(bytes);
    }
    ASSERT_FALSE(seeds.empty());
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        auto bytes = seeds[Pick(seeds.size())];
        // One to four edits, each a random byte, a 0xFF byte, a deletion or an insertion at a
        // random place.
        for (size_t edits = 1 + Pick(4); edits > 0; --edits) {
            const size_t at = Pick(bytes.size());
            switch (Pick(4)) {
            case 0:
                bytes[at] = uint8_t(Pick(256));
                break;
            case 1:
                bytes[at] = 0xFF; // large counts and sizes, length escapes
                break;
            case 2:
                bytes.erase(bytes.begin() + ptrdiff_t(at));
                break;
            default:
                bytes.insert(bytes.begin() + ptrdiff_t(at), uint8_t(Pick(256)));
                break;
            }
            // With no bytes left, Pick(bytes.size()) would take a modulo by zero, so editing
            // stops.
            if (bytes.empty())
                break;
        }
        bool ok = false;
        const auto again = TryLoad(bytes, ok);
        if (ok) {
            // Whatever was accepted is a value of its own: it writes and reads back unchanged.
            ++accepted;
            bool reread = false;
            // The re-stored bytes must load again and store to exactly the same bytes.
            EXPECT_EQ(TryLoad(again, reread), again);
            EXPECT_TRUE(reread);
        }
    }
    EXPECT_GT(accepted, 0); // the damage left some archives readable, so both paths ran
}

TEST_F(ArchiveFuzz, RandomBytes)
{
    // Includes 7, the unknown type from UnknownTypeIsKeptAsBlock, so the block fallback is reached
    // as well.
    static const uint16_t codes[] = {0, 1, 2, 10, 20, 40, 41, 80, 100, 110, 1001, 3010, 3510, 7};
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes(Pick(64));
        for (auto& byte : bytes)
            byte = uint8_t(Pick(256));
        // Mostly real type codes at the start, so that the payload readers are reached.
        if (bytes.size() >= 2 && Pick(4) != 0) {
            const uint16_t code = codes[Pick(sizeof codes / sizeof codes[0])];
            // Low byte first, the order in which the record type is stored.
            bytes[0] = uint8_t(code);
            bytes[1] = uint8_t(code >> 8);
        }
        bool ok = false;
        // The result is not asserted; only a crash or TryLoad's own checks would fail here.
        TryLoad(bytes, ok);
    }
}
