#pragma once

#include "platform/Environment.h"

#include <cstdint>
#include <string>

namespace devadire {

// Language codes that select the built-in texts and formats and that are passed to the external
// components. The shipped string tables only ever yield English and German.
inline constexpr uint16_t LANGUAGE_CODE_ENGLISH = 0;
inline constexpr uint16_t LANGUAGE_CODE_GERMAN = 1;
inline constexpr uint16_t LANGUAGE_CODE_FRENCH = 2;
inline constexpr uint16_t LANGUAGE_CODE_SPANISH = 3;
inline constexpr uint16_t LANGUAGE_CODE_ITALIAN = 4;

inline constexpr uint16_t SUBLANGUAGE_CODE_DEFAULT = 0;
inline constexpr uint16_t SUBLANGUAGE_CODE_BRITISH = 1;

// The string-table entry that holds the table's language tag ("ENG", "GER").
inline constexpr uint32_t STRING_LANGUAGE_TAG = 1155;

struct LanguageCode
{
    uint16_t language = LANGUAGE_CODE_ENGLISH;
    uint16_t subLanguage = SUBLANGUAGE_CODE_DEFAULT;

    bool operator==(const LanguageCode& other) const
    {
        return language == other.language && subLanguage == other.subLanguage;
    }
    bool operator!=(const LanguageCode& other) const { return !(*this == other); }
};

// The codes of a language tag, compared exactly: "ENG" and "ENG_US" English, "ENG_GB" British
// English, "GER" German, "FRA", "SPA", "ITA"; anything else English.
LanguageCode LanguageFromTag(const std::string& tag);

// The codes named by the language tag of a string table ("ENG" when the table has none).
LanguageCode GetLanguage(platform::Language table);
// The same for the active table (see LocalisedStrings.h).
LanguageCode GetLanguage();

// The string table that holds the texts of a language code: German for German, English for
// every other code.
platform::Language TableLanguageFor(LanguageCode code);

} // namespace devadire
