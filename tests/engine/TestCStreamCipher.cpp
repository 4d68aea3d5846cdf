/*
 * Tests CStreamCipher through the keystream it produces, read by crypting buffers of zero bytes.
 * The tests cover published vectors for a raw 16-byte key, the password-to-key rule (first 16
 * bytes of a CSha1 digest, with the empty password keyed as "KZ"), restarting on a new key, and
 * state carried across single-byte and buffer calls.
 */
#include "engine/CStreamCipher.h"

#include "engine/CSha1.h"

#include <gtest/gtest.h>

#include <vector>

using namespace devadire;

namespace {

std::vector<uint8_t> keystream(CStreamCipher& cipher, size_t count)
{
    // The buffer starts as zeros, so what CryptBuffer leaves in it is what these tests treat as
    // the keystream.
    std::vector<uint8_t> bytes(count, 0);
    cipher.CryptBuffer(bytes.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> keystreamOf(const std::string& password, size_t count)
{
    // A new cipher for each call, so the stream always starts at its first byte.
    CStreamCipher cipher;
    cipher.SetKey(password);
    return keystream(cipher, count);
}

} // namespace

// RFC 6229, section 2: 128-bit key 0x0102030405060708090a0b0c0d0e0f10, offsets 0 and 0xff0.
TEST(CStreamCipher, Rfc6229KeystreamFor128BitKey)
{
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CStreamCipher cipher;
    cipher.SetKeyBytes(key);
    // 0x1010 bytes reach through the second vector, which covers offsets 0xff0 to 0xfff.
    auto stream = keystream(cipher, 0x1010);
    const std::vector<uint8_t> at0
        = {0x9a, 0xc7, 0xcc, 0x9a, 0x60, 0x9d, 0x1e, 0xf7, 0xb2, 0x93, 0x28, 0x99, 0xcd, 0xe4, 0x1b, 0x97};
    const std::vector<uint8_t> atFF0
        = {0xff, 0x38, 0x26, 0x5c, 0x16, 0x42, 0xc1, 0xab, 0xe8, 0xd3, 0xc2, 0xfe, 0x5e, 0x57, 0x2b, 0xf8};
    EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.begin() + 16), at0);
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 0xff0, stream.begin() + 0x1000), atFF0);
}

TEST(CStreamCipher, PasswordKeysWithFirst16DigestBytes)
{
    Sha1Digest digest = CSha1::Hash(std::string("secret"));
    CStreamCipher direct;
    // SetKeyBytes is given the digest's pointer, and the result must match what SetKey("secret")
    // produces.
    direct.SetKeyBytes(digest.data());
    EXPECT_EQ(keystreamOf("secret", 64), keystream(direct, 64));
}

TEST(CStreamCipher, EmptyPasswordIsKZAndCaseMatters)
{
    // The empty password must produce the same stream as "KZ", and passwords that differ only in
    // case must not match.
    EXPECT_EQ(keystreamOf("", 32), keystreamOf("KZ", 32));
    EXPECT_NE(keystreamOf("Password", 32), keystreamOf("password", 32));
}

TEST(CStreamCipher, CallerPasswordIsLeftAlone)
{
    std::string password = "keep me";
    CStreamCipher cipher;
    cipher.SetKey(password);
    EXPECT_EQ(password, "keep me");
}

TEST(CStreamCipher, CryptTwiceGivesTheByteBack)
{
    CStreamCipher writer, reader;
    writer.SetKey("pw");
    reader.SetKey("pw");
    for (int value = 0; value < 256; ++value) {
        uint8_t byte = static_cast<uint8_t>(value);
        // Writer and reader advance in step, so crypting the byte once with each restores the
        // value.
        writer.Crypt(byte);
        reader.Crypt(byte);
        EXPECT_EQ(byte, value);
    }
}

TEST(CStreamCipher, SecondSetKeyRestartsTheKeystream)
{
    CStreamCipher cipher;
    cipher.SetKey("again");
    auto first = keystream(cipher, 16);
    // A second SetKey with the same password must restart from the first byte instead of
    // continuing the stream.
    cipher.SetKey("again");
    EXPECT_EQ(keystream(cipher, 16), first);
}

TEST(CStreamCipher, BufferAndSingleBytesDrawTheSameKeystream)
{
    auto whole = keystreamOf("mixed calls", 700);
    CStreamCipher cipher;
    cipher.SetKey("mixed calls");
    std::vector<uint8_t> mixed(700, 0);
    // Single bytes, a long buffer, a short one, single bytes again: the state carries across
    // every kind of call.
    for (size_t index = 0; index < 3; ++index)
        cipher.Crypt(mixed[index]);
    // The call boundaries fall at 3, 503 and 603 bytes, none of them at a round size.
    cipher.CryptBuffer(mixed.data() + 3, 500);
    cipher.CryptBuffer(mixed.data() + 503, 100);
    for (size_t index = 603; index < mixed.size(); ++index)
        cipher.Crypt(mixed[index]);
    EXPECT_EQ(mixed, whole);
}
