#include "platform/Wipe.h"

#include <cstdint>
#include <cstring>

namespace devadire {

namespace {

void wipePass(void* block, size_t length, unsigned char value)
{
    auto* bytes = static_cast<volatile unsigned char*>(block);
    size_t words = length / 4;
    uint32_t word = value ? 0xFFFFFFFFu : 0u;
    for (size_t index = 0; index < words; ++index) {
        // A word at a time, stored byte by byte: the block need not be aligned.
        volatile unsigned char* at = bytes + index * 4;
        at[0] = static_cast<unsigned char>(word);
        at[1] = static_cast<unsigned char>(word >> 8);
        at[2] = static_cast<unsigned char>(word >> 16);
        at[3] = static_cast<unsigned char>(word >> 24);
    }
    for (size_t index = words * 4; index < length; ++index)
        bytes[index] = value;
}

} // namespace

void WipeBuffer(void* block, size_t length)
{
    if (!block || length == 0)
        return;
    wipePass(block, length, 0x00);
    wipePass(block, length, 0xFF);
    wipePass(block, length, 0x00);
    // Keep the compiler from treating the stores as dead even across inlining.
    __asm__ __volatile__("" : : "r"(block) : "memory");
}

void WipeString(std::string& text)
{
    volatile char* chars = text.data();
    for (size_t index = 0; index < text.size(); ++index) {
        chars[index] = 0x00;
        chars[index] = static_cast<char>(0xFF);
        chars[index] = 0x00;
    }
    __asm__ __volatile__("" : : "r"(text.data()) : "memory");
}

} // namespace devadire
