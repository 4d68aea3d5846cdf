#pragma once

#include "app/LanguageCode.h"

#include <string>

namespace devadire::platform {
class IUserInterface;
}

namespace devadire {

// The string-table entry that holds the application's title, the caption of error boxes.
inline constexpr uint32_t STRING_APPLICATION_TITLE = 1153;

// A file-dialog filter: the text shown and the pattern it stands for.
struct FileFilter
{
    std::string description;
    std::string pattern;
};

// Texts that are built into the program rather than kept in the string table, chosen by the
// language code. Each is UTF-8.

// "All files (*.*)" with the pattern "*.*".
FileFilter AllFilesFilter(LanguageCode language);
// In the language of the active string table.
FileFilter AllFilesFilter();

// "Help file could not be found. Please contact support."
std::string HelpFileMissingText(LanguageCode language);
// "Could not establish Internet connection."
std::string NoConnectionText(LanguageCode language);

// Shows a built-in text with an error icon and the application's title (string 1153, in the
// table of `language`) as caption.
void ShowBuiltInError(platform::IUserInterface& userInterface, const std::string& text, LanguageCode language);

} // namespace devadire
