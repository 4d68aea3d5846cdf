/*
 * Reads environment variables and derives the user's language from them.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace devadire::platform {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // A null from getenv makes unset and set-but-empty look the same.
    return value ? value : "";
}

Language userLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = environmentValue(name);
        if (value.empty())
            continue;
        // The first non-empty variable decides: LC_MESSAGES=C with LANG=de_DE gives English.
        return value.rfind("de", 0) == 0 ? Language::German : Language::English;
    }
    return Language::English;
}

} // namespace devadire::platform
