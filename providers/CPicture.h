#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace devadire {

// A decoded picture: palette indices (one byte per pixel) with a palette of up to 256 colours,
// or RGB triples. Rows are stored top-down without padding.
class CPicture
{
public:
    // The largest width and height a decoder accepts.
    static constexpr uint32_t MAX_DIMENSION = 16384;

    // Allocates a picture of palette indices (all 0) or of RGB triples (all black). The caller
    // has checked the dimensions (1..MAX_DIMENSION).
    static CPicture Indexed(uint32_t width, uint32_t height);
    static CPicture Rgb(uint32_t width, uint32_t height);

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    bool IsIndexed() const { return m_indexed; }
    size_t BytesPerPixel() const { return m_indexed ? 1 : 3; }

    // Palette entries as RGB triples; an index at or past the last entry shows black.
    std::vector<uint8_t>& Palette() { return m_palette; }
    const std::vector<uint8_t>& Palette() const { return m_palette; }

    uint8_t* Row(uint32_t row) { return m_pixels.data() + size_t(row) * m_width * BytesPerPixel(); }
    const uint8_t* Row(uint32_t row) const { return m_pixels.data() + size_t(row) * m_width * BytesPerPixel(); }

    // Writes row `row` as Width() RGB triples.
    void RowAsRgb(uint32_t row, uint8_t* rgb) const;

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_indexed = false;
    std::vector<uint8_t> m_palette;
    std::vector<uint8_t> m_pixels;
};

} // namespace devadire

namespace devadire {

// Why a picture could not be decoded.
enum class PictureFailure {
    None,
    Malformed, // not a picture of that format, or damaged or truncated
    Unsupported, // a variant or a size that is not handled
};

struct PictureDecoding
{
    CPicture picture;
    PictureFailure failure = PictureFailure::None;
    std::string message; // what failed, for logs and tests

    static PictureDecoding Fail(PictureFailure failure, std::string message)
    {
        PictureDecoding decoding;
        decoding.failure = failure;
        decoding.message = std::move(message);
        return decoding;
    }
};

} // namespace devadire
