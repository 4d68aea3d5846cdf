/*
 * Tests the stored-text codec, the UTF-16LE decoder and the UTF-8 validator. toStoredText converts
 * text to Windows-1252 only when every character has a code there; otherwise the whole text stays
 * UTF-8.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <vector>

using namespace devadire::platform;

TEST(TextCodec, StoresWindows1252WhereItCan)
{
    struct Case
    {
        const char* utf8;
        std::string stored;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"Passw\xC3\xB6rter", "Passw\xF6rter"}, // ö
        {"\xE2\x82\xAC"
         "5",
         "\x80"
         "5"}, // € lives at 0x80
        {"\xC5\xA0", "\x8A"}, // Š
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"}, // a CJK character stays UTF-8
        {"\xC3\xB6\xE4\xB8\xAD", "\xC3\xB6\xE4\xB8\xAD"}, // mixed: the whole text stays UTF-8
    };
    // Each case is checked in both directions. fromStoredText must therefore tell a Windows-1252
    // form from a UTF-8 form and restore the original exactly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toStoredText(c.utf8), c.stored);
        EXPECT_EQ(fromStoredText(c.stored), c.utf8);
    }
}

TEST(TextCodec, Utf16LeToUtf8)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> units;
        std::string utf8;
    };
    // Units are read as little-endian pairs. Each unpaired surrogate becomes one "?", a trailing
    // odd byte is dropped, and NUL units are kept because the length is passed explicitly.
    const Case cases[] = {
        {"empty", {}, ""},
        {"ASCII", {'h', 0, 'i', 0}, "hi"},
        {"two and three UTF-8 bytes", {0xF6, 0x00, 0xAC, 0x20}, "\xC3\xB6\xE2\x82\xAC"}, // ö €
        {"surrogate pair", {0x3D, 0xD8, 0x11, 0xDD}, "\xF0\x9F\x94\x91"}, // U+1F511
        {"lone high surrogate at the end", {'a', 0, 0x3D, 0xD8}, "a?"},
        {"high surrogate before a non-surrogate", {0x3D, 0xD8, 'b', 0}, "?b"},
        {"two high surrogates", {0x3D, 0xD8, 0x3D, 0xD8, 0x11, 0xDD}, "?\xF0\x9F\x94\x91"},
        {"lone low surrogate", {0x11, 0xDD, 'c', 0}, "?c"},
        {"odd last byte ignored", {'x', 0, 'y'}, "x"},
        {"NUL kept", {0, 0, 'z', 0}, std::string("\0z", 2)},
        {"largest unit", {0xFF, 0xFF}, "\xEF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16LeToUtf8(c.units.data(), c.units.size()), c.utf8);
    }
}

TEST(TextCodec, RejectsMalformedUtf8)
{
    // Covers a truncated sequence, an overlong form, an encoded surrogate, a five-byte form, and a
    // sequence cut short after valid text.
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "a\xE2\x82"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isValidUtf8(bad));
    }
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x94\x91"));
}
