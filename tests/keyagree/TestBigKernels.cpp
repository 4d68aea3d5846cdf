#include "keyagree/BigKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace devadire;
using namespace devadire::big_kernels;

namespace {

__extension__ typedef unsigned __int128 DoubleWord;

// One word at a time, the way it is done on paper.
BigWord referenceMultiplyAddRow(std::vector<BigWord>& sum, const std::vector<BigWord>& row, BigWord digit)
{
    BigWord carry = 0;
    for (size_t index = 0; index < row.size(); ++index) {
        const DoubleWord total = DoubleWord(row[index]) * digit + sum[index] + carry;
        sum[index] = static_cast<BigWord>(total);
        carry = static_cast<BigWord>(total >> 64);
    }
    return carry;
}

enum class Fill { Random, AllOnes, Zeros };

std::vector<BigWord> words(size_t length, Fill fill, std::mt19937_64& random)
{
    std::vector<BigWord> result(length, fill == Fill::AllOnes ? ~BigWord(0) : 0);
    if (fill == Fill::Random) {
        for (auto& word : result)
            word = random();
    }
    return result;
}

} // namespace

// Lengths on both sides of the groups of four the fast row works in, with values that make every
// carry as large as it gets (all ones) as well as random ones.
TEST(BigKernels, MultiplyAddRowMatchesWordByWord)
{
    std::mt19937_64 random(5);
    struct Case
    {
        const char* name;
        Fill sum;
        Fill row;
        BigWord digit;
    };
    const Case cases[] = {
        {"random", Fill::Random, Fill::Random, 0x9E3779B97F4A7C15u},
        {"all ones", Fill::AllOnes, Fill::AllOnes, ~BigWord(0)},
        {"zero sum", Fill::Zeros, Fill::AllOnes, ~BigWord(0)},
        {"zero digit", Fill::Random, Fill::Random, 0},
    };
    for (const Case& c : cases) {
        for (size_t length = 0; length <= 37; ++length) {
            SCOPED_TRACE(std::string(c.name) + ", length " + std::to_string(length));
            std::vector<BigWord> sum = words(length, c.sum, random);
            const std::vector<BigWord> row = words(length, c.row, random);
            std::vector<BigWord> expected = sum;
            const BigWord expectedCarry = referenceMultiplyAddRow(expected, row, c.digit);
            EXPECT_EQ(multiply_add_row(sum.data(), row.data(), length, c.digit), expectedCarry);
            EXPECT_EQ(sum, expected);
        }
    }
}

// The square is computed apart from the product; both must agree for every modulus length,
// including values next to the modulus.
TEST(BigKernels, MontgomerySquareMatchesMultiply)
{
    std::mt19937_64 random(9);
    for (size_t length : {1u, 2u, 3u, 4u, 5u, 8u, 13u, 32u, 33u}) {
        std::vector<BigWord> modulus = words(length, Fill::Random, random);
        modulus[0] |= 1;
        modulus[length - 1] |= BigWord(1) << 63;
        const BigWord factor = montgomery_factor(modulus[0]);
        std::vector<BigWord> largest = modulus;
        largest[0] -= 1; // modulus - 1
        std::vector<BigWord> small = words(length, Fill::Random, random);
        small[length - 1] >>= 1;
        for (const auto* value : {&largest, &small}) {
            SCOPED_TRACE(std::to_string(length) + " words" + (value == &largest ? ", modulus - 1" : ""));
            std::vector<BigWord> work(2 * length);
            std::vector<BigWord> squared(length);
            std::vector<BigWord> multiplied(length);
            montgomery_square(value->data(), modulus.data(), length, factor, squared.data(), work.data());
            montgomery_multiply(value->data(), value->data(), modulus.data(), length, factor, multiplied.data(),
                                work.data());
            EXPECT_EQ(squared, multiplied);
        }
    }
}
