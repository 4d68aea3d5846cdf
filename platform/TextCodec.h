#pragma once

#include <string>

namespace devadire::platform {

// Stored texts (passwords for key derivation, names and fields in stored formats) are
// Windows-1252 bytes. Text that Windows-1252 cannot represent is stored as its UTF-8 bytes.
// The user interface always works in UTF-8. These two functions are the only place where
// the conversion happens.

// UTF-8 text from the user interface to stored bytes.
std::string toStoredText(const std::string& utf8);

// Stored bytes to UTF-8: bytes that are valid UTF-8 are taken as UTF-8, others as Windows-1252.
std::string fromStoredText(const std::string& stored);

bool isValidUtf8(const std::string& bytes);

} // namespace devadire::platform
