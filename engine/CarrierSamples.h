#pragma once

#include "engine/CarrierLayout.h"

#include <cstdint>
#include <vector>

namespace devadire {

// The sample values of a sound or picture carrier, as the statistical attacks see them.
struct CarrierSamples
{
    // Each channel's samples in their natural order (colour components along the rows, sound
    // samples in time). Empty for carriers whose units hold no sample values (palette pictures,
    // compressed or floating-point sound).
    std::vector<std::vector<int32_t>> channels;
    // How often each value occurs among the samples whose first byte lies in the range asked for,
    // all channels together; index 0 is the smallest value of the format (an even number).
    std::vector<uint64_t> histogram;
};

// Reads the samples of a carrier in its plain layout (see CarrierLayout.h) from its bytes.
// `usedStart` and `usedEnd` bound the file bytes whose samples go into the histogram. A file that
// does not have the plain layout of `format` gives no channels.
CarrierSamples ReadCarrierSamples(const std::vector<uint8_t>& bytes, CarrierFormat format, uint64_t usedStart,
                                  uint64_t usedEnd);

} // namespace devadire
