#pragma once

#include "engine/CarrierLayout.h"

#include <cstddef>
#include <cstdint>

namespace devadire {

// How a hidden bit is put into a carrier unit whose bit differs from it.
enum class Embedding : int32_t {
    Replace = 0, // the bit is overwritten: values only move inside the pairs (2k, 2k+1)
    Matching = 1, // the value moves by +1 or -1 at the bit's position, chosen at random
};

// What the bytes of a carrier unit hold, as far as changing its hidden bit is concerned.
enum class UnitValue : uint8_t {
    Other, // no sample value (palette index, 5-5-5 pixel, compressed code): the bit is replaced
    Unsigned8, // the unit's first byte, 0..255; a change never carries into the next byte
    Signed8, // the unit's first byte as -128..127 (high byte of a 16-bit sample)
    Signed16, // the unit's first two bytes, little-endian -32768..32767
};

// The value kinds of a carrier's units: `even` for units starting at an even file offset, `odd`
// for the others. They differ only where a 16-bit sound is cut into 8-bit units.
struct UnitValues
{
    UnitValue even = UnitValue::Other;
    UnitValue odd = UnitValue::Other;

    UnitValue at(uint64_t offset) const { return offset & 1 ? odd : even; }
    bool samples() const { return even != UnitValue::Other || odd != UnitValue::Other; }
};

// The unit values of a carrier in its plain layout, from its first `size` bytes (at least 64),
// given its unit size in bits. Anything unknown is UnitValue::Other.
UnitValues DescribeUnitValues(CarrierFormat format, const uint8_t* header, size_t size, uint32_t unitBits);

namespace detail {
// `value` moved by `step` in the direction asked, or the other way when that leaves [low, high].
// Written without branches: the direction is random, and mispredicted jumps would cost more than
// the rest of the embedding.
inline int32_t movedInside(int32_t value, int32_t step, bool up, int32_t low, int32_t high)
{
    const int32_t delta = (int32_t(up) * 2 - 1) * step;
    const int32_t moved = value + delta;
    const bool outside = moved < low || moved > high;
    return outside ? value - delta : moved;
}
} // namespace detail

// Changes bit `bitIndex` of the unit at `unit` by adding `up` ? +(1 << bitIndex) : -(1 << bitIndex)
// to its value, or the other way where that would leave the value's range. Lower bits stay as
// they are. UnitValue::Other flips the bit.
inline void FlipByMatching(uint8_t* unit, UnitValue value, int32_t bitIndex, bool up)
{
    const int32_t step = 1 << bitIndex;
    switch (value) {
    case UnitValue::Unsigned8:
        unit[0] = static_cast<uint8_t>(detail::movedInside(unit[0], step, up, 0, 255));
        return;
    case UnitValue::Signed8:
        unit[0] = static_cast<uint8_t>(detail::movedInside(static_cast<int8_t>(unit[0]), step, up, -128, 127));
        return;
    case UnitValue::Signed16: {
        const int32_t sample = static_cast<int16_t>(uint16_t(unit[0] | unit[1] << 8));
        const auto result = static_cast<uint16_t>(detail::movedInside(sample, step, up, -32768, 32767));
        unit[0] = static_cast<uint8_t>(result);
        unit[1] = static_cast<uint8_t>(result >> 8);
        return;
    }
    case UnitValue::Other:
        unit[0] ^= static_cast<uint8_t>(step);
        return;
    }
}

// Random bits from the operating system, fetched a block at a time.
class RandomBits
{
public:
    RandomBits();
    ~RandomBits();
    RandomBits(const RandomBits&) = delete;
    RandomBits& operator=(const RandomBits&) = delete;

    bool Next()
    {
        if (m_bitsLeft == 0)
            Refill();
        --m_bitsLeft;
        return (m_block[m_bitsLeft >> 3] >> (m_bitsLeft & 7)) & 1;
    }

private:
    void Refill();

    static constexpr size_t BLOCK_SIZE = 4096;
    uint8_t m_block[BLOCK_SIZE];
    size_t m_bitsLeft = 0;
};

} // namespace devadire
