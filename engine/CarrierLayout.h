#pragma once

#include "platform/ErrorOr.h"

#include <cstdint>
#include <optional>
#include <string>

namespace devadire {

// The embedding code leaves a fixed number of leading bytes of a sound or picture carrier alone
// and changes low bits everywhere after them. That is only harmless when the file has the plain
// layout of its format, in which everything behind those bytes is samples or pixels:
//
// - Bitmap: 14-byte "BM" file header, 40-byte info header (compression 0), the colour table for
//   depths up to 8 (4 bytes per entry), then exactly the pixel rows.
// - WAV: "RIFF" header, a 16-byte "fmt " chunk, the "data" chunk at offset 36 with the samples
//   from offset 44, a pad byte when the data size is odd, nothing else.
// - VOC: the 26-byte header followed by exactly one sound block (type 1 or 9) that runs to the end
//   of the file or to a terminator block (one 0 byte) that ends it. Rewritten files get the
//   terminator; the embedding stops before it.
//
// Files written by other programs often have more (longer headers, extra chunks, several blocks);
// they are rewritten into the plain layout, keeping every sample and pixel byte, before anything
// is hidden in them.
enum class CarrierFormat {
    Voc,
    Wav,
    Bitmap,
};

// The sound or picture format a carrier file name stands for: ".VOC", ".WAV", ".BMP" or ".DIB"
// anywhere in the name (not the folders above it), looked for in that order. None for other files.
std::optional<CarrierFormat> CarrierFormatOfName(const std::string& path);

enum class LayoutStatus {
    Plain, // already in the plain layout; can be used as it is
    NeedsRewrite, // WritePlainCarrier produces the plain layout with the same samples or pixels
    Unsupported, // malformed, or a variant whose samples or pixels cannot be kept
};

struct LayoutInfo
{
    LayoutStatus status = LayoutStatus::Unsupported;
    uint64_t plainLength = 0; // length of the file in its plain layout (its own length when Plain)
    std::string reason; // for Unsupported: what is wrong, for logs and tests
};

// Looks at a carrier file and tells whether it already has the plain layout of its format, can be
// rewritten into it (and how long the result will be), or cannot. Reads headers only (bounded).
// An Error means the file could not be opened or read; a malformed file is Unsupported.
ErrorOr<LayoutInfo> InspectCarrierLayout(const std::string& path, CarrierFormat format);

// Writes the plain layout of `source` into `target` (an existing file that is truncated first;
// source and target differ). For a Plain source this is a byte copy. Fails for an Unsupported
// source (the error names the reason), on I/O failures, and when the source changed between the
// inspection and the copy. `target` is left truncated or partly written after a failure.
ErrorOr<void> WritePlainCarrier(const std::string& source, const std::string& target, CarrierFormat format);

} // namespace devadire
