/*
 * Decodes little-endian numbers, doubles and counted strings from a borrowed byte buffer by
 * advancing one position through it. Each read first asks Require whether enough bytes are left,
 * so nothing is copied or allocated for a count the input cannot hold. A failure comes back as an
 * Error naming the field and the offset. ReadCountedString gets its length from ReadLengthPrefix
 * and converts wide text through the platform text codec.
 */
#include "values/CArchiveReader.h"

#include "platform/TextCodec.h"
#include "platform/Wipe.h"

#include <cstring>
#include <string>

namespace devadire {

Error CArchiveReader::MakeError(const char* what, const char* problem) const
{
    return Error::withMessage(std::string("archive: ") + what + " at offset " + std::to_string(m_position) + ": "
                              + problem);
}

ErrorOr<void> CArchiveReader::Require(size_t count, const char* what) const
{
    // Comparing with Remaining, instead of adding count to the position, means a huge count cannot
    // wrap around.
    if (count <= Remaining())
        return {};
    return Error::withMessage(std::string("archive truncated: ") + what + " at offset " + std::to_string(m_position)
                              + " needs " + std::to_string(count) + " bytes, " + std::to_string(Remaining()) + " left");
}

ErrorOr<void> CArchiveReader::ReadBytes(void* out, size_t count, const char* what)
{
    if (auto checked = Require(count, what); checked.isError())
        return checked.error();
    // A zero count skips memcpy, so out may be null in that case.
    if (count > 0)
        std::memcpy(out, m_data + m_position, count);
    m_position += count;
    return {};
}

ErrorOr<uint8_t> CArchiveReader::ReadByte(const char* what)
{
    uint8_t value = 0;
    if (auto read = ReadBytes(&value, 1, what); read.isError())
        return read.error();
    return value;
}

ErrorOr<uint16_t> CArchiveReader::ReadUInt16(const char* what)
{
    uint8_t bytes[2] = {};
    if (auto read = ReadBytes(bytes, sizeof bytes, what); read.isError())
        return read.error();
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

ErrorOr<uint32_t> CArchiveReader::ReadUInt32(const char* what)
{
    uint8_t bytes[4] = {};
    if (auto read = ReadBytes(bytes, sizeof bytes, what); read.isError())
        return read.error();
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
        | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

ErrorOr<int32_t> CArchiveReader::ReadInt32(const char* what)
{
    auto value = ReadUInt32(what);
    if (value.isError())
        return value.error();
    return static_cast<int32_t>(value.value());
}

ErrorOr<double> CArchiveReader::ReadDouble(const char* what)
{
    // The low word comes first, the order CArchiveWriter::WriteDouble uses, and the joined bits
    // are reinterpreted as the double.
    auto low = ReadUInt32(what);
    if (low.isError())
        return low.error();
    auto high = ReadUInt32(what);
    if (high.isError())
        return high.error();
    const uint64_t bits = (static_cast<uint64_t>(high.value()) << 32) | low.value();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ErrorOr<std::vector<uint8_t>> CArchiveReader::ReadBlock(size_t count, const char* what)
{
    if (auto checked = Require(count, what); checked.isError())
        return checked.error();
    std::vector<uint8_t> block(m_data + m_position, m_data + m_position + count);
    m_position += count;
    return block;
}

// One length prefix: a byte below 0xFF, else 16 bits below 0xFFFE, else (0xFFFF) 32 bits.
// 0xFFFE sets `wide` the first time; a second marker is refused.
ErrorOr<uint32_t> CArchiveReader::ReadLengthPrefix(const char* what, bool& wide)
{
    auto shortLength = ReadByte(what);
    if (shortLength.isError())
        return shortLength.error();
    // Example: a first byte of 0x20 is a length of 32 and ends the prefix.
    if (shortLength.value() < 0xFF)
        return shortLength.value();
    auto wordLength = ReadUInt16(what);
    if (wordLength.isError())
        return wordLength.error();
    if (wordLength.value() == 0xFFFE) {
        if (wide)
            return MakeError(what, "repeated wide-character marker");
        wide = true;
        // The fresh prefix starts again with its one-byte form. Since wide is now set, a second
        // marker fails, so this recurses at most once.
        return ReadLengthPrefix(what, wide);
    }
    if (wordLength.value() < 0xFFFE)
        return wordLength.value();
    return ReadUInt32(what);
}

ErrorOr<std::vector<uint8_t>> CArchiveReader::ReadCountedString(const char* what)
{
    bool wide = false;
    auto length = ReadLengthPrefix(what, wide);
    if (length.isError())
        return length.error();
    // Narrow strings come back as the raw bytes, unconverted.
    if (!wide)
        return ReadBlock(length.value(), what);

    // Check before multiplying: a count of characters may not fit twice into the input.
    if (length.value() > Remaining() / 2)
        return Require(size_t(length.value()) * 2, what).error();
    auto units = ReadBlock(size_t(length.value()) * 2, what);
    if (units.isError())
        return units.error();
    // Example: a count of 2 reads the four bytes 0x41 0x00 0x42 0x00 and yields "AB". Each
    // intermediate buffer is wiped once the next form of the text is built.
    std::string utf8 = platform::utf16LeToUtf8(units.value().data(), units.value().size());
    WipeBuffer(units.value().data(), units.value().size());
    std::string stored = platform::toStoredText(utf8);
    WipeString(utf8);
    std::vector<uint8_t> text(stored.begin(), stored.end());
    WipeString(stored);
    return text;
}

} // namespace devadire
