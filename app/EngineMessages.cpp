/*
 * Holds the engine's message texts in English and German and turns document result codes into
 * error text for the user. MessageForCode maps a result code to a message number, EngineMessage
 * looks that number up in TEXTS, and EngineErrorText appends message 10 and the raw code.
 * ShowEngineError puts the result in an error box, unless the caller asked for quiet handling of a
 * code that needs no message.
 */
#include "app/EngineMessages.h"

namespace devadire {

namespace {

// One message in both supported languages; both pointers refer to string literals.
struct EngineText
{
    const char* english;
    const char* german;
};

// Entry n-1 holds message n, so the order of the rows is their numbering. Message 10 is the "(VEF
// error " prefix, not a full sentence. Keep one row per number up to ENGINE_MESSAGE_COUNT.
const EngineText TEXTS[ENGINE_MESSAGE_COUNT] = {
    {"No carrier has been chosen to hide data within.", "Es wurde keine Trägerdatei ausgewählt."},
    {"No password is available to encrypt data with.", "Es steht kein Passwort zum Verschlüsseln zur Verfügung."},
    {"An unexpected Devadire CryptCore error has occured.",
     "Ein unerwarteter Devadire CryptCore-Fehler ist aufgetreten."},
    {"One of the files or folders to be encrypted/hidden can not be accessed.",
     "Ein(e) zu verschlüsselnde(r)/versteckende(r) Datei oder Ordner konnte nicht geöffnet werden."},
    {"The content of the encrypted/hidden file is damaged.",
     "Der Inhalt der verschlüsselten/versteckten Datei ist beschädigt."},
    {"Temporary files or folders cannot be created.", "Temporäre Dateien oder Ordner konnten nicht erstellt werden."},
    {"An error occured while converting a graphic file.",
     "Es trat ein Fehler während der Konvertierung einer Grafikdatei auf."},
    {"An unknown and unhandled VEF error has occured.",
     "Ein unbekannter VEF-Fehler ist aufgetreten, der nicht verarbeitet werden kann."},
    {"An unspecified error occured.", "Ein nicht näher bezeichneter Fehler ist aufgetreten."},
    {"\n\n(VEF error ", "\n\n(VEF-Fehler "},
    {"Please enter the NEW password for %s.", "Bitte geben Sie das NEUE Passwort für %s ein."},
    {"No file has been openen.", "Es wurde keine Datei geöffnet."},
    {"You did not enter a password. The password has not been changed.",
     "Sie haben kein Passwort eingegeben. Das bestehende Passwort wurde nicht geändert."},
    {"The password has NOT been changed.", "Das Passwort wurde NICHT geändert."},
    {"The password has been changed.", "Das Passwort wurde geändert."},
    {"The file wiper.exe was not found. Please reinstall Devadire.",
     "Die Datei wiper.exe wurde nicht gefunden. Bitte installieren Sie Devadire erneut."},
    {"An error occured while preparing the carrier file.",
     "Es trat ein Fehler während der Vorbereitung der Trägerdatei auf."},
    // Our own additions: a save that cannot store a file, or cannot write the target.
    {"At least one file is 4 GB or larger and cannot be stored. Nothing has been written.",
     "Mindestens eine Datei ist 4 GB oder größer und kann nicht gespeichert werden. Es wurde nichts geschrieben."},
    {"The data could not be written completely. The file has been left as it was.",
     "Die Daten konnten nicht vollständig geschrieben werden. Die Datei wurde nicht verändert."},
    // A protected file whose content no longer matches its check, and a sealed file that did not open.
    {"The file has been changed since it was saved, or it is damaged. Nothing has been restored from it.",
     "Die Datei wurde seit dem Speichern verändert oder ist beschädigt. Es wurde nichts aus ihr wiederhergestellt."},
    {"Wrong password, or the file has been changed since it was saved. Nothing has been restored from it.",
     "Falsches Passwort, oder die Datei wurde seit dem Speichern verändert. Es wurde nichts aus ihr "
     "wiederhergestellt."},
    {"At least one file name would not come back the same when the file is opened. Nothing has been written.",
     "Mindestens ein Dateiname käme beim Öffnen nicht unverändert zurück. Es wurde nichts geschrieben."},
    {"Another program is writing the file. The file has been left as it was.",
     "Ein anderes Programm schreibt gerade die Datei. Die Datei wurde nicht verändert."},
    {"The file was written but does not read back as written. Keep the original files.",
     "Die Datei wurde geschrieben, lässt sich aber nicht wie geschrieben zurücklesen. Bewahren Sie die "
     "Originaldateien auf."},
    // An operation the user stopped.
    {"The operation has been cancelled. Nothing of it has been kept.",
     "Der Vorgang wurde abgebrochen. Es wurde nichts davon behalten."},
};

// Maps a result code to a message number. Codes 1 to 7 keep their number, 9 maps to the
// unknown-error text (8) and 10 to the carrier-preparation text (17). The DocumentResult codes
// take 18 to 25, and every other code, including 0 and 8, gets message 9, the unspecified error.
int MessageForCode(int32_t code)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return code;
    case 9:
        return 8;
    case 10:
        return 17;
    // These constants must differ from 1 to 7, 9 and 10 and from each other, or the switch would
    // not compile.
    case DocumentResult::FILE_TOO_LARGE:
        return 18;
    case DocumentResult::WRITE_FAILED:
        return 19;
    case DocumentResult::CHANGED:
        return 20;
    case DocumentResult::WRONG_PASSWORD_OR_CHANGED:
        return 21;
    case DocumentResult::UNSTORABLE_NAME:
        return 22;
    case DocumentResult::TARGET_BUSY:
        return 23;
    case DocumentResult::NOT_READ_BACK:
        return 24;
    case DocumentResult::CANCELLED:
        return 25;
    default:
        return 9;
    }
}

} // namespace

std::string EngineMessage(int number, Language language)
{
    // Out-of-range numbers return empty before TEXTS is indexed, which keeps TEXTS[number - 1]
    // within bounds.
    if (number < 1 || number > ENGINE_MESSAGE_COUNT)
        return {};
    const EngineText& text = TEXTS[number - 1];
    if (language == Language::English)
        return text.english;
    if (language == Language::German)
        return text.german;
    // Any language other than the two in the table gives empty text.
    return {};
}

std::string EngineErrorText(int32_t code, Language language)
{
    // Example: code 42 in English gives the unspecified-error sentence, then "\n\n(VEF error ",
    // then "42)". The raw code is printed, not the message number it mapped to.
    return EngineMessage(MessageForCode(code), language) + EngineMessage(10, language) + std::to_string(code) + ")";
}

int ShowEngineError(int32_t code, bool quiet, platform::IUserInterface& ui, Language language)
{
    // Quiet suppresses only these raw codes. With quiet set, any other code still reaches the
    // message box, and without it every code does.
    if (quiet && (code == 1 || code == 2 || code == 3 || code == 10 || code == DocumentResult::CANCELLED))
        return 0;
    ui.messageBox(EngineErrorText(code, language), platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return 1;
}

} // namespace devadire
