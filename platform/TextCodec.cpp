/*
 * Converts between the UTF-8 used by the user interface and stored single-byte Windows-1252 text,
 * and from UTF-16LE to UTF-8. decodeUtf8 is the strict validator behind isValidUtf8 and
 * toStoredText. windows1252Byte and HIGH_CONTROLS give the mapping one way each, and appendUtf8
 * builds every UTF-8 result. A stored text keeps its UTF-8 bytes when any character has no
 * Windows-1252 byte, and fromStoredText tells the two forms apart by checking for valid UTF-8.
 */
#include "platform/TextCodec.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace devadire::platform {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252. The five bytes that the code page leaves
// undefined map to the C1 control of the same value, as Windows itself does.
constexpr uint16_t HIGH_CONTROLS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::optional<unsigned char> windows1252Byte(uint32_t codePoint)
{
    // Below 0x80 and from 0xA0 to 0xFF the byte equals the code point, so only the other values
    // need the table search.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<unsigned char>(codePoint);
    for (int index = 0; index < 32; ++index) {
        if (HIGH_CONTROLS[index] == codePoint)
            return static_cast<unsigned char>(0x80 + index);
    }
    return std::nullopt;
}

void appendUtf8(std::string& out, uint32_t codePoint)
{
    // Encodes by length class: one byte below 0x80, then two, three or four bytes, each
    // continuation byte carrying six bits; U+00E9 becomes C3 A9.
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Decodes strict UTF-8 (no overlong forms, no surrogates); nullopt when the bytes are not UTF-8.
std::optional<std::vector<uint32_t>> decodeUtf8(const std::string& bytes)
{
    std::vector<uint32_t> codePoints;
    size_t index = 0;
    while (index < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[index]);
        int extra = 0;
        uint32_t value = 0;
        uint32_t minimum = 0;
        // The lead byte fixes how many continuation bytes follow and the smallest value that
        // length may encode, which is used below to reject overlong forms.
        if (lead < 0x80) {
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            value = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            value = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            value = lead & 0x07;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // The check uses >= because the last continuation byte sits at index + extra, which must
        // still lie inside the string.
        if (extra > 0 && index + extra >= bytes.size())
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(bytes[index + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            value = (value << 6) | (next & 0x3F);
        }
        // This catches overlong forms (C0 80 would give 0, below 0x80), surrogates and values past
        // U+10FFFF; leads F5 to F7 pass the mask but fail here.
        if (extra > 0 && (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
            return std::nullopt;
        codePoints.push_back(value);
        index += 1 + extra;
    }
    return codePoints;
}

} // namespace

std::string utf16LeToUtf8(const uint8_t* bytes, size_t size)
{
    const size_t count = size / 2;
    auto unitAt = [bytes](size_t index) { return uint32_t(bytes[index * 2]) | (uint32_t(bytes[index * 2 + 1]) << 8); };
    std::string utf8;
    // A unit makes at most three bytes; a surrogate pair (two units) makes four.
    utf8.reserve(count * 3);
    for (size_t index = 0; index < count; ++index) {
        uint32_t unit = unitAt(index);
        // A high surrogate followed by a low one combines into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < count) {
            uint32_t low = unitAt(index + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++index;
                continue;
            }
        }
        // A surrogate that reaches this line had no partner, and that includes a high surrogate in
        // the last unit.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = '?';
        appendUtf8(utf8, unit);
    }
    return utf8;
}

bool isValidUtf8(const std::string& bytes)
{
    return decodeUtf8(bytes).has_value();
}

std::string toStoredText(const std::string& utf8)
{
    auto codePoints = decodeUtf8(utf8);
    if (!codePoints)
        return utf8; // not UTF-8 at all: keep the bytes as given
    std::string stored;
    stored.reserve(utf8.size());
    // Either every character gets its Windows-1252 byte or the input is returned unchanged; there
    // is no partial conversion. Example: é (C3 A9) is stored as the single byte E9.
    for (uint32_t codePoint : *codePoints) {
        auto byte = windows1252Byte(codePoint);
        if (!byte)
            return utf8;
        stored += static_cast<char>(*byte);
    }
    return stored;
}

std::string fromStoredText(const std::string& stored)
{
    // Valid UTF-8, which includes pure ASCII, is returned as it is. The lone stored byte E9 is not
    // valid UTF-8, so it is read as Windows-1252 and comes back as C3 A9.
    if (isValidUtf8(stored))
        return stored;
    std::string utf8;
    // Each byte becomes at most three UTF-8 bytes; doubling the size is only the first
    // reservation.
    utf8.reserve(stored.size() * 2);
    for (char c : stored) {
        auto byte = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F go through the table; every other byte is its own code point.
        uint32_t codePoint = byte >= 0x80 && byte < 0xA0 ? HIGH_CONTROLS[byte - 0x80] : byte;
        appendUtf8(utf8, codePoint);
    }
    return utf8;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace devadire::platform
