#pragma once

#include "platform/ErrorOr.h"
#include "platform/File.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devadire {

// Text carriers keep one stream byte per line; a file with a longer line is refused.
inline constexpr size_t MAX_LINE_READING = 4010;
inline constexpr size_t MAX_LINE_WRITING = 4000;

// A file is a text carrier when its first 500 bytes are all 9, 10, 12, 13, 26 or 32..255 and
// every carriage return is followed by a line feed (unless it is the last byte looked at).
// Lines may end in CR LF or in a line feed alone. An empty file is text; a file that cannot be
// opened is not.
bool IsTextFile(const std::string& path);

struct TextLineCount
{
    uint64_t lines = 0; // a last line without a line end counts
    uint64_t longestLine = 0; // in bytes, without its line end
    std::string firstLineEnd; // "\r\n" or "\n"; empty when the file has no line end
};

// Counts lines and finds the longest, reading the file in blocks (never a whole line at once).
ErrorOr<TextLineCount> ScanTextLines(const std::string& path);

// Reads a file line by line, keeping each line's own end, and knows how many bytes it consumed.
class LineReader
{
public:
    explicit LineReader(platform::File& file)
        : m_file(file)
    { }
    ~LineReader();

    // The next line without its end, and the end ("\r\n", "\n", or "" for a last line without
    // one). Returns false at the end of the file or when a line exceeds `limit` bytes.
    ErrorOr<bool> ReadLine(std::string& line, std::string& end, size_t limit);

    // Offset in the file just after the last line returned.
    uint64_t Consumed() const { return m_consumed; }

private:
    ErrorOr<bool> Fill();

    platform::File& m_file;
    std::vector<char> m_buffer;
    size_t m_start = 0;
    size_t m_end = 0;
    uint64_t m_consumed = 0;
    bool m_eof = false;
};

} // namespace devadire
