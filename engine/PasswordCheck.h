#pragma once

#include <cstdint>
#include <string>

namespace devadire {

// The stream header's password check byte: 0x58, then for each stored byte b of the password at
// position k, XOR the low 8 bits of b * (k + 1). The password is the user's text (UTF-8); it is
// converted to stored bytes first. Roughly one wrong password in 256 passes this check.
uint8_t PasswordCheckByte(const std::string& password);

} // namespace devadire
