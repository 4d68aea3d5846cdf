#include "platform/TextCodec.h"

#include <gtest/gtest.h>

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toStoredText(c.utf8), c.stored);
        EXPECT_EQ(fromStoredText(c.stored), c.utf8);
    }
}

TEST(TextCodec, RejectsMalformedUtf8)
{
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "a\xE2\x82"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isValidUtf8(bad));
    }
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x94\x91"));
}
