/*
 * Checks DeriveKey against a direct libsodium Argon2id call, and checks that changing the
 * password's case, one salt bit or the pass count changes the key. It then checks that parameters
 * outside the accepted range are refused and that the output key's first byte is zeroed when they
 * are.
 */
#include "seal/KeyDerivation.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstring>

namespace devadire {
namespace {

// Compares all DerivedKey::size() bytes of the two keys.
bool Same(const DerivedKey& a, const DerivedKey& b)
{
    return std::memcmp(a.data(), b.data(), DerivedKey::size()) == 0;
}

TEST(KeyDerivation, HashesTheStoredPasswordBytesWithTheSalt)
{
    std::array<uint8_t, KDF_SALT_SIZE> salt{};
    salt.fill(0x11);
    DerivedKey key;
    ASSERT_FALSE(DeriveKey("K\xC3\xA4se", salt.data(), KDF_MINIMUM, key).isError());

    // The typed UTF-8 "Käse" enters the derivation as its Windows-1252 bytes, as in the classic cipher.
    std::array<uint8_t, DERIVED_KEY_SIZE> direct{};
    // memoryKiB is widened to size_t before the multiply because crypto_pwhash takes its memory
    // limit in bytes. It returns 0 on success.
    ASSERT_EQ(crypto_pwhash(direct.data(), direct.size(), "K\xE4se", 4, salt.data(), KDF_MINIMUM.passes,
                            size_t{KDF_MINIMUM.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_EQ(std::memcmp(key.data(), direct.data(), direct.size()), 0);

    DerivedKey otherCase, otherSalt, otherCost;
    ASSERT_FALSE(DeriveKey("k\xC3\xA4se", salt.data(), KDF_MINIMUM, otherCase).isError());
    // Flips one salt bit for otherSalt and restores it two lines later, so the other derivations
    // see the original salt.
    salt[15] ^= 1;
    ASSERT_FALSE(DeriveKey("K\xC3\xA4se", salt.data(), KDF_MINIMUM, otherSalt).isError());
    salt[15] ^= 1;
    ASSERT_FALSE(DeriveKey("K\xC3\xA4se", salt.data(), {3, KDF_MINIMUM.memoryKiB}, otherCost).isError());
    EXPECT_FALSE(Same(key, otherCase));
    EXPECT_FALSE(Same(key, otherSalt));
    EXPECT_FALSE(Same(key, otherCost));
}

TEST(KeyDerivation, RefusesParametersOutsideTheAcceptedRange)
{
    // Each entry crosses a single bound by one unit, and {0, 0} falls below both.
    const KdfParameters refused[] = {
        {KDF_MINIMUM.passes - 1, KDF_MINIMUM.memoryKiB},
        {KDF_MINIMUM.passes, KDF_MINIMUM.memoryKiB - 1},
        {KDF_MAXIMUM.passes + 1, KDF_MINIMUM.memoryKiB},
        {KDF_MINIMUM.passes, KDF_MAXIMUM.memoryKiB + 1},
        {0, 0},
    };
    const std::array<uint8_t, KDF_SALT_SIZE> salt{};
    for (const KdfParameters& parameters : refused) {
        SCOPED_TRACE(std::to_string(parameters.passes) + " passes, " + std::to_string(parameters.memoryKiB) + " KiB");
        DerivedKey key;
        key.data()[0] = 0x5A;
        EXPECT_TRUE(DeriveKey("password", salt.data(), parameters, key).isError());
        EXPECT_EQ(key.data()[0], 0); // never left holding an old key
    }
    // The default parameters lie inside the accepted range.
    EXPECT_TRUE(KdfParametersAcceptable(KDF_DEFAULT));
}

} // namespace
} // namespace devadire
