#pragma once

#include "keyagree/KeyBlock.h"
#include "platform/ErrorOr.h"
#include "platform/UserInterface.h"
#include "platform/Wipe.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace devadire {

// String-table texts shown while an exponentiation runs.
inline constexpr uint32_t STRING_COMPUTING_SESSION_KEY = 1245;
inline constexpr uint32_t STRING_COMPUTING_PUBLIC_KEY = 1246;

// Length of a session password and its alphabet: lower case, upper case, then the digits with 0
// last.
inline constexpr size_t SESSION_PASSWORD_LENGTH = 20;
inline constexpr std::string_view SESSION_PASSWORD_ALPHABET
    = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

// Key texts are hexadecimal (PKEX_KEY_RADIX) as the big-number formatter writes them.

// Whether a private key can be used: a value of at least 2 (0 and 1 give a public key that gives
// the key away). Any value below 2^2048 is used as it is, not reduced modulo p.
bool IsUsablePrivateKey(std::string_view privateKeyText);
// Whether a public key (own or partner's) lies in 2 .. p - 2. The values 0, 1 and p - 1 and
// values of p or more would force the agreed value into a tiny set.
bool IsUsablePublicKey(std::string_view publicKeyText);

// y = g^x mod p. The user interface shows string 1246 with a progress display and has its events
// pumped while the exponentiation runs. Fails for a private key that is no number or not usable,
// and for any big-number failure.
ErrorOr<SecretString> ComputePublicKey(std::string_view privateKeyText, platform::IUserInterface& ui);

// z = y_partner^x mod p, with string 1245 shown. Fails as ComputePublicKey does and, without any
// exponentiation, for a partner key that is not usable.
ErrorOr<SecretString> ComputeSessionKey(std::string_view privateKeyText, std::string_view partnerPublicKeyText,
                                        platform::IUserInterface& ui);

// The 20-character password of an agreed value: character i is the alphabet character at
// (byte i of the block) mod 62. The 20 bytes used are wiped in `agreed`.
SecretString MakeSessionPassword(KeyBlock& agreed);

// XOR over the password's characters c_i (i from 0) of the low 8 bits of (i + 1) × c_i; 0 for an
// empty text.
uint8_t SessionCheckByte(const std::string& password);

} // namespace devadire
