#include "keyagree/BigNumber.h"

namespace devadire {

size_t BigNumber::bitLength() const
{
    if (m_limbs.empty())
        return 0;
    size_t bits = (m_limbs.size() - 1) * BIG_LIMB_BITS;
    for (BigLimb top = m_limbs.back(); top != 0; top >>= 1)
        ++bits;
    return bits;
}

void BigNumber::wipe()
{
    // Releasing the buffer wipes all of it through the allocator, including limbs beyond the
    // current size that a shrinking operation left behind.
    BigLimbs().swap(m_limbs);
    m_sign = 0;
}

} // namespace devadire
