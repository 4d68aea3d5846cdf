/*
 * Works out which sample kind each carrier unit holds from the carrier's first bytes, and supplies
 * the random bits that pick the direction of a matching step. Only uncompressed PCM sound and 24-
 * or 32-bit bitmaps with a fitting unit size yield sample kinds; everything else, including a
 * header shorter than 64 bytes, stays UnitValue::Other.
 */
#include "engine/SampleEmbedding.h"

#include "engine/CarrierLayout.h"
#include "engine/LittleEndian.h"
#include "platform/FileSystem.h"
#include "platform/Wipe.h"

namespace devadire {

namespace {

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint8_t VOC_SOUND = 1;
constexpr uint8_t VOC_SOUND_NEW = 9;
constexpr uint8_t VOC_CODEC_PCM8 = 0;
constexpr uint16_t VOC_CODEC_PCM16 = 4;

} // namespace

UnitValues DescribeUnitValues(CarrierFormat format, const uint8_t* header, size_t size, uint32_t unitBits)
{
    UnitValues values;
    if (size < 64)
        return values;
    // Gives both parities the same kind, for formats in which every unit holds the same value
    // type.
    auto every = [&](UnitValue value) {
        values.even = value;
        values.odd = value;
        return values;
    };
    switch (format) {
    case CarrierFormat::Bitmap: {
        // A 24-bit unit is one colour component; a 32-bit unit starts with one.
        const uint16_t depth = readLe16(header + 28);
        // A unit size that does not fit the depth, such as 16-bit units on a 24-bit bitmap, leaves
        // both kinds Other.
        if ((depth == 24 && unitBits == 8) || (depth == 32 && unitBits == 32))
            return every(UnitValue::Unsigned8);
        return values;
    }
    case CarrierFormat::Wav: {
        // Offset 20 holds the format tag in the canonical WAV layout; anything but PCM stays
        // Other.
        if (readLe16(header + 20) != WAVE_FORMAT_PCM)
            return values;
        const uint16_t bits = readLe16(header + 34);
        if (bits == 8 && unitBits == 8)
            return every(UnitValue::Unsigned8);
        if (bits == 16 && unitBits == 16)
            return every(UnitValue::Signed16);
        return values;
    }
    case CarrierFormat::Voc: {
        // Units are single bytes; the plain layout has its one sound block at offset 26.
        if (unitBits != 8)
            return values;
        if (header[26] == VOC_SOUND)
            return header[31] == VOC_CODEC_PCM8 ? every(UnitValue::Unsigned8) : values;
        if (header[26] != VOC_SOUND_NEW)
            return values;
        const uint8_t bits = header[34];
        const uint16_t codec = readLe16(header + 36);
        if (bits == 8 && codec == VOC_CODEC_PCM8)
            return every(UnitValue::Unsigned8);
        if (bits == 16 && codec == VOC_CODEC_PCM16) {
            // Samples start at offset 42: low bytes at even offsets, high bytes at odd ones.
            values.even = UnitValue::Unsigned8;
            values.odd = UnitValue::Signed8;
        }
        return values;
    }
    }
    return values;
}

RandomBits::RandomBits() = default;

RandomBits::~RandomBits()
{
    WipeBuffer(m_block, sizeof m_block);
}

// Refills all 4096 bytes at once, giving 32768 bits; Next takes them from the highest bit of the
// last byte downwards.
void RandomBits::Refill()
{
    platform::randomBytes(m_block, sizeof m_block);
    m_bitsLeft = 8 * sizeof m_block;
}

} // namespace devadire
