/*
 * Escapes text for terminal display in a single pass. ASCII is checked byte by byte, and each
 * non-ASCII lead is either passed on with its whole well-formed UTF-8 sequence or escaped.
 * sequenceLength decides what is well formed, and EscapeForTerminal adds the C1 check on top.
 */
#include "platform/TerminalText.h"

#include <cstdint>

namespace devadire::platform {

namespace {

void appendEscape(std::string& out, uint8_t byte)
{
    static const char DIGITS[] = "0123456789abcdef";
    out += "\\x";
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 0x0F];
}

// The length of the well-formed UTF-8 sequence starting at `at`, 0 when there is none
// (overlong forms, surrogates and values beyond U+10FFFF are not well formed).
size_t sequenceLength(std::string_view text, size_t at)
{
    const auto byte = [&](size_t index) { return static_cast<uint8_t>(text[index]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    // C0 and C1 leads can only start overlong two-byte forms, and F5 upward starts values past
    // U+10FFFF, so those leads fail at once.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second-byte range rules out overlong forms after E0 and F0, surrogates
        // after ED, and values above U+10FFFF after F4.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as malformed.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t index = 2; index < length; ++index) {
        if (byte(at + index) < 0x80 || byte(at + index) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

std::string EscapeForTerminal(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<uint8_t>(text[at]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                appendEscape(out, byte);
            else
                out += static_cast<char>(byte);
            ++at;
            continue;
        }
        const size_t length = sequenceLength(text, at);
        // U+0080-U+009F are C1 controls: C2 80 to C2 9F.
        const bool control = length == 2 && byte == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0;
        if (length == 0 || control) {
            // A malformed lead escapes only its own byte, so a valid character after it is not
            // swallowed: trailing bytes E2 82 become \xe2, then \x82 on the next round.
            const size_t count = length == 0 ? 1 : length;
            for (size_t index = 0; index < count; ++index)
                appendEscape(out, static_cast<uint8_t>(text[at + index]));
            at += count;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace devadire::platform
