/*
 * Turns string-table language tags into LanguageCode values, and language codes back into a table.
 * GetLanguage reads the tag stored in a table, and LanguageFromTag matches it against a fixed
 * list.
 */
#include "app/LanguageCode.h"

#include "app/LocalisedStrings.h"

namespace devadire {

LanguageCode LanguageFromTag(const std::string& tag)
{
    struct TagCodes
    {
        const char* tag;
        LanguageCode code;
    };
    static const TagCodes TAGS[] = {
        {"ENG", {LANGUAGE_CODE_ENGLISH, SUBLANGUAGE_CODE_DEFAULT}},
        {"ENG_US", {LANGUAGE_CODE_ENGLISH, SUBLANGUAGE_CODE_DEFAULT}},
        {"ENG_GB", {LANGUAGE_CODE_ENGLISH, SUBLANGUAGE_CODE_BRITISH}},
        {"GER", {LANGUAGE_CODE_GERMAN, SUBLANGUAGE_CODE_DEFAULT}},
        {"FRA", {LANGUAGE_CODE_FRENCH, SUBLANGUAGE_CODE_DEFAULT}},
        {"SPA", {LANGUAGE_CODE_SPANISH, SUBLANGUAGE_CODE_DEFAULT}},
        {"ITA", {LANGUAGE_CODE_ITALIAN, SUBLANGUAGE_CODE_DEFAULT}},
    };
    for (const TagCodes& entry : TAGS) {
        // The comparison is exact and case-sensitive, so "eng" or "ENG-GB" fall through to the
        // default-constructed English code.
        if (tag == entry.tag)
            return entry.code;
    }
    return LanguageCode{};
}

LanguageCode GetLanguage(platform::Language table)
{
    std::string tag = GetString(STRING_LANGUAGE_TAG, table);
    if (tag.empty())
        tag = "ENG";
    return LanguageFromTag(tag);
}

LanguageCode GetLanguage()
{
    return GetLanguage(ActiveLanguage());
}

platform::Language TableLanguageFor(LanguageCode code)
{
    // Only German maps to its own table; French, Spanish, Italian and British English all use the
    // English one.
    return code.language == LANGUAGE_CODE_GERMAN ? platform::Language::German : platform::Language::English;
}

} // namespace devadire
