#pragma once

#include "keyagree/BigNumber.h"

#include <cstddef>
#include <cstdint>

// In-place kernels on little-endian limb arrays. They neither allocate nor check sizes: callers
// provide buffers of the stated lengths. Magnitudes given with a length may carry leading zero
// limbs unless a kernel says otherwise.
namespace devadire::big_kernels {

// Drops leading zero limbs.
void trim(BigLimbs& limbs);

// -1, 0 or +1 comparing two magnitudes without leading zero limbs.
int compare(const BigLimb* left, size_t leftLength, const BigLimb* right, size_t rightLength);

// sum[0..length) += addend[0..addendLength), addendLength <= length; returns the carry out.
BigLimb add_into(BigLimb* sum, size_t length, const BigLimb* addend, size_t addendLength);

// difference[0..length) -= subtrahend[0..subtrahendLength), subtrahendLength <= length; returns
// the borrow out (0 when the subtrahend was not larger).
BigLimb subtract_from(BigLimb* difference, size_t length, const BigLimb* subtrahend, size_t subtrahendLength);

// limbs = limbs × factor + addend; returns the carry limb.
BigLimb multiply_add_small(BigLimb* limbs, size_t length, BigLimb factor, BigLimb addend);

// limbs = limbs / divisor (divisor non-zero); returns the remainder.
BigLimb divide_small(BigLimb* limbs, size_t length, BigLimb divisor);

// product[0..leftLength + rightLength) = left × right. product must not overlap the factors.
void multiply(const BigLimb* left, size_t leftLength, const BigLimb* right, size_t rightLength, BigLimb* product);

// Long division (Knuth, Algorithm D) of dividend[0..dividendLength) by divisor[0..divisorLength),
// where divisorLength >= 2, dividendLength >= divisorLength and the divisor's top limb is non-zero.
// Writes dividendLength - divisorLength + 1 quotient limbs and divisorLength remainder limbs.
// work holds dividendLength + 1 + divisorLength limbs. No output may overlap an input.
void divide(const BigLimb* dividend, size_t dividendLength, const BigLimb* divisor, size_t divisorLength,
            BigLimb* quotient, BigLimb* remainder, BigLimb* work);

// Montgomery arithmetic works on 64-bit words, a quarter of the limb products of 32-bit limbs.
// Arrays of words are little-endian like limb arrays.
using BigWord = uint64_t;
constexpr size_t BIG_WORD_BITS = 64;

// sum[0..length) += row[0..length) × digit; returns the carry word out. sum must not overlap row.
// Uses the processor's two-carry-chain instructions (BMI2 and ADX) where it has them; the steps
// do not depend on the values either way.
BigWord multiply_add_row(BigWord* sum, const BigWord* row, size_t length, BigWord digit);

// -modulus0^-1 mod 2^64 for an odd modulus0: the Montgomery factor of a modulus whose lowest word
// is modulus0.
BigWord montgomery_factor(BigWord modulus0);

// result = left × right × 2^(-64 length) mod modulus for an odd modulus of `length` words and
// factors below it (Montgomery multiplication). result may be the same array as a factor.
// work holds 2 length words. The steps do not depend on the values.
void montgomery_multiply(const BigWord* left, const BigWord* right, const BigWord* modulus, size_t length,
                         BigWord factor, BigWord* result, BigWord* work);

// result = value² × 2^(-64 length) mod modulus, as montgomery_multiply(value, value) but with each
// cross product computed once. result may be the same array as value. work holds 2 length
// words. The steps do not depend on the values.
void montgomery_square(const BigWord* value, const BigWord* modulus, size_t length, BigWord factor, BigWord* result,
                       BigWord* work);

// Copies entry `index` of a table of `count` entries of `length` words each into output, reading
// every entry so that the memory accesses do not depend on the index.
void select_entry(const BigWord* table, size_t count, size_t length, size_t index, BigWord* output);

} // namespace devadire::big_kernels
