/*
 * Reads and writes the byte block handed over from the file manager side: two little-endian 32-bit
 * words, operation code then path count, followed by that many NUL-terminated paths.
 * ParseHandOverBlock checks the size bounds, the count and every path before accepting any of it,
 * and its error names the failing path by its one-based position. EncodeHandOverBlock applies the
 * same path rules plus a check for embedded NULs, so what it writes parses back.
 * ShellOperationFromName turns a command-line word or decimal string into an operation code.
 */
#include "desktop/HandOverBlock.h"

#include <cstring>

namespace devadire::desktop {

namespace {

// Little-endian whatever the host order: bytes 69 00 00 00 give 105.
uint32_t readLittleEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Low byte first, the mirror of readLittleEndian32.
void appendLittleEndian32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Paths are counted from one in messages, so index 0 is reported as "path 1".
Error refused(size_t index, const char* why)
{
    return Error::withMessage("hand-over block refused: path " + std::to_string(index + 1) + " " + why);
}

} // namespace

ErrorOr<HandOverBlock> ParseHandOverBlock(const uint8_t* bytes, size_t size)
{
    // Checked before the two header words are read, so those reads stay inside the block.
    if (size < HAND_OVER_HEADER_SIZE)
        return Error::withMessage("hand-over block refused: " + std::to_string(size)
                                  + " bytes are shorter than its 8-byte header");
    if (size > HAND_OVER_MAX_BYTES)
        return Error::withMessage("hand-over block refused: larger than " + std::to_string(HAND_OVER_MAX_BYTES)
                                  + " bytes");
    HandOverBlock block;
    block.operation = readLittleEndian32(bytes);
    // Example: a 10-byte block leaves 2 bytes after the header, so a count of 3 is refused before
    // any path is read.
    uint32_t count = readLittleEndian32(bytes + 4);
    // Every path takes at least its terminator, so a count beyond the remaining bytes is a lie.
    if (count > size - HAND_OVER_HEADER_SIZE)
        return Error::withMessage("hand-over block refused: " + std::to_string(count) + " paths do not fit in "
                                  + std::to_string(size - HAND_OVER_HEADER_SIZE) + " bytes");
    size_t offset = HAND_OVER_HEADER_SIZE;
    // Reserving is bounded because the count was just limited to the remaining bytes, at most
    // HAND_OVER_MAX_BYTES.
    block.paths.reserve(count);
    for (size_t index = 0; index < count; ++index) {
        // The search is limited to the bytes left; once offset reaches size the search length is
        // zero and the path is refused as having no terminator.
        const void* terminator = std::memchr(bytes + offset, 0, size - offset);
        if (!terminator)
            return refused(index, "has no terminator");
        size_t length = static_cast<size_t>(static_cast<const uint8_t*>(terminator) - (bytes + offset));
        if (length == 0)
            return refused(index, "is empty");
        // A path of 259 bytes is accepted, one of 260 refused.
        if (length >= HAND_OVER_PATH_LIMIT)
            return refused(index, "is 260 bytes or longer");
        block.paths.emplace_back(reinterpret_cast<const char*>(bytes + offset), length);
        // Skips the terminator; bytes left after the last counted path are never looked at.
        offset += length + 1;
    }
    return block;
}

// The header, count included, is written before the paths are checked, but any refusal returns an
// error and the partial bytes are dropped.
ErrorOr<std::vector<uint8_t>> EncodeHandOverBlock(const HandOverBlock& block)
{
    std::vector<uint8_t> bytes;
    appendLittleEndian32(bytes, block.operation);
    appendLittleEndian32(bytes, static_cast<uint32_t>(block.paths.size()));
    for (size_t index = 0; index < block.paths.size(); ++index) {
        const std::string& path = block.paths[index];
        if (path.empty())
            return refused(index, "is empty");
        if (path.size() >= HAND_OVER_PATH_LIMIT)
            return refused(index, "is 260 bytes or longer");
        if (path.find('\0') != std::string::npos)
            return refused(index, "holds a NUL byte");
        bytes.insert(bytes.end(), path.begin(), path.end());
        bytes.push_back(0);
    }
    // The limit covers the header and all terminators, the same total that ParseHandOverBlock
    // checks.
    if (bytes.size() > HAND_OVER_MAX_BYTES)
        return Error::withMessage("hand-over block refused: too many paths");
    return bytes;
}

// Names are looked up first: "open" gives 105. The two duplicate codes 108 and 110 have no name
// and are reached only as numbers. Otherwise up to 9 decimal digits are accepted, which keeps the
// value below the 32-bit limit: "108" gives 108, while "", "-1", "1e3" and a 10-digit string give
// 0, which is also what "0" itself gives.
ShellOperation ShellOperationFromName(const std::string& name)
{
    static const struct
    {
        const char* name;
        ShellOperation operation;
    } NAMES[] = {
        {"encrypt", SHELL_ENCRYPT_FILES}, {"hide", SHELL_HIDE_FILES},           {"open", SHELL_OPEN},
        {"new", SHELL_NEW_CONTAINER},     {"restore-here", SHELL_RESTORE_HERE},
    };
    for (const auto& entry : NAMES) {
        if (name == entry.name)
            return entry.operation;
    }
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<ShellOperation>(std::stoul(name));
}

} // namespace devadire::desktop
