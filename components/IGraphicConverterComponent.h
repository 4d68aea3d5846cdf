#pragma once

#include <cstdint>
#include <string>

namespace devadire {

// The graphic converter. Paths are full paths in UTF-8.
class IGraphicConverterComponent
{
public:
    // Result bytes of a conversion.
    static constexpr uint8_t CONVERSION_OK = 0;
    static constexpr uint8_t CONVERSION_CANNOT_READ = 1; // the source cannot be opened or read
    static constexpr uint8_t CONVERSION_MALFORMED = 2; // the source is not a picture of that format
    static constexpr uint8_t CONVERSION_UNSUPPORTED = 3; // a variant or size the converter does not handle
    static constexpr uint8_t CONVERSION_CANNOT_WRITE = 4; // the target cannot be written
    static constexpr uint8_t CONVERSION_CANCELLED = 5; // the user declined; nothing was written

    virtual ~IGraphicConverterComponent() = default;

    // Whether the picture at `path` can be used as a source (GIF, PCX or BMP); 0 means unusable.
    virtual int32_t QueryImage(const std::string& path) = 0;
    // Each conversion writes a 24-bit BMP to `target`; `reserved` is 0. The result byte is one of
    // the CONVERSION_ values.
    virtual void ConvertGifToBmp(const std::string& source, const std::string& target, int32_t reserved,
                                 uint8_t& result)
        = 0;
    virtual void ConvertPcxToBmp(const std::string& source, const std::string& target, int32_t reserved,
                                 uint8_t& result)
        = 0;
};

} // namespace devadire
