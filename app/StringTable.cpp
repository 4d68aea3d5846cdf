/*
 * Holds every localised text as one compile-time array of entries, each with an id, an English
 * text and a German text, sorted by id, and finds an entry by binary search. Macros build shared
 * texts: one pair fills a conversion question with a colour format in each language, and another
 * repeats one text as both columns. Callers look an entry up by id and pick a column; any "%s" or
 * "%i" in it is filled afterwards by the formatting helpers. The whole array and its size are
 * exposed as well, so its order can be walked and checked.
 */
#include "app/StringTable.h"

#include <algorithm>
#include <iterator>

namespace devadire {

namespace {

// Adjacent string literals join at compile time, so the format argument must itself be a literal
// and is spliced into one constant text. The 8-bit and 4-bit questions share this text and differ
// only in that argument.
#define CONVERSION_QUESTION_EN(format)                                                                                 \
    "This BMP/DIB file is in " format                                                                                  \
    ". It is possible to hide data in such a file, though it is not recommended. It is strongly recommended to "       \
    "convert this BMP/DIB file to 24 bit format (16.7 M colors).\nRemember that if you selected the option \"Backup "  \
    "carrier file\" the backup will be created after the conversion has been done.\nShould the file be converted to "  \
    "24 bit?"
// The German counterpart takes the same kind of literal argument. Both macros are used together in
// one entry, so that both columns ask the same question.
#define CONVERSION_QUESTION_DE(format)                                                                                  \
    "Diese BMP/DIB-Datei ist im " format                                                                                \
    ". Es ist möglich, Daten in einer solchen Datei zu verstecken, obgleich es nicht empfohlen ist. Es ist dringend "  \
    "empfohlen, die BMP/DIB-Datei in das 24-Bit-Format (16,7 Mio. Farben) zu konvertieren.\nVergessen Sie nicht, daß " \
    "die Sicherheitskopie der Trägerdatei erst nach der Konvertierung erstellt wird, wenn Sie die Option "             \
    "'Sicherheitskopie erstellen' aktiviert haben.\n\nSoll diese Datei in das 24-Bit-Format konvertiert werden?"

// Texts that have no German translation of their own show the English text in both tables.
#define BOTH_LANGUAGES(text) text, text

// Sorted by id (checked by the tests).
const StringTableEntry TABLE[] = {
    {134,
     "Do you want to set the current file as the standard password file?\n\nThis file will be opened every time you "
     "start Password Management.",
     "Soll die aktuelle Datei zu Ihrer Standard-Passwort-Datei werden?\n\nDiese Datei wird dann bei jedem Aufruf des "
     "Passwort-Managements geöffnet."},
    {142, "Do you want to create the KeyLink demo files high.vef, medium.vef, low1.vef and low2.vef?",
     "Sollen die KeyLink-Demodateien high.vef, medium.vef, low1.vef und low2.vef erstellt werden?"},
    {169,
     BOTH_LANGUAGES("Welcome to Devadire II Password Management.\nSave your passwords in one encrypted file and "
                    "remember only one password to access all the others.\n\nAdd all your passwords, PINs, etc. "
                    "to the password list, then click 'Close and secure'.")},
    {176, "Do you want to shred the original files now?", "Sollen die Originaldateien jetzt vernichtet werden?"},
    {178, "Configuration", "Konfiguration"},
    {179,
     BOTH_LANGUAGES("Microsoft Internet Explorer 4.0 or later could not be detected.  Devadire cannot be run "
                    "properly without Microsoft Internet Explorer 4.0 or any later version being installed on "
                    "this system. Do you wish to continue anyway?")},
    // Asked of the session manager while a protected file is open or an operation runs.
    {180,
     "Warning! The session can't end while a protected file is open or an operation runs in Devadire II Security "
     "Suite. Close and secure the file, then end the session again.",
     "Warnung! Die Sitzung kann nicht beendet werden, solange in der Devadire II Security Suite eine geschützte Datei "
     "geöffnet ist oder ein Vorgang läuft. Schließen und sichern Sie die Datei und beenden Sie die Sitzung dann "
     "erneut."},
    {1153, BOTH_LANGUAGES("Devadire II Security Suite")},
    // The language tag of the table (see LanguageCode.h).
    {1155, "ENG", "GER"},
    {1157, BOTH_LANGUAGES("Devadire Explorer")},
    {1158, BOTH_LANGUAGES("KeyLink 3D")},
    {1159, "Password Management (free online PIN service at pins.divova.example)", "Passwort-Management"},
    {1160, BOTH_LANGUAGES("Devadire Wiper")},
    {1161, BOTH_LANGUAGES("Devadire DeskLock")},
    {1162, BOTH_LANGUAGES("Quiet Pad")},
    {1163, "Help and Tutorial", "Hilfe und Erste Schritte"},
    {1172, "Description", "Beschreibung"},
    {1173, "Info", "Info"},
    {1175, "Good through", "Gültig bis"},
    {1176, "Days to invalidity", "Tage bis Ungültigkeit"},
    {1177, "Type", "Typ"},
    {1193, "Components", "Komponenten"},
    {1195, "Password Management could not find the file \"%s\".",
     "Passwort-Management konnte die Datei \"%s\" nicht finden."},
    {1201, "Create Fingerprint", "Fingerabdruck erstellen"},
    {1203, "Could not open file \"%s\". Error code %i.", "Datei \"%s\" konnte nicht geöffnet werden. Fehlercode %i."},
    {1204, "The card could not be loaded.", "Die Karte konnte nicht geladen werden."},
    {1205, BOTH_LANGUAGES("Do you want to copy %i password(s) to the local file?")},
    {1206, BOTH_LANGUAGES("Do you want to copy %i password(s) to the SmartCard?")},
    {1208, "The file/folder was modified since the fingerprint has been created.",
     "Die Datei/Der Ordner wurde seit dem Erstellen des Fingerabdrucks verändert."},
    {1210, BOTH_LANGUAGES("Devadire Vault")},
    {1211, BOTH_LANGUAGES("No password entries selected.")},
    // The placeholder names the sibling program that could not be started.
    {1212, "The program %s could not be started. Please reinstall Devadire.",
     "Das Programm %s konnte nicht gestartet werden. Bitte installieren Sie Devadire erneut."},
    {1213, "Could not execute or browse to \"%s\".", "Aufruf von \"%s\" fehlgeschlagen."},
    {1215, "An error occured during the creation of the fingerprint. A possible reason is a file access violation.",
     "Es ist ein Fehler beim Erstellen des Fingerabdrucks aufgetreten. Ein möglicher Grund ist eine "
     "Dateizugriffsverletzung."},
    {1216, "Please select a folder to create a fingerprint from.",
     "Bitte wählen Sie einen Ordner aus, von dem ein Fingerabdruck erzeugt werden soll."},
    {1218, "Could not create random data.", "Zufallsdaten konnten nicht erzeugt werden."},
    {1224,
     "The PKEx Wizard has finished. Now it's your turn!\n\n1. Send the carrier file \"%s\" to your communication "
     "partner.\n\n2. Wait for your communication partner's response. He will send you another carrier file.\n\n3. "
     "Restart the PKEx Wizard and follow the instructions.",
     "Der PKEx-Assistent ist fertig. Jetzt sind Sie dran!\n\n1. Senden Sie die Trägerdatei \"%s\" an Ihren "
     "Kommunikationspartner.\n\n2. Warten Sie auf die Antwort Ihres Kommunikationspartners. Er wird Ihnen eine weitere "
     "Trägerdatei senden.\n\n3. Starten Sie den PKEx-Assistenten erneut und folgen Sie den Anweisungen."},
    {1225, "Cannot identify carrier file type.", "Trägerdatei konnte nicht identifiziert werden."},
    {1227,
     "This version of Devadire cannot open this file. You need to obtain a newer version. See help for details on how "
     "to get the current version.",
     "Diese Version von Devadire kann diese Datei nicht öffnen. Sie müssen eine neuere Version verwenden. Schauen Sie "
     "in der Hilfe nach, wie Sie eine neuere Version erhalten können."},
    {1228, "Unexpected DIVOVA CryptCore error.", "Unerwarteter DIVOVA CryptCore-Fehler."},
    {1229, "Encrypting/hiding data...", "Daten werden verschlüsselt/versteckt."},
    {1230, "Decrypting/unhiding data...", "Daten werden wiederhergestellt..."},
    {1234, "The carrier file is no valid BMP/DIB file.", "Die Trägerdatei ist keine gültige BMP/DIB-Datei."},
    {1235, "The carrier file is no valid WAV file.", "Die Trägerdatei ist keine gültige WAV-Datei."},
    {1236, "The carrier file is no valid VOC file.", "Die Trägerdatei ist keine gültige VOC-Datei."},
    {1237, "At least one line in this text carrier file is too long.\nClick 'OK' and choose a different carrier file.",
     "Mindestens eine Zeile in der Text-Trägerdatei ist zu lang.\nKlicken Sie auf 'OK' und wählen Sie eine andere "
     "Trägerdatei."},
    {1238, CONVERSION_QUESTION_EN("8 bit format (256 colors)"), CONVERSION_QUESTION_DE("8-Bit-Format (256 Farben)")},
    {1239, "The carrier file is to small to hide the file you selected inside.\nPlease choose a larger carrier file.",
     "Die Trägerdatei ist zu klein, um alle Daten darin zu verstecken.\nBitte wählen Sie eine größere Trägerdatei."},
    {1240, "Error while converting BMP/DIB file.", "Fehler beim Konvertieren der BMP/DIB-Datei."},
    {1241, CONVERSION_QUESTION_EN("4 bit format (16 colors)"), CONVERSION_QUESTION_DE("4-Bit-Format (16 Farben)")},
    {1242,
     "The BMP/DIB file must be uncompressed (RGB encoded). Do not use RLE encoded images.\nClick 'OK' and choose "
     "another file.",
     "Die BMP/DIB-Datei muß unkomprimiert sein (RGB-codiert). Verwenden Sie keine RLE-codierten Bilddateien.\nKlicken "
     "Sie auf 'OK', und wählen Sie dann eine andere Datei."},
    {1243, "The format of this BMP/DIB carrier file is not supported.",
     "Das Format dieser BMP/DIB-Datei wird nicht unterstzützt."},
    {1244, BOTH_LANGUAGES("Really delete %i password entries?")},
    {1245,
     "The Session Key (the key you and your communication partner agree on) is being calculated. This can take up to "
     "a minute depending on your computer.",
     "Der Sitzungs-Schlüssel (der Schlüssel den Sie mit Ihrem Kommunikationspartner vereinbaren) wird berechnet. Dies "
     "kann - abhängig von Ihrem Computer - bis zu einer Minute dauern."},
    {1246,
     "The Public Key for invisible key agreement is being calculated. This can take up to a minute depending on your "
     "computer.",
     "Der Öffentliche Schlüssel für den unsichtbaren Schlüsselaustausch wird berechnet. Dies kann - abhängig von Ihrem "
     "Computer - bis zu einer Minute dauern."},
    {1247, "Processing data...", "Daten werden verarbeitet..."},
    {1252, "The KeyLinked file was modified since the last fingerprint has been created.",
     "Die Datei, auf die der KeyLink verweist, wurde seit der letzten Aktualisierung des Fingerabdrucks verändert."},
    {1260, "Shredding temporary files...", "Temporäre Dateien werden vernichtet..."},
    {1281, BOTH_LANGUAGES("Invisibly agree on password (PKEx)")},
    {1284,
     "Your session key has been saved to the password entry you selected. Now you have the session key, but your "
     "communication partner has not. Please send the carrier file to your communication partner so he can create the "
     "same session key.",
     "Ihr Sitzungs-Schlüssel wurde im ausgewählten Passwort-Eintrag gespeichert. Jetzt haben Sie den "
     "Sitzungs-Schlüssel, aber Ihr Kommunikationspartner noch nicht. Bitte senden Sie die Trägerdatei an Ihren "
     "Kommunikationspartner, damit dieser den selben Sitzungs-Schlüssel erzeugen kann."},
    {1285,
     "Your session key has been saved to the password entry you selected. Both you and your communication partner now "
     "have the same session key. You may now start using it to exchange data.",
     "Ihr Sitzungs-Schlüssel wurde im ausgewählten Passwort-Eintrag gespeichert. Sie und Ihr Kommunikationspartner "
     "verfügen nun über den selben Sitzungs-Schlüssel. Sie können ihn nun dazu verwenden verschlüsselte Daten "
     "auszutauschen."},
    {1288, BOTH_LANGUAGES("Please enter the password to decrypt data from \"%s\". Passwords are case-sensitive.")},
    {1290, BOTH_LANGUAGES("Name")},
    {1291, BOTH_LANGUAGES("Size")},
    {1292, BOTH_LANGUAGES("Type")},
    {1293, BOTH_LANGUAGES("Last modified")},
    {1298, "Access to carrier file denied.", "Der Zugriff auf die Trägerdatei wurde verwehrt."},
    // The feedback page, one address per language.
    {1306, "https://www.divova.example/devadire/feedback/en", "https://www.divova.example/devadire/feedback/de"},
    {1307,
     "Please choose a carrier file to secretly transmit the public part of your PKEx key pair to your communication "
     "partner.\n",
     "Bitte wählen Sie eine Trägerdatei, mit der der öffentliche Teil Ihres PKEx-Schlüsselpaars zu Ihrem "
     "Kommunikationspartner übertragen werden soll.\n"},
    {1308, "\nNOTE: Do NOT choose the carrier file you just received!\n",
     "\nHINWEIS: Wählen Sie NICHT die Trägerdatei, die Sie gerade erhalten haben!\n"},
    {1309, "\nClick 'Next' to choose this carrier file.",
     "\nKlicken Sie auf 'Weiter', um diese Trägerdatei auszuwählen."},
    {1310,
     "Do not choose the same carrier file you received to hide your Public Key within.\n\nPlease choose a different "
     "carrier file.",
     "Wählen Sie nicht die Trägerdatei, die Sie gerade erhalten haben, um Ihren Öffentlichen Schlüssel darin zu "
     "verstecken.\n\nBitte wählen Sie eine andere Trägerdatei."},
    {1311, "Internal error while Carrier Creator initialization.",
     "Interner Fehler bei der Initialisierung der CarrierCreator-Komponente."},
    {1312, "Communication with [my partner]", "Kommunikation mit [meinem Partner]"},
    {1313, "Could not generate session key.", "Sitzungs-Schlüssel konnte nicht erzeugt werden."},
    {1314, "Description", "Beschreibung"},
    {1315,
     "Do you want Devadire to attach the file \"%s\" to an email so you can send it now?\n\nNote: You can always do "
     "that later.",
     "Wollen Sie die Datei \"%s\" direkt per Email verschicken?\n\nSie können dies auch jederzeit später tun."},
    {1316,
     "An error occured.\n\nYour communication partner probably did not realize that you tried to initiate an invisible "
     "key agreement.",
     "Ein Fehler ist aufgetreten.\n\nIhr Kommunikationspartner hat höchstwahrscheinlich nicht erkannt, dass Sie eine "
     "PKEx-Kommunikation mit ihm aufbauen wollten."},
    {1317, "Success! Your communication partner generated the very same key.",
     "Erfolg! Ihr Kommunikationspartner hat exakt den gleichen Schlüssel erzeugt."},
    {1318, "It is not recommended to run Devadire II Security Suite in a resolution lower than 800x600 pixels.",
     "Es ist nicht empfehlenswert, Devadire II Security Suite in einer geringeren Auflösung als 800x600 Pixeln zu "
     "benutzen."},
    {1319,
     "Devadire II Security Suite is already running.\n\nDo you want to start another instance of Devadire II Security "
     "Suite?",
     "Devadire II Security Suite läuft bereits.\n\nSoll die Devadire II Security Suite ein weiteres Mal gestartet "
     "werden?"},
    {1321, "MAPI is not installed on this system. Therefore email cannot be sent by Devadire.",
     "MAPI ist auf diesem Computer nicht installiert. Deswegen kann Devadire keine Emails versenden."},
    {1323, "Cannot decrypt/unhide more than one file at a time.",
     "Es kann nicht mehr als eine Datei gleichzeitig wiederhergestellt /entschlüsselt werden."},
    {1345, "Cannot run Devadire Decryptor.", "Devadire Decryptor konnte nicht gestartet werden."},
    {1346,
     "Either the password you entered is wrong, the file has not been encrypted/hidden with Devadire II, or the file "
     "does not contain any data. Perhaps the file \"%s\" has been created with Devadire 1.0 or 1.5.\n\nDo you want "
     "Devadire Decryptor to try opening the file using version 1.0 or 1.5?",
     "Entweder ist das Passwort falsch, die Datei wurde nicht mit Devadire II versteckt/verschlüsselt oder die Datei "
     "enthält gar keine Daten. Vielleicht wurde die Datei \"%s\" mit Devadire 1.0 oder 1.5 erstellt.\n\nSoll der "
     "Devadire Decryptor versuchen, die Datei mit Version 1.0 oder 1.5 zu öffnen?"},
    // Shown once when a protected file without an integrity record is opened.
    {STRING_NO_TAMPER_PROTECTION,
     "This file has no protection against changes: it was saved by an older version, or a change may have "
     "removed its check. Save it again to protect it.",
     "Diese Datei ist nicht gegen Veränderungen geschützt: Sie wurde mit einer älteren Version gespeichert, oder "
     "eine Veränderung hat ihre Prüfung entfernt. Speichern Sie sie erneut, um sie zu schützen."},
    // KeyLink 3D: the states of links, and the world's info line.
    {1400, "valid", "gültig"},
    {1401, "valid, shown already", "gültig, bereits dargestellt"},
    {1402, "data file", "Datendatei"},
    {1403, "missing or unreadable", "fehlt oder ist nicht lesbar"},
    {1404, "modified since linked", "seit dem Verknüpfen verändert"},
    {1405, "wrong password", "falsches Passwort"},
    {1406, "KeyLinks of %s", "KeyLinks von %s"},
    // Texts of the desktop application: menus, configuration sheet, pages.
    {2200, "&File", "&Datei"},
    {2201, "&Hide/Encrypt now...", "&Verstecken/Verschlüsseln..."},
    {2202, "&Unhide/Decrypt now...", "&Wiederherstellen/Entschlüsseln..."},
    {2203, "&Cancel current process...", "Aktuellen Vorgang &abbrechen..."},
    {2204, "E&xit", "&Beenden"},
    {2205, "&Components", "&Komponenten"},
    {2206, "&Tools", "E&xtras"},
    {2207, "&Delete clipboard", "Zwischenablage &löschen"},
    {2208, "&Configuration...", "&Konfiguration..."},
    {2209, "&Help", "&Hilfe"},
    {2210, "&Help topics", "&Hilfethemen"},
    {2211, "About Devadire II Security Suite...", "Über Devadire II Security Suite..."},
    {2212, BOTH_LANGUAGES("Feed&back")},
    {2213, "Ready", "Bereit"},
    {2214, "General", "Allgemein"},
    {2215, "In this dialog you can configure general options for Devadire.",
     "In diesem Dialog können Sie allgemeine Einstellungen für Devadire vornehmen."},
    {2216, "General options", "Allgemeine Optionen"},
    {2217, "&Keep timestamp of carrier files", "&Zeitstempel von Trägerdateien beibehalten"},
    {2218, "Standard password file:", "Standard-Passwort-Datei:"},
    {2219, "&Browse...", "&Durchsuchen..."},
    {2220, "&Encrypt only (do not hide) by default", "Standardmäßig nur &verschlüsseln (nicht verstecken)"},
    {2221, "Use &SmartCard support (restart Devadire to apply changes)",
     "&SmartCard-Unterstützung verwenden (wirksam nach Neustart von Devadire)"},
    {2222, BOTH_LANGUAGES("OK")},
    {2223, "Cancel", "Abbrechen"},
    {2224, BOTH_LANGUAGES("INTERNAL ERROR: ")},
    {2225,
     "Version %s\n\nProtects files and folders: encrypts them into containers or hides them in pictures, sounds and "
     "texts.",
     "Version %s\n\nSchützt Dateien und Ordner: verschlüsselt sie in Container oder versteckt sie in Bildern, Klängen "
     "und Texten."},
    {2226, "Password:", "Passwort:"},
    {2227, "Please enter the password again:", "Bitte geben Sie das Passwort noch einmal ein:"},
    {2228, "The two passwords differ.", "Die beiden Passwörter stimmen nicht überein."},
    {2229, "Protect files and folders: encrypt them into a container, or hide them in a picture, sound or text file.",
     "Schützen Sie Dateien und Ordner: verschlüsseln Sie sie in einen Container oder verstecken Sie sie in einer "
     "Bild-, Klang- oder Textdatei."},
    {2230, "Hide or encrypt files", "Dateien verstecken oder verschlüsseln"},
    {2231, "Open a protected file", "Geschützte Datei öffnen"},
    {2232, "More help", "Weitere Hilfe"},
    {2233, "Back", "Zurück"},
    {2234, "Start page", "Startseite"},
    {2235, "Close", "Schließen"},
    {2236, "Coming with the next version of Devadire.", "Folgt mit der nächsten Version von Devadire."},
    {2237, "Choose a protected file", "Geschützte Datei auswählen"},
    {2238, "&Yes", "&Ja"},
    {2239, "&No", "&Nein"},
    {2240, "Password:", "Kennwort:"},
    {2241, "Strength:", "Stärke:"},
    {2242, "Cancel the operation", "Vorgang abbrechen"},
    {2243, "Add files…", "Dateien hinzufügen…"},
    {2244, "Save", "Speichern"},
    {2245, "Save as container…", "Als Container speichern…"},
    {2246, "Hide in a carrier…", "In einer Trägerdatei verstecken…"},
    {2247, "Change password…", "Kennwort ändern…"},
    {2248, "Close and secure", "Schließen und sichern"},
    {2249, "Content of %s", "Inhalt von %s"},
    {2250, "New protected file", "Neue geschützte Datei"},
    {2251, "Choose the carrier file", "Trägerdatei auswählen"},
    {2252, "Save the protected file as", "Geschützte Datei speichern unter"},
    {2253, "Password for %s", "Kennwort für %s"},
    {2254, "New password for %s", "Neues Kennwort für %s"},
    {2255, "Working…", "Bitte warten…"},
    {2256, "Open…", "Öffnen…"},
    {2257, "Paste files", "Dateien einfügen"},
    {2258, "The files could not be added: %s", "Die Dateien konnten nicht hinzugefügt werden: %s"},
    {2259, "Choose a file to add", "Hinzuzufügende Datei auswählen"},
    {2260, "New", "Neu"},
    {2261, "The files could not be restored: %s", "Die Dateien konnten nicht wiederhergestellt werden: %s"},
    {2262, "The Secure Space could not be shredded completely.",
     "Der Secure Space konnte nicht vollständig vernichtet werden."},
    {2263, "This carrier holds %s bytes; %s bytes are needed. Choose a larger one.",
     "Diese Trägerdatei fasst %s Bytes; %s Bytes werden benötigt. Wählen Sie eine größere."},
    {2264, "Password generator", "Kennwortgenerator"},
    {2265, "Length:", "Länge:"},
    {2266, "Lower-case letters (a–z)", "Kleinbuchstaben (a–z)"},
    {2267, "Upper-case letters (A–Z)", "Großbuchstaben (A–Z)"},
    {2268, "Digits (0–9)", "Ziffern (0–9)"},
    {2269, "Punctuation and symbols", "Satz- und Sonderzeichen"},
    {2270, "Generate", "Erzeugen"},
    {2271, "Collecting random data", "Zufallsdaten sammeln"},
    {2272, "Move the mouse over this area and press keys until the bar is full.",
     "Bewegen Sie die Maus über dieser Fläche und drücken Sie Tasten, bis der Balken voll ist."},
    {2273, "Drop files here or use Add files. Save encrypts them into the container or hides them in a carrier.",
     "Legen Sie Dateien hier ab oder verwenden Sie Dateien hinzufügen. Speichern verschlüsselt sie in den Container "
     "oder versteckt sie in einer Trägerdatei."},
    {2274, "Double-click a file to open it. Changes are saved when you close and secure the file.",
     "Doppelklicken Sie eine Datei, um sie zu öffnen. Änderungen werden beim Schließen und Sichern gespeichert."},
    {2400, "Open root file...", "Stammdatei öffnen..."},
    {2401, "Export VRML world...", "VRML-Welt exportieren..."},
    {2402, "Viewpoint:", "Ansicht:"},
    {2403, "Choose the root file of the KeyLink tree", "Stammdatei des KeyLink-Baums auswählen"},
    {2404, "Password for %s:", "Kennwort für %s:"},
    {2405, "Choose the folder for keylink.wrl", "Ordner für keylink.wrl auswählen"},
    {2406, "The world was written to %s.", "Die Welt wurde nach %s geschrieben."},
    {2407, "The world could not be written: %s", "Die Welt konnte nicht geschrieben werden: %s"},
    {2408, "KeyLink", "KeyLink"},
    {2409, "Linked file:", "Verknüpfte Datei:"},
    {2410, "Bit level:", "Bit-Stufe:"},
    {2411, "Password:", "Kennwort:"},
    {2412, "Browse...", "Durchsuchen..."},
    {2413, "Choose the linked file", "Verknüpfte Datei auswählen"},
    {2414, "Delete this KeyLink of %s?", "Diesen KeyLink von %s löschen?"},
    {2415, "The KeyLink file could not be read or changed (code %s).",
     "Die KeyLink-Datei konnte nicht gelesen oder geändert werden (Code %s)."},
    {2416, "Open a protected file to see its KeyLinks.",
     "Öffnen Sie eine geschützte Datei, um ihre KeyLinks zu sehen."},
    {2417, "KeyLinks of %s", "KeyLinks von %s"},
    {2418, "valid", "gültig"},
    {2419, "valid, shown already", "gültig, bereits gezeigt"},
    {2420, "data file", "Datendatei"},
    {2421, "missing or unreadable", "fehlt oder nicht lesbar"},
    {2422, "modified since linked", "seit dem Verknüpfen geändert"},
    {2423, "wrong password", "falsches Kennwort"},
    {2450, "The hidden data can be detected: sample pair analysis rose by %s over the carrier as it was.",
     "Die versteckten Daten sind erkennbar: Die Sample-Pair-Analyse stieg um %s gegenüber der ursprünglichen "
     "Trägerdatei."},
    {2451,
     "The hidden data can be detected: at a fill above %s % even ±1 embedding raises the carrier's noise "
     "measurably.",
     "Die versteckten Daten sind erkennbar: Bei einer Füllung über %s % erhöht selbst die ±1-Einbettung das Rauschen "
     "der Trägerdatei messbar."},
    {2452,
     "The hidden data can be detected: replaced bits show above a fill of %s %, and this carrier is too noisy "
     "to check the estimate.",
     "Die versteckten Daten sind erkennbar: Ersetzte Bits zeigen sich ab einer Füllung von %s %, und diese "
     "Trägerdatei rauscht zu stark, um die Schätzung zu prüfen."},
    {2453, "Fill: %s % of the carrier's units, ±1 embedding",
     "Füllung: %s % der Einheiten der Trägerdatei, ±1-Einbettung"},
    {2454, "Fill: %s % of the carrier's units, bits replaced",
     "Füllung: %s % der Einheiten der Trägerdatei, Bits ersetzt"},
    {2455, "Sample pair estimate per channel: %s (before hiding: %s)",
     "Sample-Pair-Schätzung je Kanal: %s (vor dem Verstecken: %s)"},
    {2456, "(? marks estimates that are mostly chance in this carrier)",
     "(? kennzeichnet Schätzungen, die bei dieser Trägerdatei überwiegend Zufall sind)"},
    {2457, "Chi-square attack over the used part: %s (before hiding: %s)",
     "Chi-Quadrat-Angriff über den genutzten Teil: %s (vor dem Verstecken: %s)"},
    {2458, "Save the carrier anyway? \"No\" keeps it as it was.",
     "Trägerdatei trotzdem speichern? \"Nein\" lässt sie unverändert."},
    {2500, "Protection", "Schutz"},
    {2501, "Format of new protected files:", "Format neuer geschützter Dateien:"},
    {2502, "Classic (readable by every version)", "Klassisch (von jeder Version lesbar)"},
    {2503, "Sealed (tamper-evident)", "Versiegelt (Änderungen erkennbar)"},
    {2504, "Hiding in carrier files:", "Verstecken in Trägerdateien:"},
    {2505, "±1 in the sample values (harder to detect)", "±1 in den Abtastwerten (schwerer zu erkennen)"},
    {2506, "Replace the lowest bits", "Niedrigste Bits ersetzen"},
    {2507, "&Ask before saving a carrier whose hidden data could be detected",
     "&Nachfragen, bevor eine Trägerdatei mit erkennbaren versteckten Daten gespeichert wird"},
    {2520, "Convert picture", "Bild umwandeln"},
    {2521, "Convert this picture into a bitmap?", "Dieses Bild in eine Bitmap umwandeln?"},
    {2522, "Picture:", "Bild:"},
    {2523, "%s × %s pixels", "%s × %s Pixel"},
    {2524, "%s colours", "%s Farben"},
    {2525, "True colour", "Echtfarben"},
    {2526, "Save as:", "Speichern als:"},
    {2527, "Format:", "Format:"},
    {2528, "24-bit bitmap", "24-Bit-Bitmap"},
    {2529, "Convert", "Umwandeln"},
    // The application name, and with it the name of the profile.
    {57344, BOTH_LANGUAGES("Devadire II")},
    {57638, "Private PKEx key created %s @ %s", "Privater PKEx-Schlüssel erzeugt am %s um %s"},
};

#undef BOTH_LANGUAGES
#undef CONVERSION_QUESTION_EN
#undef CONVERSION_QUESTION_DE

} // namespace

// Binary search over the sorted array: lower_bound returns the first entry whose id is not below
// the wanted one. For the absent id 1174 it lands on 1175, the id check fails, and the result is
// null. For 1173 it lands exactly on that entry.
const StringTableEntry* FindStringTableEntry(uint32_t id)
{
    // The comparator takes the element first and the wanted id second, the form lower_bound needs
    // when comparing an entry with a plain id. The table must stay sorted ascending by id, or
    // lookups miss entries without any error.
    auto found = std::lower_bound(std::begin(TABLE), std::end(TABLE), id,
                                  [](const StringTableEntry& entry, uint32_t wanted) { return entry.id < wanted; });
    // Both tests are needed. Past-the-end covers an id above the largest, such as 60000, and the
    // id check covers a gap inside the range. With duplicate ids, the first of them would be
    // returned.
    if (found == std::end(TABLE) || found->id != id)
        return nullptr;
    // The pointer refers into the static array and stays valid for the whole run; callers must not
    // free it.
    return found;
}

const StringTableEntry* StringTableEntries()
{
    // Returns the start of the whole array, still in id order, to be walked together with
    // StringTableSize.
    return TABLE;
}

size_t StringTableSize()
{
    // std::size gives the array's element count at compile time, so adding an entry updates the
    // count without further changes.
    return std::size(TABLE);
}

} // namespace devadire
