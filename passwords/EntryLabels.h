#pragma once

#include "platform/Environment.h"

#include <cstdint>
#include <string>

namespace devadire {

// The texts of Password Management (page captions, field labels, buttons, short messages and
// expiry words), looked up by label id, in UTF-8. An id without a text gives the empty text.
std::string GetEntryLabel(uint32_t id, platform::Language language);
// In the active language of the string table (app/LocalisedStrings.h).
std::string GetEntryLabel(uint32_t id);

} // namespace devadire
