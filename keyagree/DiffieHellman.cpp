/*
 * Turns hexadecimal key texts into Diffie-Hellman results. It parses the group modulus and the
 * keys, checks the private exponent and, for a partner's key, the base against the group, then
 * runs big_powmod while a progress display is shown and user-interface events are pumped. All four
 * numbers of a computation live in one Numbers holder, so their limbs are wiped on every return,
 * and each failure path frees the BigContext before it returns an Error. The agreed value is then
 * turned into a 20-character session password and a check byte that both sides can compare.
 */
#include "keyagree/DiffieHellman.h"

#include "app/LocalisedStrings.h"
#include "keyagree/BigArithmetic.h"
#include "keyagree/PkexGroup.h"

namespace devadire {

namespace {

// Shows a text with the progress display for the lifetime of the object.
class WaitWindow
{
public:
    // The constructor shows the wait cursor and then the progress text, and the destructor hides
    // them in reverse order, so leaving the scope by any path restores the interface.
    WaitWindow(platform::IUserInterface& ui, uint32_t stringId)
        : m_ui(ui)
    {
        m_ui.showWaitCursor();
        m_ui.showProgress(GetString(stringId));
    }
    ~WaitWindow()
    {
        m_ui.hideProgress();
        m_ui.hideWaitCursor();
    }
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;

private:
    platform::IUserInterface& m_ui;
};

// The numbers of one computation; every one of them is wiped when it ends.
struct Numbers
{
    // In exponentiate these slots are, in order, the modulus, the base, the exponent and the
    // result.
    BigNumber values[4];
    ~Numbers()
    {
        for (BigNumber& value : values)
            big_destroy(value);
    }
};

Error failure(const std::string& what)
{
    return Error::withMessage(what);
}

// Parses a hexadecimal key text in `context`: the whole text must be the number, so that a
// damaged text is refused rather than read up to its first stray character.
BigError parseKey(BigContext& context, std::string_view text, BigNumber& number)
{
    // Example: "1F" passes, while "1F " or "0x1F" is refused because a space or 'x' is no
    // hexadecimal digit. An empty text is refused too. InvalidArgument is recorded and the
    // context's error is returned.
    if (text.empty() || text.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos) {
        context.recordFailure(BigError::InvalidArgument);
        return context.error();
    }
    return big_from_text(context, text, PKEX_KEY_RADIX, number);
}

// 2 <= value <= limit - 2.
bool insideGroup(BigContext& context, const BigNumber& value, const BigNumber& modulus)
{
    // upper is modulus - 2. A failure to set 2 or to subtract gives false. Example with modulus
    // 23: upper is 21, so 2 .. 21 pass and 1 and 22 fail.
    BigNumber two, upper;
    bool inside = big_set_uint(context, 2, two) == BigError::None
        && big_sub(context, modulus, two, upper) == BigError::None && big_compare(value, two) >= 0
        && big_compare(value, upper) <= 0;
    big_destroy(upper);
    return inside;
}

// base^x mod p in hexadecimal. `partner` says whether the base is a partner's key that must be
// checked first.
ErrorOr<SecretString> exponentiate(std::string_view baseText, bool partner, std::string_view privateKeyText,
                                   platform::IUserInterface& ui, uint32_t stringId)
{
    BigContext context;
    if (big_library_init(context) != BigError::None)
        return failure(std::string(BIG_ERROR_TEXT));
    Numbers numbers;
    BigNumber& modulus = numbers.values[0];
    BigNumber& base = numbers.values[1];
    BigNumber& exponent = numbers.values[2];
    BigNumber& result = numbers.values[3];
    if (big_from_text(context, PKEX_MODULUS_TEXT, PKEX_KEY_RADIX, modulus) != BigError::None
        || parseKey(context, baseText, base) != BigError::None
        || parseKey(context, privateKeyText, exponent) != BigError::None) {
        big_library_free(context);
        return failure("key text is no hexadecimal number");
    }
    BigNumber one;
    (void)big_set_uint(context, 1, one);
    // parseKey accepts no sign, so only 0 and 1 reach the first test. A value of more than 2048
    // bits fails the second.
    if (big_compare(exponent, one) <= 0 || exponent.bitLength() > KEY_BLOCK_BITS) {
        big_library_free(context);
        return failure("private key outside 2 .. 2^2048 - 1");
    }
    // The generator is a fixed constant, so only a partner's base goes through the range check.
    if (partner && !insideGroup(context, base, modulus)) {
        big_library_free(context);
        return failure("partner's public key outside 2 .. p - 2");
    }

    BigError error = BigError::None;
    {
        WaitWindow wait(ui, stringId);
        // The pump is set only around big_powmod and is cleared inside the block, before the
        // WaitWindow destructor hides the progress display.
        context.setMessagePump([&ui] { ui.pumpMessages(); });
        error = big_powmod(context, base, exponent, modulus, result);
        context.setMessagePump({});
    }
    if (error != BigError::None) {
        big_library_free(context);
        return failure(std::string(BIG_ERROR_TEXT));
    }
    auto text = big_to_text(context, result, PKEX_KEY_RADIX);
    if (text.isError()) {
        big_library_free(context);
        return failure(text.error().message);
    }
    // The text is copied into a SecretString before the context that produced it is freed.
    SecretString value{std::string(text.value())};
    big_library_free(context);
    return value;
}

} // namespace

bool IsUsablePrivateKey(std::string_view privateKeyText)
{
    BigContext context;
    BigNumber value;
    // A bit length of at least 2 means a value of at least 2. Example: "1" has bit length 1 and
    // fails, and "2" has bit length 2 and passes.
    bool usable = parseKey(context, privateKeyText, value) == BigError::None && value.bitLength() >= 2
        && value.bitLength() <= KEY_BLOCK_BITS;
    big_destroy(value);
    return usable;
}

bool IsUsablePublicKey(std::string_view publicKeyText)
{
    BigContext context;
    BigNumber value, modulus;
    return parseKey(context, publicKeyText, value) == BigError::None
        && big_from_text(context, PKEX_MODULUS_TEXT, PKEX_KEY_RADIX, modulus) == BigError::None
        && insideGroup(context, value, modulus);
}

ErrorOr<SecretString> ComputePublicKey(std::string_view privateKeyText, platform::IUserInterface& ui)
{
    return exponentiate(PKEX_GENERATOR_TEXT, false, privateKeyText, ui, STRING_COMPUTING_PUBLIC_KEY);
}

ErrorOr<SecretString> ComputeSessionKey(std::string_view privateKeyText, std::string_view partnerPublicKeyText,
                                        platform::IUserInterface& ui)
{
    return exponentiate(partnerPublicKeyText, true, privateKeyText, ui, STRING_COMPUTING_SESSION_KEY);
}

SecretString MakeSessionPassword(KeyBlock& agreed)
{
    // The string is sized with spaces first, and every position is overwritten below.
    SecretString password(std::string(SESSION_PASSWORD_LENGTH, ' '));
    // Example: byte 200 gives 200 mod 62 = 14, which is 'o'. Only bytes 0 .. 19 of the block are
    // used.
    for (size_t index = 0; index < SESSION_PASSWORD_LENGTH; ++index)
        password.str()[index] = SESSION_PASSWORD_ALPHABET[agreed[index] % SESSION_PASSWORD_ALPHABET.size()];
    WipeBuffer(agreed.data(), SESSION_PASSWORD_LENGTH);
    return password;
}

uint8_t SessionCheckByte(const std::string& password)
{
    // The check is computed on a copy, and the copy is wiped afterwards.
    std::string working = password;
    uint8_t check = 0;
    // The cast keeps the low 8 bits of each product. Example: "ab" gives 1×97 = 97 and 2×98 = 196,
    // and 97 XOR 196 = 165.
    for (size_t index = 0; index < working.size(); ++index)
        check ^= static_cast<uint8_t>((index + 1) * static_cast<unsigned char>(working[index]));
    WipeString(working);
    return check;
}

} // namespace devadire
