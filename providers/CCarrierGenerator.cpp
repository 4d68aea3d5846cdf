#include "providers/CCarrierGenerator.h"

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/LittleEndian.h"
#include "providers/BitmapWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace devadire {

namespace {

// Data bytes the engine keeps in front of a payload, and the bytes it leaves alone at the start
// of a sound or picture file.
constexpr uint64_t STREAM_HEADER_BYTES = 6;
constexpr uint64_t UNTOUCHED_BYTES = 64;
// Carrier bytes per hidden byte: one bit per colour component, or per 16-bit sample.
constexpr uint64_t BITMAP_BYTES_PER_DATA_BYTE = 8;
constexpr uint64_t WAVE_BYTES_PER_DATA_BYTE = 16;
constexpr uint64_t WAVE_HEADER_BYTES = 44;
constexpr uint64_t WAVE_FRAME_BYTES = 4; // two 16-bit channels

constexpr double PI = 3.14159265358979323846;

uint64_t mix64(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double unitFromBits(uint64_t bits)
{
    return double(bits >> 11) * (1.0 / 9007199254740992.0); // [0, 1)
}

// xoshiro256** for the sequential noise of the sound.
class RandomStream
{
public:
    explicit RandomStream(uint64_t seed)
    {
        for (auto& word : m_state) {
            seed = mix64(seed);
            word = seed;
        }
    }
    uint64_t Next()
    {
        const uint64_t result = rotate(m_state[1] * 5, 7) * 9;
        const uint64_t shifted = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= shifted;
        m_state[3] = rotate(m_state[3], 45);
        return result;
    }
    // Uniform in [-1, 1).
    double Signed() { return unitFromBits(Next()) * 2.0 - 1.0; }

private:
    static uint64_t rotate(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t m_state[4] = {};
};

// Smooth value noise: random values on the integer lattice, blended with a quintic fade.
class ValueNoise
{
public:
    explicit ValueNoise(uint64_t seed)
        : m_seed(mix64(seed))
    { }

    double At(double x, double y) const
    {
        const double fx = std::floor(x), fy = std::floor(y);
        const auto ix = int64_t(fx), iy = int64_t(fy);
        const double tx = fade(x - fx), ty = fade(y - fy);
        const double top = lerp(lattice(ix, iy), lattice(ix + 1, iy), tx);
        const double bottom = lerp(lattice(ix, iy + 1), lattice(ix + 1, iy + 1), tx);
        return lerp(top, bottom, ty);
    }

    // Octaves of halving amplitude and doubling frequency, normalised to [0, 1].
    double Fractal(double x, double y, int octaves) const
    {
        double sum = 0, amplitude = 1, total = 0, frequency = 1;
        for (int octave = 0; octave < octaves; ++octave) {
            // Each octave is shifted so that lattice points do not line up.
            sum += amplitude * At(x * frequency + octave * 17.31, y * frequency + octave * 7.77);
            total += amplitude;
            amplitude *= 0.5;
            frequency *= 2.0;
        }
        return sum / total;
    }

private:
    static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double lerp(double a, double b, double t) { return a + (b - a) * t; }
    double lattice(int64_t x, int64_t y) const
    {
        return unitFromBits(mix64(m_seed ^ mix64(uint64_t(x) * 0x632BE59BD9B4E019ull + uint64_t(y))));
    }

    uint64_t m_seed;
};

double clamp01(double value)
{
    return std::min(1.0, std::max(0.0, value));
}

double smoothstep(double edge0, double edge1, double x)
{
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

struct Colour
{
    double r, g, b;
};

Colour mix(const Colour& a, const Colour& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scale(const Colour& colour, double factor)
{
    return {colour.r * factor, colour.g * factor, colour.b * factor};
}

uint8_t toByte(double value)
{
    return uint8_t(std::lround(std::min(255.0, std::max(0.0, value))));
}

// The landscape: one value per pixel, computed from the position alone, so rows can be drawn in
// any order. From the back: sky with sun and clouds, a far range of mountains with snow, a nearer
// range with forested slopes, and a meadow.
class Landscape
{
public:
    Landscape(uint32_t width, uint32_t height, uint64_t seed)
        : m_width(width)
        , m_height(height)
        , m_scale(double(std::min(width, height)))
        , m_grainSeed(mix64(seed ^ 0x677261696eull))
        , m_clouds(seed + 1)
        , m_cloudShade(seed + 2)
        , m_rock(seed + 3)
        , m_grass(seed + 4)
        , m_patches(seed + 5)
        , m_forest(seed + 6)
        , m_far(width)
        , m_near(width)
        , m_meadow(width)
    {
        RandomStream random(seed + 7);
        m_sunX = 0.15 + 0.7 * unitFromBits(random.Next());
        m_sunY = 0.08 + 0.12 * unitFromBits(random.Next());
        const double offset = 100.0 * unitFromBits(random.Next());
        const ValueNoise farRidge(seed + 8), nearRidge(seed + 9), hills(seed + 10);
        for (uint32_t x = 0; x < width; ++x) {
            const double u = double(x) / m_scale + offset;
            const double far = 0.34 + 0.55 * (farRidge.Fractal(u * 1.6, 0.5, 8) - 0.5);
            m_far[x].top = std::min(0.5, std::max(0.12, far));
            const double nearTop = 0.47 + 0.4 * (nearRidge.Fractal(u * 2.3, 4.5, 7) - 0.5);
            m_near[x].top = std::max(m_far[x].top + 0.03, std::min(0.62, nearTop));
            const double hill = 0.66 + 0.22 * (hills.Fractal(u * 1.1, 3.7, 5) - 0.5);
            m_meadow[x].top = std::max(m_near[x].top + 0.05, std::min(0.82, hill));
        }
        // Faces turned towards the sun are lit, the others in shade. The light follows the broad
        // shape of a ridge (its first octaves), not each of its small notches.
        const double towardsSun = m_sunX < 0.5 ? -1.0 : 1.0;
        const double step = 1.0 / m_scale;
        auto farShape = [&](double u) { return farRidge.Fractal(u * 1.6, 0.5, 3); };
        auto nearShape = [&](double u) { return nearRidge.Fractal(u * 2.3, 4.5, 3); };
        for (uint32_t x = 0; x < width; ++x) {
            const double u = double(x) / m_scale + offset;
            const double farSlope = 0.55 * (farShape(u + step) - farShape(u - step)) / (2 * step);
            const double nearSlope = 0.4 * (nearShape(u + step) - nearShape(u - step)) / (2 * step);
            m_far[x].light = 1.0 + 0.25 * std::tanh(farSlope * towardsSun * 2.0);
            m_near[x].light = 1.0 + 0.25 * std::tanh(nearSlope * towardsSun * 2.0);
        }
    }

    void Row(uint32_t y, uint8_t* rgb) const
    {
        const double v = (double(y) + 0.5) / double(m_height);
        const double q = double(y) / m_scale;
        const double pixel = 1.0 / double(m_height); // one pixel, in fractions of the height
        for (uint32_t x = 0; x < m_width; ++x) {
            const double p = double(x) / m_scale;
            Colour colour = Sky(p, q, v);
            // Blend across the outlines over one pixel, so that they are not jagged.
            const double inFar = clamp01((v - m_far[x].top) / pixel + 0.5);
            if (inFar > 0)
                colour = mix(colour, FarRange(p, q, v, m_far[x]), inFar);
            const double inNear = clamp01((v - m_near[x].top) / pixel + 0.5);
            if (inNear > 0)
                colour = mix(colour, NearRange(p, q, v, m_near[x], m_meadow[x].top), inNear);
            const double inMeadow = clamp01((v - m_meadow[x].top) / pixel + 0.5);
            if (inMeadow > 0)
                colour = mix(colour, Meadow(p, q, v, m_meadow[x].top), inMeadow);
            const uint64_t grain = mix64(m_grainSeed ^ (uint64_t(y) * m_width + x));
            rgb[3 * x] = toByte(colour.r + double(int(grain & 7) - 3));
            rgb[3 * x + 1] = toByte(colour.g + double(int((grain >> 8) & 7) - 3));
            rgb[3 * x + 2] = toByte(colour.b + double(int((grain >> 16) & 7) - 3));
        }
    }

private:
    struct Ridge
    {
        double top = 0; // fraction of the height
        double light = 1; // brightness of the face below it
    };

    Colour Sky(double p, double q, double v) const
    {
        const double t = clamp01(v / 0.6);
        Colour sky = mix({34, 80, 158}, {188, 211, 232}, t * t);
        // The sun: a bright core and a wide warm glow.
        const double dx = p - m_sunX * double(m_width) / m_scale;
        const double dy = q - m_sunY * double(m_height) / m_scale;
        const double distance = std::sqrt(dx * dx + dy * dy);
        const double glow
            = 0.95 * std::exp(-std::pow(distance / 0.05, 2)) + 0.3 * std::exp(-std::pow(distance / 0.3, 2));
        sky = mix(sky, {255, 244, 214}, clamp01(glow));
        // Clouds, stretched sideways, thinning towards the horizon.
        const double density = m_clouds.Fractal(p * 2.4 + 5.0, q * 6.0, 6);
        const double cover = smoothstep(0.5, 0.66, density) * (1.0 - 0.55 * t);
        const double shade = m_cloudShade.Fractal(p * 5.0, q * 9.0, 4);
        const Colour cloud = mix({252, 252, 253}, {158, 164, 182}, smoothstep(0.45, 0.75, shade));
        return mix(sky, cloud, cover);
    }

    Colour FarRange(double p, double q, double v, const Ridge& ridge) const
    {
        const double texture = m_rock.Fractal(p * 7.0, q * 14.0, 6);
        Colour rock = scale({118, 124, 150}, (0.82 + 0.35 * texture) * ridge.light);
        // Snow above a snow line, ragged where it ends.
        const double snowLine = 0.25 + 0.08 * (texture - 0.5) + 0.03 * (ridge.light - 1.0);
        const double snow = 1.0 - smoothstep(snowLine - 0.012, snowLine + 0.012, v);
        rock = mix(rock, scale({238, 241, 248}, std::min(1.0, 0.9 * ridge.light)), snow);
        // Distance haze.
        return mix(rock, {178, 198, 224}, 0.42);
    }

    Colour NearRange(double p, double q, double v, const Ridge& ridge, double foot) const
    {
        const double depth = clamp01((v - ridge.top) / std::max(0.02, foot - ridge.top));
        const double texture = m_rock.Fractal(p * 11.0 + 40.0, q * 11.0, 6);
        const Colour rock = scale({104, 104, 112}, (0.75 + 0.45 * texture) * ridge.light);
        // Forest on the lower slopes, with a ragged tree line.
        const double trees = m_forest.Fractal(p * 26.0, q * 26.0, 5);
        const Colour forest = scale(mix({58, 84, 52}, {34, 58, 36}, depth), (0.7 + 0.6 * trees) * ridge.light);
        const double treeLine = 0.35 + 0.35 * m_forest.Fractal(p * 4.0, 9.0, 4);
        const Colour slope = mix(rock, forest, smoothstep(treeLine - 0.08, treeLine + 0.08, depth + 0.25 * trees));
        return mix(slope, {170, 190, 214}, 0.15);
    }

    Colour Meadow(double p, double q, double v, double top) const
    {
        const double depth = clamp01((v - top) / (1.0 - top));
        Colour grass = mix({104, 146, 66}, {42, 88, 34}, depth);
        grass = scale(grass, 0.75 + 0.5 * m_grass.Fractal(p * 20.0, q * 34.0, 5));
        const double patch = smoothstep(0.55, 0.7, m_patches.Fractal(p * 3.0 + 3.0, q * 5.0, 4));
        return mix(grass, {168, 156, 74}, 0.5 * patch);
    }

    uint32_t m_width;
    uint32_t m_height;
    double m_scale;
    uint64_t m_grainSeed;
    ValueNoise m_clouds, m_cloudShade, m_rock, m_grass, m_patches, m_forest;
    std::vector<Ridge> m_far, m_near, m_meadow; // per column
    double m_sunX = 0.5, m_sunY = 0.15; // fractions of the width and the height
};

// Wind: white noise through two low-pass stages whose cut-off follows slow gusts.
ErrorOr<void> writeWind(platform::File& file, uint64_t frames, uint64_t seed)
{
    uint8_t header[WAVE_HEADER_BYTES] = {};
    const uint64_t dataBytes = frames * WAVE_FRAME_BYTES;
    std::copy_n("RIFF", 4, header);
    writeLe32(header + 4, uint32_t(WAVE_HEADER_BYTES - 8 + dataBytes));
    std::copy_n("WAVEfmt ", 8, header + 8);
    writeLe32(header + 16, 16);
    writeLe16(header + 20, 1); // PCM
    writeLe16(header + 22, CCarrierGenerator::CHANNELS);
    writeLe32(header + 24, CCarrierGenerator::SAMPLE_RATE);
    writeLe32(header + 28, CCarrierGenerator::SAMPLE_RATE * uint32_t(WAVE_FRAME_BYTES));
    writeLe16(header + 32, uint16_t(WAVE_FRAME_BYTES));
    writeLe16(header + 34, 16);
    std::copy_n("data", 4, header + 36);
    writeLe32(header + 40, uint32_t(dataBytes));

    platform::BufferedFileWriter writer(file);
    auto written = writer.write(header, sizeof header);
    if (written.isError())
        return written;

    RandomStream random(seed);
    const ValueNoise gusts(seed + 1);
    const double rate = CCarrierGenerator::SAMPLE_RATE;
    const uint64_t fadeFrames = std::min<uint64_t>(uint64_t(rate * 1.5), frames / 4);
    double low[2][2] = {{0, 0}, {0, 0}};
    double cutoffFactor = 0;
    double envelope[2] = {0, 0};
    uint8_t frame[WAVE_FRAME_BYTES];
    for (uint64_t n = 0; n < frames; ++n) {
        const double t = double(n) / rate;
        // The gusts change slowly: work them out every 64 frames.
        if (n % 64 == 0) {
            for (int channel = 0; channel < 2; ++channel) {
                const double gust = gusts.Fractal(t * 0.3 + channel * 0.35, channel * 11.0, 5);
                envelope[channel] = 0.2 + 0.8 * smoothstep(0.3, 0.72, gust);
            }
            const double cutoff = 140.0 + 1000.0 * std::pow((envelope[0] + envelope[1]) / 2, 1.5);
            cutoffFactor = 1.0 - std::exp(-2.0 * PI * cutoff / rate);
        }
        double fade = 1.0;
        if (fadeFrames > 0 && n < fadeFrames)
            fade = 0.5 - 0.5 * std::cos(PI * double(n) / double(fadeFrames));
        else if (fadeFrames > 0 && frames - n <= fadeFrames)
            fade = 0.5 - 0.5 * std::cos(PI * double(frames - n - 1) / double(fadeFrames));
        for (int channel = 0; channel < 2; ++channel) {
            low[channel][0] += cutoffFactor * (random.Signed() - low[channel][0]);
            low[channel][1] += cutoffFactor * (low[channel][0] - low[channel][1]);
            // The filter takes loudness away in proportion to its narrowness; give it back.
            const double value = low[channel][1] / std::sqrt(cutoffFactor) * 0.55 * envelope[channel];
            const double sample = std::tanh(value) * fade * 30000.0;
            writeLe16(frame + 2 * channel, uint16_t(int16_t(std::lround(sample))));
        }
        written = writer.write(frame, sizeof frame);
        if (written.isError())
            return written;
    }
    return writer.flush();
}

} // namespace

ErrorOr<CCarrierGenerator::BitmapSize> CCarrierGenerator::BitmapSizeFor(uint32_t bytes)
{
    // The engine's capacity of a 24-bit bitmap of L bytes is (L - 64) / 8 - 6; L = 54 + pixel bytes.
    const uint64_t pixelBytes
        = (uint64_t(bytes) + STREAM_HEADER_BYTES) * BITMAP_BYTES_PER_DATA_BYTE + UNTOUCHED_BYTES - BITMAP_HEADERS_SIZE;
    if (pixelBytes + BITMAP_HEADERS_SIZE > MAX_FILE_BYTES)
        return Error::withMessage("a picture for " + std::to_string(bytes) + " bytes would be larger than 1 GiB");
    const double pixels = double(pixelBytes) / 3.0;
    auto width = uint32_t(std::ceil(std::sqrt(pixels * 4.0 / 3.0)));
    width = std::max(MIN_WIDTH, (width + 3) / 4 * 4); // a multiple of 4: rows without padding
    const uint64_t rowBytes = Bitmap24RowBytes(width);
    auto height = uint32_t((pixelBytes + rowBytes - 1) / rowBytes);
    height = std::max(MIN_HEIGHT, height);
    if (BITMAP_HEADERS_SIZE + rowBytes * height > MAX_FILE_BYTES)
        return Error::withMessage("a picture for " + std::to_string(bytes) + " bytes would be larger than 1 GiB");
    return BitmapSize{width, height};
}

ErrorOr<uint64_t> CCarrierGenerator::WaveFramesFor(uint32_t bytes)
{
    // The engine's capacity of a 16-bit sound of L bytes is (L - 64) / 16 - 6; L = 44 + data bytes.
    const uint64_t dataBytes
        = (uint64_t(bytes) + STREAM_HEADER_BYTES) * WAVE_BYTES_PER_DATA_BYTE + UNTOUCHED_BYTES - WAVE_HEADER_BYTES;
    uint64_t frames = (dataBytes + WAVE_FRAME_BYTES - 1) / WAVE_FRAME_BYTES;
    frames = std::max<uint64_t>(frames, uint64_t(SAMPLE_RATE) * MIN_SECONDS);
    if (WAVE_HEADER_BYTES + frames * WAVE_FRAME_BYTES > MAX_FILE_BYTES)
        return Error::withMessage("a sound for " + std::to_string(bytes) + " bytes would be larger than 1 GiB");
    return frames;
}

uint32_t CCarrierGenerator::MaxBytes(CarrierKind kind)
{
    // A picture is rounded up to whole rows of a 4:3 shape; a megabyte covers any row it may get.
    constexpr uint64_t ROUNDING = 1 << 20;
    const uint64_t perByte = kind == CarrierKind::Bitmap ? BITMAP_BYTES_PER_DATA_BYTE : WAVE_BYTES_PER_DATA_BYTE;
    return uint32_t((MAX_FILE_BYTES - ROUNDING - UNTOUCHED_BYTES) / perByte - STREAM_HEADER_BYTES);
}

uint64_t CCarrierGenerator::RandomSeed()
{
    uint64_t seed = 0;
    platform::randomBytes(&seed, sizeof seed);
    return seed;
}

ErrorOr<void> CCarrierGenerator::WriteBitmap(const std::string& path, uint32_t bytes, uint64_t seed)
{
    auto size = BitmapSizeFor(bytes);
    if (size.isError())
        return size.error();
    const Landscape landscape(size.value().width, size.value().height, seed);
    return WriteBitmap24(path, size.value().width, size.value().height,
                         [&](uint32_t row, uint8_t* rgb) { landscape.Row(row, rgb); });
}

ErrorOr<void> CCarrierGenerator::WriteWave(const std::string& path, uint32_t bytes, uint64_t seed)
{
    auto frames = WaveFramesFor(bytes);
    if (frames.isError())
        return frames.error();
    return platform::writeFileAtomically(path,
                                         [&](platform::File& file) { return writeWind(file, frames.value(), seed); });
}

ErrorOr<void> CCarrierGenerator::Write(CarrierKind kind, const std::string& path, uint32_t bytes, uint64_t seed)
{
    return kind == CarrierKind::Bitmap ? WriteBitmap(path, bytes, seed) : WriteWave(path, bytes, seed);
}

} // namespace devadire
