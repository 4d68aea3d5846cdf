/*
 * Helpers shared by component tests. runTool runs a shell command through popen and collects its
 * standard output, and shellQuoted turns text into one single-quoted shell word. componentFixture
 * builds paths under DEVADIRE_TEST_DATA. le16 and le32 read little-endian numbers, which bitmapRgb
 * uses to check a BMP header and return its pixels as RGB rows, top row first.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace devadire::test {

struct ToolResult
{
    int exitStatus = -1;
    std::string output; // standard output; standard error is discarded
};

inline std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command and collects its standard output.
inline ToolResult runTool(const std::string& command)
{
    ToolResult result;
    // Standard error is sent to /dev/null. If popen fails, exitStatus stays -1 and output stays
    // empty.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = ::pclose(pipe);
    // A command ended by a signal reports -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string componentFixture(const std::string& name)
{
    return std::string(DEVADIRE_TEST_DATA) + "/components/" + name;
}

// There is no bounds check; the caller must ensure at + 3 is inside bytes.
inline uint32_t le32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16
        | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

inline uint16_t le16(const std::string& bytes, size_t at)
{
    // The shift happens after promotion to int, so the high byte survives until the final cast.
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The pixels of a 24-bit bottom-up bitmap with a 40-byte info header as RGB triples, top row
// first; empty when the file is not such a bitmap.
inline std::string bitmapRgb(const std::string& bmp, uint32_t& width, uint32_t& height)
{
    width = height = 0;
    // 54 bytes are the 14-byte file header plus the 40-byte info header. The info header size is
    // at 14 and the bit count at 28; width, height and the pixel offset are read from 18, 22 and
    // 10.
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || le32(bmp, 14) != 40 || le16(bmp, 28) != 24)
        return {};
    width = le32(bmp, 18);
    height = le32(bmp, 22);
    const size_t offset = le32(bmp, 10);
    // Rows are padded to 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) / 4 * 4 = 16.
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    // The pixel data must end exactly at the end of the file.
    if (offset + rowBytes * height != bmp.size())
        return {};
    std::string rgb;
    rgb.reserve(size_t(width) * height * 3);
    for (uint32_t row = 0; row < height; ++row) {
        // The first stored row is the bottom one, so output row 0 reads stored row height - 1.
        const size_t start = offset + size_t(height - 1 - row) * rowBytes;
        for (uint32_t x = 0; x < width; ++x) {
            // Each pixel is stored as blue, green, red and is emitted as red, green, blue.
            rgb += bmp[start + 3 * x + 2];
            rgb += bmp[start + 3 * x + 1];
            rgb += bmp[start + 3 * x];
        }
    }
    return rgb;
}

} // namespace devadire::test
