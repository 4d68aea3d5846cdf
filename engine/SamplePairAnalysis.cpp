#include "engine/SamplePairAnalysis.h"

#include <algorithm>
#include <cmath>

namespace devadire {

// Pairs (u, v) of neighbours fall into the sets
//   X: v even and u < v, or v odd and u > v
//   Y: v even and u > v, or v odd and u < v
//   W ∪ Z: u and v differ at most in the least significant bit (Z: u = v)
// For a cover without message, |X| and |Y| are about equal. Flipping the least significant bits
// of a fraction p of the samples moves pairs between the sets so that
//   (|W ∪ Z| / 2) p² + (2|X| − |P|) p + |Y| − |X| = 0,
// and the root of smaller magnitude estimates p.
SamplePairStatistics SamplePairCounter::Result() const
{
    SamplePairStatistics result;
    if (m_count < 2)
        return result;
    const uint64_t x = m_x;
    const uint64_t y = m_y;
    const uint64_t close = m_close - 1;
    const uint64_t equal = m_equal - 1;
    const double pairs = double(m_count - 1);
    result.equalNeighbours = double(equal) / pairs;
    // Near p = 0 the estimate is about (|Y| − |X|) / (|P| − 2|X|); on a clean cover |Y| − |X| varies
    // by about the square root of |X| + |Y|.
    const double a = double(close) / 2;
    const double b = 2 * double(x) - pairs;
    const double c = double(y) - double(x);
    result.standardError = b == 0 ? 1 : std::min(1.0, std::sqrt(double(x + y)) / std::fabs(b));
    if (a == 0) {
        if (b != 0)
            result.rate = std::fabs(c / b);
        return result;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0) {
        // No real root: nearly every bit was replaced, and the vertex comes closest.
        result.rate = std::fabs(-b / (2 * a));
        return result;
    }
    const double root = std::sqrt(discriminant);
    const double first = (-b + root) / (2 * a);
    const double second = (-b - root) / (2 * a);
    result.rate = std::min(std::fabs(first), std::fabs(second));
    return result;
}

SamplePairStatistics AnalyseSamplePairs(const std::vector<int32_t>& samples)
{
    SamplePairCounter counter;
    for (int32_t sample : samples)
        counter.Add(sample);
    return counter.Result();
}

} // namespace devadire
