/*
 * Turns a password and a salt into the 32-byte key of the sealed container with libsodium's
 * Argon2id, and makes random salts. The cost parameters are checked against the fixed minimum and
 * maximum before any work. DeriveKey wipes the key first and again on a failed derivation, so an
 * error never leaves stale or partial key bytes behind.
 */
#include "seal/KeyDerivation.h"

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/Wipe.h"
#include "seal/Sodium.h"

#include <sodium.h>

namespace devadire {

bool KdfParametersAcceptable(const KdfParameters& parameters)
{
    return parameters.passes >= KDF_MINIMUM.passes && parameters.passes <= KDF_MAXIMUM.passes
        && parameters.memoryKiB >= KDF_MINIMUM.memoryKiB && parameters.memoryKiB <= KDF_MAXIMUM.memoryKiB;
}

DerivedKey::~DerivedKey()
{
    WipeBuffer(m_bytes.data(), m_bytes.size());
}

ErrorOr<void> DeriveKey(const std::string& password, const uint8_t* salt, const KdfParameters& parameters,
                        DerivedKey& key)
{
    // Wiped first so that an early return leaves no bytes of an earlier key in `key`.
    WipeBuffer(key.data(), key.size());
    if (!InitialiseSodium())
        return Error::withMessage("the cryptography library cannot be initialised");
    if (!KdfParametersAcceptable(parameters))
        return Error::withMessage("key derivation parameters out of range: " + std::to_string(parameters.passes)
                                  + " passes, " + std::to_string(parameters.memoryKiB) + " KiB");

    std::string stored = platform::toStoredText(password);
    // The memory is multiplied in size_t. The range check above caps it at 1024 * 1024 KiB, which
    // is 1 GiB.
    const int result = crypto_pwhash(key.data(), key.size(), stored.data(), stored.size(), salt, parameters.passes,
                                     static_cast<size_t>(parameters.memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13);
    WipeString(stored);
    if (result != 0) {
        WipeBuffer(key.data(), key.size());
        // The message gives whole MiB: 65536 KiB reads as 64 MiB.
        return Error::withMessage("the key derivation could not get " + std::to_string(parameters.memoryKiB / 1024)
                                  + " MiB of memory");
    }
    return {};
}

std::array<uint8_t, KDF_SALT_SIZE> NewSalt()
{
    std::array<uint8_t, KDF_SALT_SIZE> salt{};
    platform::randomBytes(salt.data(), salt.size());
    return salt;
}

} // namespace devadire
