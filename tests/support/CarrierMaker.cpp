/*
 * Builds small carrier files in memory: a bitmap, a WAVE file, a VOC file and plain text, each as
 * a byte string with its header and filler data. Header fields are written little-endian at fixed
 * offsets through putLe16 and putLe32. sample() derives every payload byte from its position
 * alone, so the same arguments always give the same bytes.
 */
#include "tests/support/CarrierMaker.h"

namespace devadire::test {

// Low byte first; bytes must already be long enough to hold positions at and at + 1.
void putLe16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void putLe32(std::string& bytes, size_t at, uint32_t value)
{
    // Byte k takes bits 8k to 8k + 7, so 0x11223344 is written as 44 33 22 11.
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<char>(value >> (8 * k));
}

namespace {
// Mixes the index by a multiply and a shift, so neighbouring bytes differ. It keeps no state, so
// every run gives the same content.
char sample(uint32_t index)
{
    return static_cast<char>((index * 2654435761u) >> 13);
}
} // namespace

std::string makeBitmap(int depth, int width, int height)
{
    // Depths up to 8 get 2^depth palette entries of 4 bytes each; deeper bitmaps have none.
    uint32_t paletteEntries = depth <= 8 ? (1u << depth) : 0;
    // Rows are padded to whole 4-byte words: depth 4 and width 3 give ((12 + 31) / 32) * 4 = 4
    // bytes. With 16 palette entries the pixels then start at 54 + 64 = 118.
    uint32_t rowSize = ((depth * width + 31) / 32) * 4;
    uint32_t offset = 54 + 4 * paletteEntries;
    std::string bytes(offset + rowSize * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    putLe32(bytes, 10, offset);
    putLe32(bytes, 14, 40);
    putLe32(bytes, 18, static_cast<uint32_t>(width));
    putLe32(bytes, 22, static_cast<uint32_t>(height));
    putLe16(bytes, 26, 1);
    putLe16(bytes, 28, static_cast<uint16_t>(depth));
    putLe32(bytes, 34, rowSize * height);
    putLe32(bytes, 46, paletteEntries);
    // Palette colours step by 3, 5 and 7 per entry; the fourth byte of each entry stays zero.
    for (uint32_t entry = 0; entry < paletteEntries; ++entry) {
        bytes[54 + 4 * entry] = static_cast<char>(entry * 3);
        bytes[55 + 4 * entry] = static_cast<char>(entry * 5);
        bytes[56 + 4 * entry] = static_cast<char>(entry * 7);
    }
    // Filling starts at offset, so the header and palette written above are left as they are.
    for (size_t index = offset; index < bytes.size(); ++index)
        bytes[index] = sample(static_cast<uint32_t>(index));
    return bytes;
}

std::string makeWav(int bitsPerSample, int channels, uint32_t dataBytes)
{
    std::string bytes(44 + dataBytes, '\0');
    bytes.replace(0, 4, "RIFF");
    // The RIFF size counts everything after its own first 8 bytes: 44 - 8 = 36 header bytes plus
    // the data.
    putLe32(bytes, 4, 36 + dataBytes);
    bytes.replace(8, 8, "WAVEfmt ");
    putLe32(bytes, 16, 16);
    putLe16(bytes, 20, 1);
    putLe16(bytes, 22, static_cast<uint16_t>(channels));
    putLe32(bytes, 24, 8000);
    // Bytes per frame: 12 bits in 2 channels give ((12 + 7) / 8) * 2 = 4, so at 8000 frames per
    // second the byte rate written next is 32000.
    uint16_t blockAlign = static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
    putLe32(bytes, 28, 8000u * blockAlign);
    putLe16(bytes, 32, blockAlign);
    putLe16(bytes, 34, static_cast<uint16_t>(bitsPerSample));
    bytes.replace(36, 4, "data");
    putLe32(bytes, 40, dataBytes);
    for (size_t index = 44; index < bytes.size(); ++index)
        bytes[index] = sample(static_cast<uint32_t>(index));
    return bytes;
}

std::string makeVoc(uint32_t samples)
{
    // A 26-byte header, then 4 bytes of block type and 24-bit length, then 2 bytes of rate and
    // format, then the samples.
    std::string bytes(26 + 4 + 2 + samples, '\0');
    bytes.replace(0, 20, std::string("Creative Voice File\x1A", 20));
    putLe16(bytes, 20, 26);
    putLe16(bytes, 22, 0x010A);
    putLe16(bytes, 24, static_cast<uint16_t>(~0x010A + 0x1234));
    bytes[26] = 1;
    // The length counts the 2 rate and format bytes plus the samples and is stored in 3 bytes, so
    // samples must stay below 2^24 - 2.
    uint32_t blockLength = samples + 2;
    bytes[27] = static_cast<char>(blockLength);
    bytes[28] = static_cast<char>(blockLength >> 8);
    bytes[29] = static_cast<char>(blockLength >> 16);
    bytes[30] = static_cast<char>(131); // 8000 Hz
    bytes[31] = 0; // 8-bit unsigned PCM
    for (size_t index = 32; index < bytes.size(); ++index)
        bytes[index] = sample(static_cast<uint32_t>(index));
    return bytes;
}

std::string makeText(int lines, const std::string& lineEnd)
{
    std::string text;
    for (int line = 0; line < lines; ++line)
        text += "Line " + std::to_string(line) + " of a quiet little text." + lineEnd;
    return text;
}

} // namespace devadire::test
