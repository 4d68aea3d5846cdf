/*
 * Checks the statistics that judge whether hidden bits show in a carrier, from the bare functions
 * up to a full carrier write. Smooth synthetic signals and pictures are built from fixed seeds, so
 * every run sees the same samples. Their lowest bits are then altered at a chosen fraction, by
 * replacement or by ±1. AnalyseSamplePairs and the chi-square functions must recover that
 * fraction, or must not see it. AnalyseCarrierBytes must read each bitmap, WAV and VOC layout the
 * same way as a reader written out here. A CCryptedCarrier write with a DetectabilityReview
 * attached must leave the carrier file untouched when a heeded warning is raised.
 */
#include "engine/DetectabilityCheck.h"

#include "CarrierTestHelpers.h"
#include "engine/CCryptedCarrier.h"
#include "engine/ChiSquareAttack.h"
#include "engine/SamplePairAnalysis.h"
#include "platform/FileSystem.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace devadire;
using namespace devadire::test;

namespace {

// A slowly wandering signal with a little noise, like a row of a photograph.
std::vector<int32_t> smoothSignal(size_t count, uint32_t seed)
{
    // The fixed seed gives the same signal every run, so the 0.02 tolerances below cannot pass or
    // fail by chance.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.2);
    std::vector<int32_t> samples(count);
    for (size_t index = 0; index < count; ++index) {
        // Two sines of different periods give the slow wander, and the noise has a standard
        // deviation of 1.2. Clamping to 0..255 keeps values in the range of 8-bit samples; at
        // index 0 the value is 128 plus noise.
        const double value = 128 + 80 * std::sin(index / 700.0) + 30 * std::sin(index / 53.0) + noise(random);
        samples[index] = static_cast<int32_t>(std::lround(std::fmin(255, std::fmax(0, value))));
    }
    return samples;
}

// Changes the least significant bit of a random `fraction` of the samples to a random bit, by
// replacement or by ±1.
std::vector<int32_t> embedded(std::vector<int32_t> samples, double fraction, Embedding embedding, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int32_t& sample : samples) {
        // Each sample is chosen with probability `fraction`, so 0.1 touches about one sample in
        // ten.
        if (unit(random) >= fraction)
            continue;
        const int32_t bit = static_cast<int32_t>(random() & 1);
        // A chosen sample that already holds the random bit stays as it is, so a fraction of 1.0
        // changes only about half the samples.
        if ((sample & 1) == bit)
            continue;
        if (embedding == Embedding::Replace)
            sample ^= 1;
        else
            sample = sample == 255 ? 254 : sample == 0 ? 1 : sample + (random() & 1 ? 1 : -1);
    }
    return samples;
}

CarrierAnalysis analyse(const std::string& bytes, CarrierFormat format)
{
    // Hands the string's bytes and length to AnalyseCarrierBytes, with 0 and the full size as the
    // last two arguments.
    return AnalyseCarrierBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), format, 0, bytes.size());
}

// A smooth 24-bit picture: colour gradients with a little grain.
std::string smoothPicture(int width, int height)
{
    std::string bytes = makeBitmap(24, width, height);
    // Rows are rounded up to a multiple of 4 bytes. For width 512 that is exactly 1536, and for
    // width 37 it would be 111 -> 112.
    const size_t rowSize = (size_t(width) * 3 + 3) / 4 * 4;
    std::mt19937 random(9);
    std::normal_distribution<double> grain(0.0, 0.8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                const double value
                    = 100 + 60 * std::sin((x + 40.0 * channel) / 45.0) + 40 * std::cos(y / 60.0) + grain(random);
                // Offset 54 skips the headers written by makeBitmap. Rows are laid out in file
                // order with y as the row index.
                bytes[54 + y * rowSize + x * 3 + channel]
                    = static_cast<char>(std::lround(std::fmin(255, std::fmax(0, value))));
            }
        }
    }
    return bytes;
}

} // namespace

TEST(SamplePairAnalysis, EstimatesTheFractionOfReplacedBitsButNotOfMatchedOnes)
{
    // A long signal lets each estimate reach both the 0.02 tolerance and RELIABLE_STANDARD_ERROR.
    const std::vector<int32_t> cover = smoothSignal(400000, 3);
    struct Case
    {
        double fraction;
        Embedding embedding;
        double expected;
    };
    // The ±1 cases expect a rate of 0 at every fill: the analysis must not register matching at
    // all.
    const Case cases[] = {
        {0.0, Embedding::Replace, 0.0},  {0.1, Embedding::Replace, 0.1},  {0.5, Embedding::Replace, 0.5},
        {0.9, Embedding::Replace, 0.9},  {1.0, Embedding::Replace, 1.0},  {0.1, Embedding::Matching, 0.0},
        {0.5, Embedding::Matching, 0.0}, {1.0, Embedding::Matching, 0.0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::to_string(item.fraction) + (item.embedding == Embedding::Replace ? " replace" : " ±1"));
        SamplePairStatistics result = AnalyseSamplePairs(embedded(cover, item.fraction, item.embedding, 11));
        ASSERT_TRUE(result.rate.has_value());
        EXPECT_NEAR(*result.rate, item.expected, 0.02);
        EXPECT_LT(result.standardError, RELIABLE_STANDARD_ERROR);
    }
    // A single sample forms no pair, so no rate is given.
    EXPECT_FALSE(AnalyseSamplePairs({7}).rate.has_value());
}

TEST(SamplePairAnalysis, LoudSoundGivesAnUnreliableEstimate)
{
    // Neighbours hundreds of steps apart: hardly a pair is close, so the estimate is chance.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 2000.0);
    std::vector<int32_t> samples(200000);
    for (int32_t& sample : samples)
        sample = static_cast<int32_t>(noise(random));
    // With a spread of 2000 the estimate is not trusted; its standard error stays above the
    // reliable limit.
    EXPECT_GT(AnalyseSamplePairs(samples).standardError, RELIABLE_STANDARD_ERROR);
}

TEST(ChiSquareAttack, TailProbabilitiesAndEvenedPairs)
{
    // Known quantiles of the chi-square distribution.
    EXPECT_NEAR(ChiSquareUpperTail(3.841, 1), 0.05, 1e-3);
    EXPECT_NEAR(ChiSquareUpperTail(18.307, 10), 0.05, 1e-3);
    EXPECT_NEAR(ChiSquareUpperTail(124.342, 100), 0.05, 1e-3);
    // With 2 degrees of freedom the upper tail is exp(-x/2), so x = 2 gives exactly e^-1.
    EXPECT_NEAR(ChiSquareUpperTail(2, 2), std::exp(-1.0), 1e-9);
    EXPECT_DOUBLE_EQ(ChiSquareUpperTail(0, 5), 1.0);

    // Replaced bits make the counts of 2k and 2k+1 equal up to chance; a cover's differ.
    std::vector<uint64_t> cover(256);
    std::vector<uint64_t> full(256);
    for (size_t value = 0; value < 256; ++value) {
        // The cover's pairs differ widely: value 4 counts 1020 and value 5 counts 1025 + 300 =
        // 1325. The embedded counts differ by 3 only: 1020 and 1023.
        cover[value] = 1000 + (value % 2 ? 300 : 0) + 5 * value;
        full[value] = 1000 + 5 * (value - value % 2) + (value % 2 ? 3 : 0);
    }
    EXPECT_LT(*ChiSquareEmbeddingProbability(cover), 0.01);
    EXPECT_GT(*ChiSquareEmbeddingProbability(full), 0.99);
    // A flat count of 1 in every bin gives no probability at all.
    EXPECT_FALSE(ChiSquareEmbeddingProbability(std::vector<uint64_t>(256, 1)).has_value());
}

// The analysis reads each channel of every sample layout as the attacks need it.
TEST(DetectabilityCheck, ReadsTheChannelsOfEveryLayout)
{
    struct Case
    {
        const char* name;
        CarrierFormat format;
        std::string bytes;
        size_t start; // first sample byte
        size_t channels;
        size_t sampleBytes;
        size_t rowBytes; // bytes per row with padding (0: no rows)
        size_t rowPixels;
    };
    // Keeps the first 26 bytes of an empty VOC and appends a block built by hand whose fields
    // state 16-bit stereo. The sample bytes therefore start at 42, after the 26 header bytes and
    // 16 block bytes.
    std::string voc16 = makeVoc(0);
    voc16.resize(26);
    voc16 += std::string(16, '\0');
    voc16[26] = 9;
    putLe32(voc16, 27, 12 + 8000); // the fourth byte is overwritten by the rate below
    putLe32(voc16, 30, 8000);
    voc16[34] = 16;
    voc16[35] = 2;
    putLe16(voc16, 36, 4);
    voc16 += patternData(8000, 4);
    const Case cases[] = {
        {"24-bit picture with padding", CarrierFormat::Bitmap, makeBitmap(24, 37, 20), 54, 3, 1, 112, 37},
        {"8-bit stereo WAV", CarrierFormat::Wav, makeWav(8, 2, 8000), 44, 2, 1, 0, 0},
        {"16-bit stereo WAV", CarrierFormat::Wav, makeWav(16, 2, 8000), 44, 2, 2, 0, 0},
        {"8-bit VOC", CarrierFormat::Voc, makeVoc(8000), 32, 1, 1, 0, 0},
        {"16-bit stereo VOC", CarrierFormat::Voc, voc16, 42, 2, 2, 0, 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<std::vector<int32_t>> channels(item.channels);
        const size_t frame = item.channels * item.sampleBytes;
        // Without rows, the whole buffer counts as one row, so no frame is ever skipped as
        // padding.
        const size_t rowBytes = item.rowBytes ? item.rowBytes : item.bytes.size();
        const size_t rowUsed = item.rowBytes ? item.rowPixels * frame : item.bytes.size();
        for (size_t at = item.start; at + frame <= item.bytes.size(); at += frame) {
            // Worked for the picture, which starts at 54 with rows of 112 bytes and 111 used: at =
            // 165 gives column 111, so `at` moves by 112 - 111 - 3 = -2. The loop's +3 then lands
            // on 166, the next row's first pixel.
            const size_t column = (at - item.start) % rowBytes;
            if (column >= rowUsed) {
                at += rowBytes - column - frame; // over the padding to the next row
                continue;
            }
            for (size_t channel = 0; channel < item.channels; ++channel) {
                const auto* sample
                    = reinterpret_cast<const uint8_t*>(item.bytes.data()) + at + channel * item.sampleBytes;
                // Sixteen-bit samples are read as signed little-endian values; 8-bit samples are
                // taken unsigned as they stand.
                channels[channel].push_back(item.sampleBytes == 1 ? sample[0]
                                                                  : int16_t(uint16_t(sample[0] | sample[1] << 8)));
            }
        }
        CarrierAnalysis analysis = analyse(item.bytes, item.format);
        ASSERT_TRUE(analysis.measured);
        ASSERT_EQ(analysis.channels.size(), item.channels);
        for (size_t channel = 0; channel < item.channels; ++channel) {
            SamplePairStatistics expected = AnalyseSamplePairs(channels[channel]);
            // Equality is exact, so the engine must pass each channel in exactly this sequence.
            EXPECT_EQ(analysis.channels[channel].rate, expected.rate) << channel;
            EXPECT_EQ(analysis.channels[channel].equalNeighbours, expected.equalNeighbours) << channel;
        }
    }
    // An 8-bit picture and 24-bit sound are not measured at all.
    EXPECT_FALSE(analyse(makeBitmap(8, 40, 20), CarrierFormat::Bitmap).measured);
    EXPECT_FALSE(analyse(makeWav(24, 1, 3000), CarrierFormat::Wav).measured);
}

// The review sees the copy before and after hiding; a warning it is told to heed keeps the
// original carrier as it was.
TEST(DetectabilityCheck, WarnsWhenHidingShowsAndKeepsTheOriginalWhenAsked)
{
    struct Case
    {
        const char* name;
        Embedding embedding;
        double fill;
        bool warns;
    };
    const Case cases[] = {
        {"replacement at 10 %", Embedding::Replace, 0.10, true},
        {"±1 at 10 %", Embedding::Matching, 0.10, false},
        {"±1 above the fill limit", Embedding::Matching, 0.40, true},
    };
    // Every case writes a fresh copy of one shared picture, so an aborted write can be compared
    // with it byte for byte.
    const std::string original = smoothPicture(512, 384);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        TempFolder folder;
        const std::string path = folder.file("picture.bmp");
        writeFile(path, original);
        const uint32_t capacity = capacityOf(path);
        const std::string data = patternData(static_cast<size_t>(capacity * item.fill));

        int asked = 0;
        // The callback counts its calls and answers false; whenever it is called, the write is
        // abandoned, as the checks below show.
        DetectabilityReview review([&](const DetectabilityVerdict&) {
            ++asked;
            return false;
        });
        CCryptedCarrier carrier;
        carrier.SetEmbedding(item.embedding);
        carrier.SetReview(&review);
        ASSERT_TRUE(
            carrier.Open(path, OpenMode::Write, EngineCallback(), "Sesame", static_cast<int64_t>(data.size()), true));
        ASSERT_TRUE(carrier.Write(data.data(), data.size()));
        // Close reports failure exactly when a warning was raised.
        EXPECT_EQ(carrier.Close(), !item.warns);

        ASSERT_TRUE(review.Verdict().has_value());
        const DetectabilityVerdict& verdict = *review.Verdict();
        EXPECT_EQ(verdict.warn, item.warns);
        EXPECT_EQ(asked, item.warns ? 1 : 0);
        // On failure, the first channel's standard error is printed, to show why the estimate was
        // not trusted.
        EXPECT_TRUE(verdict.reliable) << verdict.before.channels[0].standardError;
        EXPECT_NEAR(verdict.fill.fraction(), item.fill, 0.01);
        if (item.embedding == Embedding::Replace)
            EXPECT_NEAR(verdict.rise, item.fill, 0.03);
        else
            EXPECT_LT(verdict.rise, ESTIMATE_RISE_LIMIT);
        if (item.warns) {
            EXPECT_EQ(readFile(path), original);
            // The folder holds one entry: only picture.bmp, with no second file left beside it.
            EXPECT_EQ(platform::folderEntries(folder.path(), platform::FollowLinks::No).value().size(), 1u);
        } else {
            EXPECT_EQ(readStream(path, "Sesame"), data);
        }
    }
}

TEST(DetectabilityCheck, BytesBeforeTheWarning)
{
    // For 800000, ±1 allows 1/32 of it (25000), replacement with true allows 1/400 (2000), and
    // replacement with false allows 1/8 (100000).
    EXPECT_EQ(BytesBeforeWarning(800000, Embedding::Matching, true), 25000u);
    EXPECT_EQ(BytesBeforeWarning(800000, Embedding::Replace, true), 2000u);
    EXPECT_EQ(BytesBeforeWarning(800000, Embedding::Replace, false), 100000u);
}
