#pragma once

#include "components/IGraphicConverterComponent.h"
#include "providers/CPicture.h"

#include <cstdint>
#include <string>

namespace devadire {

// The graphic converter of this project: GIF (giflib) and PCX pictures into 24-bit bitmaps.
// The query recognises a GIF, PCX or BMP file by its content and answers 1 when its header can
// be used. Sources larger than MAX_SOURCE_BYTES are refused. The target is written through a
// temporary file and renamed into place, so a failed conversion leaves it as it was.
class CPictureConverterComponent final : public IGraphicConverterComponent
{
public:
    static constexpr uint64_t MAX_SOURCE_BYTES = uint64_t(256) << 20;

    int32_t QueryImage(const std::string& path) override;
    void ConvertGifToBmp(const std::string& source, const std::string& target, int32_t reserved,
                         uint8_t& result) override;
    void ConvertPcxToBmp(const std::string& source, const std::string& target, int32_t reserved,
                         uint8_t& result) override;

    // The two halves of a conversion, for converters that show the picture before writing it.
    // Each answers CONVERSION_OK or the failure byte a conversion would give.
    static uint8_t ReadGif(const std::string& source, CPicture& picture);
    static uint8_t ReadPcx(const std::string& source, CPicture& picture);
    static uint8_t WriteBmp(const std::string& target, const CPicture& picture);
};

} // namespace devadire
