#pragma once

#include "providers/CPicture.h"

#include <cstddef>
#include <cstdint>

namespace devadire {

inline constexpr size_t PCX_HEADER_SIZE = 128;

// Whether the bytes start with a PCX header that the decoder would accept.
bool IsAcceptablePcx(const uint8_t* data, size_t size);

// Decodes a run-length encoded PCX picture. Handled: 8 bits in 1 plane with the 256-colour
// palette at the end of the file; 8 bits in 3 planes (red, green, blue) or 4 (the fourth is
// ignored); 1, 2 or 4 bits in 1 plane and 1 bit in 2 to 4 planes, with the 16-colour palette of
// the header (a two-colour picture whose two entries are equal is black and white). Runs may
// continue from one scan line into the next. Every size is checked against the file before
// anything is allocated; a file that ends before the last scan line is malformed.
PictureDecoding DecodePcx(const uint8_t* data, size_t size);

} // namespace devadire
