/*
 * Holds the wiper's seven messages in English and German, each with a reference code, and builds
 * the text that is shown. WiperMessageText picks the language. FormatWiperMessage fills the first
 * "%s" with the escaped path and appends an empty line and the code. ShowWiperMessage hands that
 * text to an error message box. Rows are found by enum value minus one, so the table order has to
 * follow the enum numbering.
 */
#include "shred/WiperMessages.h"

#include "platform/TerminalText.h"

namespace devadire {

namespace {

// One row per message: its two texts and its reference code.
struct MessageTexts
{
    const char* english;
    const char* german;
    const char* code;
};

// Indexed by message number - 1.
constexpr MessageTexts MESSAGES[] = {
    {"Wiper: Could not shred all files in folder %s.\nShredding cannot continue.",
     "Wiper: Es konnten nicht alle Dateien im Ordner %s vernichtet werden.\nDatenvernichtung kann nicht fortgesetzt "
     "werden.",
     "SAPI0001"},
    {"Wiper: Could not remove folder %s.", "Wiper: Der Ordner %s konnte nicht entfernt werden.", "SAPI0002"},
    {"Wiper: Secure deletion of %s failed.", "Wiper: Sicheres Löschen von %s fehlgeschlagen.", "SAPI0003"},
    {"Wiper: DoD shredding of %s failed.", "Wiper: DoD-Vernichtung von %s fehlgeschlagen.", "SAPI0004"},
    {"Wiper: File %s could not be opened and will therefore not be shredded.",
     "Wiper: Die Datei %s konnte nicht geöffnet werden und kann deshalb nicht vernichtet werden.", "SAPI0005"},
    {"Wiper: Cannot close file %s.", "Wiper: Datei %s kann nicht geschlossen werden.", "SHFL0001"},
    {"Wiper: Error while writing to %s.", "Wiper: Fehler beim Schreiben in %s.", "SHFL0002"},
};

const MessageTexts& entryFor(WiperMessage message)
{
    // Expects a message from 1 to 7; WriteFailed (7), for example, reads row 6.
    return MESSAGES[static_cast<size_t>(message) - 1];
}

} // namespace

std::string WiperMessageText(WiperMessage message, platform::Language language)
{
    switch (language) {
    case platform::Language::English:
        return entryFor(message).english;
    case platform::Language::German:
        return entryFor(message).german;
    }
    // Reached only for a Language value the switch does not list, giving empty text.
    return {};
}

const char* WiperReferenceCode(WiperMessage message)
{
    return entryFor(message).code;
}

std::string FormatWiperMessage(WiperMessage message, platform::Language language, const std::string& path)
{
    // Filled in by hand rather than through printf: a path may itself hold '%'.
    std::string text = WiperMessageText(message, language);
    // Only the first "%s" is replaced. Empty text has none, so the result is then just the empty
    // line and the code.
    auto slot = text.find("%s");
    if (slot != std::string::npos)
        text.replace(slot, 2, platform::EscapeForTerminal(path));
    // For example, FolderNotRemoved for "/tmp/x" in English gives "Wiper: Could not remove folder
    // /tmp/x." followed by an empty line and "SAPI0002".
    return text + "\n\n" + WiperReferenceCode(message);
}

void ShowWiperMessage(platform::IUserInterface& userInterface, platform::Language language, WiperMessage message,
                      const std::string& path)
{
    userInterface.messageBox(FormatWiperMessage(message, language, path), platform::MessageButtons::Ok,
                             platform::MessageIcon::Error);
}

} // namespace devadire
