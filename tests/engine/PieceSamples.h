#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace devadire::test {

// Plain bytes of the three kinds a payload mostly holds: text, bytes that do not compress
// (random, like already compressed files) and zeros. Fixed seeds, so every run sees the same.
enum class SampleKind { Text, Random, Zeros };

inline std::vector<uint8_t> sampleBytes(SampleKind kind, size_t length, unsigned seed = 7)
{
    std::vector<uint8_t> bytes(length, 0);
    std::mt19937 random(seed);
    if (kind == SampleKind::Text) {
        static const char* const words[] = {"meadow ", "river ", "letter\n", "winter ", "of ", "a ", "lantern, "};
        std::string text;
        while (text.size() < length)
            text += words[random() % 7];
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), bytes.begin());
    } else if (kind == SampleKind::Random) {
        for (auto& byte : bytes)
            byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

} // namespace devadire::test
