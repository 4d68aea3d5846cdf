/*
 * Checks the built-in string table and the helpers around it. Entries must be sorted by unique id,
 * carry non-empty valid UTF-8 text in both languages, and be found by id. GetString answers by an
 * explicit or the active language and returns empty text for unknown ids. Engine result codes map
 * to string ids, and language tags map to language and sub-language codes. FormatString,
 * FormatInteger and WithReferenceCode fill placeholders and append reference codes.
 */
#include "app/EngineText.h"
#include "app/LanguageCode.h"
#include "app/LocalisedStrings.h"
#include "app/ReferenceCodes.h"
#include "app/StringTable.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

using namespace devadire;

namespace {

// Walks the whole table once. Strictly increasing ids prove both the sort order and uniqueness,
// because a duplicate would make two neighbouring ids equal and fail EXPECT_LT.
TEST(StringTable, SortedWithUniqueIdsAndTextsInBothLanguages)
{
    const StringTableEntry* entries = StringTableEntries();
    ASSERT_GT(StringTableSize(), 0u);
    for (size_t i = 0; i < StringTableSize(); ++i) {
        // Tags every failure inside the loop with the entry's id, so a broken entry can be found.
        SCOPED_TRACE(entries[i].id);
        if (i > 0) {
            EXPECT_LT(entries[i - 1].id, entries[i].id);
        }
        // ASSERT rather than EXPECT, because building a std::string from a null pointer below
        // would be undefined.
        ASSERT_NE(entries[i].english, nullptr);
        ASSERT_NE(entries[i].german, nullptr);
        EXPECT_NE(std::string(entries[i].english), "");
        EXPECT_NE(std::string(entries[i].german), "");
        EXPECT_TRUE(platform::isValidUtf8(entries[i].english));
        EXPECT_TRUE(platform::isValidUtf8(entries[i].german));
        // The lookup must return the address of the table entry itself, for every id in the table.
        EXPECT_EQ(FindStringTableEntry(entries[i].id), &entries[i]);
    }
}

TEST(StringTable, SpotChecksInBothLanguages)
{
    struct Case
    {
        uint32_t id;
        const char* english;
        const char* german;
    };
    // Listed out of id order, which does not matter because each case is looked up by id. The
    // texts are compared exactly, spelling and line breaks included.
    const Case cases[] = {
        {178, "Configuration", "Konfiguration"},
        {1153, "Devadire II Security Suite", "Devadire II Security Suite"},
        {1155, "ENG", "GER"},
        {1163, "Help and Tutorial", "Hilfe und Erste Schritte"},
        {1193, "Components", "Komponenten"},
        {1239, // typo kept: "to small"
         "The carrier file is to small to hide the file you selected inside.\nPlease choose a larger carrier file.",
         "Die Trägerdatei ist zu klein, um alle Daten darin zu verstecken.\nBitte wählen Sie eine größere "
         "Trägerdatei."},
        {1243, "The format of this BMP/DIB carrier file is not supported.",
         "Das Format dieser BMP/DIB-Datei wird nicht unterstzützt."},
        {1213, "Could not execute or browse to \"%s\".", "Aufruf von \"%s\" fehlgeschlagen."},
        {1319,
         "Devadire II Security Suite is already running.\n\nDo you want to start another instance of Devadire II "
         "Security Suite?",
         "Devadire II Security Suite läuft bereits.\n\nSoll die Devadire II Security Suite ein weiteres Mal gestartet "
         "werden?"},
        {1323, "Cannot decrypt/unhide more than one file at a time.",
         "Es kann nicht mehr als eine Datei gleichzeitig wiederhergestellt /entschlüsselt werden."},
        {1312, "Communication with [my partner]", "Kommunikation mit [meinem Partner]"},
        {1321, "MAPI is not installed on this system. Therefore email cannot be sent by Devadire.",
         "MAPI ist auf diesem Computer nicht installiert. Deswegen kann Devadire keine Emails versenden."},
        {57344, "Devadire II", "Devadire II"},
        {57638, "Private PKEx key created %s @ %s", "Privater PKEx-Schlüssel erzeugt am %s um %s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // GetString returns a std::string compared with the const char*, so any change in
        // punctuation, line breaks or spelling fails.
        EXPECT_EQ(GetString(c.id, Language::English), c.english);
        EXPECT_EQ(GetString(c.id, Language::German), c.german);
    }
    // Texts quoted only in English show in English in the German table too.
    EXPECT_EQ(GetString(1244, Language::German), "Really delete %i password entries?");
}

TEST(StringTable, EveryEngineMessageHasItsText)
{
    // Covers engine codes 0 to 14. Code 8 has no string and maps to id 0, which is unknown and
    // would fail the non-empty checks, so it is checked separately and skipped.
    for (int64_t code = 0; code <= 14; ++code) {
        SCOPED_TRACE(code);
        uint32_t id = EngineMessageStringId(code);
        if (code == 8) {
            EXPECT_EQ(id, 0u);
            continue;
        }
        EXPECT_FALSE(GetString(id, Language::English).empty());
        EXPECT_FALSE(GetString(id, Language::German).empty());
    }
    EXPECT_EQ(GetString(EngineMessageStringId(4), Language::German), "Die Trägerdatei ist keine gültige WAV-Datei.");
    // A negative code still maps to a string id, here the text for an unexpected engine error.
    EXPECT_EQ(GetString(EngineMessageStringId(-1), Language::English), "Unexpected DIVOVA CryptCore error.");
}

TEST(StringTable, UnknownIdsAndTheActiveLanguage)
{
    // Id 0, id 1, a gap between two table ids, a large id and the maximum all answer empty text.
    for (uint32_t id : {0u, 1u, 1154u, 99999u, UINT32_MAX})
        EXPECT_EQ(GetString(id, Language::German), "");

    // The one-argument GetString uses the language set by SetActiveLanguage. The test ends on
    // English so that later tests start from the same state.
    SetActiveLanguage(Language::German);
    EXPECT_EQ(GetString(178), "Konfiguration");
    SetActiveLanguage(Language::English);
    EXPECT_EQ(GetString(178), "Configuration");
}

TEST(LanguageCode, TagsGiveLanguageAndSubLanguage)
{
    struct Case
    {
        const char* tag;
        uint16_t language;
        uint16_t subLanguage;
    };
    // Only exact upper-case tags match. Lower case, a trailing space, the empty tag and unknown
    // tags such as DEU or ENG_AU all fall back to {0, 0}. Of the region tags, only ENG_GB gives
    // sub-language 1.
    const Case cases[] = {
        {"ENG", 0, 0}, {"ENG_US", 0, 0}, {"ENG_GB", 0, 1}, {"GER", 1, 0}, {"FRA", 2, 0},
        {"SPA", 3, 0}, {"ITA", 4, 0},    {"eng", 0, 0},    {"ger", 0, 0}, {"GER ", 0, 0},
        {"", 0, 0},    {"DEU", 0, 0},    {"ENG_AU", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(LanguageFromTag(c.tag), (LanguageCode{c.language, c.subLanguage}));
    }
    EXPECT_EQ(GetLanguage(Language::English), (LanguageCode{0, 0}));
    EXPECT_EQ(GetLanguage(Language::German), (LanguageCode{1, 0}));
    // Language 1 selects the German table, and a code without a table of its own, here 4, selects
    // English.
    EXPECT_EQ(TableLanguageFor(LanguageCode{1, 0}), Language::German);
    EXPECT_EQ(TableLanguageFor(LanguageCode{4, 0}), Language::English);
}

TEST(LocalisedStrings, PlaceholdersAndReferenceCodes)
{
    // Only the first %s is replaced, so a second one stays literal. A text with no placeholder
    // comes back unchanged.
    EXPECT_EQ(FormatString("Open \"%s\" now %s", "a.vef"), "Open \"a.vef\" now %s");
    EXPECT_EQ(FormatString("nothing", "x"), "nothing");
    EXPECT_EQ(FormatInteger(GetString(1244, Language::English), 3), "Really delete 3 password entries?");
    // Placeholders can be filled in two passes, text first and the integer second, and a negative
    // integer keeps its sign.
    EXPECT_EQ(FormatInteger(FormatString(GetString(1203, Language::German), "x.vef"), -5),
              "Datei \"x.vef\" konnte nicht geöffnet werden. Fehlercode -5.");
    // The reference code is appended after a blank line, that is, after two newlines.
    EXPECT_EQ(WithReferenceCode(GetString(1323, Language::English), REFERENCE_CMDL0001),
              "Cannot decrypt/unhide more than one file at a time.\n\nCMDL0001");
}

} // namespace
