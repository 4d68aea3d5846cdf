#include "keyagree/BigContext.h"

#include "platform/Wipe.h"

#include <cassert>

namespace devadire {

BigContext::BigContext()
{
    rebuildRadixTable();
}

BigContext::~BigContext()
{
    releaseTextBuffer();
}

void BigContext::recordFailure(BigError error)
{
    if (m_error == BigError::None)
        m_error = error;
}

const BigRadixChunk& BigContext::radixChunk(int radix) const
{
    assert(radix >= MIN_RADIX && radix <= MAX_RADIX);
    return m_radixTable[radix];
}

void BigContext::rebuildRadixTable()
{
    m_radixTable[0] = {};
    m_radixTable[1] = {};
    for (int radix = MIN_RADIX; radix <= MAX_RADIX; ++radix) {
        // The smallest chunk whose power is at least 2 × floor(32768 / radix): for every radix
        // that is the largest power that still fits in 16 bits.
        const uint32_t threshold = 2 * (32768 / uint32_t(radix));
        uint32_t power = uint32_t(radix);
        int32_t digits = 1;
        while (power < threshold) {
            power *= uint32_t(radix);
            ++digits;
        }
        assert(power <= 0xFFFF);
        m_radixTable[radix] = {digits, static_cast<uint16_t>(power)};
    }
}

char* BigContext::textBuffer(size_t size)
{
    if (m_textBuffer.size() < size)
        m_textBuffer.resize(size); // the allocator wipes the old buffer
    // The previous text may have been a private key.
    WipeBuffer(m_textBuffer.data(), m_textBuffer.size());
    return m_textBuffer.data();
}

void BigContext::releaseTextBuffer()
{
    std::vector<char, WipingAllocator<char>>().swap(m_textBuffer);
}

} // namespace devadire
