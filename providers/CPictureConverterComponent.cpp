/*
 * Converts GIF and PCX files into 24-bit bitmaps by pairing a whole-file read with a format
 * decoder and a bitmap writer. read loads the source within MAX_SOURCE_BYTES, runs the decoder and
 * maps its failure kind to a conversion result byte. convert writes the target only when reading
 * succeeded. QueryImage looks at the first bytes of the content to choose a check for GIF, BMP or
 * PCX.
 */
#include "providers/CPictureConverterComponent.h"

#include "engine/CDibImage.h"
#include "platform/File.h"
#include "providers/BitmapWriter.h"
#include "providers/GifDecoder.h"
#include "providers/PcxDecoder.h"

#include <string>
#include <utility>

namespace devadire {

namespace {

using Decoder = PictureDecoding (*)(const uint8_t* data, size_t size);

uint8_t read(const std::string& source, Decoder decode, CPicture& picture)
{
    auto bytes = platform::readWholeFile(source, CPictureConverterComponent::MAX_SOURCE_BYTES);
    // Any failure to read the file gives CONVERSION_CANNOT_READ before a decoder runs.
    if (bytes.isError())
        return IGraphicConverterComponent::CONVERSION_CANNOT_READ;
    const std::string& content = bytes.value();
    PictureDecoding decoding = decode(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    // Every PictureFailure value returns or breaks, and the caller's picture is replaced only on
    // None, so a failed decode leaves it unchanged.
    switch (decoding.failure) {
    case PictureFailure::None:
        break;
    case PictureFailure::Malformed:
        return IGraphicConverterComponent::CONVERSION_MALFORMED;
    case PictureFailure::Unsupported:
        return IGraphicConverterComponent::CONVERSION_UNSUPPORTED;
    }
    picture = std::move(decoding.picture);
    return IGraphicConverterComponent::CONVERSION_OK;
}

uint8_t convert(const std::string& source, const std::string& target, Decoder decode)
{
    CPicture picture;
    uint8_t result = read(source, decode, picture);
    // A read failure byte passes through unchanged; otherwise the answer is the writer's result.
    return result == IGraphicConverterComponent::CONVERSION_OK ? CPictureConverterComponent::WriteBmp(target, picture)
                                                               : result;
}

} // namespace

int32_t CPictureConverterComponent::QueryImage(const std::string& path)
{
    auto bytes = platform::readWholeFile(path, MAX_SOURCE_BYTES);
    if (bytes.isError())
        return 0;
    const std::string& content = bytes.value();
    const auto* data = reinterpret_cast<const uint8_t*>(content.data());
    // For content shorter than the signature, compare sees fewer characters and does not match, so
    // short files fall through to the later tests.
    if (content.compare(0, 4, "GIF8") == 0)
        return IsAcceptableGif(data, content.size()) ? 1 : 0;
    if (content.compare(0, 2, "BM") == 0) {
        CDibImage image;
        // A file starting with BM is checked by loading it fully as a DIB from the path, not from
        // the bytes already read.
        return image.Load(path).isError() ? 0 : 1;
    }
    // PCX has only one leading byte to test, so it is tried after the two longer signatures.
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

uint8_t CPictureConverterComponent::ReadGif(const std::string& source, CPicture& picture)
{
    return read(source, DecodeGif, picture);
}

uint8_t CPictureConverterComponent::ReadPcx(const std::string& source, CPicture& picture)
{
    return read(source, DecodePcx, picture);
}

uint8_t CPictureConverterComponent::WriteBmp(const std::string& target, const CPicture& picture)
{
    return WriteBitmap24(target, picture).isError() ? CONVERSION_CANNOT_WRITE : CONVERSION_OK;
}

} // namespace devadire
