#pragma once

#include <cstdint>

namespace devadire {

// The string-table id of the text shown for an engine message code (kind 2); 0 for code 8,
// which shows nothing because the wrong-password notice came first.
uint32_t EngineMessageStringId(int64_t code);

} // namespace devadire
