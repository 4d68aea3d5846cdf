#include "app/StringTable.h"

#include <algorithm>
#include <iterator>

namespace devadire {

namespace {

#define CONVERSION_QUESTION_EN(format)                                                                                 \
    "This BMP/DIB file is in " format                                                                                  \
    ". It is possible to hide data in such a file, though it is not recommended. It is strongly recommended to "       \
    "convert this BMP/DIB file to 24 bit format (16.7 M colors).\nRemember that if you selected the option \"Backup "  \
    "carrier file\" the backup will be created after the conversion has been done.\nShould the file be converted to "  \
    "24 bit?"
#define CONVERSION_QUESTION_DE(format)                                                                                  \
    "Diese BMP/DIB-Datei ist im " format                                                                                \
    ". Es ist möglich, Daten in einer solchen Datei zu verstecken, obgleich es nicht empfohlen ist. Es ist dringend "  \
    "empfohlen, die BMP/DIB-Datei in das 24-Bit-Format (16,7 Mio. Farben) zu konvertieren.\nVergessen Sie nicht, daß " \
    "die Sicherheitskopie der Trägerdatei erst nach der Konvertierung erstellt wird, wenn Sie die Option "             \
    "'Sicherheitskopie erstellen' aktiviert haben.\n\nSoll diese Datei in das 24-Bit-Format konvertiert werden?"

// Sorted by id.
const StringTableEntry TABLE[] = {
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
    {1247, "Processing data...", "Daten werden verarbeitet..."},
    {1260, "Shredding temporary files...", "Temporäre Dateien werden vernichtet..."},
    {1298, "Access to carrier file denied.", "Der Zugriff auf die Trägerdatei wurde verwehrt."},
    {1345, "Cannot run Devadire Decryptor.", "Devadire Decryptor konnte nicht gestartet werden."},
    {1346,
     "Either the password you entered is wrong, the file has not been encrypted/hidden with Devadire II, or the file "
     "does not contain any data. Perhaps the file \"%s\" has been created with Devadire 1.0 or 1.5.\n\nDo you want "
     "Devadire Decryptor to try opening the file using version 1.0 or 1.5?",
     "Entweder ist das Passwort falsch, die Datei wurde nicht mit Devadire II versteckt/verschlüsselt oder die Datei "
     "enthält gar keine Daten. Vielleicht wurde die Datei \"%s\" mit Devadire 1.0 oder 1.5 erstellt.\n\nSoll der "
     "Devadire Decryptor versuchen, die Datei mit Version 1.0 oder 1.5 zu öffnen?"},
};

#undef CONVERSION_QUESTION_EN
#undef CONVERSION_QUESTION_DE

} // namespace

const StringTableEntry* FindStringTableEntry(uint32_t id)
{
    auto found = std::lower_bound(std::begin(TABLE), std::end(TABLE), id,
                                  [](const StringTableEntry& entry, uint32_t wanted) { return entry.id < wanted; });
    if (found == std::end(TABLE) || found->id != id)
        return nullptr;
    return found;
}

} // namespace devadire
