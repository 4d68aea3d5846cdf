/*
 * Holds the Password Management texts in one table of rows, each with an id, an English text and a
 * German text, and finds a text by binary search on the id. The two-argument GetEntryLabel picks
 * the text for the language it is given. The one-argument form asks ActiveLanguage() for the
 * language on each call. An id that has no row gives an empty string, and so does a language value
 * that neither switch case handles.
 */
#include "passwords/EntryLabels.h"

#include "app/LocalisedStrings.h"

#include <algorithm>
#include <iterator>

namespace devadire {

namespace {

// One row of the table. Both texts are string literals with static storage, and building the
// std::string result from them copies the characters.
struct Label
{
    // This is the search key. The rows must stay in strictly ascending id order, because
    // lower_bound depends on it. If two rows share an id, only the first of them can ever be
    // found.
    uint32_t id;
    // Returned byte for byte with no conversion, so each literal must already be in the encoding
    // that callers expect.
    const char* english;
    const char* german;
};

// Labels without a German text of their own show the English text in both languages.
#define BOTH_LANGUAGES(text) text, text

// Sorted by id.
const Label LABELS[] = {
    {1, "Password Management", "Passwort-Management"},
    {200, "Unknown password type", "Unbekannter Passworttyp"},
    {201, "Password", "Passwort"},
    {210, BOTH_LANGUAGES("KeyLink")},
    {211, "PKEx Key Pair", "PKEx-Schlüsselpaar"},
    {212, "Fingerprint", "Fingerabdruck"},
    {220, "User account", "Benutzerkonto"},
    {221, "Online account", "Online-Konto"},
    {222, "POP3 Mail account", "POP3-Email-Konto"},
    {230, "T-Online account", "T-Online"},
    {231, "CompuServe account", "CompuServe Benutzerkonto"},
    {232, "AOL account", "AOL Benutzerkonto"},
    {240, "Bank account", "Bankverbindung"},
    {250, "Mobile phone", "Mobiltelefon"},
    {1100, "Edit", "Bearbeiten"},
    {1101, "Main", "Allgemein"},
    {1102, BOTH_LANGUAGES("Details")},
    {1201, "Description:", "Name:"},
    {1202, "Password:", "Passwort:"},
    {1203, "Info:", "Infos:"},
    {1204, "Good through:", "Gültig bis:"},
    {1205, "&Generate", "&Generieren"},
    {1206, "&Delete this entry...", "Eintrag &löschen..."},
    {1250, "&Open", "&Öffnen"},
    {1251, "&Browse...", "&Durchsuchen..."},
    {1252, "&Update", "&Aktualisieren"},
    {1253, "&Validate", "&Überprüfen"},
    {1254, "Go &online", "&Online gehen"},
    {1255, "Go to &AOL homepage", "&AOL-Homepage"},
    {1256, BOTH_LANGUAGES("&GO")},
    {1257, "&Change password online...", "&Password online ändern..."},
    {1301, "No more settings available.", "Keine weiteren Einstellungen verfügbar."},
    {1302, "User name:", "Benutzername:"},
    {1303, "User ID:", "Benutzerkennung:"},
    {1304, BOTH_LANGUAGES("URL:")},
    {1310, "Filename:", "Dateiname:"},
    {1311, "Bit level:", "Bit-Level:"},
    {1312,
     "Click \"Browse...\" to choose a file you want to create a KeyLink to. If this file is a Devadire encrypted "
     "file/carrier file, you need to enter the password on the main page of this dialog.\n\nDo not link to files with "
     "a higher security level!",
     "Wählen Sie \"Durchsuchen...\" um eine Datei auszuwählen auf die ein KeyLink verweisen soll. Falls dies eine mit "
     "Devadire verschlüsselte Datei oder eine Trägerdatei ist, können Sie das Passwort in der ersten Seite dieses "
     "Dialoges eingeben.\n\nVerweisen Sie nicht auf Dateien mit einem höheren Sicherheitslevel!"},
    {1320, "Private key:", "Privater Schlüssel:"},
    {1321, "Public key:", "Öffentlicher Schlüssel:"},
    {1330, "File path:", "Dateipfad:"},
    {1331, "SHA-1 Hash value:", "SHA-1 Hash-Wert:"},
    {1350, "POP 3 server:", "POP 3-Server:"},
    {1351, "SMTP server:", "SMTP-Server:"},
    {1360, "Go to service:", "Gehe zu Dienst:"},
    {1371, "Account number:", "Kontonummer:"},
    {1372, "Bank code:", "Bankleitzahl:"},
    {1373, "Branch office:", "Filiale:"},
    {1374, "Phonebanking number:", "Phonebanking Nummer:"},
    {1375, "Phonebanking code:", "Phonebanking-Code:"},
    {1376, BOTH_LANGUAGES("TANs:")},
    {1381, "Phone number:", "Telefonnummer:"},
    {1382, "Security code:", "Security-Code:"},
    {1383, "Mailbox code:", "Mailbox-Code:"},
    {1384, "Super PIN:", "Super-PIN:"},
    {1391, "Subscriber ID:", "Anschlußkennung:"},
    {1392, "T-Online number:", "T-Online-Nummer:"},
    {1393, "Sub users:", "Mitbenutzer:"},
    {1394, "Connect to &T-Online...", "Verbinden mit &T-Online..."},
    {2101, "Please enter a description for the password entry.",
     "Bitte geben Sie einen Namen für dieses Passwort ein."},
    {2102, "Password has been copied to clipboard.", "Das Passwort wurde in die Zwischenablage kopiert."},
    {2201, "Really delete \"%s\"?", "Wollen Sie \"%s\" wirklich löschen?"},
    {2501,
     "The saved fingerprint matches the current fingerprint of the file/folder.\n\nThe file/folder was not altered "
     "since the fingerprint has been created.",
     "Der gespeicherte Fingerabdruck ist mit dem momentanen Fingerabdruck der Datei/des Ordners identisch.\n\nDie "
     "Datei/Der Ordner wurde seid dem Erstellen des Fingerabdrucks nicht verändert."},
    {2502,
     "The saved fingerprint does NOT match the current fingerprint of the file/folder.\n\nThe file/folder was altered "
     "since the fingerprint has been created.",
     "Der gespeicherte Fingerabdruck ist mit dem momentanen Fingerabdruck der Datei/des Ordners NICHT "
     "identisch.\n\nDie Datei/Der Ordner wurde seid dem Erstellen des Fingerabdrucks verändert."},
    {2503, "The fingerprint has been updated.", "Der Fingerabdruck wurde aktualisiert."},
    {6101, "ever", "immer"},
    {6102, "TODAY", "HEUTE"},
    {6103, "EXPIRED", "ABGELAUFEN"},
};

#undef BOTH_LANGUAGES

} // namespace

// lower_bound gives the first row whose id is not less than the id asked for. For example, 1205
// lands on its own row and returns "&Generate" or "&Generieren". 1207 lands on the 1250 row, whose
// id differs, so the result is empty.
std::string GetEntryLabel(uint32_t id, platform::Language language)
{
    auto found = std::lower_bound(std::begin(LABELS), std::end(LABELS), id,
                                  [](const Label& label, uint32_t wanted) { return label.id < wanted; });
    // Both checks are needed. The end test catches ids above the last row (6103), and the id
    // comparison catches gaps between rows, such as 202 to 209.
    if (found == std::end(LABELS) || found->id != id)
        return {};
    switch (language) {
    case platform::Language::English:
        return found->english;
    case platform::Language::German:
        return found->german;
    }
    // Reached only when the language holds a value that matches neither case. It gives the same
    // empty text as an unknown id.
    return {};
}

std::string GetEntryLabel(uint32_t id)
{
    // The language is read again on every call, so after a language switch the next lookup uses
    // the new language without any cache to clear.
    return GetEntryLabel(id, ActiveLanguage());
}

} // namespace devadire
