#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace devadire {

// Sample pair analysis: estimates which fraction of the samples carry a message in their least
// significant bits, from the statistics of neighbouring samples (`samples` in their natural order,
// one channel). Replacing least significant bits drives the estimate towards the fraction used;
// a clean cover gives values near 0. None when there are too few pairs to tell anything.
std::optional<double> SamplePairRate(const std::vector<int32_t>& samples);

} // namespace devadire
