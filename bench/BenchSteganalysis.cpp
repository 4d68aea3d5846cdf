// How visible hidden data is to sample pair analysis, and what ±1 embedding costs in speed.
//
//   bench_steganalysis --figures   prints the sample pair estimates of several covers after
//                                  hiding 10, 50 and 90 % of their capacity, by replacement and
//                                  by ±1, beside the clean cover
//   bench_steganalysis             times hiding 1 MB in a 24-bit bitmap both ways, and with the
//                                  detectability check the command line runs

#include "engine/CCryptedCarrier.h"
#include "engine/DetectabilityCheck.h"
#include "providers/CCarrierGenerator.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace devadire;

namespace {

constexpr size_t MEGABYTE = 1 << 20;
constexpr double PI = 3.14159265358979323846;

uint8_t clampByte(double value)
{
    // Clamps to 0..255 and then rounds to nearest: 255.4 gives 255, -3 gives 0, 127.5 gives 128.
    return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

// Smooth noise: a few octaves of bilinearly blended lattice values.
class SmoothNoise
{
public:
    // Fills a 256 × 256 lattice with values uniform in [-1, 1]; the same seed gives the same
    // noise.
    explicit SmoothNoise(uint32_t seed)
        : m_values(SIZE * SIZE)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (double& value : m_values)
            value = unit(random);
    }

    // Sums five octaves, each 2.03 times finer and half as strong, so the result stays within
    // ±1.9375 (1 + 0.5 + 0.25 + 0.125 + 0.0625).
    double operator()(double x, double y) const
    {
        double sum = 0;
        double amplitude = 1;
        for (int octave = 0; octave < 5; ++octave) {
            sum += amplitude * lattice(x, y);
            x *= 2.03;
            y *= 2.03;
            amplitude *= 0.5;
        }
        return sum;
    }

private:
    static constexpr size_t SIZE = 256;

    // Coordinates wrap every 256 cells, so the lattice tiles. A negative coordinate cast to size_t
    // wraps modulo 2^64, a multiple of 256, so it still lands on the right cell.
    double at(long x, long y) const { return m_values[(size_t(y) % SIZE) * SIZE + size_t(x) % SIZE]; }

    double lattice(double x, double y) const
    {
        const long x0 = static_cast<long>(std::floor(x));
        const long y0 = static_cast<long>(std::floor(y));
        double fx = x - double(x0);
        double fy = y - double(y0);
        // Smoothstep (3f² − 2f³) gives zero slope at each cell edge, so the blend shows no creases
        // along lattice lines.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const double top = at(x0, y0) + fx * (at(x0 + 1, y0) - at(x0, y0));
        const double bottom = at(x0, y0 + 1) + fx * (at(x0 + 1, y0 + 1) - at(x0, y0 + 1));
        return top + fy * (bottom - top);
    }

    std::vector<double> m_values;
};

// A 24-bit picture: smooth colour fields, plus white noise of `grain` levels.
std::string picture(int width, int height, double grain, uint32_t seed)
{
    std::string bytes = test::makeBitmap(24, width, height);
    // Row length is padded up to a multiple of 4 bytes; for width 1024 it is exactly 3072.
    const size_t rowSize = (size_t(width) * 3 + 3) / 4 * 4;
    SmoothNoise noise(seed);
    std::mt19937 random(seed + 1);
    std::normal_distribution<double> jitter(0.0, grain);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The noise is sampled at 1/120 of pixel coordinates, so its features span on the
            // order of a hundred pixels.
            const double field = noise(x / 120.0, y / 120.0);
            const double shade = 0.5 + 0.5 * std::sin((x + 2.0 * y) / 300.0);
            // Example with field 0 and shade 0.5: red 120, green 110, blue 120.
            const double rgb[3] = {90 + 70 * field + 60 * shade, 110 + 80 * field, 140 + 60 * field - 40 * shade};
            for (int channel = 0; channel < 3; ++channel) {
                // rgb[2 - channel] writes blue, green, red, the byte order of 24-bit bitmap
                // pixels. With grain 0, no jitter is drawn.
                const double value = rgb[2 - channel] + (grain > 0 ? jitter(random) : 0.0);
                // Pixels are written from byte 54 of the bitmap that makeBitmap produced.
                bytes[54 + size_t(y) * rowSize + size_t(x) * 3 + channel] = static_cast<char>(clampByte(value));
            }
        }
    }
    return bytes;
}

// A 16-bit stereo recording at 44.1 kHz: phrases of a few voices with vibrato and attack/decay
// envelopes, at changing loudness, with pauses between them, over a noise floor of a few levels,
// as a microphone would leave it.
std::string recording(double seconds, uint32_t seed)
{
    // Example: 10 s gives 441,000 frames and 1,764,000 data bytes.
    const uint32_t frames = static_cast<uint32_t>(seconds * 44100);
    std::string bytes = test::makeWav(16, 2, frames * 4);
    // Sets the WAV header's sample rate and byte rate: 44100 frames per second times 4 bytes per
    // frame is 176,400.
    test::putLe32(bytes, 24, 44100);
    test::putLe32(bytes, 28, 44100 * 4);
    std::mt19937 random(seed);
    std::normal_distribution<double> floorNoise(0.0, 2.0);
    const double notes[] = {220.0, 277.2, 329.6, 440.0, 392.0, 293.7};
    const double loudness[] = {3000.0, 800.0, 5000.0, 300.0, 1500.0, 600.0, 2400.0};
    for (uint32_t frame = 0; frame < frames; ++frame) {
        const double t = frame / 44100.0;
        // Each 0.5 s is one phrase; notes cycle every 6 phrases and loudness every 7, so a pairing
        // repeats only after 42 phrases, which is 21 s.
        const int phrase = static_cast<int>(t / 0.5);
        // The envelope below rises linearly over the first 20 ms and decays as e^(-4t): 10 ms into
        // a phrase of loudness 3000 it is 0.5 × e^(-0.04) × 3000 ≈ 1441.
        const double inPhrase = std::fmod(t, 0.5);
        // Sound for 0.3 s, then 0.2 s of the room alone.
        const double envelope
            = inPhrase < 0.3 ? std::fmin(1.0, inPhrase / 0.02) * std::exp(-4.0 * inPhrase) * loudness[phrase % 7] : 0.0;
        // Vibrato bends the pitch by ±0.4 % five and a half times a second.
        const double vibrato = 1 + 0.004 * std::sin(2 * PI * 5.5 * t);
        double voice = 0;
        // Six harmonics at strength 1/h add up to at most 2.45, so the loudest phrase, 5000 × 2.45
        // = 12,250, already stays inside the 16-bit range.
        for (int harmonic = 1; harmonic <= 6; ++harmonic)
            voice += std::sin(2 * PI * notes[phrase % 6] * harmonic * vibrato * t) / harmonic;
        for (int channel = 0; channel < 2; ++channel) {
            // The second channel is 0.8 of the first; each channel gets its own floor-noise draw.
            const double value = envelope * voice * (channel ? 0.8 : 1.0) + floorNoise(random);
            const auto sample = static_cast<int16_t>(std::lround(std::fmin(32767.0, std::fmax(-32768.0, value))));
            // Samples are interleaved from byte 44, 4 bytes per frame, little-endian.
            test::putLe16(bytes, 44 + size_t(frame) * 4 + size_t(channel) * 2, static_cast<uint16_t>(sample));
        }
    }
    return bytes;
}

std::string generated(CarrierKind kind, const std::string& name, uint32_t bytes)
{
    test::TempFolder folder;
    std::string path = folder.file(name);
    // Written to a temporary file and read back; an error gives an empty string, which
    // printFigures reports as a cover that could not be made.
    auto written = CCarrierGenerator::Write(kind, path, bytes, 17);
    return written.isError() ? std::string() : test::readFile(path);
}

struct Cover
{
    const char* name;
    const char* file;
    std::function<std::string()> make;
};

// Hides bytes of filler in 10000-byte writes with the chosen embedding and an optional review
// (null means no check); returns false if the open, any write or the close fails. The settings are
// applied before Open.
bool hide(const std::string& path, size_t bytes, Embedding embedding, DetectabilityReview* review)
{
    std::string data(bytes, 'd');
    CCryptedCarrier carrier;
    carrier.SetEmbedding(embedding);
    carrier.SetReview(review);
    if (!carrier.Open(path, OpenMode::Write, {}, "pw", static_cast<int64_t>(data.size()), true))
        return false;
    for (size_t at = 0; at < data.size(); at += 10000) {
        if (!carrier.Write(data.data() + at, std::min<size_t>(10000, data.size() - at)))
            return false;
    }
    return carrier.Close();
}

std::string rates(const CarrierAnalysis& analysis)
{
    std::string text;
    for (size_t channel = 0; channel < analysis.channels.size(); ++channel) {
        const auto& pairs = analysis.channels[channel];
        char cell[64];
        // A channel without an estimate prints nan, and a trailing ? marks a channel that the
        // analysis calls unreliable, as in "0.012 0.015? 0.010 | equal 0.420".
        std::snprintf(cell, sizeof cell, "%s%.3f%s", text.empty() ? "" : " ", pairs.rate ? *pairs.rate : NAN,
                      analysis.reliable(channel) ? "" : "?");
        text += cell;
    }
    char cell[64];
    // Only channel 0's equalNeighbours is shown, or nan when there are no channels.
    std::snprintf(cell, sizeof cell, " | equal %.3f",
                  analysis.channels.empty() ? NAN : analysis.channels[0].equalNeighbours);
    text += cell;
    return text;
}

int printFigures()
{
    const std::vector<Cover> covers = {
        {"smooth picture 1024x768", "smooth.bmp", [] { return picture(1024, 768, 0.0, 3); }},
        {"noisy picture 1024x768", "noisy.bmp", [] { return picture(1024, 768, 6.0, 5); }},
        {"landscape picture (carrier maker)", "landscape.bmp",
         [] { return generated(CarrierKind::Bitmap, "landscape.bmp", 290000); }},
        {"recorded-style WAV 16-bit stereo 10 s", "voices.wav", [] { return recording(10.0, 7); }},
        {"wind WAV (carrier maker)", "wind.wav", [] { return generated(CarrierKind::Wave, "wind.wav", 400000); }},
    };
    std::printf("cover | embedding | fill | estimate per channel | chi-square p\n");
    for (const Cover& cover : covers) {
        test::TempFolder folder;
        const std::string original = cover.make();
        if (original.empty()) {
            std::printf("%s: could not be made\n", cover.name);
            // Any failure ends the whole table with exit code 1.
            return 1;
        }
        const std::string path = folder.file(cover.file);
        test::writeFile(path, original);
        // The format is chosen by whether the file name contains ".bmp".
        const CarrierFormat format = std::strstr(cover.file, ".bmp") ? CarrierFormat::Bitmap : CarrierFormat::Wav;
        auto clean = AnalyseCarrierFile(path, format);
        CCryptedCarrier probe;
        // The clean analysis and the capacity both come from the untouched cover; the capacity is
        // read through an Open in Capacity mode.
        if (clean.isError() || !probe.Open(path, OpenMode::Capacity, {}, "pw", LENGTH_NOT_GIVEN, true)) {
            std::printf("%s: cannot be measured\n", cover.name);
            return 1;
        }
        const uint32_t capacity = probe.Capacity();
        probe.Close();
        std::printf("%s | - | 0 %% | %s | %.3f\n", cover.name, rates(clean.value()).c_str(),
                    clean.value().chiSquare.value_or(NAN));
        for (Embedding embedding : {Embedding::Replace, Embedding::Matching}) {
            for (int percent : {2, 10, 25, 50, 90, 100}) {
                // The cover is restored before each fill, so fills do not accumulate.
                test::writeFile(path, original);
                DetectabilityReview review;
                // Example: a capacity of 300,000 bytes at 25 % hides 75,000 bytes. A missing
                // verdict counts as a failure, since its figures are printed below.
                if (!hide(path, size_t(capacity) * percent / 100, embedding, &review) || !review.Verdict()) {
                    std::printf("%s: hiding failed\n", cover.name);
                    return 1;
                }
                auto after = AnalyseCarrierFile(path, format);
                if (after.isError())
                    return 1;
                // The per-channel figures come from a fresh analysis of the whole file, while the
                // chi-square column comes from the review and covers only the used part.
                std::printf("%s | %s | %d %% | %s | %.3f (used part)%s\n", cover.name,
                            embedding == Embedding::Replace ? "replace" : "±1", percent, rates(after.value()).c_str(),
                            review.Verdict()->after.chiSquare.value_or(NAN), review.Verdict()->warn ? " | warns" : "");
            }
        }
    }
    return 0;
}

// A 24-bit bitmap just large enough for 1 MB of data at spread 1.
std::string bitmapForOneMegabyte()
{
    int width = 1024;
    // Same sizing as in the engine benchmark: 2732 rows of 1024 pixels.
    int height = static_cast<int>((MEGABYTE + 6) * 8 / (width * 3)) + 2;
    return test::makeBitmap(24, width, height);
}

} // namespace

// Arguments: embedding (0 replace, 1 ±1), and 1 to run the detectability check as `hide` does.
static void BM_HideOneMegabyte(benchmark::State& state)
{
    test::TempFolder folder;
    std::string path = folder.file("carrier.bmp");
    std::string original = bitmapForOneMegabyte();
    // Argument 0 is cast straight to Embedding, so its numeric order must match: 0 replacement, 1
    // ±1.
    const auto embedding = static_cast<Embedding>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        test::writeFile(path, original);
        state.ResumeTiming();
        DetectabilityReview review;
        // When the second argument is 0, a null review is passed and no check runs.
        if (!hide(path, MEGABYTE, embedding, state.range(1) ? &review : nullptr))
            state.SkipWithError("hiding failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MEGABYTE));
}
// Three rows: replacement, ±1, and ±1 with the check.
BENCHMARK(BM_HideOneMegabyte)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"matching", "check"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // --figures anywhere on the command line prints the table instead of running the benchmarks.
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--figures") == 0)
            return printFigures();
    }
    // Initialize takes the benchmark library's own flags out of the arguments.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
