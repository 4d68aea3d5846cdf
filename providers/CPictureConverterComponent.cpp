#include "providers/CPictureConverterComponent.h"

#include "providers/BitmapWriter.h"
#include "providers/GifDecoder.h"
#include "providers/PcxDecoder.h"
#include "engine/CDibImage.h"
#include "platform/File.h"

#include <string>

namespace devadire {

namespace {

using Decoder = PictureDecoding (*)(const uint8_t* data, size_t size);

uint8_t convert(const std::string& source, const std::string& target, Decoder decode)
{
    auto bytes = platform::readWholeFile(source, CPictureConverterComponent::MAX_SOURCE_BYTES);
    if (bytes.isError())
        return IGraphicConverterComponent::CONVERSION_CANNOT_READ;
    const std::string& content = bytes.value();
    PictureDecoding decoding = decode(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    switch (decoding.failure) {
    case PictureFailure::None:
        break;
    case PictureFailure::Malformed:
        return IGraphicConverterComponent::CONVERSION_MALFORMED;
    case PictureFailure::Unsupported:
        return IGraphicConverterComponent::CONVERSION_UNSUPPORTED;
    }
    if (WriteBitmap24(target, decoding.picture).isError())
        return IGraphicConverterComponent::CONVERSION_CANNOT_WRITE;
    return IGraphicConverterComponent::CONVERSION_OK;
}

} // namespace

int32_t CPictureConverterComponent::QueryImage(const std::string& path)
{
    auto bytes = platform::readWholeFile(path, MAX_SOURCE_BYTES);
    if (bytes.isError())
        return 0;
    const std::string& content = bytes.value();
    const auto* data = reinterpret_cast<const uint8_t*>(content.data());
    if (content.compare(0, 4, "GIF8") == 0)
        return IsAcceptableGif(data, content.size()) ? 1 : 0;
    if (content.compare(0, 2, "BM") == 0) {
        CDibImage image;
        return image.Load(path).isError() ? 0 : 1;
    }
    if (!content.empty() && data[0] == 0x0A)
        return IsAcceptablePcx(data, content.size()) ? 1 : 0;
    return 0;
}

void CPictureConverterComponent::ConvertGifToBmp(const std::string& source, const std::string& target,
                                                 int32_t /*reserved*/, uint8_t& result)
{
    result = convert(source, target, DecodeGif);
}

void CPictureConverterComponent::ConvertPcxToBmp(const std::string& source, const std::string& target,
                                                 int32_t /*reserved*/, uint8_t& result)
{
    result = convert(source, target, DecodePcx);
}

} // namespace devadire
