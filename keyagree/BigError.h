#pragma once

#include <cstdint>

namespace devadire {

// Result of every big-number operation that can fail. The first failure in a BigContext sticks:
// later operations on that context do nothing and return it again (see BigContext).
enum class [[nodiscard]] BigError : int32_t{
    None = 0,
    // The heap was exhausted, or a number would have grown beyond BIG_MAX_BITS.
    OutOfMemory = 1,
    DivisionByZero = 2,
    // Radix outside 2..36, text without a digit, quotient and remainder given as the same number,
    // a negative exponent, or a number that does not fit the byte block it is written to.
    InvalidArgument = 3,
};

} // namespace devadire
