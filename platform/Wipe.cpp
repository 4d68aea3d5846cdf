#include "platform/Wipe.h"

#include <cstdint>
#include <cstring>

namespace devadire {

namespace {

// One pass over the whole block. The empty asm that takes the block's address and clobbers
// memory makes the compiler assume the bytes are read afterwards, so no pass is dropped as a dead
// store, and memset writes whole words before the tail.
void wipePass(void* block, size_t length, unsigned char value)
{
    std::memset(block, value, length);
    __asm__ __volatile__("" : : "r"(block) : "memory");
}

} // namespace

void WipeBuffer(void* block, size_t length)
{
    if (!block || length == 0)
        return;
    wipePass(block, length, 0x00);
    wipePass(block, length, 0xFF);
    wipePass(block, length, 0x00);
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
