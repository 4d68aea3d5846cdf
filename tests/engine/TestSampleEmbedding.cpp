/*
 * Checks the two ways a carrier can hide bits in sample values: replacement, which overwrites the
 * chosen bit, and matching, which moves the whole sample value up or down by that bit's weight so
 * the bit flips. Each case builds a picture or sound file in memory. CCryptedCarrier writes the
 * same data into two copies, once with each Embedding, and both are read back. The test then walks
 * the units after the header to compare each copy with the original. The second test calls
 * FlipByMatching directly on single units to pin the direction rules at the ends of a value's
 * range.
 */
#include "engine/SampleEmbedding.h"

#include "CarrierTestHelpers.h"
#include "engine/CCryptedCarrier.h"
#include "engine/LittleEndian.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace devadire;
using namespace devadire::test;

namespace {

// Describes one carrier file's units: `skip` bytes at the start that neither embedding may touch,
// the stride `unitBytes` between units, and the value kind a unit has at even and at odd offsets.
struct EmbeddingCase
{
    std::string name;
    std::string bytes;
    uint64_t skip;
    uint32_t unitBytes;
    UnitValue even; // what a matching write may do to units at even offsets
    UnitValue odd;
};

// A type 9 VOC block of 16-bit signed mono samples.
std::string makeVoc16(const std::vector<int16_t>& samples)
{
    // Only the first 26 bytes of an empty 8-bit VOC are kept, so the block built here starts at
    // offset 26. Its samples start at 42, after four block header bytes and twelve parameter
    // bytes.
    std::string bytes = makeVoc(0);
    bytes.resize(26);
    // The block length counts the twelve parameter bytes and two bytes per sample; 4000 samples
    // give 12 + 8000 = 8012, written as three little-endian bytes.
    const uint32_t blockLength = 12 + 2 * static_cast<uint32_t>(samples.size());
    bytes += std::string(4 + 12, '\0');
    bytes[26] = 9;
    bytes[27] = static_cast<char>(blockLength);
    bytes[28] = static_cast<char>(blockLength >> 8);
    bytes[29] = static_cast<char>(blockLength >> 16);
    putLe32(bytes, 30, 8000);
    bytes[34] = 16;
    bytes[35] = 1;
    putLe16(bytes, 36, 4);
    for (int16_t sample : samples) {
        // Each sample is appended low byte first from the even offset 42, so low bytes sit at even
        // offsets and high bytes at odd ones, which the 16-bit VOC cases rely on.
        bytes += static_cast<char>(sample & 0xFF);
        bytes += static_cast<char>((sample >> 8) & 0xFF);
    }
    return bytes;
}

// Replaces every sample byte after `from` by the values of `pattern`, in turn.
std::string filled(std::string bytes, size_t from, const std::vector<uint8_t>& pattern)
{
    // The pattern restarts at `from`, so byte `from + k` gets pattern[k % size]. For ends8, the
    // sequence 0, 255, 1, 254, 128, 127 repeats to the end of the file.
    for (size_t index = from; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(pattern[(index - from) % pattern.size()]);
    return bytes;
}

std::vector<int16_t> wave(size_t count)
{
    std::vector<int16_t> samples(count);
    // The product is shifted right by 16 and the cast keeps only the low 16 bits of the result, so
    // successive samples jump about the int16 range instead of following a smooth curve.
    for (size_t index = 0; index < count; ++index)
        samples[index] = static_cast<int16_t>((index * 2654435761u) >> 16);
    return samples;
}

std::vector<EmbeddingCase> embeddingCases()
{
    using V = UnitValue;
    // Sample values at the ends of their ranges, where a step can go one way only.
    const std::vector<uint8_t> ends8 = {0, 255, 1, 254, 128, 127};
    const std::vector<uint8_t> ends16 = {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x80, 0xFE, 0x7F}; // -32768, 32767, ...
    // For each format, the second case overwrites every sample byte with range-end values, where a
    // matching step has one legal direction. The 16-bit VOC cases use single-byte units: the low
    // byte, at even offsets, is checked as unsigned, and the high byte, at odd offsets, as signed.
    return {
        {"24-bit picture", makeBitmap(24, 64, 40), 64, 1, V::Unsigned8, V::Unsigned8},
        {"24-bit picture at the ends", filled(makeBitmap(24, 64, 40), 54, ends8), 64, 1, V::Unsigned8, V::Unsigned8},
        {"32-bit picture", makeBitmap(32, 32, 40), 68, 4, V::Unsigned8, V::Unsigned8},
        {"8-bit WAV", makeWav(8, 1, 6000), 64, 1, V::Unsigned8, V::Unsigned8},
        {"8-bit WAV at the ends", filled(makeWav(8, 2, 6000), 44, ends8), 64, 1, V::Unsigned8, V::Unsigned8},
        {"16-bit WAV", makeWav(16, 2, 12000), 64, 2, V::Signed16, V::Signed16},
        {"16-bit WAV at the ends", filled(makeWav(16, 1, 12000), 44, ends16), 64, 2, V::Signed16, V::Signed16},
        {"8-bit VOC", makeVoc(6000), 48, 1, V::Unsigned8, V::Unsigned8},
        {"8-bit VOC at the ends", filled(makeVoc(6000), 32, ends8), 48, 1, V::Unsigned8, V::Unsigned8},
        {"16-bit VOC", makeVoc16(wave(4000)), 48, 1, V::Unsigned8, V::Signed8},
        {"16-bit VOC at the ends", filled(makeVoc16(wave(4000)), 42, ends16), 48, 1, V::Unsigned8, V::Signed8},
        // Units that are no sample values keep replacement.
        {"16-bit picture", makeBitmap(16, 64, 40), 64, 2, V::Other, V::Other},
        {"8-bit picture", makeBitmap(8, 64, 80), 64 + 4 * 256, 1, V::Other, V::Other},
        {"24-bit WAV", makeWav(24, 1, 18000), 64, 3, V::Other, V::Other},
    };
}

// Reads a unit as its kind says: one byte unsigned or signed, or two bytes little-endian as int16.
// Other falls through to the plain first byte, like Unsigned8.
int32_t valueOf(const uint8_t* unit, UnitValue kind)
{
    switch (kind) {
    case UnitValue::Unsigned8:
        return unit[0];
    case UnitValue::Signed8:
        return static_cast<int8_t>(unit[0]);
    case UnitValue::Signed16:
        return static_cast<int16_t>(readLe16(unit));
    case UnitValue::Other:
        break;
    }
    return unit[0];
}

size_t valueBytes(UnitValue kind)
{
    // Only a Signed16 value spans two bytes, so only for that kind may matching change a unit's
    // second byte, as the memcmp in the test checks.
    return kind == UnitValue::Signed16 ? 2 : 1;
}

std::pair<int32_t, int32_t> rangeOf(UnitValue kind)
{
    // The default covers Unsigned8 and Other, both 0 to 255.
    switch (kind) {
    case UnitValue::Signed8:
        return {-128, 127};
    case UnitValue::Signed16:
        return {-32768, 32767};
    default:
        return {0, 255};
    }
}

// Writes `data` into a fresh copy of the case's bytes named `name`, then returns the whole file,
// read only after Close has returned.
std::string writeCopy(const TempFolder& folder, const EmbeddingCase& item, const std::string& name,
                      const std::string& data, Embedding embedding, int32_t bitIndex)
{
    std::string path = folder.file(name);
    writeFile(path, item.bytes);
    CCryptedCarrier carrier;
    carrier.SetEmbedding(embedding);
    EXPECT_TRUE(carrier.Open(path, OpenMode::Write, EngineCallback(), "Sesame", static_cast<int64_t>(data.size()), true,
                             ".VEF", bitIndex));
    EXPECT_TRUE(carrier.Write(data.data(), data.size()));
    EXPECT_TRUE(carrier.Close());
    return readFile(path);
}

std::string extension(const EmbeddingCase& item)
{
    // The file kind is told by its first bytes: "BM" gives a bitmap, "RIFF" a WAV, anything else a
    // VOC, so each copy is named with a matching extension.
    if (item.bytes.compare(0, 2, "BM") == 0)
        return ".bmp";
    return item.bytes.compare(0, 4, "RIFF") == 0 ? ".wav" : ".voc";
}

} // namespace

// Both embeddings put the same bits in the same places; replacement changes nothing but those
// bits, and matching moves a changed sample by exactly one step at the bit, inside its range.
TEST(SampleEmbedding, MatchingAndReplacementCarryTheSameBits)
{
    for (const EmbeddingCase& item : embeddingCases()) {
        // Bits 0, 3 and 7 cover the lowest, a middle and the top bit of a byte. At bit 7 an 8-bit
        // step is 128, and from any value in 0 to 255 only one of +128 and -128 stays in range.
        for (int32_t bitIndex : {0, 3, 7}) {
            SCOPED_TRACE(item.name + ", bit " + std::to_string(bitIndex));
            TempFolder folder;
            const std::string name = "carrier" + extension(item);
            std::string probe = folder.file("probe" + extension(item));
            writeFile(probe, item.bytes);
            // Capacity is measured on an untouched copy, so both written copies carry data of one
            // length, seven bytes under that capacity.
            const uint32_t capacity = capacityOf(probe);
            ASSERT_GT(capacity, 100u);
            const std::string data = patternData(capacity - 7, static_cast<uint32_t>(bitIndex) + 5);

            const std::string replaced
                = writeCopy(folder, item, "replaced" + extension(item), data, Embedding::Replace, bitIndex);
            const std::string matched
                = writeCopy(folder, item, "matched" + extension(item), data, Embedding::Matching, bitIndex);
            // Neither embedding may add or remove bytes.
            ASSERT_EQ(replaced.size(), item.bytes.size());
            ASSERT_EQ(matched.size(), item.bytes.size());
            // Each copy must decode to the same data with the same password and bit index; the
            // reader takes the length from the file, since none is given.
            for (const std::string* written : {&replaced, &matched}) {
                std::string path = folder.file("read" + extension(item));
                writeFile(path, *written);
                CCryptedCarrier reader;
                ASSERT_TRUE(reader.Open(path, OpenMode::Read, EngineCallback(), "Sesame", LENGTH_NOT_GIVEN, true,
                                        ".VEF", bitIndex));
                std::string back(reader.Remaining(), '\0');
                ASSERT_EQ(reader.Read(back.data(), back.size()), back.size());
                EXPECT_EQ(back, data);
            }

            const auto* original = reinterpret_cast<const uint8_t*>(item.bytes.data());
            const auto* a = reinterpret_cast<const uint8_t*>(replaced.data());
            const auto* b = reinterpret_cast<const uint8_t*>(matched.data());
            const uint8_t mask = static_cast<uint8_t>(1u << bitIndex);
            // The first `skip` bytes must be identical to the original in both copies.
            EXPECT_EQ(replaced.compare(0, item.skip, item.bytes, 0, item.skip), 0);
            EXPECT_EQ(matched.compare(0, item.skip, item.bytes, 0, item.skip), 0);
            size_t ups = 0;
            size_t downs = 0;
            // Units are read at stride `unitBytes`, and a partial unit at the very end is not
            // checked.
            for (uint64_t at = item.skip; at + item.unitBytes <= item.bytes.size(); at += item.unitBytes) {
                // Replacement may differ from the original only in the chosen bit of the unit's
                // first byte. Both copies must agree on that bit, since it is what the reader
                // decodes.
                ASSERT_EQ(a[at] & ~mask, original[at] & ~mask) << "replacement changed more at " << at;
                ASSERT_EQ(a[at] & mask, b[at] & mask) << "other bit at " << at;
                // The offset's parity picks the kind; with an even stride from an even skip, every
                // unit takes `even`.
                const UnitValue kind = at & 1 ? item.odd : item.even;
                // Matching may change as many leading bytes as the value spans, one for Other;
                // every later byte of the unit must equal the original.
                const size_t changedBytes = kind == UnitValue::Other ? 1 : valueBytes(kind);
                ASSERT_EQ(std::memcmp(a + at + 1, original + at + 1, item.unitBytes - 1), 0) << at;
                ASSERT_EQ(
                    std::memcmp(b + at + changedBytes, original + at + changedBytes, item.unitBytes - changedBytes), 0)
                    << at;
                if (kind == UnitValue::Other) {
                    // For units that hold no sample value, matching falls back to replacement, so
                    // both first bytes must be equal.
                    ASSERT_EQ(a[at], b[at]) << "replacement kept at " << at;
                    continue;
                }
                const int32_t before = valueOf(original + at, kind);
                const int32_t after = valueOf(b + at, kind);
                // If replacement left the byte as it was, the bit already held the data, and
                // matching must not move the value either.
                if (a[at] == original[at]) {
                    ASSERT_EQ(after, before) << at;
                    continue;
                }
                const auto [low, high] = rangeOf(kind);
                ASSERT_TRUE(after >= low && after <= high) << at;
                // Otherwise the value moved by exactly the bit's weight, for example 8 at bit 3,
                // and stayed inside its kind's range. A 16-bit VOC high byte counts as signed
                // 8-bit, so -128 to 127.
                ASSERT_EQ(std::abs(after - before), 1 << bitIndex) << "value " << before << " at " << at;
                ++(after > before ? ups : downs);
            }
            // The ends cases are left out because the boundary values force the direction, and
            // Other units never step.
            if (item.even != UnitValue::Other && item.name.find("ends") == std::string::npos) {
                // The direction is random: both occur about equally often.
                EXPECT_GT(ups, (ups + downs) / 4);
                EXPECT_GT(downs, (ups + downs) / 4);
            }
            // For Other units matching is plain replacement, so the two files must be byte for
            // byte the same.
            if (item.even == UnitValue::Other) {
                EXPECT_EQ(replaced, matched);
            }
        }
    }
}

TEST(SampleEmbedding, StepsTurnInwardsAtTheEndsOfTheRange)
{
    struct Step
    {
        UnitValue kind;
        std::vector<uint8_t> unit;
        int32_t bitIndex;
        bool up;
        std::vector<uint8_t> expected;
    };
    // Each row gives a unit, the bit, the preferred direction and the result. A step that fits
    // goes as asked: 100 up at bit 2 gives 104. One that does not fit turns back: 200 up by 128
    // would be 328, so it gives 72. 0x7FFC is 32764, and up by 8 would pass 32767, so it gives
    // 32756, 0x7FF4. 0xFF read as Signed8 is -1, so up is legal and gives 0. For Other the bit is
    // flipped: 0x55 ^ 0x02 = 0x57.
    const std::vector<Step> steps = {
        {UnitValue::Unsigned8, {255}, 0, true, {254}},
        {UnitValue::Unsigned8, {0}, 0, false, {1}},
        {UnitValue::Unsigned8, {200}, 7, true, {72}},
        {UnitValue::Unsigned8, {100}, 2, true, {104}},
        {UnitValue::Unsigned8, {100}, 2, false, {96}},
        {UnitValue::Signed8, {0x7F}, 0, true, {0x7E}},
        {UnitValue::Signed8, {0x80}, 0, false, {0x81}},
        {UnitValue::Signed8, {0xFF}, 0, true, {0x00}},
        {UnitValue::Signed16, {0xFF, 0x7F}, 0, true, {0xFE, 0x7F}},
        {UnitValue::Signed16, {0x00, 0x80}, 0, false, {0x01, 0x80}},
        {UnitValue::Signed16, {0xFF, 0x00}, 0, true, {0x00, 0x01}}, // carries into the high byte
        {UnitValue::Signed16, {0xFC, 0x7F}, 3, true, {0xF4, 0x7F}},
        {UnitValue::Other, {0x55}, 1, true, {0x57}},
    };
    for (const Step& step : steps) {
        std::vector<uint8_t> unit = step.unit;
        FlipByMatching(unit.data(), step.kind, step.bitIndex, step.up);
        EXPECT_EQ(unit, step.expected) << int(step.kind) << " " << int(step.unit[0]);
    }
}
