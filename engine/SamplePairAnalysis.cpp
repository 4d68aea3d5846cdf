#include "engine/SamplePairAnalysis.h"

#include <cmath>

namespace devadire {

// Pairs (u, v) of neighbours fall into the sets
//   X: v even and u < v, or v odd and u > v
//   Y: v even and u > v, or v odd and u < v
//   W ∪ Z: u and v differ at most in the least significant bit
// For a cover without message, |X| and |Y| are about equal. Flipping the least significant bits
// of a fraction p of the samples moves pairs between the sets so that
//   (|W ∪ Z| / 2) p² + (2|X| − |P|) p + |Y| − |X| = 0,
// and the root of smaller magnitude estimates p.
std::optional<double> SamplePairRate(const std::vector<int32_t>& samples)
{
    if (samples.size() < 2)
        return std::nullopt;
    uint64_t x = 0;
    uint64_t y = 0;
    uint64_t close = 0;
    for (size_t index = 1; index < samples.size(); ++index) {
        const int32_t u = samples[index - 1];
        const int32_t v = samples[index];
        const bool vOdd = (v & 1) != 0;
        if (u < v)
            ++(vOdd ? y : x);
        else if (u > v)
            ++(vOdd ? x : y);
        if ((u >> 1) == (v >> 1))
            ++close;
    }
    const double pairs = double(samples.size() - 1);
    const double a = double(close) / 2;
    const double b = 2 * double(x) - pairs;
    const double c = double(y) - double(x);
    if (a == 0)
        return b == 0 ? std::nullopt : std::optional<double>(std::fabs(c / b));
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return std::nullopt;
    const double root = std::sqrt(discriminant);
    const double first = (-b + root) / (2 * a);
    const double second = (-b - root) / (2 * a);
    return std::fabs(first) < std::fabs(second) ? std::fabs(first) : std::fabs(second);
}

} // namespace devadire
