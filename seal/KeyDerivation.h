#pragma once

#include "platform/ErrorOr.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace devadire {

inline constexpr size_t KDF_SALT_SIZE = 16;
inline constexpr size_t DERIVED_KEY_SIZE = 32;
// The algorithm byte stored beside the parameters: libsodium's number for Argon2id version 1.3.
inline constexpr uint8_t KDF_ARGON2ID13 = 2;

// Argon2id cost: passes over the memory, and the memory in KiB.
struct KdfParameters
{
    uint32_t passes = 0;
    uint32_t memoryKiB = 0;
};

// What new files get: about a quarter of a second for one derivation on a current desktop
// (bench_seal measures it).
inline constexpr KdfParameters KDF_DEFAULT{3, 64 * 1024};
// The least a stored file may declare: a file asking for less was not written by this program.
inline constexpr KdfParameters KDF_MINIMUM{2, 19 * 1024};
// The most a stored file may ask of us, so that a hostile file cannot demand terabytes or hours.
inline constexpr KdfParameters KDF_MAXIMUM{16, 1024 * 1024};

bool KdfParametersAcceptable(const KdfParameters& parameters);

// A derived key, wiped when it goes.
class DerivedKey
{
public:
    DerivedKey() = default;
    ~DerivedKey();
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;

    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    static constexpr size_t size() { return DERIVED_KEY_SIZE; }

private:
    std::array<uint8_t, DERIVED_KEY_SIZE> m_bytes{};
};

// Derives `key` from the password (UTF-8, as the user typed it; it is converted to the stored
// Windows-1252/UTF-8 bytes that the classic cipher uses too) and `salt` (KDF_SALT_SIZE bytes)
// with Argon2id. Fails for parameters outside [KDF_MINIMUM, KDF_MAXIMUM] and when the memory
// cannot be had; `key` is then wiped.
ErrorOr<void> DeriveKey(const std::string& password, const uint8_t* salt, const KdfParameters& parameters,
                        DerivedKey& key);

// Derives a key: DeriveKey, or a stand-in with which tests watch when the derivation runs or
// replace its cost.
using KeyDeriver = std::function<ErrorOr<void>(const std::string& password, const uint8_t* salt,
                                               const KdfParameters& parameters, DerivedKey& key)>;

// A fresh random salt.
std::array<uint8_t, KDF_SALT_SIZE> NewSalt();

} // namespace devadire
