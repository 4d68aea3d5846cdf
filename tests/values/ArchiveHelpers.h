/*
 * Helpers for the archive tests: hex text to bytes, joining two byte vectors, and storing a typed
 * value to its archived bytes.
 */
#pragma once

#include "values/CArchiveReader.h"
#include "values/CArchiveWriter.h"
#include "values/CTypedValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devadire::test {

// "02 00 0a" -> {0x02, 0x00, 0x0A}; blanks are ignored.
inline std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c == ' ')
            continue;
        digits += c;
        // Each pair of digits becomes one byte. A single digit left at the end is dropped, and a
        // non-hex pair makes stoul throw.
        if (digits.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

inline std::vector<uint8_t> Concat(std::vector<uint8_t> first, const std::vector<uint8_t>& second)
{
    // first is a by-value parameter, so the caller's vector is left unchanged.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

inline std::vector<uint8_t> StoreBytes(const CTypedValue& value)
{
    CArchiveWriter writer;
    value.Store(writer);
    return writer.TakeBytes();
}

} // namespace devadire::test
