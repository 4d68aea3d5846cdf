#include "engine/CarrierSamples.h"

#include "engine/BitmapHeader.h"
#include "engine/LittleEndian.h"

#include <algorithm>

namespace devadire {

namespace {

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint64_t WAV_SAMPLES_OFFSET = 44;
constexpr uint64_t VOC_BLOCK_OFFSET = 26;
constexpr uint64_t SOUND_ROW_FRAMES = 4096;
// The attacks look at no more than about this many samples per channel, in rows spread evenly
// over the carrier: the estimate is then precise to a few thousandths and takes a few
// milliseconds, whatever the carrier's size.
constexpr uint64_t MAX_PAIRED_SAMPLES = uint64_t(1) << 20;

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

bool bitmapArea(const uint8_t* bytes, size_t size, SampleArea& area)
{
    auto parsed = ParseBitmapHeader(bytes, std::min(size, BITMAP_PREFIX_SIZE), size);
    if (parsed.isError())
        return false;
    const BitmapHeader& bitmap = parsed.value();
    if (bitmap.compression != BITMAP_COMPRESSION_NONE || bitmap.rowSize == 0
        || bitmap.rows > (size - bitmap.pixelOffset) / bitmap.rowSize)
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
    // Cut into rows too, so that long sounds can be sampled by rows like pictures.
    area.rowSize = uint64_t(area.step) * SOUND_ROW_FRAMES;
    area.rowUsed = area.rowSize;
    return area.size >= area.step;
}

bool wavArea(const uint8_t* bytes, size_t size, SampleArea& area)
{
    if (size < WAV_SAMPLES_OFFSET || readLe16(bytes + 20) != WAVE_FORMAT_PCM)
        return false;
    const uint64_t samples = std::min<uint64_t>(readLe32(bytes + 40), size - WAV_SAMPLES_OFFSET);
    return soundArea(readLe16(bytes + 34), readLe16(bytes + 22), WAV_SAMPLES_OFFSET, samples, area);
}

bool vocArea(const uint8_t* bytes, size_t size, SampleArea& area)
{
    const uint64_t body = VOC_BLOCK_OFFSET + 4;
    if (size < body + 12)
        return false;
    const uint8_t* block = bytes + VOC_BLOCK_OFFSET;
    const uint64_t end = std::min<uint64_t>(body + readLe24(block + 1), size);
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

// The value of channel `channel` of the sample or pixel at `at`, and its histogram index.
template <SampleKind kind> int32_t sampleValue(const uint8_t* at, uint32_t channel)
{
    if constexpr (kind == SampleKind::Unsigned8)
        return at[channel];
    else if constexpr (kind == SampleKind::Signed16)
        return static_cast<int16_t>(readLe16(at + 2 * channel));
    else
        return (readLe16(at) >> (5 * channel)) & 0x1F;
}

template <SampleKind kind> size_t histogramSlot(int32_t value)
{
    return static_cast<size_t>(kind == SampleKind::Signed16 ? value + 32768 : value);
}

constexpr size_t histogramSize(SampleKind kind)
{
    return kind == SampleKind::Signed16 ? 65536 : kind == SampleKind::Pixel555 ? 32 : 256;
}

// Counts each channel's pairs in a pass of its own, so that the counts stay in registers, then
// the histogram of the samples in [usedStart, usedEnd), both in the same rows. A sound is one "row" of sample frames; a
// frame or pixel holds one sample of each channel.
template <SampleKind kind>
void readArea(const uint8_t* bytes, const SampleArea& area, uint64_t usedStart, uint64_t usedEnd,
              CarrierSamples& samples)
{
    auto rowEnd = [&](uint64_t row) {
        const uint64_t used = std::min(area.rowUsed, area.size - row);
        return used - used % area.step;
    };
    const uint64_t rows = (area.size + area.rowSize - 1) / area.rowSize;
    const uint64_t perRow = std::max<uint64_t>(1, area.rowUsed / area.step);
    const uint64_t rowStep = std::max<uint64_t>(1, rows * perRow / MAX_PAIRED_SAMPLES);
    samples.channels.assign(area.channels, SamplePairCounter{});
    samples.histogram.assign(histogramSize(kind), 0);
    uint64_t* histogram = samples.histogram.data();
    for (uint64_t row = 0; row < area.size; row += area.rowSize * rowStep) {
        const uint64_t rowStart = area.start + row;
        const uint8_t* const first = bytes + rowStart;
        const uint8_t* const last = first + rowEnd(row);
        // One channel at a time, while the row is in the cache.
        for (uint32_t channel = 0; channel < area.channels; ++channel) {
            SamplePairCounter counter = samples.channels[channel];
            for (const uint8_t* at = first; at < last; at += area.step)
                counter.Add(sampleValue<kind>(at, channel));
            samples.channels[channel] = counter;
        }
        const uint64_t from = std::max(rowStart, usedStart);
        const uint64_t to = std::min<uint64_t>(rowStart + (last - first), usedEnd);
        for (uint64_t at = rowStart; at < to; at += area.step) {
            if (at < from)
                continue;
            for (uint32_t channel = 0; channel < area.channels; ++channel)
                ++histogram[histogramSlot<kind>(sampleValue<kind>(bytes + at, channel))];
        }
    }
}

} // namespace

CarrierSamples ReadCarrierSamples(const uint8_t* bytes, size_t size, CarrierFormat format, uint64_t usedStart,
                                  uint64_t usedEnd)
{
    CarrierSamples samples;
    SampleArea area;
    bool known = false;
    switch (format) {
    case CarrierFormat::Bitmap:
        known = bitmapArea(bytes, size, area);
        break;
    case CarrierFormat::Wav:
        known = wavArea(bytes, size, area);
        break;
    case CarrierFormat::Voc:
        known = vocArea(bytes, size, area);
        break;
    }
    if (!known)
        return samples;
    samples.matchable = area.kind != SampleKind::Pixel555;
    switch (area.kind) {
    case SampleKind::Unsigned8:
        readArea<SampleKind::Unsigned8>(bytes, area, usedStart, usedEnd, samples);
        break;
    case SampleKind::Signed16:
        readArea<SampleKind::Signed16>(bytes, area, usedStart, usedEnd, samples);
        break;
    case SampleKind::Pixel555:
        readArea<SampleKind::Pixel555>(bytes, area, usedStart, usedEnd, samples);
        break;
    }
    return samples;
}

} // namespace devadire
