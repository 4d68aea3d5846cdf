#pragma once

#include <cstdint>
#include <string>

namespace devadire {

// What the carrier chooser answers in modes 0 and 1.
struct CarrierPaths
{
    std::string chosen; // A: the chosen carrier
    std::string temporaryCopy; // B: a temporary copy prepared by the chooser; empty when there is none
};

// The carrier chooser and creator. Paths are full paths in UTF-8, of any length.
class ICarrierCreatorComponent
{
public:
    // The return value of the three choosing operations on success.
    static constexpr int32_t CHOICE_OK = 0;
    // The check operation's answer for a carrier that can be used; anything else refuses it.
    static constexpr int32_t CHECK_USABLE = 1;

    virtual ~ICarrierCreatorComponent() = default;

    // Mode 0: lets the user choose an existing carrier; `text` is shown to the user (may be empty).
    virtual int32_t ChooseCarrier(const std::string& text, CarrierPaths& paths) = 0;
    // Mode 1: chooses or creates a carrier that holds `bytes` data bytes (after the stream header).
    virtual int32_t ChooseCarrierForBytes(uint32_t bytes, CarrierPaths& paths) = 0;
    // Mode 2: takes a path, a number and a second path and answers an updated path.
    virtual int32_t UpdateCarrier(const std::string& path, uint32_t number, const std::string& secondPath,
                                  std::string& updatedPath)
        = 0;
    // Check: whether `path` can be used as a carrier holding `neededBytes` data bytes (0: any). It
    // may answer an updated path and a second path. Returns CHECK_USABLE or a refusal.
    virtual int32_t CheckCarrier(const std::string& path, uint32_t neededBytes, uint32_t second,
                                 std::string& updatedPath, std::string& secondPath)
        = 0;
};

} // namespace devadire
