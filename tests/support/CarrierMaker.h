#pragma once

#include <cstdint>
#include <string>

namespace devadire::test {

// Small carrier files in their plain layouts, with varied (deterministic) content.

// An uncompressed bitmap with a 40-byte header; depths 4 and 8 get a full palette.
std::string makeBitmap(int depth, int width, int height);
// A RIFF/WAVE file with a 16-byte fmt chunk and one data chunk of `dataBytes` bytes.
std::string makeWav(int bitsPerSample, int channels, uint32_t dataBytes);
// A VOC file: 26-byte header and one type-1 block of 8-bit samples.
std::string makeVoc(uint32_t samples);
// `lines` lines of text, each ended by `lineEnd`.
std::string makeText(int lines, const std::string& lineEnd);

void putLe16(std::string& bytes, size_t at, uint16_t value);
void putLe32(std::string& bytes, size_t at, uint32_t value);

} // namespace devadire::test
