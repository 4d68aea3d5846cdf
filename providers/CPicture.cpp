/*
 * Builds pictures with zeroed pixel storage and expands rows to RGB. Indexed and Rgb size the
 * pixel buffer for one or three bytes per pixel. RowAsRgb either copies an RGB row as it is or
 * looks up each index in the palette.
 */
#include "providers/CPicture.h"

#include <cstring>

namespace devadire {

CPicture CPicture::Indexed(uint32_t width, uint32_t height)
{
    CPicture picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_indexed = true;
    // Casting to size_t before multiplying keeps width * height from wrapping in 32 bits.
    picture.m_pixels.assign(size_t(width) * height, 0);
    return picture;
}

CPicture CPicture::Rgb(uint32_t width, uint32_t height)
{
    CPicture picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_indexed = false;
    picture.m_pixels.assign(size_t(width) * height * 3, 0);
    return picture;
}

void CPicture::RowAsRgb(uint32_t row, uint8_t* rgb) const
{
    const uint8_t* source = Row(row);
    if (!m_indexed) {
        std::memcpy(rgb, source, size_t(m_width) * 3);
        return;
    }
    // A palette of 6 bytes has 2 entries, so index 5 becomes black instead of being read past the
    // palette's end.
    const size_t entries = m_palette.size() / 3;
    for (uint32_t x = 0; x < m_width; ++x) {
        size_t index = source[x];
        if (index < entries) {
            rgb[3 * x] = m_palette[3 * index];
            rgb[3 * x + 1] = m_palette[3 * index + 1];
            rgb[3 * x + 2] = m_palette[3 * index + 2];
        } else {
            rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = 0;
        }
    }
}

} // namespace devadire
