#pragma once

#include <string>
#include <string_view>

namespace devadire::platform {

// Text from outside the program (stored names, paths, carrier text) made safe to show on a
// terminal: control characters (0x00-0x1F, 0x7F, and the C1 controls U+0080-U+009F) and bytes
// that are not valid UTF-8 are shown as "\xNN" escapes, one per byte, so that an escape
// sequence cannot retitle the terminal, move the cursor or forge lines. Printable UTF-8 passes
// unchanged.
std::string EscapeForTerminal(std::string_view text);

} // namespace devadire::platform
