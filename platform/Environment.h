#pragma once

#include <string>

namespace devadire::platform {

enum class Language {
    English = 0,
    German = 1,
};

// The user's language from LC_ALL, LC_MESSAGES or LANG: German when it starts with "de",
// English otherwise.
Language userLanguage();

// The value of an environment variable, empty when unset.
std::string environmentValue(const char* name);

} // namespace devadire::platform
