#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace devadire {

// The chi-square attack on least significant bits: replacing them evens out the counts of each
// pair of values (2k, 2k+1). Given the histogram of the sample values (index = value, offset so
// that it starts at an even value), returns the probability that the counts are that even by
// chance of embedding: near 1 for a carrier full of replaced bits, near 0 for a clean one. None
// when no pair has enough samples to be counted.
std::optional<double> ChiSquareEmbeddingProbability(const std::vector<uint64_t>& histogram);

// The upper tail Q(k/2, x/2) of the chi-square distribution with `degrees` degrees of freedom.
double ChiSquareUpperTail(double statistic, double degrees);

} // namespace devadire
