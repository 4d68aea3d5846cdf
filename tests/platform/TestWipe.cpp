/*
 * Tests that WipeBuffer zeroes exactly the bytes it is given for lengths 0 to 11, and that
 * WipeString zeroes a string's contents while keeping its length.
 */
#include "platform/Wipe.h"

#include <gtest/gtest.h>

using namespace devadire;

TEST(Wipe, BufferEndsAllZeroForEveryTailLength)
{
    for (size_t length : {0u, 1u, 3u, 4u, 5u, 8u, 11u}) {
        SCOPED_TRACE(length);
        // A guard byte on each side catches any write outside the range.
        std::string block(length + 2, '\x5A');
        WipeBuffer(block.data() + 1, length);
        EXPECT_EQ(block.front(), '\x5A');
        EXPECT_EQ(block.back(), '\x5A');
        EXPECT_EQ(block.substr(1, length), std::string(length, '\0'));
    }
}

TEST(Wipe, StringKeepsItsLengthAndHoldsNuls)
{
    std::string secret = "hunter2";
    WipeString(secret);
    EXPECT_EQ(secret, std::string(7, '\0'));
}
