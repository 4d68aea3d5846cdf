#pragma once

#include "keyagree/WipingAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace devadire {

// One limb of a magnitude: base 2^32.
using BigLimb = uint32_t;
// Magnitude, least significant limb first. Storage is wiped whenever it is released.
using BigLimbs = std::vector<BigLimb, WipingAllocator<BigLimb>>;

constexpr size_t BIG_LIMB_BITS = 32;
// The largest magnitude the library builds. Key agreement works with 2048-bit numbers and their
// 4096-bit products; the bound keeps hostile text and byte input from costing unbounded time and
// memory. A result that would be larger fails with BigError::OutOfMemory.
constexpr size_t BIG_MAX_BITS = 65536;
constexpr size_t BIG_MAX_LIMBS = BIG_MAX_BITS / BIG_LIMB_BITS;

// A signed integer: sign -1, 0 or +1 and a magnitude without leading zero limbs (empty for zero,
// whose sign is always 0). Numbers are built and changed through the big_* operations of
// keyagree/BigArithmetic.h, which keep these invariants and the size bound.
//
// Every limb buffer a number owns is wiped when it is released (destruction, growth, assignment),
// so private exponents leave no copies on the heap. big_destroy() wipes a number at once.
class BigNumber
{
public:
    BigNumber() = default;

    int32_t sign() const { return m_sign; }
    bool isZero() const { return m_sign == 0; }
    bool isNegative() const { return m_sign < 0; }
    const BigLimbs& limbs() const { return m_limbs; }
    // Number of significant bits of the magnitude; 0 for zero.
    size_t bitLength() const;

    // Overwrites the limbs, releases them and leaves zero.
    void wipe();

private:
    friend struct BigNumberAccess;

    int32_t m_sign = 0;
    BigLimbs m_limbs;
};

} // namespace devadire
