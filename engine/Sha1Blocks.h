#pragma once

#include <cstddef>
#include <cstdint>

// The SHA-1 compression function over whole 64-byte blocks, in the ways this build can run it.
// Internal to CSha1; each takes the five chaining words and `count` consecutive blocks.
namespace devadire::sha1_blocks {

using BlockFunction = void (*)(uint32_t state[5], const uint8_t* blocks, size_t count);

// Plain C++, for every processor.
void portable(uint32_t state[5], const uint8_t* blocks, size_t count);

// The x86-64 SHA extensions; nullptr when this build or this processor has none.
BlockFunction shaExtensions();

} // namespace devadire::sha1_blocks
