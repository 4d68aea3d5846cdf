#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace devadire {

struct SamplePairStatistics
{
    // The estimated fraction of samples that carry a message in their least significant bits.
    // Replacing those bits drives it towards the fraction used; a clean cover gives values near
    // 0. None when there are too few pairs to tell anything.
    std::optional<double> rate;
    // The estimate's standard error on a clean cover: large when few neighbours are close, as in
    // loud 16-bit sound, where the estimate is mostly chance.
    double standardError = 1;
    // The fraction of neighbours with equal values. ±1 embedding adds noise that breaks such
    // pairs up, so a fall of this fraction shows it where the rate does not.
    double equalNeighbours = 0;
};

// Gathers the neighbour pairs of one channel's samples, given one at a time in their natural order.
class SamplePairCounter
{
public:
    void Add(int32_t value)
    {
        // The first sample pairs with itself: counted as equal and close, then taken off in Result.
        if (m_count++ == 0)
            m_last = value;
        Count(m_last, value);
        m_last = value;
    }
    SamplePairStatistics Result() const;

private:
    // Without branches: neighbours go up and down at random, which jumps would mispredict.
    void Count(int32_t u, int32_t v)
    {
        const uint64_t odd = static_cast<uint64_t>(v & 1);
        const uint64_t less = u < v;
        const uint64_t greater = u > v;
        m_x += (less & (odd ^ 1)) | (greater & odd);
        m_y += (less & odd) | (greater & (odd ^ 1));
        m_equal += u == v;
        m_close += (u >> 1) == (v >> 1);
    }

    uint64_t m_count = 0;
    int32_t m_last = 0;
    uint64_t m_x = 0;
    uint64_t m_y = 0;
    uint64_t m_close = 0;
    uint64_t m_equal = 0;
};

// Sample pair analysis of one channel's samples in their natural order.
SamplePairStatistics AnalyseSamplePairs(const std::vector<int32_t>& samples);

} // namespace devadire
