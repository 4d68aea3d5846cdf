#pragma once

#include "engine/CarrierLayout.h"
#include "engine/SamplePairAnalysis.h"

#include <cstdint>
#include <vector>

namespace devadire {

// What the statistical attacks need of a carrier's sample values.
struct CarrierSamples
{
    // Each channel's neighbour pairs (colour components along the rows, sound samples in time).
    // Empty for carriers whose units hold no sample values (palette pictures, compressed or
    // floating-point sound).
    std::vector<SamplePairCounter> channels;
    // How often each value occurs among the samples whose first byte lies in the range asked for,
    // all channels together; index 0 is the smallest value of the format (an even number).
    std::vector<uint64_t> histogram;
    // Whether ±1 embedding works on these samples (not on 5-5-5 pixels, whose bits it would carry
    // from one colour into the next).
    bool matchable = false;
};

// Reads the samples of a carrier in its plain layout (see CarrierLayout.h) from its `size` bytes.
// `usedStart` and `usedEnd` bound the file bytes whose samples go into the histogram. A file that
// does not have the plain layout of `format` gives no channels.
CarrierSamples ReadCarrierSamples(const uint8_t* bytes, size_t size, CarrierFormat format, uint64_t usedStart,
                                  uint64_t usedEnd);

} // namespace devadire
