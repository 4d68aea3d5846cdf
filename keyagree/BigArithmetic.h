#pragma once

#include "keyagree/BigContext.h"
#include "keyagree/BigError.h"
#include "keyagree/BigNumber.h"
#include "platform/ErrorOr.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Signed multi-precision arithmetic for the Diffie-Hellman key agreement.
//
// Every operation that can fail takes the BigContext of the computation and returns a BigError.
// When the context already holds an error the operation changes nothing and returns it; otherwise
// it returns the context's error after the work, which is the operation's own failure if it
// failed. A failed operation leaves its results unchanged. Results may be the same objects as
// operands unless stated otherwise.
namespace devadire {

// The text that stands for a number once the context holds an error. big_to_text() reports it as
// its Error message, never as a value.
inline constexpr std::string_view BIG_ERROR_TEXT = "(big_errno != 0, something has gone wrong)";

// The sticky error of a context (0 when none).
BigError big_errno(const BigContext& context);

// Rebuilds the radix table and prepares the text buffer. The sticky error is kept: a context that
// failed stays failed; start a new BigContext for a new computation.
BigError big_library_init(BigContext& context);
// Wipes and releases the text buffer; the context stays usable.
void big_library_free(BigContext& context);

// Makes the number zero.
void big_create(BigNumber& number);
// Wipes the number's limbs (WipeBuffer) and releases them; the number is zero afterwards. Use it for
// private exponents as soon as they are no longer needed.
void big_destroy(BigNumber& number);

BigError big_copy(BigContext& context, const BigNumber& source, BigNumber& destination);
BigError big_set_uint(BigContext& context, uint32_t value, BigNumber& number);
BigError big_set_int(BigContext& context, int32_t value, BigNumber& number);

// Parses text in radix 2..36: optional blanks, tabs, line feeds and carriage returns, an optional
// "-" or "+", then digits 0-9 and letters A-Z in either case. Parsing stops without error at the
// first character that is not a digit of the radix. Fails with InvalidArgument for a radix outside
// 2..36 or when no digit follows the sign, and with OutOfMemory when the value exceeds
// BIG_MAX_BITS. Leading zeros cost no memory; work is linear in the text length.
BigError big_from_text(BigContext& context, std::string_view text, int radix, BigNumber& number);

// Formats the number in radix 2..36: upper-case letters, no leading zeros, "-" before a negative
// value, "0" for zero. The text lives in the context's buffer until the next big_to_text() or
// big_library_free() on the context, which wipe it. When the context holds an error (or the radix
// is invalid, which records InvalidArgument) the result is an Error whose message is BIG_ERROR_TEXT.
ErrorOr<std::string_view> big_to_text(BigContext& context, const BigNumber& number, int radix);

// Reads `length` bytes as an unsigned big-endian number (most significant byte first). Leading
// zero bytes are skipped; more than BIG_MAX_BITS significant bits fail with OutOfMemory.
BigError big_from_bytes(BigContext& context, const uint8_t* bytes, size_t length, BigNumber& number);
// Writes the magnitude of a non-negative number as exactly `length` big-endian bytes, padded with
// leading zero bytes. A negative number or one that does not fit fails with InvalidArgument; on
// failure the bytes are not touched.
BigError big_to_bytes(BigContext& context, const BigNumber& number, uint8_t* bytes, size_t length);

// In-place operations on the magnitude; the sign is kept (zero becomes positive when it grows,
// and a magnitude that becomes zero gets sign 0).
BigError big_add_digit(BigContext& context, BigNumber& number, uint16_t value);
BigError big_mul_digit(BigContext& context, BigNumber& number, uint16_t value);
// Divides the magnitude and stores the remainder of the magnitude in `remainder`. A divisor of 0
// fails with DivisionByZero (remainder set to 0).
BigError big_div_digit(BigContext& context, BigNumber& number, uint16_t divisor, uint16_t& remainder);

BigError big_negate(BigContext& context, const BigNumber& source, BigNumber& destination);

// Three-way comparisons: positive, negative or 0. These cannot fail and ignore the context state.
int big_compare(const BigNumber& left, const BigNumber& right);
int big_compare_abs(const BigNumber& left, const BigNumber& right);
bool big_is_even(const BigNumber& number);

BigError big_add(BigContext& context, const BigNumber& left, const BigNumber& right, BigNumber& result);
BigError big_sub(BigContext& context, const BigNumber& left, const BigNumber& right, BigNumber& result);
BigError big_mul(BigContext& context, const BigNumber& left, const BigNumber& right, BigNumber& result);

// Truncating division: quotient rounded toward zero, remainder with the dividend's sign (0 when
// exact), so dividend = quotient × divisor + remainder and |remainder| < |divisor|. A zero divisor
// fails with DivisionByZero; quotient and remainder given as the same number fail with
// InvalidArgument.
BigError big_divmod(BigContext& context, const BigNumber& dividend, const BigNumber& divisor, BigNumber& quotient,
                    BigNumber& remainder);

// result = base^exponent mod modulus, the remainder taking the sign of base^exponent as in
// big_divmod(). An exponent of 0 gives 1 for every modulus (no reduction); a modulus of ±1 with a
// positive exponent gives 0. A zero modulus with a positive exponent fails with DivisionByZero and
// a negative exponent with InvalidArgument. Odd moduli use Montgomery multiplication with a fixed
// 4-bit window whose sequence of steps depends only on the exponent's length. Temporaries are
// wiped. Calls the context's message pump between steps.
BigError big_powmod(BigContext& context, const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus,
                    BigNumber& result);

} // namespace devadire
