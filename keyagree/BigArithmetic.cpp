/*
 * Arbitrary-precision signed integers kept as trimmed little-endian 32-bit limb vectors with a
 * separate sign. Every public operation goes through run, which does nothing once the context
 * holds an error and turns allocation failures into a recorded OutOfMemory. The magnitude helpers
 * combine unsigned limb vectors with the kernels, and BigNumberAccess::make is the only builder of
 * results: it trims, enforces BIG_MAX_LIMBS and sets the sign. Text conversion works in per-radix
 * chunks taken from the context, and big_to_text returns a view into the context's text buffer.
 * Modular powers use Montgomery multiplication for odd moduli and repeated long division
 * otherwise.
 */
#include "keyagree/BigArithmetic.h"

#include "keyagree/BigKernels.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

namespace devadire {

// The one place that builds numbers from magnitudes, so that the invariants of BigNumber (no
// leading zero limbs, sign 0 exactly for zero, at most BIG_MAX_LIMBS limbs) hold everywhere.
struct BigNumberAccess
{
    // Gives mutable access to the limbs, so big_div_digit can divide a number in place.
    static BigLimbs& limbs(BigNumber& number) { return number.m_limbs; }

    // Trims the magnitude; a magnitude beyond the size bound throws std::bad_alloc, which the
    // operations report as OutOfMemory.
    static BigNumber make(BigLimbs magnitude, bool negative)
    {
        // Trimmed before the bound check, so that leading zero limbs never count against
        // BIG_MAX_LIMBS.
        big_kernels::trim(magnitude);
        if (magnitude.size() > BIG_MAX_LIMBS)
            throw std::bad_alloc();
        BigNumber number;
        // There is no negative zero: an empty magnitude gets sign 0 even when `negative` is true.
        number.m_sign = magnitude.empty() ? 0 : (negative ? -1 : 1);
        number.m_limbs = std::move(magnitude);
        return number;
    }
};

namespace {

namespace kernels = big_kernels;
using Access = BigNumberAccess;

// Every digit in upper and lower case: a character's position divided by 2 is its value, and the
// even positions give the upper-case characters that formatting writes.
constexpr std::string_view DIGIT_TABLE = "00112233445566778899AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz";
// Larger than every radix: the value of a character that is no digit at all.
constexpr int NOT_A_DIGIT = 99;

// Runs one operation under the sticky-error rule and turns allocation failures (real ones, and
// results beyond BIG_MAX_LIMBS) into OutOfMemory.
template <typename Work> BigError run(BigContext& context, Work&& work)
{
    // The sticky-error rule: once an error is recorded, every operation returns it untouched and
    // leaves its outputs as they were.
    if (context.error() != BigError::None)
        return context.error();
    BigError outcome = BigError::None;
    try {
        outcome = work();
    } catch (const std::bad_alloc&) {
        outcome = BigError::OutOfMemory;
    } catch (const std::length_error&) {
        outcome = BigError::OutOfMemory;
    }
    // Only a new failure is recorded; the caller then gets whatever the context holds after
    // recording it.
    if (outcome != BigError::None)
        context.recordFailure(outcome);
    return context.error();
}

bool radix_valid(int radix)
{
    return radix >= BigContext::MIN_RADIX && radix <= BigContext::MAX_RADIX;
}

int digit_value(char character)
{
    // find returns the first match, so both cases map to one value: 'b' sits at position 23, and
    // 23 / 2 = 11.
    size_t position = DIGIT_TABLE.find(character);
    // A character outside the table yields 99, so callers can reject both non-digits and digits
    // too large for the radix with the single test value >= radix.
    return position == std::string_view::npos ? NOT_A_DIGIT : int(position / 2);
}

char digit_character(BigLimb value)
{
    // Only for values below 36: 11 reads position 22, which is 'B'.
    return DIGIT_TABLE[value * 2];
}

int error_number(BigError error)
{
    // Maps each failure kind to an errno code; None gives 0.
    switch (error) {
    case BigError::OutOfMemory:
        return ENOMEM;
    case BigError::DivisionByZero:
        return EDOM;
    case BigError::InvalidArgument:
        return EINVAL;
    case BigError::None:
        break;
    }
    return 0;
}

Error failure_text(const BigContext& context)
{
    // The text is the same for every failure; the errno code tells them apart.
    return Error{error_number(context.error()), std::string(BIG_ERROR_TEXT)};
}

BigLimbs magnitude_add(const BigLimbs& left, const BigLimbs& right)
{
    const BigLimbs& longer = left.size() >= right.size() ? left : right;
    const BigLimbs& shorter = left.size() >= right.size() ? right : left;
    // One limb longer than the longer operand, to take the final carry. trim removes that limb
    // when the carry is 0.
    BigLimbs sum(longer.size() + 1, 0);
    std::copy(longer.begin(), longer.end(), sum.begin());
    sum[longer.size()] = kernels::add_into(sum.data(), longer.size(), shorter.data(), shorter.size());
    kernels::trim(sum);
    return sum;
}

// larger - smaller, for |larger| >= |smaller|.
BigLimbs magnitude_subtract(const BigLimbs& larger, const BigLimbs& smaller)
{
    // The result is non-negative because of the precondition, so the final borrow of subtract_from
    // is not needed.
    BigLimbs difference(larger);
    kernels::subtract_from(difference.data(), difference.size(), smaller.data(), smaller.size());
    kernels::trim(difference);
    return difference;
}

BigLimbs magnitude_multiply(const BigLimbs& left, const BigLimbs& right)
{
    // A zero operand is an empty vector and gives an empty product. Otherwise the product needs at
    // most left + right limbs, and trim drops the spare one.
    if (left.empty() || right.empty())
        return {};
    BigLimbs product(left.size() + right.size(), 0);
    kernels::multiply(left.data(), left.size(), right.data(), right.size(), product.data());
    kernels::trim(product);
    return product;
}

// Quotient and remainder of magnitudes; divisor non-zero.
void magnitude_divide(const BigLimbs& dividend, const BigLimbs& divisor, BigLimbs& quotient, BigLimbs& remainder)
{
    // A dividend below the divisor gives quotient 0 and the dividend as remainder, without calling
    // any kernel.
    if (kernels::compare(dividend.data(), dividend.size(), divisor.data(), divisor.size()) < 0) {
        quotient.clear();
        remainder = dividend;
        return;
    }
    if (divisor.size() == 1) {
        quotient = dividend;
        BigLimb rest = kernels::divide_small(quotient.data(), quotient.size(), divisor[0]);
        kernels::trim(quotient);
        // A zero remainder becomes an empty vector, so it stays trimmed; any other remainder is
        // one limb.
        remainder.assign(rest == 0 ? 0 : 1, rest);
        return;
    }
    // Both magnitudes are trimmed and dividend >= divisor, so the dividend has at least as many
    // limbs and the quotient size cannot underflow. The work area holds the dividend plus one limb
    // plus the divisor.
    BigLimbs work(dividend.size() + 1 + divisor.size(), 0);
    quotient.assign(dividend.size() - divisor.size() + 1, 0);
    remainder.assign(divisor.size(), 0);
    kernels::divide(dividend.data(), dividend.size(), divisor.data(), divisor.size(), quotient.data(), remainder.data(),
                    work.data());
    kernels::trim(quotient);
    kernels::trim(remainder);
}

BigLimbs magnitude_modulo(const BigLimbs& dividend, const BigLimbs& divisor)
{
    BigLimbs quotient;
    BigLimbs remainder;
    magnitude_divide(dividend, divisor, quotient, remainder);
    return remainder;
}

// left + right with the signs given separately, so that subtraction is addition of -right.
BigNumber signed_add(const BigNumber& left, bool leftNegative, const BigNumber& right, bool rightNegative)
{
    // A zero operand returns the other one with its given sign, which is how big_sub(0, x) gives
    // -x.
    if (right.isZero())
        return Access::make(left.limbs(), leftNegative);
    if (left.isZero())
        return Access::make(right.limbs(), rightNegative);
    // Same signs add the magnitudes. Different signs subtract the smaller magnitude from the
    // larger, keep the larger one's sign, and give zero when they are equal.
    if (leftNegative == rightNegative)
        return Access::make(magnitude_add(left.limbs(), right.limbs()), leftNegative);
    int order = big_compare_abs(left, right);
    if (order == 0)
        return BigNumber();
    if (order > 0)
        return Access::make(magnitude_subtract(left.limbs(), right.limbs()), leftNegative);
    return Access::make(magnitude_subtract(right.limbs(), left.limbs()), rightNegative);
}

// A magnitude of at most 2 × `words` limbs as exactly `words` Montgomery words.
std::vector<kernels::BigWord, WipingAllocator<kernels::BigWord>> to_words(const BigLimbs& limbs, size_t words)
{
    // Packs two 32-bit limbs per 64-bit word, low limb in the low half: limbs {1, 2} become the
    // word 2 × 2^32 + 1. The input must have at most 2 × `words` limbs.
    std::vector<kernels::BigWord, WipingAllocator<kernels::BigWord>> result(words, 0);
    for (size_t index = 0; index < limbs.size(); ++index)
        result[index / 2] |= kernels::BigWord(limbs[index]) << (BIG_LIMB_BITS * (index % 2));
    return result;
}

// base^exponent mod modulus for an odd modulus above 1 and a base below it, exponent non-zero.
// A fixed 4-bit window: every window costs four squarings and one multiplication by a table entry
// read in full, so the steps depend on the exponent's length only.
BigLimbs montgomery_power(const BigContext& context, const BigLimbs& base, const BigLimbs& exponent,
                          const BigLimbs& modulus)
{
    using kernels::BigWord;
    using Words = std::vector<BigWord, WipingAllocator<BigWord>>;
    constexpr size_t WINDOW_BITS = 4;
    constexpr size_t TABLE_SIZE = size_t(1) << WINDOW_BITS;
    // Rounded up: a 3-limb modulus takes 2 words, so R = 2^128 and `shift` is 4 limbs.
    const size_t length = (modulus.size() + 1) / 2; // in words
    const size_t shift = 2 * length; // R = 2^(64 length), in limbs

    // Montgomery forms (x × R mod modulus) of 1 and of the base.
    BigLimbs shifted(shift + 1, 0);
    // 2^(32 × shift) reduced by the modulus is R mod m, the Montgomery form of 1.
    shifted[shift] = 1;
    const Words one = to_words(magnitude_modulo(shifted, modulus), length);
    // The base times R: the base's limbs shifted up by `shift` limbs, then reduced.
    shifted.assign(shift + base.size(), 0);
    std::copy(base.begin(), base.end(), shifted.begin() + static_cast<std::ptrdiff_t>(shift));
    kernels::trim(shifted);
    const Words baseForm = to_words(magnitude_modulo(shifted, modulus), length);
    const Words modulusWords = to_words(modulus, length);
    // Derived from the lowest word alone, which works only because the modulus is odd.
    const BigWord factor = kernels::montgomery_factor(modulusWords[0]);

    Words work(2 * length + 2, 0);
    Words table(TABLE_SIZE * length, 0);
    // The table holds base^0 to base^15 in Montgomery form; each entry is the previous one times
    // the base.
    std::copy(one.begin(), one.end(), table.begin());
    std::copy(baseForm.begin(), baseForm.end(), table.begin() + static_cast<std::ptrdiff_t>(length));
    for (size_t entry = 2; entry < TABLE_SIZE; ++entry) {
        kernels::montgomery_multiply(&table[(entry - 1) * length], baseForm.data(), modulusWords.data(), length, factor,
                                     &table[entry * length], work.data());
    }

    Words accumulator = one;
    Words factorEntry(length, 0);
    // The exponent is trimmed, so its top limb is not 0: limbs {5} give 3 bits.
    const size_t bits = [&exponent] {
        size_t count = (exponent.size() - 1) * BIG_LIMB_BITS;
        for (BigLimb top = exponent.back(); top != 0; top >>= 1)
            ++count;
        return count;
    }();
    // Goes from the top window down. With bits = 3 there is one window, and its squarings of one
    // change nothing. The `window-- > 0` form reaches window 0 without unsigned wrap.
    for (size_t window = (bits + WINDOW_BITS - 1) / WINDOW_BITS; window-- > 0;) {
        for (size_t square = 0; square < WINDOW_BITS; ++square)
            kernels::montgomery_square(accumulator.data(), modulusWords.data(), length, factor, accumulator.data(),
                                       work.data());
        // Windows never straddle limbs: 4 divides 32.
        const size_t bit = window * WINDOW_BITS;
        // window × 4 < bits, so the limb index stays inside the exponent; the mask keeps the
        // window's 4 bits.
        const size_t index = (exponent[bit / BIG_LIMB_BITS] >> (bit % BIG_LIMB_BITS)) & (TABLE_SIZE - 1);
        kernels::select_entry(table.data(), TABLE_SIZE, length, index, factorEntry.data());
        kernels::montgomery_multiply(accumulator.data(), factorEntry.data(), modulusWords.data(), length, factor,
                                     accumulator.data(), work.data());
        context.pumpMessages();
    }

    // Out of Montgomery form: multiply by plain 1.
    Words unit(length, 0);
    // Montgomery multiplication by plain 1 computes x × R × R^-1, which leaves Montgomery form.
    unit[0] = 1;
    kernels::montgomery_multiply(accumulator.data(), unit.data(), modulusWords.data(), length, factor,
                                 accumulator.data(), work.data());
    // Unpacks each word into two limbs, low half first.
    BigLimbs result(shift, 0);
    for (size_t index = 0; index < shift; ++index)
        result[index] = static_cast<BigLimb>(accumulator[index / 2] >> (BIG_LIMB_BITS * (index % 2)));
    kernels::trim(result);
    return result;
}

// base^exponent mod modulus for any modulus above 1 and a base below it, exponent non-zero:
// square-and-multiply from the lowest exponent bit with a long division after every product.
BigLimbs plain_power(const BigContext& context, const BigLimbs& base, const BigLimbs& exponent, const BigLimbs& modulus)
{
    // Walks from the low bit upward. With exponent 5 (binary 101), bit 0 sets result = b and
    // square = b^2; bit 1 only squares to b^4; bit 2 sets result = b × b^4 = b^5.
    BigLimbs square = base;
    BigLimbs result(1, 1);
    // Covers all bits of every limb. Leading zero bits above the top set bit only cost squarings
    // and leave the result unchanged.
    const size_t bits = exponent.size() * BIG_LIMB_BITS;
    for (size_t bit = 0; bit < bits; ++bit) {
        if ((exponent[bit / BIG_LIMB_BITS] >> (bit % BIG_LIMB_BITS)) & 1) {
            result = magnitude_modulo(magnitude_multiply(result, square), modulus);
            context.pumpMessages();
        }
        // No square is made after the last bit, since nothing would use it.
        if (bit + 1 < bits)
            square = magnitude_modulo(magnitude_multiply(square, square), modulus);
    }
    return result;
}

} // namespace

BigError big_errno(const BigContext& context)
{
    return context.error();
}

BigError big_library_init(BigContext& context)
{
    // The radix table must exist before any text conversion calls radixChunk. The text buffer is
    // reserved at once, so an allocation failure shows up here as OutOfMemory.
    context.rebuildRadixTable();
    try {
        (void)context.textBuffer(10);
    } catch (const std::bad_alloc&) {
        context.recordFailure(BigError::OutOfMemory);
    }
    return context.error();
}

void big_library_free(BigContext& context)
{
    context.releaseTextBuffer();
}

void big_create(BigNumber& number)
{
    // Creating and destroying both wipe, so a new number starts at zero.
    number.wipe();
}

void big_destroy(BigNumber& number)
{
    number.wipe();
}

BigError big_copy(BigContext& context, const BigNumber& source, BigNumber& destination)
{
    return run(context, [&] {
        // Self-copy is skipped. Copying into a local first means a copy that throws leaves the
        // destination as it was.
        if (&source != &destination) {
            BigNumber copy(source);
            destination = std::move(copy);
        }
        return BigError::None;
    });
}

BigError big_set_uint(BigContext& context, uint32_t value, BigNumber& number)
{
    return run(context, [&] {
        // 0 becomes an empty magnitude with sign 0, through make.
        number = Access::make(BigLimbs(1, value), false);
        return BigError::None;
    });
}

BigError big_set_int(BigContext& context, int32_t value, BigNumber& number)
{
    return run(context, [&] {
        // Two's complement negation in unsigned arithmetic also covers INT32_MIN.
        uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        // -5 gives magnitude 5 and a negative sign.
        number = Access::make(BigLimbs(1, magnitude), value < 0);
        return BigError::None;
    });
}

BigError big_from_text(BigContext& context, std::string_view text, int radix, BigNumber& number)
{
    return run(context, [&] {
        if (!radix_valid(radix))
            return BigError::InvalidArgument;
        // Leading blanks, then one optional sign, then at least one digit: "", "  " and "-" are
        // all InvalidArgument.
        size_t position = 0;
        while (position < text.size()
               && (text[position] == ' ' || text[position] == '\t' || text[position] == '\n' || text[position] == '\r'))
            ++position;
        bool negative = false;
        if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
            negative = text[position] == '-';
            ++position;
        }
        if (position >= text.size() || digit_value(text[position]) >= radix)
            return BigError::InvalidArgument;
        // Leading zeros are skipped so they cost no folding; "000" leaves an empty magnitude,
        // which is zero.
        while (position < text.size() && text[position] == '0')
            ++position;

        // Whole chunks are folded in with one multiply-add over the limbs each; the bound on the
        // magnitude bounds the work no matter how long the text is.
        const BigRadixChunk& chunk = context.radixChunk(radix);
        BigLimbs magnitude;
        // Computes magnitude × factor + addend in place; a carry grows the number by one limb, but
        // never beyond BIG_MAX_LIMBS.
        auto fold = [&magnitude](BigLimb factor, BigLimb addend) {
            BigLimb carry = kernels::multiply_add_small(magnitude.data(), magnitude.size(), factor, addend);
            if (carry != 0) {
                if (magnitude.size() >= BIG_MAX_LIMBS)
                    throw std::bad_alloc();
                magnitude.push_back(carry);
            }
        };
        // Digits collect in one limb until a chunk is full. pendingPower tracks
        // radix^pendingDigits for a final partial chunk. With 9-digit decimal chunks,
        // "1234567890123" folds 123456789, then 123 with factor 10^4, giving 1234567890123.
        BigLimb pendingValue = 0;
        BigLimb pendingPower = 1;
        int32_t pendingDigits = 0;
        for (; position < text.size(); ++position) {
            int value = digit_value(text[position]);
            if (value >= radix)
                break;
            pendingValue = pendingValue * BigLimb(radix) + BigLimb(value);
            pendingPower *= BigLimb(radix);
            if (++pendingDigits == chunk.digits) {
                fold(chunk.power, pendingValue);
                pendingValue = 0;
                pendingPower = 1;
                pendingDigits = 0;
            }
        }
        if (pendingDigits > 0)
            fold(pendingPower, pendingValue);
        // "-0" gets sign 0 from make.
        number = Access::make(std::move(magnitude), negative);
        return BigError::None;
    });
}

ErrorOr<std::string_view> big_to_text(BigContext& context, const BigNumber& number, int radix)
{
    // An earlier failure is returned as an Error, not as an empty view.
    if (context.error() != BigError::None)
        return failure_text(context);
    if (!radix_valid(radix)) {
        context.recordFailure(BigError::InvalidArgument);
        return failure_text(context);
    }
    try {
        const BigRadixChunk& chunk = context.radixChunk(radix);
        // Each character carries at least floor(log2(radix)) bits; one more for rounding up and
        // one for the sign.
        size_t bitsPerCharacter = 0;
        // floor(log2(radix)): radix 10 gives 3, radix 16 gives 4.
        for (int rest = radix; rest > 1; rest >>= 1)
            ++bitsPerCharacter;
        // With two limbs in radix 10: 64 / 3 + 2 = 23 characters, enough for the 20 digits of 2^64
        // - 1 plus a sign.
        const size_t size = number.limbs().size() * BIG_LIMB_BITS / bitsPerCharacter + 2;
        char* buffer = context.textBuffer(size);

        BigLimbs rest = number.limbs();
        size_t position = size;
        // Zero prints as "0" and never gets a sign, because its sign is 0.
        if (rest.empty())
            buffer[--position] = '0';
        // Characters are written backward from the buffer's end; each division peels off the
        // lowest chunk of digits.
        while (!rest.empty()) {
            BigLimb value = kernels::divide_small(rest.data(), rest.size(), chunk.power);
            kernels::trim(rest);
            if (rest.empty()) {
                // The top chunk: no leading zeros.
                for (; value != 0; value /= BigLimb(radix))
                    buffer[--position] = digit_character(value % BigLimb(radix));
            } else {
                // Lower chunks are padded with zeros to chunk.digits, so inner zero digits
                // survive.
                for (int32_t digit = 0; digit < chunk.digits; ++digit, value /= BigLimb(radix))
                    buffer[--position] = digit_character(value % BigLimb(radix));
            }
        }
        if (number.isNegative())
            buffer[--position] = '-';
        // The view points into the context's buffer; it does not own its characters.
        return std::string_view(buffer + position, size - position);
    } catch (const std::bad_alloc&) {
        context.recordFailure(BigError::OutOfMemory);
        return failure_text(context);
    }
}

BigError big_from_bytes(BigContext& context, const uint8_t* bytes, size_t length, BigNumber& number)
{
    return run(context, [&] {
        size_t first = 0;
        // Leading zero bytes are skipped before the size check, so padding never makes an input
        // too large.
        while (first < length && bytes[first] == 0)
            ++first;
        const size_t significant = length - first;
        // Too many significant bytes count as OutOfMemory, like every other result beyond the
        // bound.
        if (significant > BIG_MAX_LIMBS * sizeof(BigLimb))
            return BigError::OutOfMemory;
        BigLimbs magnitude((significant + sizeof(BigLimb) - 1) / sizeof(BigLimb), 0);
        // Big-endian input: the last byte becomes the lowest byte of limb 0, so bytes {1, 2} give
        // 258.
        for (size_t fromEnd = 0; fromEnd < significant; ++fromEnd) {
            BigLimb byte = bytes[length - 1 - fromEnd];
            magnitude[fromEnd / sizeof(BigLimb)] |= byte << (8 * (fromEnd % sizeof(BigLimb)));
        }
        number = Access::make(std::move(magnitude), false);
        return BigError::None;
    });
}

BigError big_to_bytes(BigContext& context, const BigNumber& number, uint8_t* bytes, size_t length)
{
    return run(context, [&] {
        // Negative numbers, and buffers too small for the bit length, are refused. Otherwise the
        // output is left-padded with zeros to `length`.
        if (number.isNegative() || (number.bitLength() + 7) / 8 > length)
            return BigError::InvalidArgument;
        const BigLimbs& limbs = number.limbs();
        for (size_t fromEnd = 0; fromEnd < length; ++fromEnd) {
            size_t limb = fromEnd / sizeof(BigLimb);
            // The cast keeps only the low byte of the shifted limb; positions past the top limb
            // are 0.
            BigLimb value = limb < limbs.size() ? limbs[limb] >> (8 * (fromEnd % sizeof(BigLimb))) : 0;
            bytes[length - 1 - fromEnd] = static_cast<uint8_t>(value);
        }
        return BigError::None;
    });
}

BigError big_add_digit(BigContext& context, BigNumber& number, uint16_t value)
{
    return run(context, [&] {
        // One spare limb takes the carry, and make trims it when unused.
        BigLimbs magnitude(number.limbs().size() + 1, 0);
        std::copy(number.limbs().begin(), number.limbs().end(), magnitude.begin());
        const BigLimb addend = value;
        kernels::add_into(magnitude.data(), magnitude.size(), &addend, 1);
        number = Access::make(std::move(magnitude), number.isNegative());
        return BigError::None;
    });
}

BigError big_mul_digit(BigContext& context, BigNumber& number, uint16_t value)
{
    return run(context, [&] {
        BigLimbs magnitude(number.limbs());
        BigLimb carry = kernels::multiply_add_small(magnitude.data(), magnitude.size(), value, 0);
        // A non-zero carry becomes a new top limb; make enforces the size bound.
        if (carry != 0)
            magnitude.push_back(carry);
        number = Access::make(std::move(magnitude), number.isNegative());
        return BigError::None;
    });
}

BigError big_div_digit(BigContext& context, BigNumber& number, uint16_t divisor, uint16_t& remainder)
{
    // Cleared before run, so a skipped or failed call leaves the remainder at 0.
    remainder = 0;
    return run(context, [&] {
        if (divisor == 0)
            return BigError::DivisionByZero;
        // Cannot fail once started: the magnitude only shrinks.
        const bool negative = number.isNegative();
        // Divides the number's own limbs in place. The sign is taken first because the limbs are
        // moved into make. -7 by 2 gives -3 with remainder 1.
        BigLimbs& magnitude = Access::limbs(number);
        BigLimb rest = kernels::divide_small(magnitude.data(), magnitude.size(), divisor);
        number = Access::make(std::move(magnitude), negative);
        remainder = static_cast<uint16_t>(rest);
        return BigError::None;
    });
}

BigError big_negate(BigContext& context, const BigNumber& source, BigNumber& destination)
{
    return run(context, [&] {
        // Negating zero gives zero, because make sets sign 0 for an empty magnitude.
        destination = Access::make(source.limbs(), !source.isNegative());
        return BigError::None;
    });
}

int big_compare(const BigNumber& left, const BigNumber& right)
{
    // Signs order first (-1 < 0 < 1). For equal signs the magnitudes decide, reversed for negative
    // numbers.
    if (left.sign() != right.sign())
        return left.sign() > right.sign() ? 1 : -1;
    int order = big_compare_abs(left, right);
    return left.isNegative() ? -order : order;
}

int big_compare_abs(const BigNumber& left, const BigNumber& right)
{
    return kernels::compare(left.limbs().data(), left.limbs().size(), right.limbs().data(), right.limbs().size());
}

bool big_is_even(const BigNumber& number)
{
    // Zero has no limbs and counts as even; otherwise the low bit of limb 0 decides.
    return number.isZero() || (number.limbs()[0] & 1) == 0;
}

BigError big_add(BigContext& context, const BigNumber& left, const BigNumber& right, BigNumber& result)
{
    return run(context, [&] {
        result = signed_add(left, left.isNegative(), right, right.isNegative());
        return BigError::None;
    });
}

BigError big_sub(BigContext& context, const BigNumber& left, const BigNumber& right, BigNumber& result)
{
    return run(context, [&] {
        // Subtraction is addition with the right operand's sign flipped.
        result = signed_add(left, left.isNegative(), right, !right.isNegative());
        return BigError::None;
    });
}

BigError big_mul(BigContext& context, const BigNumber& left, const BigNumber& right, BigNumber& result)
{
    return run(context, [&] {
        bool negative = left.isNegative() != right.isNegative();
        result = Access::make(magnitude_multiply(left.limbs(), right.limbs()), negative);
        return BigError::None;
    });
}

BigError big_divmod(BigContext& context, const BigNumber& dividend, const BigNumber& divisor, BigNumber& quotient,
                    BigNumber& remainder)
{
    return run(context, [&] {
        if (divisor.isZero())
            return BigError::DivisionByZero;
        // A single object for both outputs is refused, because one result would overwrite the
        // other.
        if (&quotient == &remainder)
            return BigError::InvalidArgument;
        BigLimbs quotientLimbs;
        BigLimbs remainderLimbs;
        magnitude_divide(dividend.limbs(), divisor.limbs(), quotientLimbs, remainderLimbs);
        // Built before either output is written: the outputs may be the operands.
        BigNumber quotientValue = Access::make(std::move(quotientLimbs), dividend.isNegative() != divisor.isNegative());
        BigNumber remainderValue = Access::make(std::move(remainderLimbs), dividend.isNegative());
        quotient = std::move(quotientValue);
        remainder = std::move(remainderValue);
        return BigError::None;
    });
}

BigError big_powmod(BigContext& context, const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus,
                    BigNumber& result)
{
    return run(context, [&] {
        if (exponent.isNegative())
            return BigError::InvalidArgument;
        // A zero exponent gives 1 before the modulus is looked at, even for modulus 0 or 1.
        if (exponent.isZero()) {
            result = Access::make(BigLimbs(1, 1), false);
            return BigError::None;
        }
        if (modulus.isZero())
            return BigError::DivisionByZero;
        const BigLimbs& modulusLimbs = modulus.limbs();
        // Powers are taken from |base|; the result is negative only for a negative base with an
        // odd exponent.
        const bool negative = base.isNegative() && (exponent.limbs()[0] & 1) != 0;
        BigLimbs power;
        // Modulus 1 leaves `power` empty, so the result is 0.
        if (modulusLimbs.size() > 1 || modulusLimbs[0] > 1) {
            // Reduced below the modulus first, as both power helpers require.
            BigLimbs reduced = magnitude_modulo(base.limbs(), modulusLimbs);
            // An odd modulus uses Montgomery multiplication; an even one falls back to long
            // division after every product.
            if ((modulusLimbs[0] & 1) != 0)
                power = montgomery_power(context, reduced, exponent.limbs(), modulusLimbs);
            else
                power = plain_power(context, reduced, exponent.limbs(), modulusLimbs);
        }
        result = Access::make(std::move(power), negative);
        return BigError::None;
    });
}

} // namespace devadire
