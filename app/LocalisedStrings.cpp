/*
 * Keeps one process-wide active language and looks string-table texts up in it. The two formatters
 * then fill a single placeholder in a looked-up text.
 */
#include "app/LocalisedStrings.h"

#include "app/StringTable.h"

#include <atomic>

namespace devadire {

namespace {
// Atomic so that a language set on one thread reaches lookups on other threads without a lock.
std::atomic<Language> s_language{Language::English};
} // namespace

void SetActiveLanguage(Language language)
{
    s_language = language;
}

Language ActiveLanguage()
{
    return s_language;
}

std::string GetString(uint32_t id)
{
    return GetString(id, s_language);
}

std::string GetString(uint32_t id, Language language)
{
    const StringTableEntry* entry = FindStringTableEntry(id);
    if (!entry)
        return {};
    // Every language other than German reads the English column.
    return language == Language::German ? entry->german : entry->english;
}

std::string FormatString(const std::string& pattern, const std::string& value)
{
    auto at = pattern.find("%s");
    if (at == std::string::npos)
        return pattern;
    // Only the first placeholder is filled and later ones stay as written. For example, "%s and
    // %s" with "a" gives "a and %s".
    return pattern.substr(0, at) + value + pattern.substr(at + 2);
}

std::string FormatInteger(const std::string& pattern, int64_t value)
{
    auto at = pattern.find("%i");
    if (at == std::string::npos)
        return pattern;
    return pattern.substr(0, at) + std::to_string(value) + pattern.substr(at + 2);
}

} // namespace devadire
