#pragma once

#include "providers/CPicture.h"

#include <cstddef>
#include <cstdint>

namespace devadire {

// A picture may not have more pixels than this many per byte of its file (LZW cannot expand
// further in practice), so a small hostile file cannot make the decoder allocate much.
inline constexpr uint64_t GIF_MAX_PIXELS_PER_BYTE = 4096;

// Whether the bytes start like a GIF whose logical screen the decoder would accept.
bool IsAcceptableGif(const uint8_t* data, size_t size);

// Decodes the first image of a GIF (87a or 89a) onto its logical screen: the screen is filled
// with the background colour (black when it has none), the image is placed at its position
// (clipped to the screen) and its transparent pixels leave the background showing. The result
// is indexed with the image's colour table (the local one, else the global one).
PictureDecoding DecodeGif(const uint8_t* data, size_t size);

} // namespace devadire
