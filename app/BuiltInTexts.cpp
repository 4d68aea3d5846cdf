/*
 * Supplies texts compiled into the program, chosen by the language field of a language code with
 * English as the fallback. It also shows such a text in an error box whose caption is the
 * application title from the string table.
 */
#include "app/BuiltInTexts.h"

#include "app/LocalisedStrings.h"
#include "platform/UserInterface.h"

namespace devadire {

FileFilter AllFilesFilter(LanguageCode language)
{
    // Only the description is translated; the pattern stays "*.*" for every language.
    switch (language.language) {
    case LANGUAGE_CODE_GERMAN:
        return {"Alle Dateien (*.*)", "*.*"};
    case LANGUAGE_CODE_FRENCH:
        return {"Tous les fichiers (*.*)", "*.*"};
    case LANGUAGE_CODE_SPANISH:
        return {"Todos los archivos (*.*)", "*.*"};
    case LANGUAGE_CODE_ITALIAN:
        return {"Tutti i file (*.*)", "*.*"};
    default:
        return {"All files (*.*)", "*.*"};
    }
}

FileFilter AllFilesFilter()
{
    // Uses whatever GetLanguage reports at the moment of the call, so the result follows the
    // active table.
    return AllFilesFilter(GetLanguage());
}

std::string HelpFileMissingText(LanguageCode language)
{
    if (language.language == LANGUAGE_CODE_GERMAN)
        return "Die Hilfe-Datei konnte nicht gefunden werden. Bitte wenden Sie sich an den Kundendienst.";
    return "Help file could not be found. Please contact support.";
}

std::string NoConnectionText(LanguageCode language)
{
    if (language.language == LANGUAGE_CODE_GERMAN)
        return "Internet-Verbindung konnte nicht hergestellt werden.";
    return "Could not establish Internet connection.";
}

void ShowBuiltInError(platform::IUserInterface& userInterface, const std::string& text, LanguageCode language)
{
    // The caption comes from the string table of the table language derived from `language`, while
    // the text itself is built in.
    userInterface.messageBox(text, platform::MessageButtons::Ok, platform::MessageIcon::Error,
                             GetString(STRING_APPLICATION_TITLE, TableLanguageFor(language)));
}

} // namespace devadire
