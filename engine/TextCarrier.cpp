/*
 * Decides whether a file looks like text, and reads text files line by line in 64 KiB blocks.
 * IsTextFile tests only a 500-byte prefix. ScanTextLines streams the whole file once to count
 * lines and find the longest. LineReader keeps unread bytes between m_start and m_end of a buffer
 * it grows as needed, refilling from the borrowed File whenever no line end is in sight.
 */
#include "engine/TextCarrier.h"

#include "platform/Wipe.h"

#include <algorithm>
#include <cstring>

namespace devadire {

namespace {
constexpr size_t TEXT_TEST_BYTES = 500;
// Read size for ScanTextLines and the starting buffer size of LineReader.
constexpr size_t BLOCK = 64 * 1024;
} // namespace

bool IsTextFile(const std::string& path)
{
    auto file = platform::File::open(path, platform::FileMode::Read);
    if (file.isError())
        return false;
    // A short read just tests fewer bytes; an empty file passes with count 0.
    unsigned char bytes[TEXT_TEST_BYTES];
    auto got = file.value().read(bytes, sizeof bytes);
    if (got.isError())
        return false;
    size_t count = got.value();
    bool text = true;
    for (size_t index = 0; index < count && text; ++index) {
        unsigned char byte = bytes[index];
        // A CR must be followed by LF, except as the last byte examined, where the next byte is
        // unknown.
        bool allowed = byte == 9 || byte == 10 || byte == 12 || byte == 13 || byte == 26 || byte >= 32;
        if (!allowed)
            text = false;
        else if (byte == 13 && index + 1 < count && bytes[index + 1] != 10)
            text = false;
    }
    WipeBuffer(bytes, sizeof bytes);
    return text;
}

ErrorOr<TextLineCount> ScanTextLines(const std::string& path)
{
    auto file = platform::File::open(path, platform::FileMode::Read);
    if (file.isError())
        return file.error();
    TextLineCount count;
    std::vector<char> block(BLOCK);
    // current includes a trailing CR, which is dropped from the length only when LF follows.
    uint64_t current = 0; // bytes of the current line so far
    bool previousWasCr = false;
    bool anyByte = false;
    for (;;) {
        auto got = file.value().read(block.data(), block.size());
        if (got.isError())
            return got.error();
        if (got.value() == 0)
            break;
        anyByte = true;
        for (size_t index = 0; index < got.value(); ++index) {
            char byte = block[index];
            if (byte == '\n') {
                // Example: "ab\r\n" leaves current 3 with previousWasCr set at the LF, so length
                // is 2 and firstLineEnd becomes "\r\n".
                uint64_t length = previousWasCr ? current - 1 : current;
                if (count.firstLineEnd.empty())
                    count.firstLineEnd = previousWasCr ? "\r\n" : "\n";
                count.longestLine = std::max(count.longestLine, length);
                ++count.lines;
                current = 0;
                previousWasCr = false;
            } else {
                ++current;
                // A CR not followed by LF stays in the line and counts toward its length.
                previousWasCr = byte == '\r';
            }
        }
        WipeBuffer(block.data(), got.value());
    }
    // A last line without LF still counts, including any trailing CR: "ab\r" gives one line of
    // length 3.
    if (anyByte && current > 0) {
        count.longestLine = std::max(count.longestLine, current);
        ++count.lines;
    }
    return count;
}

LineReader::~LineReader()
{
    if (!m_buffer.empty())
        WipeBuffer(m_buffer.data(), m_buffer.size());
}

// Moves the unread bytes to the front, doubles the buffer only when it is still full, then reads
// into the free tail. A zero-byte read sets m_eof and returns false.
ErrorOr<bool> LineReader::Fill()
{
    if (m_buffer.empty())
        m_buffer.resize(BLOCK);
    if (m_start > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
    }
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    auto got = m_file.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got.isError())
        return got.error();
    if (got.value() == 0)
        m_eof = true;
    m_end += got.value();
    return got.value() > 0;
}

ErrorOr<bool> LineReader::ReadLine(std::string& line, std::string& end, size_t limit)
{
    // How far the search for '\n' has got. After a refill, only the new bytes are searched, which
    // stays valid because compaction keeps the unread bytes at begin.
    size_t scanned = 0;
    for (;;) {
        const char* begin = m_buffer.data() + m_start;
        size_t available = m_end - m_start;
        const void* newline = available > scanned ? std::memchr(begin + scanned, '\n', available - scanned) : nullptr;
        if (newline) {
            size_t length = static_cast<size_t>(static_cast<const char*>(newline) - begin);
            bool cr = length > 0 && begin[length - 1] == '\r';
            size_t content = cr ? length - 1 : length;
            // An over-long line returns false without consuming anything, so the reader stays at
            // that line.
            if (content > limit)
                return false;
            WipeString(line);
            line.assign(begin, content);
            end = cr ? "\r\n" : "\n";
            m_start += length + 1;
            m_consumed += length + 1;
            return true;
        }
        scanned = available;
        // Without a newline, more than limit+1 bytes cannot fit: with limit 4000, 4002 bytes give
        // at least 4001 of content even if the last is a CR.
        if (available > limit + 1)
            return false;
        if (m_eof) {
            // False only once the buffer is empty after end of file; any leftover bytes are
            // returned first as a last line with an empty end.
            if (available == 0)
                return false;
            WipeString(line);
            line.assign(begin, available);
            end.clear();
            m_start = m_end;
            m_consumed += available;
            return true;
        }
        auto filled = Fill();
        if (filled.isError())
            return filled.error();
    }
}

} // namespace devadire
