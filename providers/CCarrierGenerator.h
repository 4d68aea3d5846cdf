#pragma once

#include "platform/ErrorOr.h"

#include <cstdint>
#include <string>

namespace devadire {

enum class CarrierKind {
    Bitmap, // 24-bit BMP
    Wave, // 16-bit stereo PCM WAV at 44100 Hz
};

// Makes new carrier files that look and sound like ordinary ones, sized so that the engine can
// hide a given number of data bytes (after its 6-byte stream header) in them:
// - a 24-bit bitmap of a landscape: a sky with a sun and clouds, mountains and a meadow, drawn
//   from smooth multi-octave value noise with colour gradients and a fine grain, at least
//   MIN_WIDTH x MIN_HEIGHT, about 4:3;
// - a 16-bit stereo sound of wind: filtered noise with slow gusts, faded in and out, at least
//   MIN_SECONDS long.
// The content comes from a generator seeded with `seed`, so that equal seeds give equal files.
// Files are written through a temporary file and renamed over `path` (see platform::writeFileAtomically).
class CCarrierGenerator
{
public:
    static constexpr uint32_t MIN_WIDTH = 160;
    static constexpr uint32_t MIN_HEIGHT = 120;
    static constexpr uint32_t SAMPLE_RATE = 44100;
    static constexpr uint32_t CHANNELS = 2;
    static constexpr uint32_t MIN_SECONDS = 2;
    // Larger carriers are refused: they would take long to make and are no use to send.
    static constexpr uint64_t MAX_FILE_BYTES = uint64_t(1) << 30;

    struct BitmapSize
    {
        uint32_t width = 0;
        uint32_t height = 0;
    };

    // The picture size for `bytes` data bytes; an error when it would exceed MAX_FILE_BYTES.
    static ErrorOr<BitmapSize> BitmapSizeFor(uint32_t bytes);
    // The number of sample frames for `bytes` data bytes; an error beyond MAX_FILE_BYTES.
    static ErrorOr<uint64_t> WaveFramesFor(uint32_t bytes);
    // The most data bytes a new carrier of `kind` can be made for within MAX_FILE_BYTES.
    static uint32_t MaxBytes(CarrierKind kind);

    // A seed from the operating system's random source.
    static uint64_t RandomSeed();

    static ErrorOr<void> WriteBitmap(const std::string& path, uint32_t bytes, uint64_t seed);
    static ErrorOr<void> WriteWave(const std::string& path, uint32_t bytes, uint64_t seed);
    static ErrorOr<void> Write(CarrierKind kind, const std::string& path, uint32_t bytes, uint64_t seed);
};

} // namespace devadire
