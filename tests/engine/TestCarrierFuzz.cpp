/*
 * Feeds truncated and randomly damaged bitmap, WAV and VOC files through InspectCarrierLayout and
 * WritePlainCarrier for each of the three formats, then through CDibImage. An inspection must
 * never fail, and every verdict except Unsupported must come with a plain rewrite that re-inspects
 * as Plain at the length first reported. Whatever CDibImage loads must report no more pixel bytes
 * than the file holds and may only convert, or refuse as compressed or of unsupported depth. The
 * seeds are fixtures plus a few built headers and VOC block chains.
 */
#include "engine/CDibImage.h"
#include "engine/CarrierLayout.h"

#include "CarrierTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace devadire;
using namespace carriertest;

namespace {

// Each input is judged as all three formats, whatever it really is.
const CarrierFormat FORMATS[] = {CarrierFormat::Bitmap, CarrierFormat::Wav, CarrierFormat::Voc};

// Values that tend to break size arithmetic.
const uint32_t EXTREMES[] = {0,    1,     2,      3,       12,       40,         124,        0x7F,       0x80,
                             0xFF, 0x100, 0xFFFF, 0x10000, 0xFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

class CarrierFuzz
{
public:
    // The same three paths are overwritten for every input.
    explicit CarrierFuzz(const TempFolder& folder)
        : m_input(folder.file("fuzz.in"))
        , m_output(folder.file("fuzz.out"))
        , m_picture(folder.file("fuzz.bmp"))
    { }

    // Every verdict must be an answer, never an I/O error on a readable file; whatever is not
    // refused must rewrite into a file that is plain and as long as announced.
    void check(const Bytes& bytes)
    {
        writeFile(m_input, bytes);
        for (CarrierFormat format : FORMATS) {
            auto info = InspectCarrierLayout(m_input, format);
            ASSERT_FALSE(info.isError()) << info.error().message;
            // The output is emptied first, so a failed write cannot leave an earlier result in
            // place for the next checks.
            writeFile(m_output, {});
            auto written = WritePlainCarrier(m_input, m_output, format);
            // A refusal must carry a reason, and the rewrite must fail with it.
            if (info.value().status == LayoutStatus::Unsupported) {
                EXPECT_FALSE(info.value().reason.empty());
                EXPECT_TRUE(written.isError());
                continue;
            }
            ASSERT_FALSE(written.isError()) << written.error().message;
            // The rewritten file must itself be plain, at the length the first inspection
            // announced, and exactly that many bytes long.
            auto again = InspectCarrierLayout(m_output, format);
            ASSERT_FALSE(again.isError());
            EXPECT_EQ(again.value().status, LayoutStatus::Plain) << again.value().reason;
            EXPECT_EQ(again.value().plainLength, info.value().plainLength);
            EXPECT_EQ(readFile(m_output).size(), info.value().plainLength);
        }
        CDibImage image;
        if (!image.Load(m_input).isError()) {
            // The pixel size worked out from the header cannot exceed the file, which rules out
            // wrapped or unchecked size arithmetic.
            EXPECT_LE(image.PixelBytes(), bytes.size());
            const int32_t saved = image.SaveAs24Bit(m_picture);
            EXPECT_TRUE(saved == CDibImage::SAVE_OK || saved == CDibImage::SAVE_COMPRESSED
                        || saved == CDibImage::SAVE_UNSUPPORTED_DEPTH)
                << saved;
            // A converted file must load again and report 24 bits.
            if (saved == CDibImage::SAVE_OK) {
                CDibImage converted;
                EXPECT_FALSE(converted.Load(m_picture).isError());
                EXPECT_EQ(converted.BitCount(), 24);
            }
        }
    }

private:
    std::string m_input;
    std::string m_output;
    std::string m_picture;
};

Bytes mutate(const Bytes& seed, std::mt19937& random)
{
    Bytes bytes = seed;
    if (bytes.empty())
        return bytes;
    // Headers sit at the start; most changes go there.
    const size_t headerSpan = std::min<size_t>(bytes.size(), 160);
    // Between one and six changes. Each lands in the first 160 bytes three times in four, and
    // otherwise anywhere in the file.
    const int changes = 1 + int(random() % 6);
    for (int change = 0; change < changes; ++change) {
        const bool inHeader = random() % 4 != 0;
        const size_t position = random() % (inHeader ? headerSpan : bytes.size());
        switch (random() % 3) {
        case 0:
            bytes[position] = uint8_t(random());
            break;
        case 1: {
            // Writes an extreme value little-endian, cut off where the file ends.
            const uint32_t value = EXTREMES[random() % (sizeof EXTREMES / sizeof EXTREMES[0])];
            for (size_t index = 0; index < 4 && position + index < bytes.size(); ++index)
                bytes[position + index] = uint8_t(value >> (8 * index));
            break;
        }
        default:
            bytes[position] ^= uint8_t(1u << (random() % 8));
            break;
        }
    }
    // One time in five the result is also cut to a random length shorter than before, possibly
    // zero.
    if (random() % 5 == 0)
        bytes.resize(random() % bytes.size());
    return bytes;
}

std::vector<Bytes> seeds()
{
    std::vector<Bytes> all;
    for (const char* name : {"plasma_v5_24bit.bmp", "plasma_8bit.bmp", "plasma_4bit.bmp", "plasma_8bit_rle.bmp",
                             "tone_16bit_list.wav", "tone_24bit_stereo.wav", "tone_8bit.voc"})
        all.push_back(readFile(fixture(name)));
    // A 4-bit bitmap behind a 12-byte core header.
    BitmapShape core;
    core.headerSize = 12;
    core.bitCount = 4;
    all.push_back(buildBitmap(core));
    // A 16-bit bitmap with compression 3 and three colour masks.
    BitmapShape fields;
    fields.headerSize = 40;
    fields.bitCount = 16;
    fields.compression = 3;
    fields.masks = {0x7C00, 0x03E0, 0x001F};
    all.push_back(buildBitmap(fields));
    // VOC files put together from separate blocks, so damage can land in block headers and
    // lengths.
    all.push_back(
        concat({vocHeader(), vocSoundNew(pattern(40)), vocBlock(5, Bytes{'x', 0}), vocSoundNew(pattern(9)), Bytes{0}}));
    all.push_back(concat({vocHeader(), vocSound(pattern(40)), vocBlock(2, pattern(7))}));
    return all;
}

} // namespace

TEST(CarrierFuzz, TruncatedHeadersAreRefusedCleanly)
{
    TempFolder folder;
    CarrierFuzz fuzz(folder);
    for (const Bytes& seed : seeds()) {
        // Every length up to 200 bytes is tried, covering all the headers; after that the length
        // steps by 97.
        for (size_t length = 0; length <= seed.size(); length += length < 200 ? 1 : 97) {
            SCOPED_TRACE(length);
            fuzz.check(slice(seed, 0, length));
            // ASSERT failures inside check only return from check, so the loop stops here at the
            // first one.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(CarrierFuzz, RandomHeaderDamageIsRefusedCleanly)
{
    TempFolder folder;
    CarrierFuzz fuzz(folder);
    // A fixed seed makes every run try the same damaged files.
    std::mt19937 random(20240611);
    const std::vector<Bytes> all = seeds();
    for (size_t seedIndex = 0; seedIndex < all.size(); ++seedIndex) {
        for (int iteration = 0; iteration < 150; ++iteration) {
            SCOPED_TRACE("seed " + std::to_string(seedIndex) + ", iteration " + std::to_string(iteration));
            fuzz.check(mutate(all[seedIndex], random));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}
