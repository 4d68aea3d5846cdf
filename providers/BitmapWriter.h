#pragma once

#include "platform/ErrorOr.h"
#include "providers/CPicture.h"

#include <cstdint>
#include <functional>
#include <string>

namespace devadire {

// Size of the file header and the info header of the bitmaps written here.
inline constexpr uint32_t BITMAP_HEADERS_SIZE = 14 + 40;

// Bytes of one stored 24-bit row: three per pixel, padded to a multiple of 4.
inline uint64_t Bitmap24RowBytes(uint32_t width)
{
    return (uint64_t(width) * 3 + 3) / 4 * 4;
}

// Fills Width() RGB triples for row `row`, counted from the top. Rows are asked for from several
// threads at once, each row once: the source must be safe to call that way.
using BitmapRowSource = std::function<void(uint32_t row, uint8_t* rgb)>;

// Writes an uncompressed 24-bit bitmap ("BM" file header, 40-byte info header, rows bottom-up,
// 2835 pixels per metre) through platform::writeFileAtomically. Width and height are 1 or more and the file
// must stay below 4 GiB.
ErrorOr<void> WriteBitmap24(const std::string& path, uint32_t width, uint32_t height, const BitmapRowSource& rows);
ErrorOr<void> WriteBitmap24(const std::string& path, const CPicture& picture);

} // namespace devadire
