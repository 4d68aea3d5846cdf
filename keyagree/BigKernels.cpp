#include "keyagree/BigKernels.h"

#include <cassert>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace devadire::big_kernels {

namespace {

// The product of two words with the carries that follow it. A compiler extension of GCC and Clang.
__extension__ typedef unsigned __int128 DoubleWord;

constexpr uint64_t LIMB_BASE = uint64_t(1) << BIG_LIMB_BITS;

BigLimb low(uint64_t value)
{
    return static_cast<BigLimb>(value);
}

BigLimb high(uint64_t value)
{
    return static_cast<BigLimb>(value >> BIG_LIMB_BITS);
}

unsigned leading_zero_bits(BigLimb limb)
{
    assert(limb != 0);
    unsigned count = 0;
    while ((limb & 0x80000000u) == 0) {
        limb <<= 1;
        ++count;
    }
    return count;
}

} // namespace

void trim(BigLimbs& limbs)
{
    while (!limbs.empty() && limbs.back() == 0)
        limbs.pop_back();
}

int compare(const BigLimb* left, size_t leftLength, const BigLimb* right, size_t rightLength)
{
    if (leftLength != rightLength)
        return leftLength > rightLength ? 1 : -1;
    for (size_t index = leftLength; index-- > 0;) {
        if (left[index] != right[index])
            return left[index] > right[index] ? 1 : -1;
    }
    return 0;
}

BigLimb add_into(BigLimb* sum, size_t length, const BigLimb* addend, size_t addendLength)
{
    assert(addendLength <= length);
    uint64_t carry = 0;
    size_t index = 0;
    for (; index < addendLength; ++index) {
        uint64_t total = uint64_t(sum[index]) + addend[index] + carry;
        sum[index] = low(total);
        carry = high(total);
    }
    for (; carry != 0 && index < length; ++index) {
        uint64_t total = uint64_t(sum[index]) + carry;
        sum[index] = low(total);
        carry = high(total);
    }
    return static_cast<BigLimb>(carry);
}

BigLimb subtract_from(BigLimb* difference, size_t length, const BigLimb* subtrahend, size_t subtrahendLength)
{
    assert(subtrahendLength <= length);
    BigLimb borrow = 0;
    size_t index = 0;
    for (; index < subtrahendLength; ++index) {
        BigLimb minuend = difference[index];
        BigLimb taken = subtrahend[index];
        BigLimb result = minuend - taken - borrow;
        borrow = (minuend < taken || (minuend == taken && borrow != 0)) ? 1 : 0;
        difference[index] = result;
    }
    for (; borrow != 0 && index < length; ++index) {
        borrow = difference[index] == 0 ? 1 : 0;
        difference[index] -= 1;
    }
    return borrow;
}

BigLimb multiply_add_small(BigLimb* limbs, size_t length, BigLimb factor, BigLimb addend)
{
    uint64_t carry = addend;
    for (size_t index = 0; index < length; ++index) {
        uint64_t total = uint64_t(limbs[index]) * factor + carry;
        limbs[index] = low(total);
        carry = high(total);
    }
    return static_cast<BigLimb>(carry);
}

BigLimb divide_small(BigLimb* limbs, size_t length, BigLimb divisor)
{
    assert(divisor != 0);
    uint64_t remainder = 0;
    for (size_t index = length; index-- > 0;) {
        uint64_t current = (remainder << BIG_LIMB_BITS) | limbs[index];
        limbs[index] = static_cast<BigLimb>(current / divisor);
        remainder = current % divisor;
    }
    return static_cast<BigLimb>(remainder);
}

void multiply(const BigLimb* left, size_t leftLength, const BigLimb* right, size_t rightLength, BigLimb* product)
{
    for (size_t index = 0; index < leftLength + rightLength; ++index)
        product[index] = 0;
    for (size_t rightIndex = 0; rightIndex < rightLength; ++rightIndex) {
        uint64_t carry = 0;
        uint64_t digit = right[rightIndex];
        BigLimb* row = product + rightIndex;
        for (size_t leftIndex = 0; leftIndex < leftLength; ++leftIndex) {
            uint64_t total = left[leftIndex] * digit + row[leftIndex] + carry;
            row[leftIndex] = low(total);
            carry = high(total);
        }
        row[leftLength] = static_cast<BigLimb>(carry);
    }
}

void divide(const BigLimb* dividend, size_t dividendLength, const BigLimb* divisor, size_t divisorLength,
            BigLimb* quotient, BigLimb* remainder, BigLimb* work)
{
    assert(divisorLength >= 2 && dividendLength >= divisorLength && divisor[divisorLength - 1] != 0);
    const size_t n = divisorLength;
    const size_t m = dividendLength;
    BigLimb* u = work; // normalised dividend, m + 1 limbs
    BigLimb* v = work + m + 1; // normalised divisor, n limbs

    // Shift both so that the divisor's top bit is set; the quotient estimate is then off by at
    // most two.
    const unsigned shift = leading_zero_bits(divisor[n - 1]);
    auto carried = [shift](BigLimb lower) -> BigLimb { return shift == 0 ? 0 : lower >> (BIG_LIMB_BITS - shift); };
    for (size_t index = n - 1; index > 0; --index)
        v[index] = (divisor[index] << shift) | carried(divisor[index - 1]);
    v[0] = divisor[0] << shift;
    u[m] = carried(dividend[m - 1]);
    for (size_t index = m - 1; index > 0; --index)
        u[index] = (dividend[index] << shift) | carried(dividend[index - 1]);
    u[0] = dividend[0] << shift;

    const uint64_t top = v[n - 1];
    const uint64_t second = v[n - 2];
    for (size_t j = m - n + 1; j-- > 0;) {
        uint64_t numerator = (uint64_t(u[j + n]) << BIG_LIMB_BITS) | u[j + n - 1];
        uint64_t estimate = numerator / top;
        uint64_t rest = numerator % top;
        while (estimate >= LIMB_BASE || estimate * second > ((rest << BIG_LIMB_BITS) | u[j + n - 2])) {
            --estimate;
            rest += top;
            if (rest >= LIMB_BASE)
                break;
        }

        // u[j .. j+n] -= estimate × v
        uint64_t carry = 0;
        BigLimb borrow = 0;
        for (size_t index = 0; index < n; ++index) {
            uint64_t product = estimate * v[index] + carry;
            carry = high(product);
            BigLimb taken = low(product);
            BigLimb current = u[index + j];
            u[index + j] = current - taken - borrow;
            borrow = (current < taken || (current == taken && borrow != 0)) ? 1 : 0;
        }
        uint64_t owed = carry + borrow;
        bool negative = u[j + n] < owed;
        u[j + n] = static_cast<BigLimb>(u[j + n] - owed);

        if (negative) {
            // The estimate was one too large (rare): add the divisor back once.
            --estimate;
            BigLimb carryOut = add_into(u + j, n, v, n);
            u[j + n] += carryOut;
        }
        quotient[j] = static_cast<BigLimb>(estimate);
    }

    for (size_t index = 0; index < n; ++index) {
        BigLimb upper = shift == 0 ? 0 : u[index + 1] << (BIG_LIMB_BITS - shift);
        remainder[index] = (u[index] >> shift) | upper;
    }
}

BigWord montgomery_factor(BigWord modulus0)
{
    assert((modulus0 & 1) != 0);
    // An odd number is its own inverse modulo 8; each Newton step doubles the number of correct
    // low bits (3, 6, 12, 24, 48, 96).
    BigWord inverse = modulus0;
    for (int step = 0; step < 5; ++step)
        inverse *= 2 - modulus0 * inverse;
    return BigWord(0) - inverse;
}

namespace {

// The Montgomery kernels spend nearly all their time in one step: a row of `length` words times
// one word added into an accumulator. With BMI2 and ADX the row runs as two independent carry
// chains (adcx for the products' high words, adox for the accumulator), four words an iteration.
// Both versions take the same steps for every value; only the processor decides which runs.
bool has_two_carry_chains()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool available = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_BMI2) != 0 && (ebx & bit_ADX) != 0;
    }();
    return available;
#else
    return false;
#endif
}

// sum[0..length) += row[0..length) × digit from `carry` on; returns the carry word out.
BigWord add_row_portable(BigWord* sum, const BigWord* row, size_t length, BigWord digit, BigWord carry)
{
    for (size_t j = 0; j < length; ++j) {
        const DoubleWord total = DoubleWord(row[j]) * digit + sum[j] + carry;
        sum[j] = static_cast<BigWord>(total);
        carry = static_cast<BigWord>(total >> BIG_WORD_BITS);
    }
    return carry;
}

} // namespace

BigWord multiply_add_row(BigWord* sum, const BigWord* row, size_t length, BigWord digit)
{
    // The first length % 4 words go in plain code, so that the loop below takes whole groups of
    // four. Its pending carry is `carry` plus the two flags, which start clear.
    const size_t head = length % 4;
    BigWord carry = add_row_portable(sum, row, head, digit, 0);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (length == head || !has_two_carry_chains())
        return add_row_portable(sum + head, row + head, length - head, digit, carry);
    BigWord low = 0;
    BigWord high = 0;
    const BigWord* rowEnd = row + length;
    BigWord* sumEnd = sum + length;
    intptr_t index = -static_cast<intptr_t>(length - head); // counts up to 0 in rcx, for jrcxz
    __asm__ volatile("xorl %k[low], %k[low]\n\t" // clears CF and OF
                     "1:\n\t"
                     "mulxq (%[rowEnd],%[index],8), %[low], %[high]\n\t"
                     "adcxq %[carry], %[low]\n\t"
                     "adoxq (%[sumEnd],%[index],8), %[low]\n\t"
                     "movq %[low], (%[sumEnd],%[index],8)\n\t"
                     "mulxq 8(%[rowEnd],%[index],8), %[low], %[carry]\n\t"
                     "adcxq %[high], %[low]\n\t"
                     "adoxq 8(%[sumEnd],%[index],8), %[low]\n\t"
                     "movq %[low], 8(%[sumEnd],%[index],8)\n\t"
                     "mulxq 16(%[rowEnd],%[index],8), %[low], %[high]\n\t"
                     "adcxq %[carry], %[low]\n\t"
                     "adoxq 16(%[sumEnd],%[index],8), %[low]\n\t"
                     "movq %[low], 16(%[sumEnd],%[index],8)\n\t"
                     "mulxq 24(%[rowEnd],%[index],8), %[low], %[carry]\n\t"
                     "adcxq %[high], %[low]\n\t"
                     "adoxq 24(%[sumEnd],%[index],8), %[low]\n\t"
                     "movq %[low], 24(%[sumEnd],%[index],8)\n\t"
                     "leaq 4(%[index]), %[index]\n\t" // lea and jrcxz leave the flags alone
                     "jrcxz 2f\n\t"
                     "jmp 1b\n"
                     "2:\n\t"
                     "movl $0, %k[low]\n\t"
                     "adcxq %[low], %[carry]\n\t"
                     "adoxq %[low], %[carry]\n\t"
                     : [low] "=&r"(low), [high] "=&r"(high), [carry] "+&r"(carry), [index] "+&c"(index)
                     : [rowEnd] "r"(rowEnd), [sumEnd] "r"(sumEnd), "d"(digit)
                     : "cc", "memory");
    return carry;
#else
    return add_row_portable(sum + head, row + head, length - head, digit, carry);
#endif
}

namespace {

// Montgomery reduction of t[0..2 length) (below modulus × R): adds q × modulus × 2^(64 i) so that
// word i becomes zero, for each low word, then subtracts the modulus once unless that borrows,
// choosing by mask. The result is t × 2^(-64 length) mod modulus; t is overwritten.
void montgomery_reduce(BigWord* t, const BigWord* modulus, size_t length, BigWord factor, BigWord* result)
{
    BigWord top = 0;
    for (size_t i = 0; i < length; ++i) {
        const BigWord q = t[i] * factor;
        const BigWord rowCarry = multiply_add_row(t + i, modulus, length, q);
        const DoubleWord total = DoubleWord(t[i + length]) + rowCarry + top;
        t[i + length] = static_cast<BigWord>(total);
        top = static_cast<BigWord>(total >> BIG_WORD_BITS);
    }

    // t[length .. 2 length) with `top` above it is below 2 × modulus.
    const BigWord* upper = t + length;
    BigWord borrow = 0;
    for (size_t index = 0; index < length; ++index) {
        const DoubleWord difference = DoubleWord(upper[index]) - modulus[index] - borrow;
        t[index] = static_cast<BigWord>(difference);
        borrow = static_cast<BigWord>(difference >> BIG_WORD_BITS) & 1;
    }
    // Keep the upper half when top - borrow underflows, i.e. it was below the modulus.
    const BigWord keep = BigWord(0) - ((top - borrow) >> (BIG_WORD_BITS - 1));
    for (size_t index = 0; index < length; ++index)
        result[index] = (upper[index] & keep) | (t[index] & ~keep);
}

} // namespace

void montgomery_multiply(const BigWord* left, const BigWord* right, const BigWord* modulus, size_t length,
                         BigWord factor, BigWord* result, BigWord* work)
{
    // The whole product first, one row per word of `right`, then the reduction.
    BigWord* t = work;
    for (size_t index = 0; index < 2 * length; ++index)
        t[index] = 0;
    for (size_t i = 0; i < length; ++i)
        t[i + length] = multiply_add_row(t + i, left, length, right[i]);
    montgomery_reduce(t, modulus, length, factor, result);
}

void montgomery_square(const BigWord* value, const BigWord* modulus, size_t length, BigWord factor, BigWord* result,
                       BigWord* work)
{
    BigWord* t = work;
    for (size_t index = 0; index < 2 * length; ++index)
        t[index] = 0;

    // The cross products value[i] × value[j], i < j, once each.
    for (size_t i = 0; i + 1 < length; ++i)
        t[i + length] = multiply_add_row(t + 2 * i + 1, value + i + 1, length - i - 1, value[i]);
    // Doubled, plus the squares value[i]² on the diagonal.
    BigWord shiftedOut = 0;
    for (size_t index = 0; index < 2 * length; ++index) {
        const BigWord word = t[index];
        t[index] = (word << 1) | shiftedOut;
        shiftedOut = word >> (BIG_WORD_BITS - 1);
    }
    BigWord carry = 0;
    for (size_t i = 0; i < length; ++i) {
        const DoubleWord square = DoubleWord(value[i]) * value[i];
        DoubleWord total = DoubleWord(t[2 * i]) + static_cast<BigWord>(square) + carry;
        t[2 * i] = static_cast<BigWord>(total);
        total = DoubleWord(t[2 * i + 1]) + static_cast<BigWord>(square >> BIG_WORD_BITS)
            + static_cast<BigWord>(total >> BIG_WORD_BITS);
        t[2 * i + 1] = static_cast<BigWord>(total);
        carry = static_cast<BigWord>(total >> BIG_WORD_BITS);
    }
    montgomery_reduce(t, modulus, length, factor, result);
}

void select_entry(const BigWord* table, size_t count, size_t length, size_t index, BigWord* output)
{
    for (size_t word = 0; word < length; ++word)
        output[word] = 0;
    for (size_t entry = 0; entry < count; ++entry) {
        // mask is all ones for the wanted entry only.
        const size_t difference = entry ^ index;
        const BigWord isOther
            = static_cast<BigWord>((difference | (size_t(0) - difference)) >> (sizeof(size_t) * 8 - 1));
        const BigWord mask = BigWord(0) - (isOther ^ 1);
        const BigWord* row = table + entry * length;
        for (size_t word = 0; word < length; ++word)
            output[word] |= row[word] & mask;
    }
}

} // namespace devadire::big_kernels
