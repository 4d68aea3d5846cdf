/*
 * Holds the card messages and driver messages as English and German text pairs. It returns the one
 * for a 1-based message number in the requested language or in the active one.
 * CardMessageForOpenCode links the result of a card open to the message shown for it.
 */
#include "passwords/CardMessages.h"

#include "app/LocalisedStrings.h"

#include <iterator>

namespace devadire {

namespace {

struct Message
{
    const char* english;
    const char* german;
};

// The order sets each message's number: the first entry is card message 1.
const Message CARD_MESSAGES[] = {
    {"The smart card does not have enough memory to save the information.",
     "Sie SmartCard hat icht genug Speicherkapazität."},
    {"Please enter the password you want to use to encrypt the data on the card. The password is case-sensitive.",
     "Bitte geben Sie das Passwort ein, das Sie verwenden möchten, um die Informationen auf der Karte zu "
     "verschlüsseln. Bitte beachten sie Gross- und Kleinschreibung."},
    {"Please enter the password that was used to encrypt the data on the card. It is case-sensitive.",
     "Bitte geben Sie das Passwort mit dem die Daten auf der Karte verschlüsselt wurden. Achten Sie auch auf Gross- "
     "und Kleinschreibung."},
    {"The SmartCard is damaged. Please retry.", "Die Karte ist beschädigt. Bitte versuchen Sie es erneut."},
    {"The SmartCard is used by another application.", "Die Karte wird gerade von einer anderen Applikation verwendet."},
    {"No compatible smart card drive found.", "Es wurde kein kompatibeles Laufwerk gefunden."},
    {"Please insert a smart card and retry.",
     "Bitte schieben Sie eine Karte in das Laufwerk und versuchen Sie es erneut."},
};

const Message DRIVER_MESSAGES[] = {
    {"Smart card drivers have been detected. No drive was found. Do you want Devadire to search for it at the "
     "COM-Ports?",
     "Es wurden Treiber für ein Smart Card-Laufwerk entdeckt. Es wurde allerdings kein Laufwerk gefunden. Wollen Sie, "
     "dass Devadire an den COM-Ports nach einem Laufwerk sucht?"},
    {"No drive found. If you have no drive anymore you should think about de-installing your drivers.",
     "Es wurde kein Laufwerk gefunden. Falls Sie kein Laufwerk mehr besitzen, so sollten Sie Ihre Treiber "
     "deinstallieren."},
};

// Numbers are 1-based; 0, negative numbers and numbers past the table give an empty string rather
// than reading outside it.
template <size_t N> std::string pick(const Message (&table)[N], int number, platform::Language language)
{
    if (number < 1 || static_cast<size_t>(number) > N)
        return {};
    const Message& message = table[number - 1];
    // Every language other than German gets the English text.
    return language == platform::Language::German ? message.german : message.english;
}

} // namespace

std::string CardMessage(int number, platform::Language language)
{
    return pick(CARD_MESSAGES, number, language);
}

// The one-argument forms use the program's active language.
std::string CardMessage(int number)
{
    return CardMessage(number, ActiveLanguage());
}

std::string DriverMessage(int number, platform::Language language)
{
    return pick(DRIVER_MESSAGES, number, language);
}

std::string DriverMessage(int number)
{
    return DriverMessage(number, ActiveLanguage());
}

int CardMessageForOpenCode(int32_t code)
{
    // The cases are CardStatus codes. INVALID shows the damaged-card message, LOCKED the
    // other-application one, ERROR the no-compatible-drive one, WAIT the insert-a-card one, and
    // NO_MEMORY the not-enough-memory one.
    switch (code) {
    case 2:
        return 4;
    case 3:
        return 5;
    case 4:
        return 6;
    case 5:
        return 7;
    case 6:
        return 1;
    // READY, NO_READER and VALID fall here and show no card message.
    default:
        return 0;
    }
}

} // namespace devadire
