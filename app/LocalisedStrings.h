#pragma once

#include "platform/Environment.h"

#include <cstdint>
#include <string>

namespace devadire {

using platform::Language;

// The active language of every string-table lookup; English until set.
void SetActiveLanguage(Language language);
Language ActiveLanguage();

// The text of string-table entry `id` in the active language (UTF-8); empty when there is none.
std::string GetString(uint32_t id);
std::string GetString(uint32_t id, Language language);

// Replaces the first "%s" of `pattern` by `value`.
std::string FormatString(const std::string& pattern, const std::string& value);
// Replaces the first "%i" of `pattern` by `value` in decimal.
std::string FormatInteger(const std::string& pattern, int64_t value);

} // namespace devadire
