#pragma once

#include "fuzz/FuzzSupport.h"
#include "providers/CPicture.h"

#include <vector>

namespace devadire::fuzz {

// A decoding either failed with a message or holds a picture within the decoder's limits whose
// every row can be read and turned into colours. `maxPixelsPerByte` (0: no such limit) bounds
// the picture by the input's size.
inline void CheckDecoding(const PictureDecoding& decoding, size_t inputSize, uint64_t maxPixelsPerByte)
{
    if (decoding.failure != PictureFailure::None) {
        Check(!decoding.message.empty(), "a failed decoding without a message");
        return;
    }
    const CPicture& picture = decoding.picture;
    Check(picture.Width() >= 1 && picture.Width() <= CPicture::MAX_DIMENSION, "picture width out of range");
    Check(picture.Height() >= 1 && picture.Height() <= CPicture::MAX_DIMENSION, "picture height out of range");
    if (maxPixelsPerByte != 0)
        Check(uint64_t(picture.Width()) * picture.Height() <= maxPixelsPerByte * inputSize,
              "a picture far larger than its file");
    Check(picture.Palette().size() % 3 == 0 && picture.Palette().size() <= 768, "palette of broken colours");
    std::vector<uint8_t> rgb(size_t(picture.Width()) * 3);
    for (uint32_t row = 0; row < picture.Height(); ++row)
        picture.RowAsRgb(row, rgb.data());
}

} // namespace devadire::fuzz
