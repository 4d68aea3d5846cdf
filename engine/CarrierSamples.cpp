#include "engine/CarrierSamples.h"

#include "engine/BitmapHeader.h"
#include "engine/LittleEndian.h"

#include <algorithm>

namespace devadire {

namespace {

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint64_t WAV_SAMPLES_OFFSET = 44;
constexpr uint64_t VOC_BLOCK_OFFSET = 26;

// How the samples of a carrier are stored.
enum class SampleKind {
    Unsigned8,
    Signed16,
    Pixel555, // 16-bit pixels with 5-bit blue, green and red
};

struct SampleArea
{
    SampleKind kind = SampleKind::Unsigned8;
    uint64_t start = 0;
    uint64_t size = 0;
    uint32_t channels = 0;
    // Pictures: bytes in a row, of which `rowUsed` hold pixels; `step` bytes per pixel.
    uint64_t rowSize = 0;
    uint64_t rowUsed = 0;
    uint32_t step = 0;
};

bool bitmapArea(const std::vector<uint8_t>& bytes, SampleArea& area)
{
    auto parsed = ParseBitmapHeader(bytes.data(), std::min(bytes.size(), BITMAP_PREFIX_SIZE), bytes.size());
    if (parsed.isError())
        return false;
    const BitmapHeader& bitmap = parsed.value();
    if (bitmap.compression != BITMAP_COMPRESSION_NONE || bitmap.rowSize == 0
        || bitmap.rows > (bytes.size() - bitmap.pixelOffset) / bitmap.rowSize)
        return false;
    area.start = bitmap.pixelOffset;
    area.size = bitmap.rowSize * bitmap.rows;
    area.rowSize = bitmap.rowSize;
    area.channels = 3;
    switch (bitmap.bitCount) {
    case 24:
    case 32:
        area.step = bitmap.bitCount / 8;
        area.kind = SampleKind::Unsigned8;
        break;
    case 16:
        area.step = 2;
        area.kind = SampleKind::Pixel555;
        break;
    default:
        return false;
    }
    area.rowUsed = uint64_t(bitmap.width) * area.step;
    return true;
}

bool soundArea(uint16_t bits, uint32_t channels, uint64_t start, uint64_t size, SampleArea& area)
{
    if (channels == 0 || (bits != 8 && bits != 16))
        return false;
    area.kind = bits == 8 ? SampleKind::Unsigned8 : SampleKind::Signed16;
    area.start = start;
    area.size = size;
    area.channels = channels;
    area.step = bits / 8 * channels;
    area.rowSize = area.size - area.size % area.step;
    area.rowUsed = area.rowSize;
    return area.rowSize > 0;
}

bool wavArea(const std::vector<uint8_t>& bytes, SampleArea& area)
{
    if (bytes.size() < WAV_SAMPLES_OFFSET || readLe16(bytes.data() + 20) != WAVE_FORMAT_PCM)
        return false;
    const uint64_t size = std::min<uint64_t>(readLe32(bytes.data() + 40), bytes.size() - WAV_SAMPLES_OFFSET);
    return soundArea(readLe16(bytes.data() + 34), readLe16(bytes.data() + 22), WAV_SAMPLES_OFFSET, size, area);
}

bool vocArea(const std::vector<uint8_t>& bytes, SampleArea& area)
{
    const uint64_t body = VOC_BLOCK_OFFSET + 4;
    if (bytes.size() < body + 12)
        return false;
    const uint8_t* block = bytes.data() + VOC_BLOCK_OFFSET;
    const uint64_t end = std::min<uint64_t>(body + readLe24(block + 1), bytes.size());
    if (block[0] == 1) {
        if (block[5] != 0)
            return false; // compressed
        return soundArea(8, 1, body + 2, end > body + 2 ? end - body - 2 : 0, area);
    }
    if (block[0] != 9)
        return false;
    const uint8_t bits = block[8];
    const uint16_t codec = readLe16(block + 10);
    if (!((bits == 8 && codec == 0) || (bits == 16 && codec == 4)))
        return false;
    return soundArea(bits, block[9], body + 12, end > body + 12 ? end - body - 12 : 0, area);
}

// The value of channel `channel` of the sample or pixel at `at`; `slot` is its histogram index.
int32_t sampleValue(const SampleArea& area, const uint8_t* at, uint32_t channel, size_t& slot)
{
    switch (area.kind) {
    case SampleKind::Unsigned8:
        slot = at[channel];
        return at[channel];
    case SampleKind::Signed16: {
        const int32_t value = static_cast<int16_t>(readLe16(at + 2 * channel));
        slot = static_cast<size_t>(value + 32768);
        return value;
    }
    case SampleKind::Pixel555: {
        const int32_t value = (readLe16(at) >> (5 * channel)) & 0x1F;
        slot = static_cast<size_t>(value);
        return value;
    }
    }
    return 0;
}

size_t histogramSize(SampleKind kind)
{
    return kind == SampleKind::Signed16 ? 65536 : kind == SampleKind::Pixel555 ? 32 : 256;
}

} // namespace

CarrierSamples ReadCarrierSamples(const std::vector<uint8_t>& bytes, CarrierFormat format, uint64_t usedStart,
                                  uint64_t usedEnd)
{
    CarrierSamples samples;
    SampleArea area;
    bool known = false;
    switch (format) {
    case CarrierFormat::Bitmap:
        known = bitmapArea(bytes, area);
        break;
    case CarrierFormat::Wav:
        known = wavArea(bytes, area);
        break;
    case CarrierFormat::Voc:
        known = vocArea(bytes, area);
        break;
    }
    if (!known)
        return samples;
    // A sound is one "row" of sample frames; a frame or pixel holds one sample of each channel.
    const uint32_t frameBytes = area.step;
    samples.channels.resize(area.channels);
    samples.histogram.assign(histogramSize(area.kind), 0);
    for (auto& channel : samples.channels)
        channel.reserve(static_cast<size_t>(area.size / frameBytes));
    for (uint64_t row = 0; row + area.rowSize <= area.size; row += area.rowSize) {
        for (uint64_t column = 0; column + frameBytes <= area.rowUsed; column += frameBytes) {
            const uint64_t offset = area.start + row + column;
            const uint8_t* at = bytes.data() + offset;
            const bool used = offset >= usedStart && offset < usedEnd;
            for (uint32_t channel = 0; channel < area.channels; ++channel) {
                size_t slot = 0;
                samples.channels[channel].push_back(sampleValue(area, at, channel, slot));
                if (used)
                    ++samples.histogram[slot];
            }
        }
    }
    return samples;
}

} // namespace devadire
