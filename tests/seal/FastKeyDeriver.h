#pragma once

#include "seal/KeyDerivation.h"

#include <cstdint>
#include <string>

namespace devadire::test {

// Stands in for Argon2id where a test opens hundreds of streams: every key byte depends on the
// password, every salt byte and both parameters, so that changing any of them changes the key.
inline ErrorOr<void> FastKeyDeriver(const std::string& password, const uint8_t* salt, const KdfParameters& parameters,
                                    DerivedKey& key)
{
    uint32_t mix = 2166136261u ^ parameters.passes * 16777619u ^ parameters.memoryKiB;
    for (char c : password)
        mix = (mix ^ static_cast<uint8_t>(c)) * 16777619u;
    for (size_t n = 0; n < KDF_SALT_SIZE; ++n)
        mix = (mix ^ salt[n]) * 16777619u;
    for (size_t n = 0; n < DerivedKey::size(); ++n) {
        mix = (mix ^ static_cast<uint32_t>(n)) * 16777619u;
        key.data()[n] = static_cast<uint8_t>(mix >> 24);
    }
    return {};
}

} // namespace devadire::test
