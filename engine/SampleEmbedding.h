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

// Changes bit `bitIndex` of the unit at `unit` by adding `up` ? +(1 << bitIndex) : -(1 << bitIndex)
// to its value, or the other way where that would leave the value's range. Lower bits stay as
// they are. UnitValue::Other flips the bit.
void FlipByMatching(uint8_t* unit, UnitValue value, int32_t bitIndex, bool up);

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

    static constexpr size_t BLOCK_SIZE = 512;
    uint8_t m_block[BLOCK_SIZE];
    size_t m_bitsLeft = 0;
};

} // namespace devadire
