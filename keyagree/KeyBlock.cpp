/*
 * Converts between key texts and the 256-byte KeyBlock layout through the binary text of a
 * BigNumber. Bit i of the 2048-digit binary text becomes bit i mod 8 of byte i / 8. Each direction
 * builds the number in a local context and destroys it once it has been formatted.
 */
#include "keyagree/KeyBlock.h"

#include "keyagree/BigArithmetic.h"

namespace devadire {

namespace {

Error bigFailure(const char* what)
{
    return Error::withMessage(std::string(what) + ": " + std::string(BIG_ERROR_TEXT));
}

} // namespace

ErrorOr<void> TextToKeyBlock(std::string_view text, int radix, KeyBlock& block)
{
    BigContext context;
    BigNumber value;
    if (big_from_text(context, text, radix, value) != BigError::None)
        return bigFailure("key text");
    // Refusing values of more than 2048 bits also keeps the padding below from going negative.
    if (value.isNegative() || value.bitLength() > KEY_BLOCK_BITS) {
        big_destroy(value);
        return Error::withMessage("key value outside 0 .. 2^2048 - 1");
    }
    auto binary = big_to_text(context, value, 2);
    big_destroy(value);
    if (binary.isError())
        return bigFailure("key text");
    // The binary text right-aligned in 2048 digits: the leading digits are the padding zeros.
    const std::string_view digits = binary.value();
    // Example: value 5 has the binary text "101" and padding 2045. Its ones land at bits 2045 and
    // 2047, which are bits 5 and 7 of byte 255, giving 0xA0.
    const size_t padding = KEY_BLOCK_BITS - digits.size();
    KeyBlock result;
    for (size_t index = 0; index < digits.size(); ++index) {
        if (digits[index] == '1') {
            const size_t bit = padding + index;
            result[bit / 8] = static_cast<uint8_t>(result[bit / 8] | (1u << (bit % 8)));
        }
    }
    // The block is assigned only after every step has succeeded.
    block = result;
    big_library_free(context);
    return {};
}

ErrorOr<SecretString> KeyBlockToText(const KeyBlock& block, int radix)
{
    // All 2048 digits are written, leading zeros included, and the leading zeros do not change the
    // parsed value.
    SecretString binary(std::string(KEY_BLOCK_BITS, '0'));
    for (size_t bit = 0; bit < KEY_BLOCK_BITS; ++bit) {
        if ((block[bit / 8] >> (bit % 8)) & 1)
            binary.str()[bit] = '1';
    }
    BigContext context;
    BigNumber value;
    if (big_from_text(context, binary.str(), 2, value) != BigError::None)
        return bigFailure("key block");
    auto text = big_to_text(context, value, radix);
    big_destroy(value);
    if (text.isError())
        return bigFailure("key block");
    SecretString result{std::string(text.value())};
    big_library_free(context);
    return result;
}

} // namespace devadire
