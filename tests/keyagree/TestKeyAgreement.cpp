/*
 * Tests the conversion between 256-byte key blocks and digit text, the Diffie-Hellman public and
 * session key computations against fixed vectors, the session password and check byte derived from
 * an agreed key, and the storing of a new PKEx key pair in a password entry. Key blocks hold bits
 * in reverse order, so the tests check single bits, round trips in several radixes and rejected
 * text. Each computation reports to a ScriptedUserInterface, whose recorded calls show whether the
 * slow exponentiation ran or whether bad input was refused before it started.
 */
#include "keyagree/DiffieHellman.h"
#include "keyagree/KeyBlock.h"
#include "keyagree/PkexGroup.h"
#include "keyagree/PkexKeyPair.h"
#include "passwords/EntryTags.h"
#include "platform/ScriptedUserInterface.h"
#include "tests/keyagree/KeyAgreementVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace devadire;
using namespace devadire::test;
using platform::ScriptedUserInterface;

namespace {

// A failed conversion is recorded as a test failure and gives an empty string, so the caller's
// comparison also fails without stopping the test.
std::string textOf(const KeyBlock& block, int radix = 16)
{
    auto text = KeyBlockToText(block, radix);
    if (text.isError()) {
        ADD_FAILURE() << text.error().message;
        return {};
    }
    return text.value().str();
}

// A parse error is recorded with the offending text, and the default block is returned.
KeyBlock blockOf(const std::string& text, int radix = 16)
{
    KeyBlock block;
    auto result = TextToKeyBlock(text, radix, block);
    EXPECT_FALSE(result.isError()) << text;
    return block;
}

// p - 1, p and p + 1 in hexadecimal: the modulus ends in ...FFFF.
std::string modulusPlus(int offset)
{
    std::string text(PKEX_MODULUS_TEXT);
    // The modulus ends in F, so lowering that last digit to E gives p - 1 without any borrow.
    if (offset == -1)
        text.back() = 'E';
    // The comma keeps both assignments under this if: the last sixteen F digits become 0 and the
    // carry is written as '9' into the digit before them, so the length stays the same; any offset
    // other than -1 or 1 returns p unchanged.
    if (offset == 1)
        text = text.substr(0, text.size() - 16) + "0000000000000000", text[text.size() - 17] = '9';
    return text;
}

// Counts ShowProgress calls, which the key computations make only once they really start the
// exponentiation.
size_t progressShown(const ScriptedUserInterface& ui)
{
    return static_cast<size_t>(std::count_if(ui.calls().begin(), ui.calls().end(), [](const auto& call) {
        return call.kind == ScriptedUserInterface::CallKind::ShowProgress;
    }));
}

// The value 1 sits in the top bit of the last byte and byte 0 holds the highest bits, each byte
// with its bits reversed: a lone 0x01 in byte 0 is 2^2047.
TEST(KeyBlockTest, BitOrderAndKnownBlocks)
{
    KeyBlock one = blockOf("1");
    EXPECT_EQ(one[255], 0x80);
    // Only the one set bit is present; the other 255 bytes are zero.
    EXPECT_EQ(std::count(one.data(), one.data() + one.size(), 0), 255);

    // The top byte of the modulus is 0xFF, so reversing its bits changes nothing.
    KeyBlock modulus = blockOf(std::string(PKEX_MODULUS_TEXT));
    EXPECT_EQ(modulus[0], 0xFF);
    EXPECT_EQ(modulus[8], 0x93); // 0xC9 reversed
    EXPECT_EQ(textOf(modulus), PKEX_MODULUS_TEXT);

    // Leading zeros are not written, so an all-zero block prints as a single "0".
    EXPECT_EQ(textOf(KeyBlock()), "0");
    KeyBlock top;
    top[0] = 0x01;
    EXPECT_EQ(textOf(top), "8" + std::string(511, '0'));
    // In radix 2 the same value needs all 2048 bit positions, from 512 hex digits to 2048 binary
    // ones.
    EXPECT_EQ(textOf(top, 2), "1" + std::string(2047, '0'));
}

// Each block must survive block to text to block in every radix tried, including 36, and in binary
// with all 2048 bits set.
TEST(KeyBlockTest, TextAndBlockAreInverses)
{
    EXPECT_EQ(textOf(startingPrivateBlock()), STARTING_PRIVATE);
    EXPECT_EQ(blockOf(STARTING_PRIVATE), startingPrivateBlock());

    KeyBlock allOnes;
    std::fill(allOnes.data(), allOnes.data() + allOnes.size(), 0xFF);
    for (const KeyBlock& block : {answeringPrivateBlock(), unrelatedPrivateBlock(), allOnes, blockOf("1")}) {
        for (int radix : {2, 10, 16, 36})
            EXPECT_EQ(blockOf(textOf(block, radix), radix), block) << "radix " << radix;
    }
    // Hex output uses upper-case digits, and a full block fills exactly 512 of them.
    EXPECT_EQ(textOf(allOnes), std::string(512, 'F'));
}

// A value one bit too long (2^2048), a sign, non-digits, empty text and spaces are all errors, and
// on error the target block keeps its earlier content.
TEST(KeyBlockTest, TextThatIsNoKeyValueLeavesTheBlock)
{
    const std::string cases[] = {"1" + std::string(512, '0'), "-1", "xyz", "", "  "};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        KeyBlock block = startingPrivateBlock();
        EXPECT_TRUE(TextToKeyBlock(text, 16, block).isError());
        EXPECT_EQ(block, startingPrivateBlock());
    }
    KeyBlock block;
    // Radixes outside 2 to 36 are refused in both directions.
    EXPECT_TRUE(TextToKeyBlock("1", 37, block).isError());
    EXPECT_TRUE(KeyBlockToText(block, 1).isError());
}

// Both public keys match the vectors, and each side's private key with the other's public key
// yields the same AGREED value, which is the core property of the exchange.
TEST(DiffieHellmanTest, AgreesWithPrecomputedValues)
{
    ScriptedUserInterface ui;
    auto publicA = ComputePublicKey(STARTING_PRIVATE, ui);
    ASSERT_FALSE(publicA.isError()) << publicA.error().message;
    EXPECT_EQ(publicA.value().str(), STARTING_PUBLIC);
    auto publicB = ComputePublicKey(ANSWERING_PRIVATE, ui);
    ASSERT_FALSE(publicB.isError());
    EXPECT_EQ(publicB.value().str(), ANSWERING_PUBLIC);

    for (const auto& [own, partner] :
         {std::pair{STARTING_PRIVATE, ANSWERING_PUBLIC}, {ANSWERING_PRIVATE, STARTING_PUBLIC}}) {
        auto agreed = ComputeSessionKey(own, partner, ui);
        ASSERT_FALSE(agreed.isError()) << agreed.error().message;
        EXPECT_EQ(agreed.value().str(), AGREED);
    }

    // Each computation shows its text while it runs and pumps the events.
    ASSERT_GE(ui.calls().size(), 2u);
    // Two public keys and two session keys make four computations, each showing progress text
    // once.
    EXPECT_EQ(progressShown(ui), 4u);
    EXPECT_EQ(ui.calls().front().kind, ScriptedUserInterface::CallKind::ShowWaitCursor);
    // The wait cursor comes first and the first progress text is that of the public key
    // computation; the cursor is hidden again at the very end.
    EXPECT_EQ(ui.calls()[1].text,
              "The Public Key for invisible key agreement is being calculated. This can take up to a minute depending "
              "on your computer.");
    EXPECT_TRUE(std::any_of(ui.calls().begin(), ui.calls().end(), [](const auto& call) {
        return call.kind == ScriptedUserInterface::CallKind::PumpMessages;
    }));
    EXPECT_EQ(ui.calls().back().kind, ScriptedUserInterface::CallKind::HideWaitCursor);
}

// The password is built from the first 20 bytes of the agreed block, one character per byte, and
// those bytes are zeroed afterwards.
TEST(DiffieHellmanTest, SessionPasswordAndCheckByte)
{
    KeyBlock agreed = blockOf(AGREED);
    SecretString password = MakeSessionPassword(agreed);
    EXPECT_EQ(password.str(), AGREED_PASSWORD);
    EXPECT_EQ(SessionCheckByte(password.str()), AGREED_CHECK_BYTE);
    // The 20 bytes used are wiped, the rest stays.
    EXPECT_EQ(std::count(agreed.data(), agreed.data() + 20, 0), 20);
    EXPECT_EQ(agreed[20], blockOf(AGREED)[20]);

    // Positions 0..19, and the ends of the alphabet: 61 is "0", 62 wraps to "a", 255 is 255 mod 62.
    KeyBlock counting;
    for (size_t i = 0; i < 20; ++i)
        counting[i] = static_cast<uint8_t>(i);
    // Byte values map to a 62-letter alphabet: 0 to 25 give a to z, 26 to 51 give A to Z, 52 to 60
    // give 1 to 9 and 61 gives 0; larger values are reduced modulo 62.
    EXPECT_EQ(MakeSessionPassword(counting).str(), "abcdefghijklmnopqrst");
    KeyBlock ends;
    ends[0] = 61;
    ends[1] = 62;
    ends[2] = 255;
    ends[3] = 51;
    ends[4] = 52;
    // Traced: 61 gives "0", 62 mod 62 is 0 giving "a", 255 mod 62 is 7 giving "h", 51 gives "Z",
    // 52 gives "1" and the zero byte at index 5 gives "a".
    EXPECT_EQ(MakeSessionPassword(ends).str().substr(0, 6), "0ahZ1a");

    EXPECT_EQ(SessionCheckByte(""), 0);
    EXPECT_EQ(SessionCheckByte("a"), 97);
    // The second character enters doubled before the XOR: 'b' is 98 and counts as 196.
    EXPECT_EQ(SessionCheckByte("ab"), 97 ^ 196);
    EXPECT_EQ(SessionCheckByte("\xFF\xFF"), 0xFF ^ 0xFE); // bytes above 127 count unsigned
}

// Partner keys must lie strictly between 1 and p - 1, and private keys must be at least 2;
// anything else, including text that is no number, fails at once with no progress shown.
TEST(DiffieHellmanTest, KeysOutsideTheGroupAreRefusedBeforeAnyExponentiation)
{
    const std::string partners[]
        = {"0", "1", modulusPlus(-1), modulusPlus(0), modulusPlus(1), std::string(512, 'F'), "-2", "12G", ""};
    for (const std::string& partner : partners) {
        SCOPED_TRACE(partner);
        ScriptedUserInterface ui;
        EXPECT_TRUE(ComputeSessionKey(STARTING_PRIVATE, partner, ui).isError());
        EXPECT_FALSE(IsUsablePublicKey(partner));
        EXPECT_EQ(progressShown(ui), 0u);
    }
    EXPECT_TRUE(IsUsablePublicKey("2"));
    // The smallest and largest usable partner keys, 2 and p - 2, are accepted.
    EXPECT_TRUE(IsUsablePublicKey(modulusPlus(-1).substr(0, 511) + "D")); // p - 2

    // A 513-digit private key is one digit longer than a block can hold.
    for (const std::string& own : {std::string("0"), std::string("1"), std::string("xyz"), std::string(513, '1')}) {
        SCOPED_TRACE(own);
        ScriptedUserInterface ui;
        EXPECT_TRUE(ComputePublicKey(own, ui).isError());
        EXPECT_TRUE(ComputeSessionKey(own, STARTING_PUBLIC, ui).isError());
        EXPECT_FALSE(IsUsablePrivateKey(own));
        EXPECT_EQ(progressShown(ui), 0u);
    }
    EXPECT_TRUE(IsUsablePrivateKey("2"));
}

// The random block becomes the private key directly, and its public key is computed through the
// same user interface.
TEST(PkexKeyPairTest, FillsTheEntryInTheStoredOrder)
{
    ScriptedUserInterface ui;
    KeyBlock random = startingPrivateBlock();
    CValueSet entry;
    entry.SetText(7, "left over");
    auto pair = CreatePkexKeyPair(random, {}, "Communication with [my partner]", "made today", entry, ui);
    ASSERT_FALSE(pair.isError()) << pair.error().message;
    EXPECT_EQ(pair.value().privateKeyText.str(), STARTING_PRIVATE);
    EXPECT_EQ(pair.value().publicKeyText.str(), STARTING_PUBLIC);

    std::vector<ValueTag> tags;
    for (size_t i = 0; i < entry.Count(); ++i)
        tags.push_back(entry.At(i).Tag());
    // The entry is rebuilt in this fixed tag order; the leftover tag 7 does not survive.
    EXPECT_EQ(tags, (std::vector<ValueTag>{10, 50, 1, 101, 200, 220, 221}));
    EXPECT_TRUE(IsPkexKeyPairEntry(entry));
    EXPECT_EQ(entry.Get(EntryTag::TYPE).Type(), ValueType::Byte);
    // The fallback of -1 would show if RESERVED were missing, so 0 proves it was stored.
    EXPECT_EQ(entry.GetLong(EntryTag::RESERVED, -1), 0);
    EXPECT_EQ(entry.GetText(EntryTag::DESCRIPTION), "Communication with [my partner]");
    EXPECT_EQ(entry.GetText(EntryTag::INFO), "made today");
    EXPECT_EQ(entry.Get(EntryTag::PASSWORD).Type(), ValueType::Text);
    // The password exists as an empty text value until an agreement fills it in.
    EXPECT_EQ(entry.GetText(EntryTag::PASSWORD), "");
    KeyBlock stored;
    ASSERT_TRUE(ReadEntryKeyBlock(entry, EntryTag::PRIVATE_KEY, stored));
    EXPECT_EQ(stored, startingPrivateBlock());
    ASSERT_TRUE(ReadEntryKeyBlock(entry, EntryTag::PUBLIC_KEY, stored));
    EXPECT_EQ(stored, blockOf(STARTING_PUBLIC));

    // A damaged block is not read as a key.
    entry.Set(EntryTag::PRIVATE_KEY, CTypedValue::Block(stored.data(), 255));
    // A block one byte short of 256 is refused rather than read as a key.
    EXPECT_FALSE(ReadEntryKeyBlock(entry, EntryTag::PRIVATE_KEY, stored));
}

// A random block giving the private key 1 or 0 is unusable, so the callback is asked for new data
// until a usable block arrives.
TEST(PkexKeyPairTest, PrivateKeysZeroAndOneAreDrawnAgain)
{
    ScriptedUserInterface ui;
    KeyBlock one = blockOf("1");
    std::vector<KeyBlock> draws = {KeyBlock(), answeringPrivateBlock()}; // zero, then a usable key
    size_t drawn = 0;
    // Serves the queued blocks in order and reports false once they run out.
    auto drawAgain = [&](KeyBlock& block) {
        if (drawn >= draws.size())
            return false;
        block = draws[drawn++];
        return true;
    };
    CValueSet entry;
    auto pair = CreatePkexKeyPair(one, drawAgain, "n", "i", entry, ui);
    ASSERT_FALSE(pair.isError()) << pair.error().message;
    // 1 was refused, zero was refused, and the second draw gave the usable key.
    EXPECT_EQ(drawn, 2u);
    EXPECT_EQ(pair.value().privateKeyText.str(), ANSWERING_PRIVATE);
    KeyBlock stored;
    ASSERT_TRUE(ReadEntryKeyBlock(entry, EntryTag::PRIVATE_KEY, stored));
    EXPECT_EQ(stored, answeringPrivateBlock());

    // Without fresh random data the creation fails and the entry is left alone.
    KeyBlock zero;
    CValueSet untouched;
    untouched.SetText(1, "keep");
    // The callback always fails, so no usable key can be made; the entry must not be touched at
    // all.
    EXPECT_TRUE(CreatePkexKeyPair(
                    zero, [](KeyBlock&) { return false; }, "n", "i", untouched, ui)
                    .isError());
    EXPECT_EQ(untouched.Count(), 1u);
    EXPECT_EQ(untouched.GetText(1), "keep");
}

} // namespace
