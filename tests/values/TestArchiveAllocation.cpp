// Watches the allocations of the archive reader: however large the counts and sizes in a hostile
// archive claim to be, no single allocation may grow beyond what the input could really hold.

#include "values/CArchiveReader.h"
#include "values/CTypedValue.h"

#include "ArchiveHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void* allocate(size_t size)
{
    if (g_watching.load(std::memory_order_relaxed)) {
        size_t largest = g_largest.load(std::memory_order_relaxed);
        while (size > largest && !g_largest.compare_exchange_weak(largest, size)) { }
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size)
{
    return allocate(size);
}

void* operator new[](size_t size)
{
    return allocate(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}

using namespace devadire;
using namespace devadire::test;

namespace {

// The largest single allocation while reading `bytes`.
size_t LargestAllocation(const std::vector<uint8_t>& bytes)
{
    CArchiveReader reader(bytes);
    CTypedValue value;
    g_largest = 0;
    g_watching = true;
    auto result = value.Load(reader);
    g_watching = false;
    (void)result;
    return g_largest;
}

} // namespace

TEST(ArchiveAllocation, ClaimedSizesAreNotTrusted)
{
    const std::vector<uint8_t> claims[] = {
        Hex("01 00 00 00 FF FF FF 7F 00"), // block of 2 GiB
        Hex("07 00 00 00 FF FF FF 7F 00"), // unknown type, same size
        Hex("02 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00"), // 4 billion elements
        Hex("6E 00 00 00 00 00 00 00 FF FF FF FF FF FF FF 41"), // text of 4 GiB
        Hex("E9 03 00 00 00 00 00 00 FF FE FF FF FF FF FF FF FF 41 00"), // wide text of 4 billion characters
    };
    for (const auto& bytes : claims) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_LT(LargestAllocation(bytes), 1024u);
    }
}

TEST(ArchiveAllocation, RandomArchivesStayNearTheirSize)
{
    std::mt19937 random(99);
    static const uint16_t codes[] = {1, 2, 110, 1001, 7};
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes(8 + random() % 200);
        for (auto& byte : bytes)
            byte = uint8_t(random() % 4 == 0 ? 0xFF : random());
        const uint16_t code = codes[random() % 5];
        bytes[0] = uint8_t(code);
        bytes[1] = uint8_t(code >> 8);
        // Element records are larger in memory than on disk: allow a fixed factor, never the
        // claimed counts.
        EXPECT_LE(LargestAllocation(bytes), 64 * bytes.size() + 1024) << round;
    }
}
