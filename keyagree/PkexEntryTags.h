#pragma once

#include "values/CTypedValue.h"

#include <cstdint>

namespace devadire {

// The password entry of type "PKEx key pair", as the password list stores it. Every entry starts
// with the tags common to all entry types (type code, reserved, name, info, password, in this
// order); a key pair adds its two key blocks after them.
inline constexpr uint8_t PKEX_KEY_PAIR_ENTRY_TYPE = 10;

namespace PkexEntryTag {
inline constexpr ValueTag TYPE = 10; // byte: the entry type code
inline constexpr ValueTag RESERVED = 50; // long: always 0
inline constexpr ValueTag NAME = 1; // text: chosen by the user to name the partner
inline constexpr ValueTag INFO = 101; // text: when the key pair was made
inline constexpr ValueTag PASSWORD = 200; // text: the session password; empty until agreed
inline constexpr ValueTag PRIVATE_KEY = 220; // block of 256 bytes: the private key block
inline constexpr ValueTag PUBLIC_KEY = 221; // block of 256 bytes: the public key block
} // namespace PkexEntryTag

} // namespace devadire
