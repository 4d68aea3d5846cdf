#pragma once

namespace devadire::cli {

// Exit codes of devadire-cli (listed in the README).
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_USAGE = 1; // unknown command or option, missing argument
inline constexpr int EXIT_REFUSED = 2; // the file was refused: wrong password, no data, unusable carrier
inline constexpr int EXIT_IO = 3; // reading or writing failed; nothing was changed
inline constexpr int EXIT_PASSWORD = 4; // no password could be obtained
inline constexpr int EXIT_INTERRUPTED = 130; // stopped by an interrupt; the working folder was shredded

} // namespace devadire::cli
