#pragma once

#include "platform/ErrorOr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devadire {

// A device-independent bitmap held in memory, used to turn palette pictures (4 or 8 bits per
// pixel) into 24-bit pictures before anything is hidden in them: a palette index cannot take a
// hidden bit without changing the colour completely, a colour component can.
//
// The loaded picture is one block: a 40-byte info header (normalised: size 40, the image size
// filled in), the colour table (4 bytes per entry: blue, green, red, reserved) and the pixel rows
// exactly as stored (each row padded to a multiple of 4 bytes for uncompressed pictures).
class CDibImage
{
public:
    // Results of SaveAs24Bit.
    static constexpr int32_t SAVE_OK = 0;
    static constexpr int32_t SAVE_CANNOT_CREATE = 1; // the file cannot be created or written
    static constexpr int32_t SAVE_COMPRESSED = 2;
    static constexpr int32_t SAVE_UNSUPPORTED_DEPTH = 3; // neither 4 nor 8 bits per pixel
    static constexpr int32_t SAVE_NOTHING_LOADED = 4;

    // Size of the info header kept in the block.
    static constexpr size_t INFO_HEADER_SIZE = 40;

    CDibImage() = default;

    // Reads a bitmap file ("BM" file header, then an info header of 12, 40, 52, 56, 64, 108 or 124
    // bytes) or a bare bitmap that starts with its info header. Every field is checked against the
    // file's length before anything is allocated; a malformed or truncated file fails and leaves
    // nothing loaded. Compressed pictures load (their bytes are kept as they are) so that
    // SaveAs24Bit can tell that they are compressed.
    ErrorOr<void> Load(const std::string& path);

    // Writes the loaded 4- or 8-bit picture as an uncompressed 24-bit bitmap to `path`, which may
    // be the file the picture came from. The new picture is written to a temporary file in the
    // same folder and renamed over `path` only when it is complete, so a failure leaves `path`
    // as it was. An existing file keeps its permission bits; a new one is private to its owner.
    // A symbolic link is followed: the file it points to is replaced.
    // Returns one of the SAVE_ codes.
    int32_t SaveAs24Bit(const std::string& path) const;

    bool IsLoaded() const { return m_loaded; }

    // The picture's fields as stored. A negative height means the rows are stored top-down.
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    uint16_t BitCount() const { return m_bitCount; }
    uint32_t Compression() const { return m_compression; }
    uint32_t ColourCount() const { return m_colourCount; }

    // Colour table entry `index` (blue, green, red, reserved); index < ColourCount().
    const uint8_t* Colour(uint32_t index) const;
    // The pixel rows and their total size in bytes.
    const uint8_t* Pixels() const;
    size_t PixelBytes() const { return m_pixelBytes; }

private:
    void Clear();

    std::vector<uint8_t> m_block;
    bool m_loaded = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint16_t m_bitCount = 0;
    uint32_t m_compression = 0;
    uint32_t m_colourCount = 0;
    size_t m_pixelBytes = 0;
};

} // namespace devadire
