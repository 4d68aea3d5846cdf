/*
 * Checks that EscapeForTerminal leaves printable ASCII and valid UTF-8 unchanged. C0 controls,
 * DEL, C1 controls encoded as UTF-8 and each byte of a malformed sequence become lowercase \xNN
 * escapes.
 */
#include "platform/TerminalText.h"

#include <gtest/gtest.h>

using devadire::platform::EscapeForTerminal;

namespace {

TEST(TerminalText, ControlCharactersAndBrokenUtf8AreShownAsEscapes)
{
    struct Case
    {
        std::string text;
        std::string shown;
    };
    // A broken sequence is escaped byte by byte. For example, the cut two-byte tail below turns
    // into two separate escapes, and the bytes around it are kept.
    const Case cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91"},
        {"\x1b]0;owned\x07title", "\\x1b]0;owned\\x07title"},
        {"line\nforged\rline\t", "line\\x0aforged\\x0dline\\x09"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xC2\x9B"
         "2J",
         "c1 \\xc2\\x9b2J"}, // CSI as a C1 control
        {"latin1 r\xFF", "latin1 r\\xff"},
        {"cut \xE2\x82", "cut \\xe2\\x82"},
        {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
        {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
        {"back\\slash", "back\\slash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(EscapeForTerminal(c.text), c.shown);
    }
}

} // namespace
