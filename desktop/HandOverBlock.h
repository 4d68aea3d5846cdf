#pragma once

#include "platform/ErrorOr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devadire::desktop {

// Operation codes that the file manager side hands to a freshly started program.
using ShellOperation = uint32_t;
inline constexpr ShellOperation SHELL_ENCRYPT_FILES = 103; // a new container, encrypt only
inline constexpr ShellOperation SHELL_HIDE_FILES = 104; // a new container hidden in a carrier
inline constexpr ShellOperation SHELL_OPEN = 105;
inline constexpr ShellOperation SHELL_NEW_CONTAINER = 107; // the first path names the new container
inline constexpr ShellOperation SHELL_OPEN_TOO = 108; // the same as SHELL_OPEN
inline constexpr ShellOperation SHELL_RESTORE_HERE = 109; // restore beside the file
inline constexpr ShellOperation SHELL_RESTORE_HERE_TOO = 110; // the same as SHELL_RESTORE_HERE

// A path in the block is shorter than this many bytes, not counting its terminator.
inline constexpr size_t HAND_OVER_PATH_LIMIT = 260;
// Operation code and path count, 4 bytes each, little-endian.
inline constexpr size_t HAND_OVER_HEADER_SIZE = 8;
// Larger blocks are refused unread.
inline constexpr size_t HAND_OVER_MAX_BYTES = 1 << 20;

// The block: operation code, number of paths n, then n zero-terminated paths one after the
// other. Bytes after the last path are ignored (the writer may round the block up).
struct HandOverBlock
{
    ShellOperation operation = 0;
    std::vector<std::string> paths;
};

// Reads a block that another process wrote, so nothing in it is trusted: a block shorter than its
// header, a count of paths beyond what the bytes can hold, a path without its terminator, an empty
// path or one of HAND_OVER_PATH_LIMIT bytes or more refuses the whole block, and the error says
// which path and why. Never reads past `size`.
ErrorOr<HandOverBlock> ParseHandOverBlock(const uint8_t* bytes, size_t size);

// The bytes of a block; refuses the paths ParseHandOverBlock would refuse, and a NUL inside one.
ErrorOr<std::vector<uint8_t>> EncodeHandOverBlock(const HandOverBlock& block);

// The operation named on the shell tool's command line: a decimal code or one of "encrypt" (103),
// "hide" (104), "open" (105), "new" (107) and "restore-here" (109). Zero when it names none.
ShellOperation ShellOperationFromName(const std::string& name);

} // namespace devadire::desktop
