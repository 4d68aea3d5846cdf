#pragma once
// Placeholder until the layout rewriting lands: every carrier counts as plain, no conversion.
#include "platform/ErrorOr.h"
#include "platform/FileSystem.h"
#include <cstdint>
#include <string>
namespace devadire {
enum class CarrierFormat { Voc, Wav, Bitmap };
enum class LayoutStatus { Plain, NeedsRewrite, Unsupported };
struct LayoutInfo
{
    LayoutStatus status = LayoutStatus::Unsupported;
    uint64_t plainLength = 0;
    std::string reason;
};
inline ErrorOr<LayoutInfo> InspectCarrierLayout(const std::string& path, CarrierFormat)
{
    LayoutInfo i;
    i.status = LayoutStatus::Plain;
    auto s = platform::getStatus(path);
    if (s.isError())
        return s.error();
    i.plainLength = s.value().size;
    return i;
}
inline ErrorOr<void> WritePlainCarrier(const std::string& source, const std::string& target, CarrierFormat)
{
    return platform::copyFileContents(source, target);
}
} // namespace devadire
