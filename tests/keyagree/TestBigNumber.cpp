/*
 * Tests the integer layer used for key agreement: text parsing and formatting in radices 2 to 36,
 * signed addition, subtraction and multiplication, truncating division, single-digit operations,
 * modular exponentiation, big-endian byte blocks, the size bound and the sticky error state of
 * BigContext. The fixture BigNumberTest owns one BigContext, m_context, and wraps each library
 * call so that an error other than None is recorded as a test failure while the result is still
 * returned by value; checks can then nest calls such as add(mul(q, d), r). Results are compared
 * against values found apart from the library: a plain digit formatter for 64-bit values, a
 * square-and-multiply exponentiation built on multiplication and division, known answers, and the
 * group prime rebuilt from π. Tests that expect a failure make a fresh local BigContext, because
 * the first error stays in a context and blocks every later call on it.
 */
#include "keyagree/BigArithmetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace devadire {
// Gives googletest a readable form of BigError in failure messages by printing the enum's integer
// value. It sits in namespace devadire so that argument-dependent lookup finds it for that type.
void PrintTo(BigError error, std::ostream* out)
{
    *out << "BigError(" << static_cast<int>(error) << ")";
}
} // namespace devadire

using namespace devadire;

namespace {

// RFC 3526, section 3: the 2048-bit MODP group (group 14) prime.
const std::string GROUP14_PRIME = "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B2251"
                                  "4A08798E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C"
                                  "42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007C"
                                  "B8A163BF0598DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED52907"
                                  "7096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3BE39E772C180E86039B2783A2EC"
                                  "07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA051015728E5A8AAC"
                                  "AA68FFFFFFFFFFFFFFFF";

// Lets the tests check that parsing accepts lower-case letters, while the formatter writes upper
// case.
std::string lowerCase(std::string text)
{
    // Each character is passed as unsigned char because std::tolower on a negative char value is
    // undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Digits of an unsigned 64-bit value, computed apart from the library for comparison.
std::string referenceText(uint64_t value, int radix)
{
    // The index is value % radix, so this table serves every radix up to 36; for example 35 in
    // radix 36 gives "Z", and 36 gives "10".
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text;
    // A do-while loop, so the value 0 still yields "0" rather than an empty string. Digits come
    // out least significant first, hence each one is inserted at the front.
    do {
        text.insert(text.begin(), digits[value % uint64_t(radix)]);
        value /= uint64_t(radix);
    } while (value != 0);
    return text;
}

// xorshift64: fixed, reproducible operands.
class Generator
{
public:
    // One xorshift step with shifts 13, 7 and 17. The map is invertible, so a non-zero state never
    // becomes zero; the result is bits 16 to 47 of the state.
    uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<uint32_t>(m_state >> 16);
    }

    // Limbs mixing random values with the patterns that stress carries and quotient estimates.
    std::vector<uint8_t> limbBytes(size_t limbs)
    {
        // Choices 0 to 4 out of 8 pick one of these patterns (all ones, zero, top bit alone, one,
        // all but the top bit); choices 5 to 7 draw a random limb.
        static const uint32_t PATTERNS[] = {0xFFFFFFFFu, 0x00000000u, 0x80000000u, 0x00000001u, 0x7FFFFFFFu};
        std::vector<uint8_t> bytes;
        for (size_t index = 0; index < limbs; ++index) {
            uint32_t choice = next() % 8;
            uint32_t limb = choice < 5 ? PATTERNS[choice] : next();
            // The most significant limb is kept non-zero so the number really has the requested
            // count of limbs. A zero there is replaced by a value with its top bit set.
            if (index == 0 && limb == 0)
                limb = 0x80000000u | next();
            // Bytes are written high first, the big-endian order big_from_bytes reads (see
            // BigEndianByteBlocks).
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<uint8_t>(limb >> shift));
        }
        return bytes;
    }

private:
    // A fixed non-zero seed: every Generator instance produces the same sequence, so each test
    // that makes its own Generator is reproducible and does not depend on the order the tests run
    // in.
    uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

class BigNumberTest : public ::testing::Test
{
protected:
    // Texts default to radix 16. A parse failure is recorded as a non-fatal expectation carrying
    // the text, and the number is returned as it stands, so the test keeps running.
    BigNumber parse(const std::string& text, int radix = 16)
    {
        BigNumber number;
        EXPECT_EQ(big_from_text(m_context, text, radix, number), BigError::None) << text;
        return number;
    }

    // big_to_text returns either the text or an error object. On failure this records the error
    // message and returns an empty string, so the caller's comparison fails as well.
    std::string format(const BigNumber& number, int radix = 16)
    {
        auto text = big_to_text(m_context, number, radix);
        if (text.isError()) {
            ADD_FAILURE() << text.error().message;
            return {};
        }
        return std::string(text.value());
    }

    // The sign is applied after reading the magnitude, using big_negate with the same object as
    // input and output.
    BigNumber fromBytes(const std::vector<uint8_t>& bytes, bool negative = false)
    {
        BigNumber number;
        EXPECT_EQ(big_from_bytes(m_context, bytes.data(), bytes.size(), number), BigError::None);
        if (negative) {
            EXPECT_EQ(big_negate(m_context, number, number), BigError::None);
        }
        return number;
    }

    // These wrappers each write into a fresh BigNumber and return it, so operands are never
    // aliased with the result here; aliasing is tested separately in ResultsMayBeTheOperands.
    BigNumber sub(const BigNumber& left, const BigNumber& right)
    {
        BigNumber result;
        EXPECT_EQ(big_sub(m_context, left, right, result), BigError::None);
        return result;
    }

    BigNumber add(const BigNumber& left, const BigNumber& right)
    {
        BigNumber result;
        EXPECT_EQ(big_add(m_context, left, right, result), BigError::None);
        return result;
    }

    BigNumber mul(const BigNumber& left, const BigNumber& right)
    {
        BigNumber result;
        EXPECT_EQ(big_mul(m_context, left, right, result), BigError::None);
        return result;
    }

    BigNumber powmod(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus)
    {
        BigNumber result;
        EXPECT_EQ(big_powmod(m_context, base, exponent, modulus, result), BigError::None);
        return result;
    }

    // Checks dividend = quotient × divisor + remainder with |remainder| < |divisor| and the
    // remainder's sign that of the dividend (or 0): this determines quotient and remainder.
    void expectDivisionIdentity(const BigNumber& dividend, const BigNumber& divisor)
    {
        BigNumber quotient;
        BigNumber remainder;
        // ASSERT stops only this helper when the division fails, so the checks below never read
        // quotient and remainder left unset.
        ASSERT_EQ(big_divmod(m_context, dividend, divisor, quotient, remainder), BigError::None);
        EXPECT_EQ(big_compare(add(mul(quotient, divisor), remainder), dividend), 0);
        // big_compare_abs below zero means |remainder| < |divisor|, independent of the signs.
        EXPECT_LT(big_compare_abs(remainder, divisor), 0);
        // Zero is tested first because a zero remainder has sign 0, which differs from the sign of
        // any non-zero dividend.
        EXPECT_TRUE(remainder.isZero() || remainder.sign() == dividend.sign());
    }

    // Square-and-multiply from the lowest bit with a division after every product, built only on
    // big_mul, big_divmod and big_div_digit.
    BigNumber referencePowmod(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus)
    {
        BigNumber result;
        // The product starts at 1, so exponent 0 returns 1 without any reduction.
        EXPECT_EQ(big_set_uint(m_context, 1, result), BigError::None);
        BigNumber square = base;
        BigNumber rest = exponent;
        BigNumber quotient;
        while (!rest.isZero()) {
            uint16_t bit = 0;
            // Dividing rest by 2 in place yields its lowest bit as the remainder. For exponent 5
            // (binary 101) the bits come out 1, 0, 1, so result becomes base^1 × base^4.
            EXPECT_EQ(big_div_digit(m_context, rest, 2, bit), BigError::None);
            if (bit != 0) {
                EXPECT_EQ(big_mul(m_context, result, square, result), BigError::None);
                // The quotient is thrown away and the remainder is written back into result, which
                // needs the library to accept the remainder object being the dividend. The
                // remainder keeps the dividend's sign, so a negative base gives the same signed
                // results as big_powmod.
                EXPECT_EQ(big_divmod(m_context, result, modulus, quotient, result), BigError::None);
            }
            EXPECT_EQ(big_mul(m_context, square, square, square), BigError::None);
            EXPECT_EQ(big_divmod(m_context, square, modulus, quotient, square), BigError::None);
        }
        return result;
    }

    // googletest builds a new fixture for every test, so each TEST_F starts with a new context
    // with no error stored.
    BigContext m_context;
};

TEST_F(BigNumberTest, ParsesBlanksSignsLeadingZerosAndStopsAtTheFirstNonDigit)
{
    struct Case
    {
        std::string text;
        int radix;
        std::string decimal;
        int32_t sign;
    };
    // Parsing skips blanks and one sign, then reads digits up to the first character that is no
    // digit in the radix. "0x1F" therefore reads only the "0", and "19" in radix 8 reads only "1".
    const Case cases[] = {
        {"0", 10, "0", 0},
        {"000", 10, "0", 0},
        {"-0", 10, "0", 0},
        {"  +1f", 16, "31", 1},
        {"12G", 16, "18", 1}, // G is no hexadecimal digit: the rest is ignored
        {"0x1F", 16, "0", 0}, // x has the value 33
        {"19", 8, "1", 1},
        {"\t\r\n -ff", 16, "-255", -1},
        {"-000123", 10, "-123", -1},
        {"zZ", 36, "1295", 1},
        {"101", 2, "5", 1},
        {"1111111111111111", 2, "65535", 1}, // one full 15-digit chunk and one pending digit
        {"100000000", 16, "4294967296", 1}, // carry into a second limb
        {"FFFFFFFFFFFFFFFF", 16, "18446744073709551615", 1},
        // 2^64; radix 36 text computed with Python 3 integers.
        {"3w5e11264sgsg", 36, "18446744073709551616", 1},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        BigNumber number = parse(item.text, item.radix);
        // Every result is checked through its decimal text, so the radix of the input plays no
        // part in the comparison.
        EXPECT_EQ(format(number, 10), item.decimal);
        // Zero has sign 0 even when written "-0" or "-000".
        EXPECT_EQ(number.sign(), item.sign);
    }
}

TEST_F(BigNumberTest, TextWithoutDigitOrBadRadixFailsAndLeavesTheNumber)
{
    struct Case
    {
        std::string text;
        int radix;
    };
    // Each case lacks a digit after the optional blanks and sign, puts a blank or a second sign
    // before the digits, or uses a radix outside 2 to 36.
    const Case cases[] = {
        {"xyz", 16}, {"", 10},  {"   ", 10}, {"-", 10}, {"+ 1", 10}, {"- 1", 10},
        {"--1", 10}, {"G", 16}, {"1", 1},    {"1", 37}, {"1", 0},    {"1", -16},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text + " radix " + std::to_string(item.radix));
        // A fresh context per case, since each expected failure would otherwise stick and turn the
        // next case's parse into a repeat of the old error.
        BigContext context;
        BigNumber number;
        // -7 is stored first to show that the failed parse leaves the number unchanged: a negative
        // sign and a single limb holding the magnitude 7.
        ASSERT_EQ(big_set_int(context, -7, number), BigError::None);
        EXPECT_EQ(big_from_text(context, item.text, item.radix, number), BigError::InvalidArgument);
        EXPECT_EQ(big_errno(context), BigError::InvalidArgument);
        EXPECT_EQ(number.sign(), -1);
        ASSERT_EQ(number.limbs().size(), 1u);
        EXPECT_EQ(number.limbs()[0], 7u);
    }
}

TEST_F(BigNumberTest, FormatsKnownTexts)
{
    struct Case
    {
        std::string decimal;
        int radix;
        std::string text;
    };
    // Expected texts computed with Python 3 integers.
    const Case cases[] = {
        {"0", 2, "0"},
        {"0", 10, "0"},
        {"0", 16, "0"},
        {"0", 36, "0"},
        {"-255", 16, "-FF"},
        {"1295", 36, "ZZ"},
        {"32768", 2, "1000000000000000"}, // zeros inside a full chunk are kept
        {"18446744073709551616", 36, "3W5E11264SGSG"},
        {"18446744073709551616", 3, "11112220022122120101211020120210210211221"},
        {"18446744073709551615", 7, "45012021522523134134601"},
        {"1267650600228229401496703205376", 2, "1" + std::string(100, '0')}, // 2^100
        {"-1267650600228229401496703205376", 16, "-1" + std::string(25, '0')},
    };
    // Each decimal is parsed and written in the target radix; letters appear in upper case.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.decimal + " radix " + std::to_string(item.radix));
        EXPECT_EQ(format(parse(item.decimal, 10), item.radix), item.text);
    }
}

TEST_F(BigNumberTest, EveryRadixAgreesWithAReferenceAndRoundTrips)
{
    // The values sit on both sides of digit-count and word boundaries: 35 and 36 in radix 36, 2^16
    // - 1 and 2^16, 2^32 - 1 and 2^32, and the largest 64-bit value.
    const uint64_t values[] = {1, 35, 36, 65535, 65536, 4294967295u, 4294967296u, 10000000000000000000u, UINT64_MAX};
    const BigNumber prime = parse(GROUP14_PRIME);
    BigNumber negativePrime;
    ASSERT_EQ(big_negate(m_context, prime, negativePrime), BigError::None);
    for (int radix = BigContext::MIN_RADIX; radix <= BigContext::MAX_RADIX; ++radix) {
        SCOPED_TRACE("radix " + std::to_string(radix));
        for (uint64_t value : values) {
            std::vector<uint8_t> bytes;
            // Each value becomes 8 big-endian bytes, so the library reads it through
            // big_from_bytes and not through its own text parser.
            for (int shift = 56; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<uint8_t>(value >> shift));
            BigNumber number = fromBytes(bytes);
            const std::string expected = referenceText(value, radix);
            EXPECT_EQ(format(number, radix), expected);
            // Parsing the lower-case reference text must give back the same number.
            EXPECT_EQ(big_compare(parse(lowerCase(expected), radix), number), 0);
        }
        // The cast gives both pointers the type const BigNumber*, which the braced list needs to
        // deduce one element type.
        for (const BigNumber* number : {&prime, static_cast<const BigNumber*>(&negativePrime)})
            EXPECT_EQ(big_compare(parse(format(*number, radix), radix), *number), 0);
    }
}

TEST_F(BigNumberTest, LongHexTextWithLeadingZerosFormatsBackWithoutThemInUpperCase)
{
    // Six leading hex digits are dropped, and six zeros put in their place keep the text at 512
    // characters while making it start with zeros.
    const std::string digits = GROUP14_PRIME.substr(6);
    const std::string text = "000000" + lowerCase(digits);
    ASSERT_EQ(text.size(), 512u);
    // The formatted text has no leading zeros and is in upper case, so it must equal the digits
    // without the zeros.
    EXPECT_EQ(format(parse(text)), digits);
}

TEST_F(BigNumberTest, FirstFailureSticksAndFormatsAsTheFixedText)
{
    struct Case
    {
        const char* name;
        // std::function lets lambdas with different bodies share one array of cases.
        std::function<BigError(BigContext&)> fail;
        BigError expected;
    };
    const Case cases[] = {
        {"division by zero",
         [](BigContext& context) {
             BigNumber seven, zero, quotient, remainder;
             (void)big_set_uint(context, 7, seven);
             // A default-constructed BigNumber has the value zero, so this divides 7 by zero.
             return big_divmod(context, seven, zero, quotient, remainder);
         },
         BigError::DivisionByZero},
        {"quotient and remainder the same",
         [](BigContext& context) {
             BigNumber seven, two, both;
             (void)big_set_uint(context, 7, seven);
             (void)big_set_uint(context, 2, two);
             // Passing one object for both quotient and remainder is rejected with
             // InvalidArgument.
             return big_divmod(context, seven, two, both, both);
         },
         BigError::InvalidArgument},
        {"digit division by zero",
         [](BigContext& context) {
             BigNumber seven;
             (void)big_set_uint(context, 7, seven);
             // The remainder is set to 1 beforehand to show the failed division writes 0 into it.
             uint16_t remainder = 1;
             BigError error = big_div_digit(context, seven, 0, remainder);
             EXPECT_EQ(remainder, 0);
             return error;
         },
         BigError::DivisionByZero},
        {"formatting in radix 37",
         [](BigContext& context) {
             // big_to_text returns no BigError, so the lambda reports the code stored in the
             // context.
             auto text = big_to_text(context, BigNumber(), 37);
             EXPECT_TRUE(text.isError());
             return big_errno(context);
         },
         BigError::InvalidArgument},
        {"negative exponent",
         [](BigContext& context) {
             BigNumber two, exponent, modulus, result;
             (void)big_set_uint(context, 2, two);
             (void)big_set_int(context, -1, exponent);
             (void)big_set_uint(context, 7, modulus);
             return big_powmod(context, two, exponent, modulus, result);
         },
         BigError::InvalidArgument},
        {"zero modulus",
         [](BigContext& context) {
             BigNumber two, result;
             (void)big_set_uint(context, 2, two);
             // A zero modulus fails here with exponent 2; with exponent 0 it succeeds and gives 1
             // (see PowmodSmallCases).
             return big_powmod(context, two, two, BigNumber(), result);
         },
         BigError::DivisionByZero},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        BigContext context;
        BigNumber kept;
        // kept holds 5 before the failure, to show the later calls below do not change it.
        ASSERT_EQ(big_set_uint(context, 5, kept), BigError::None);
        EXPECT_EQ(item.fail(context), item.expected);

        // Later operations do nothing and report the first failure.
        BigNumber one;
        // kept - kept would be 0 if it ran; the call only reports the stored error.
        EXPECT_EQ(big_sub(context, kept, kept, kept), item.expected);
        EXPECT_EQ(big_from_text(context, "1", 10, one), item.expected);
        // Even a fresh set-up of the context reports the stored error and does not clear it.
        EXPECT_EQ(big_library_init(context), item.expected);
        EXPECT_EQ(big_errno(context), item.expected);
        EXPECT_TRUE(one.isZero());
        EXPECT_EQ(big_compare(kept, kept), 0);
        ASSERT_EQ(kept.limbs().size(), 1u);
        EXPECT_EQ(kept.limbs()[0], 5u);
        auto text = big_to_text(context, kept, 10);
        ASSERT_TRUE(text.isError());
        // After any failure the formatter returns this fixed message in place of the number's
        // text.
        EXPECT_EQ(text.error().message, "(big_errno != 0, something has gone wrong)");

        // A new computation starts clean.
        BigContext next;
        BigNumber value;
        // Only a new context clears the state: the same parse that failed above now succeeds.
        EXPECT_EQ(big_from_text(next, "1", 10, value), BigError::None);
    }
}

TEST_F(BigNumberTest, SubtractionAndAdditionAcrossSignsAndLimbs)
{
    struct Case
    {
        std::string left;
        std::string right;
        std::string difference;
    };
    // The cases cover a borrow across one and several limbs, a carry into a new limb, zero on
    // either side and every combination of signs.
    const Case cases[] = {
        {"100000000", "1", "FFFFFFFF"},
        {"10000000000000000", "1", "FFFFFFFFFFFFFFFF"},
        {"FFFFFFFFFFFFFFFF", "-1", "10000000000000000"},
        {"-FFFFFFFF", "1", "-100000000"},
        {"0", "5", "-5"},
        {"0", "-5", "5"},
        {"5", "0", "5"},
        {"5", "5", "0"},
        {"-5", "-5", "0"},
        {"3", "5", "-2"},
        {"-3", "5", "-8"},
        {"3", "-5", "8"},
        {"-3", "-5", "2"},
        {"-5", "-3", "-2"},
        {"1" + std::string(40, '0'), "1", std::string(40, 'F')},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.left + " - " + item.right);
        const BigNumber left = parse(item.left);
        const BigNumber right = parse(item.right);
        const BigNumber difference = sub(left, right);
        EXPECT_EQ(format(difference), item.difference);
        // A difference of zero must also carry sign 0.
        EXPECT_EQ(difference.isZero(), difference.sign() == 0);
        // The difference is checked both by adding right back and by adding the negation of right
        // to left.
        EXPECT_EQ(big_compare(add(difference, right), left), 0);
        BigNumber negated;
        ASSERT_EQ(big_negate(m_context, right, negated), BigError::None);
        EXPECT_EQ(big_compare(add(left, negated), difference), 0);
    }
}

TEST_F(BigNumberTest, MultiplicationKnownProducts)
{
    struct Case
    {
        std::string left;
        std::string right;
        std::string product;
    };
    // Products computed with Python 3 integers.
    const Case cases[] = {
        {"0", "-5", "0"},
        {"1", "-5", "-5"},
        {"-1", "-5", "5"},
        {"FFFFFFFF", "FFFFFFFF", "FFFFFFFE00000001"},
        {"-100000000", "100000000", "-10000000000000000"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFE0000000000000001"},
        {"10000000000000001", "FFFFFFFFFFFFFFFF", std::string(32, 'F')},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.left + " * " + item.right);
        const BigNumber left = parse(item.left);
        const BigNumber right = parse(item.right);
        const BigNumber product = mul(left, right);
        EXPECT_EQ(format(product), item.product);
        // Multiplication must give the same product with the operands swapped.
        EXPECT_EQ(big_compare(mul(right, left), product), 0);
        // A zero left operand is skipped because dividing by zero would store an error in
        // m_context and make every later case fail.
        if (!left.isZero()) {
            BigNumber quotient;
            BigNumber remainder;
            ASSERT_EQ(big_divmod(m_context, product, left, quotient, remainder), BigError::None);
            EXPECT_EQ(big_compare(quotient, right), 0);
            EXPECT_TRUE(remainder.isZero());
        }
    }
}

TEST_F(BigNumberTest, DivisionKnownQuotientsAndRemainders)
{
    struct Case
    {
        std::string dividend;
        std::string divisor;
        std::string quotient;
        std::string remainder;
    };
    // Truncating division rounds the quotient toward zero, so a negative result never rounds down:
    // -7 / 2 gives -3 rather than -4.
    const Case cases[] = {
        // Truncating division: the remainder takes the dividend's sign.
        {"7", "2", "3", "1"},
        {"-7", "2", "-3", "-1"},
        {"7", "-2", "-3", "1"},
        {"-7", "-2", "3", "-1"},
        {"5", "5", "1", "0"},
        {"-5", "5", "-1", "0"},
        {"3", "5", "0", "3"},
        {"-3", "5", "0", "-3"},
        {"0", "5", "0", "0"},
        {"FFFFFFFFFFFFFFFFFFFFFFFF", "100000000", "FFFFFFFFFFFFFFFF", "FFFFFFFF"},
        // Multi-limb operands: a number by itself, and a smaller magnitude by a larger one.
        {GROUP14_PRIME, GROUP14_PRIME, "1", "0"},
        {"-" + GROUP14_PRIME, GROUP14_PRIME, "-1", "0"},
        {"FFFFFFFFFFFFFFFFFFFF", GROUP14_PRIME, "0", "FFFFFFFFFFFFFFFFFFFF"},
        {"-" + GROUP14_PRIME.substr(1), GROUP14_PRIME, "0", "-" + GROUP14_PRIME.substr(1)},
        // Python 3 integers: a single-limb divisor.
        {"123456789ABCDEF0123456789", "FFFF", "123468AD0369E259F48E4", "B06D"},
        // Test cases of divmnu64 in Warren, Hacker's Delight (2nd ed., section 9-2), results checked
        // with Python 3: the first needs the add-back step, the second a multiply-and-subtract
        // that does not fit a signed limb.
        {"800000000000000000000003", "200000000000000000000001", "3", "200000000000000000000000"},
        {"7FFFFFFF800000000000000000000000", "800000000000000000000001", "FFFFFFFE", "7FFFFFFFFFFFFFFF00000002"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.dividend + " / " + item.divisor);
        BigNumber quotient;
        BigNumber remainder;
        ASSERT_EQ(big_divmod(m_context, parse(item.dividend), parse(item.divisor), quotient, remainder),
                  BigError::None);
        EXPECT_EQ(format(quotient), item.quotient);
        EXPECT_EQ(format(remainder), item.remainder);
        // Zero quotients and remainders must have sign 0, including when the dividend is negative.
        EXPECT_EQ(quotient.isZero(), quotient.sign() == 0);
        EXPECT_EQ(remainder.isZero(), remainder.sign() == 0);
    }
}

TEST_F(BigNumberTest, DivisionIdentityHoldsForPatternedOperands)
{
    Generator generator;
    // Pairs of dividend and divisor sizes in limbs, from single limbs up to 129 by 64, including
    // equal sizes and a dividend one limb longer than the divisor.
    const size_t sizes[][2]
        = {{1, 1}, {2, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 4}, {8, 3}, {9, 9}, {128, 64}, {129, 64}, {64, 63}};
    for (const auto& size : sizes) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(std::to_string(size[0]) + " by " + std::to_string(size[1]) + " limbs, round "
                         + std::to_string(round));
            // round % 4 == 1 makes the dividend negative and round % 3 == 2 the divisor, so the 40
            // rounds cover all four sign combinations; round 5, for example, makes both negative.
            BigNumber dividend = fromBytes(generator.limbBytes(size[0]), round % 4 == 1);
            BigNumber divisor = fromBytes(generator.limbBytes(size[1]), round % 3 == 2);
            expectDivisionIdentity(dividend, divisor);
        }
    }
}

TEST_F(BigNumberTest, ResultsMayBeTheOperands)
{
    const BigNumber a = parse("123456789ABCDEF0123456789");
    const BigNumber b = parse("-FEDCBA9876543210");
    BigNumber value = a;
    // The result object is the left operand.
    ASSERT_EQ(big_sub(m_context, value, b, value), BigError::None);
    EXPECT_EQ(big_compare(value, sub(a, b)), 0);

    value = a;
    // All three operands are one object, so the product must not overwrite its inputs before it
    // has finished reading them.
    ASSERT_EQ(big_mul(m_context, value, value, value), BigError::None);
    EXPECT_EQ(big_compare(value, mul(a, a)), 0);

    // Quotient into the divisor's object and remainder into the dividend's.
    BigNumber dividend = a;
    BigNumber divisor = b;
    // The check uses the untouched copies a and b, since dividend and divisor now hold the
    // remainder and quotient.
    ASSERT_EQ(big_divmod(m_context, dividend, divisor, divisor, dividend), BigError::None);
    EXPECT_EQ(big_compare(add(mul(divisor, b), dividend), a), 0);

    // One object as dividend and divisor.
    BigNumber both = parse(GROUP14_PRIME);
    BigNumber quotient;
    BigNumber remainder;
    // One object as both dividend and divisor must give quotient 1 and remainder 0.
    ASSERT_EQ(big_divmod(m_context, both, both, quotient, remainder), BigError::None);
    EXPECT_EQ(format(quotient), "1");
    EXPECT_TRUE(remainder.isZero());

    BigNumber base = parse("3");
    // parse reads hexadecimal by default, so "10" is 16.
    const BigNumber exponent = parse("10");
    const BigNumber modulus = parse("3E9"); // 1001
    ASSERT_EQ(big_powmod(m_context, base, exponent, modulus, base), BigError::None);
    EXPECT_EQ(format(base, 10), "718"); // 3^16 = 43046721 = 43003 × 1001 + 718
}

TEST_F(BigNumberTest, DigitOperationsCarryAndTrim)
{
    BigNumber number = parse("FFFFFFFF");
    // The digit operations change the number in place; 0xFFFFFFFF + 1 carries into a new limb.
    ASSERT_EQ(big_add_digit(m_context, number, 1), BigError::None);
    EXPECT_EQ(format(number), "100000000");

    number = parse("-FFFFFFFF");
    ASSERT_EQ(big_add_digit(m_context, number, 1), BigError::None);
    EXPECT_EQ(format(number), "-100000000"); // the magnitude grows, the sign stays

    number = BigNumber();
    ASSERT_EQ(big_add_digit(m_context, number, 5), BigError::None);
    // Adding to zero sets the sign to 1.
    EXPECT_EQ(number.sign(), 1);

    number = parse("FFFFFFFF");
    ASSERT_EQ(big_mul_digit(m_context, number, 0xFFFF), BigError::None);
    EXPECT_EQ(format(number), "FFFEFFFF0001");
    // Multiplying by zero leaves a number that counts as zero and has sign 0.
    ASSERT_EQ(big_mul_digit(m_context, number, 0), BigError::None);
    EXPECT_TRUE(number.isZero());
    EXPECT_EQ(number.sign(), 0);

    uint16_t remainder = 0;
    number = parse("100000000");
    // 3 × 0x55555555 = 0xFFFFFFFF, so 2^32 / 3 gives 0x55555555 with remainder 1.
    ASSERT_EQ(big_div_digit(m_context, number, 3, remainder), BigError::None);
    EXPECT_EQ(format(number), "55555555");
    EXPECT_EQ(remainder, 1);

    number = parse("-2");
    // -2 / 3 truncates to zero, so the sign becomes 0, and the remainder is reported as 2, the
    // magnitude, since it is an unsigned 16-bit digit.
    ASSERT_EQ(big_div_digit(m_context, number, 3, remainder), BigError::None);
    EXPECT_EQ(number.sign(), 0);
    EXPECT_EQ(remainder, 2);

    number = parse("-ABCDEF");
    ASSERT_EQ(big_div_digit(m_context, number, 1, remainder), BigError::None);
    EXPECT_EQ(format(number), "-ABCDEF");
    EXPECT_EQ(remainder, 0);
}

TEST_F(BigNumberTest, PowmodSmallCases)
{
    struct Case
    {
        std::string base;
        std::string exponent;
        std::string modulus;
        std::string result;
    };
    // Every case is in decimal. A negative modulus gives the same result as its magnitude, and the
    // remainder follows the sign of the power, not the modulus.
    const Case cases[] = {
        // Exponent 0 gives 1 without any reduction, even modulo 1 or 0.
        {"5", "0", "1", "1"},
        {"5", "0", "0", "1"},
        {"0", "0", "7", "1"},
        {"5", "3", "1", "0"},
        {"5", "3", "-1", "0"},
        {"0", "5", "7", "0"},
        {"10", "3", "5", "0"},
        {"12", "1", "5", "2"}, // a base above the modulus is reduced
        {"4", "13", "497", "445"}, // worked example of the Wikipedia article "Modular exponentiation"
        {"3", "5", "-7", "5"}, // 243 = -34 × -7 + 5
        {"-3", "3", "5", "-2"}, // -27: the remainder takes the sign of the power
        {"-3", "2", "5", "4"},
        // Even moduli; Python 3 pow().
        {"2", "100", "1000000", "205376"},
        {"3", "1000", "100000000000000000000", "73102768902855220001"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.base + "^" + item.exponent + " mod " + item.modulus);
        BigNumber result = powmod(parse(item.base, 10), parse(item.exponent, 10), parse(item.modulus, 10));
        EXPECT_EQ(format(result, 10), item.result);
    }
}

TEST_F(BigNumberTest, PowmodAgreesWithPlainSquareAndMultiply)
{
    // Odd moduli take the Montgomery path, even ones the division path; both must agree with the
    // reference for bases below, above and at the modulus and for negative bases.
    Generator generator;
    const size_t modulusSizes[] = {1, 2, 3, 5, 17, 33};
    for (size_t modulusSize : modulusSizes) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(std::to_string(modulusSize) + " limbs, round " + std::to_string(round));
            std::vector<uint8_t> modulusBytes = generator.limbBytes(modulusSize);
            // The bytes are big-endian, so back() is the least significant byte: setting its low
            // bit makes the modulus odd, and clearing it again on odd rounds makes it even.
            modulusBytes.back() = static_cast<uint8_t>(modulusBytes.back() | 1);
            if (round % 2 == 1)
                modulusBytes.back() = static_cast<uint8_t>(modulusBytes.back() & 0xFE);
            const BigNumber modulus = fromBytes(modulusBytes);
            // A one-limb modulus can come out as 1, or as 0 after its low bit is cleared; both
            // cases are skipped.
            if (big_compare_abs(modulus, parse("1")) <= 0)
                continue;
            // The base has one limb fewer than the modulus, the same number or one more, depending
            // on round % 3. For a one-limb modulus the first choice gives no bytes and so a zero
            // base; round % 4 == 3 makes the base negative.
            BigNumber base = fromBytes(generator.limbBytes(modulusSize + size_t(round % 3) - 1), round % 4 == 3);
            // A base equal to the modulus reduces to zero.
            if (round == 6)
                base = modulus;
            // Exponents of one to three limbs keep the reference, which divides after every
            // product, quick enough.
            const BigNumber exponent = fromBytes(generator.limbBytes(1 + size_t(round % 3)));
            EXPECT_EQ(big_compare(powmod(base, exponent, modulus), referencePowmod(base, exponent, modulus)), 0);
        }
    }
}

TEST_F(BigNumberTest, Group14Prime)
{
    const BigNumber prime = parse(GROUP14_PRIME);
    const BigNumber one = parse("1");
    const BigNumber two = parse("2");
    // The prime has exactly 2048 bits, the size its group is defined by.
    EXPECT_EQ(prime.bitLength(), 2048u);

    // Fermat: 2^(p-1) = 1 (mod p).
    const BigNumber primeLessOne = sub(prime, one);
    // Fermat's little theorem holds for every base not divisible by p, so any other result means a
    // wrong exponentiation.
    EXPECT_EQ(format(powmod(two, primeLessOne, prime)), "1");

    // q = (p-1)/2 is prime and 2 generates the subgroup of order q: 2^q = 1 (mod p).
    BigNumber order;
    BigNumber remainder;
    // p - 1 is even, so dividing by two leaves remainder 0 and gives the subgroup order.
    ASSERT_EQ(big_divmod(m_context, primeLessOne, two, order, remainder), BigError::None);
    EXPECT_TRUE(remainder.isZero());
    EXPECT_EQ(format(powmod(two, order, prime)), "1");

    // Known answer from Python 3: pow(2, int("0123456789ABCDEF" * 32, 16), p).
    const BigNumber exponent = parse([] {
        std::string text;
        for (int repeat = 0; repeat < 32; ++repeat)
            text += "0123456789ABCDEF";
        return text;
    }());
    EXPECT_EQ(
        format(powmod(two, exponent, prime)),
        "8D88F5E0A77F84C814E24353088A25F92779C16256D75DEE09ECAD08B01F2BF099B23D41E7AE303B244C85F76D55ECD522D50E0111"
        "4291C66197F5F3E45B448862F3585B7F07DB7169BC84BDCFCE2A3D56B53A768F4BDB27D4D72EA6BBBCD44E802B0B62065785B4090F"
        "A3CC0D4316CC8E2A09112EF50638A3EEC1854E6351090EEE436FE322FA030D9B28447649B0ACCE78532053DDCF9C1EF32F06FBF6E0"
        "DDC6FD1179CD3E2FD3984D21EB7C10B52BAC864DD2998B916B349DD5D4ED31D2B489A6B6208931A8CA33552654FC42ACC5AE0C2112"
        "271DCD55723F406AF85156F6BF72F8D2A9135B22B030A40D63B5E93B7E985B33C589BFE3F7147DB402030AA0");

    // Both sides of an exchange arrive at the same value: (2^a)^b = (2^b)^a (mod p).
    Generator generator;
    // Two secret exponents of 64 limbs from the same generator, so they differ but are
    // reproducible.
    const BigNumber a = fromBytes(generator.limbBytes(64));
    const BigNumber b = fromBytes(generator.limbBytes(64));
    const BigNumber publicA = powmod(two, a, prime);
    const BigNumber publicB = powmod(two, b, prime);
    EXPECT_EQ(big_compare(powmod(publicB, a, prime), powmod(publicA, b, prime)), 0);
}

// RFC 3526, section 3: p = 2^2048 - 2^1984 - 1 + 2^64 × (floor(2^1918 π) + 124476). floor(2^1918 π)
// is computed here by Machin's formula, π = 16 atan(1/5) - 4 atan(1/239), in fixed point with 64
// guard bits, using only the library's digit operations, additions and subtractions.
TEST_F(BigNumberTest, Group14PrimeFollowsFromPi)
{
    // The sum is carried with 64 extra low bits that are dropped at the end, so the rounding
    // errors of the truncated terms do not reach the bits kept.
    constexpr int GUARD_BITS = 64;
    // Each power of two is parsed as binary text: "1" followed by exponent zeros.
    auto powerOfTwo = [this](int exponent) { return parse("1" + std::string(size_t(exponent), '0'), 2); };
    const BigNumber scale = powerOfTwo(1918 + GUARD_BITS);

    // atan(1/x) × scale = sum over k of (-1)^k scale / ((2k + 1) x^(2k + 1)), each term truncated.
    auto scaledArcTangent = [&](uint16_t inverse) {
        BigNumber sum;
        BigNumber power = scale; // scale / x^(2k + 1)
        uint16_t remainder = 0;
        // The first power is scale / x; each later one is the previous divided by x².
        EXPECT_EQ(big_div_digit(m_context, power, inverse, remainder), BigError::None);
        // The loop stops once the power truncates to zero. For x = 5 each step divides by 25 and
        // removes about 4.6 of the 1982 bits, so k stays near 430 and 2k + 1 fits a 16-bit digit.
        for (uint16_t k = 0; !power.isZero(); ++k) {
            BigNumber term = power;
            EXPECT_EQ(big_div_digit(m_context, term, uint16_t(2 * k + 1), remainder), BigError::None);
            sum = k % 2 == 0 ? add(sum, term) : sub(sum, term);
            // x² must fit the 16-bit digit: for x = 239 it is 57121, below 65536.
            EXPECT_EQ(big_div_digit(m_context, power, uint16_t(inverse * inverse), remainder), BigError::None);
        }
        return sum;
    };
    BigNumber fifth = scaledArcTangent(5);
    BigNumber inverse239 = scaledArcTangent(239);
    // Machin's multipliers, 16 and 4, applied after the sums so each series is divided only by
    // small digits.
    ASSERT_EQ(big_mul_digit(m_context, fifth, 16), BigError::None);
    ASSERT_EQ(big_mul_digit(m_context, inverse239, 4), BigError::None);
    BigNumber floorPi;
    BigNumber guard;
    // Dividing by 2^64 removes the guard bits; the quotient is floor(2^1918 π), and the remainder
    // is discarded.
    ASSERT_EQ(big_divmod(m_context, sub(fifth, inverse239), powerOfTwo(GUARD_BITS), floorPi, guard), BigError::None);
    // The truncation errors, a few hundred units, stay far below the guard bits.
    EXPECT_EQ(format(floorPi, 16).substr(0, 16), "C90FDAA22168C234"); // π = 3.243F6A88... in hexadecimal, × 2^1918

    BigNumber offset;
    // The added constant from the formula, placed in a small number before the final sum.
    ASSERT_EQ(big_set_uint(m_context, 124476, offset), BigError::None);
    BigNumber expected = sub(sub(powerOfTwo(2048), powerOfTwo(1984)), parse("1"));
    expected = add(expected, mul(powerOfTwo(64), add(floorPi, offset)));
    // The rebuilt value must match the published hexadecimal text digit for digit.
    EXPECT_EQ(format(expected), GROUP14_PRIME);
}

TEST_F(BigNumberTest, BigEndianByteBlocks)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        std::string hex;
    };
    const Case cases[] = {
        {{}, "0"},
        {{0, 0, 0}, "0"},
        {{0, 0, 1, 2}, "102"},
        {{0x80, 0, 0, 0, 0}, "8000000000"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "10203040506070809"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.hex);
        const BigNumber number = fromBytes(item.bytes);
        EXPECT_EQ(format(number), item.hex);
        // The buffer is pre-filled with 0xAA and is as long as the input, so leading zero bytes
        // must be written back as zeros and no byte may be left as it was.
        std::vector<uint8_t> written(item.bytes.size(), 0xAA);
        ASSERT_EQ(big_to_bytes(m_context, number, written.data(), written.size()), BigError::None);
        EXPECT_EQ(written, item.bytes);
    }

    // A 256-byte key block of the group prime, and of 1, padded at the front.
    std::vector<uint8_t> block(256, 0xAA);
    // 256 bytes hold the 2048-bit prime exactly.
    ASSERT_EQ(big_to_bytes(m_context, parse(GROUP14_PRIME), block.data(), block.size()), BigError::None);
    // The prime begins with sixteen hex F digits, eight bytes of 0xFF, so byte 8 is the first byte
    // of the π part.
    EXPECT_EQ(block[0], 0xFF);
    EXPECT_EQ(block[8], 0xC9);
    EXPECT_EQ(block[255], 0xFF);
    EXPECT_EQ(format(fromBytes(block)), GROUP14_PRIME);
    // Writing 1 into the same buffer must overwrite all 255 leading bytes with zeros, not only the
    // last byte.
    ASSERT_EQ(big_to_bytes(m_context, parse("1"), block.data(), block.size()), BigError::None);
    EXPECT_EQ(std::count(block.begin(), block.end(), 0), 255);
    EXPECT_EQ(block[255], 1);
}

TEST_F(BigNumberTest, ByteBlockThatCannotHoldTheNumberFails)
{
    // 0x100 needs two bytes, and a negative number cannot be written as a block at all.
    for (const char* text : {"100", "-1"}) {
        SCOPED_TRACE(text);
        BigContext context;
        BigNumber number;
        ASSERT_EQ(big_from_text(context, text, 16, number), BigError::None);
        std::vector<uint8_t> block(1, 0xAA);
        EXPECT_EQ(big_to_bytes(context, number, block.data(), block.size()), BigError::InvalidArgument);
        // On failure the block is left as it was.
        EXPECT_EQ(block[0], 0xAA);
    }
}

TEST_F(BigNumberTest, SizeBoundStopsHostileInput)
{
    // Leading zeros and blanks cost nothing.
    EXPECT_EQ(format(parse(std::string(100000, ' ') + std::string(200000, '0') + "1", 10)), "1");
    std::vector<uint8_t> zeroBytes(100000, 0);
    zeroBytes.push_back(1);
    EXPECT_EQ(format(fromBytes(zeroBytes)), "1");

    // The largest number: BIG_MAX_BITS bits.
    const BigNumber largest = parse("1" + std::string(BIG_MAX_BITS - 1, '0'), 2);
    EXPECT_EQ(largest.bitLength(), BIG_MAX_BITS);
    EXPECT_EQ(format(largest, 2).size(), BIG_MAX_BITS);

    struct Case
    {
        const char* name;
        std::function<BigError(BigContext&)> grow;
    };
    // The text and byte cases are over the bound on input; the last three are over it only in
    // their result: largest × largest has 2 × BIG_MAX_BITS - 1 bits, and largest + largest, like
    // largest × 2, is 2^BIG_MAX_BITS, one bit too many.
    const Case cases[] = {
        {"text one bit too long",
         [](BigContext& context) {
             BigNumber number;
             return big_from_text(context, "1" + std::string(BIG_MAX_BITS, '0'), 2, number);
         }},
        {"a million decimal digits",
         [](BigContext& context) {
             BigNumber number;
             // Each decimal digit carries about 3.32 bits, so a million nines is a number of about
             // 3.32 million bits.
             return big_from_text(context, std::string(1000000, '9'), 10, number);
         }},
        {"byte block one byte too long",
         [](BigContext& context) {
             BigNumber number;
             // One byte more than BIG_MAX_BITS / 8, all 0xFF, so the top byte is non-zero and the
             // number has at least 8 bits too many.
             std::vector<uint8_t> bytes(BIG_MAX_BITS / 8 + 1, 0xFF);
             return big_from_bytes(context, bytes.data(), bytes.size(), number);
         }},
        {"product",
         [&largest](BigContext& context) {
             BigNumber product;
             return big_mul(context, largest, largest, product);
         }},
        {"sum",
         [&largest](BigContext& context) {
             BigNumber sum;
             return big_add(context, largest, largest, sum);
         }},
        {"digit product",
         [&largest](BigContext& context) {
             BigNumber number = largest;
             return big_mul_digit(context, number, 2);
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh context per case, since the first OutOfMemory would otherwise stick and hide
        // whether the next case fails on its own.
        BigContext context;
        EXPECT_EQ(item.grow(context), BigError::OutOfMemory);
    }
}

TEST_F(BigNumberTest, ContextLifecycleAndMessagePump)
{
    int pumped = 0;
    // The pump is called during long operations; its count shows it ran for an odd modulus and for
    // an even one.
    m_context.setMessagePump([&pumped] { ++pumped; });
    (void)powmod(parse("2"), parse("FFFF"), parse(GROUP14_PRIME));
    EXPECT_GT(pumped, 0);
    pumped = 0;
    (void)powmod(parse("3"), parse("FFFF"), parse("1000"));
    EXPECT_GT(pumped, 0);

    // Release and set-up again keep working numbers and texts.
    BigNumber secret = parse("123456789ABCDEF");
    // Releasing and setting up the library again keeps the numbers that already exist, and they
    // still format in any radix.
    big_library_free(m_context);
    EXPECT_EQ(format(secret), "123456789ABCDEF");
    EXPECT_EQ(big_library_init(m_context), BigError::None);
    EXPECT_EQ(format(secret, 36), "MF9G063V08F");

    // big_destroy leaves the number with no limbs, which reads as zero and formats as "0".
    big_destroy(secret);
    EXPECT_TRUE(secret.isZero());
    EXPECT_TRUE(secret.limbs().empty());
    EXPECT_EQ(format(secret), "0");
}

} // namespace
