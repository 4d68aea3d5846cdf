#pragma once

#include <cstddef>
#include <cstdint>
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

// UTF-16LE code units (`size` bytes; an odd last byte is ignored) to UTF-8. A surrogate without
// its partner becomes '?', as a conversion to a single-byte code page would show it. The result
// is allocated once at its largest possible size, so that a secret text leaves no stray copies
// behind in freed memory.
std::string utf16LeToUtf8(const uint8_t* bytes, size_t size);

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other character.
int hexDigitValue(char c);

} // namespace devadire::platform
