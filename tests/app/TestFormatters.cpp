/*
 * Table-driven checks of the date, time, day-name and size formatters for several language codes,
 * plus the built-in texts and their error box. Each formatter is called with an explicit
 * LanguageCode. The overloads without one use the language set by SetActiveLanguage, which is
 * process-wide state.
 */
#include "app/BuiltInTexts.h"
#include "app/Formatters.h"
#include "app/LocalisedStrings.h"
#include "platform/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace devadire;

namespace {

const LanguageCode ENGLISH{LANGUAGE_CODE_ENGLISH, SUBLANGUAGE_CODE_DEFAULT};
const LanguageCode BRITISH{LANGUAGE_CODE_ENGLISH, SUBLANGUAGE_CODE_BRITISH};
const LanguageCode GERMAN{LANGUAGE_CODE_GERMAN, SUBLANGUAGE_CODE_DEFAULT};
const LanguageCode ITALIAN{LANGUAGE_CODE_ITALIAN, SUBLANGUAGE_CODE_DEFAULT};
const LanguageCode FRENCH{LANGUAGE_CODE_FRENCH, SUBLANGUAGE_CODE_DEFAULT};

TEST(FormatDate, PlaceholdersAndTheirOrder)
{
    // CValueDate takes year, month, day, hour, minute and second; 3 May 2000 is a Wednesday.
    const CValueDate wednesday(2000, 5, 3, 9, 7, 5);
    struct Case
    {
        CValueDate date;
        const char* pattern;
        LanguageCode language;
        const char* expected;
    };
    // A # after the percent sign drops the leading zero. %#y gives 0 for 2000 and 7 for 2007,
    // where %y gives 00 and 07, and %a is the two-letter day name.
    const Case cases[] = {
        {wednesday, "%#d.%#m.%y %H:%M:%S", ENGLISH, "3.5.00 09:07:05"},
        {wednesday, "%Y-%m-%d", ENGLISH, "2000-05-03"},
        {wednesday, "%#y|%y", ENGLISH, "0|00"},
        {CValueDate(2007, 11, 23), "%#y|%y|%#m|%#d", ENGLISH, "7|07|11|23"},
        {CValueDate(1999, 1, 1), "%y", ENGLISH, "99"},
        {wednesday, "%A, %a", ENGLISH, "Wednesday, We"},
        {wednesday, "%A, %a", GERMAN, "Mittwoch, Mi"},
        {CValueDate(2000, 5, 5), "%A", ITALIAN, "Venerdì"},
        // The 12-hour clock: hour 0 stays 0, 12 is 12, "am" below 12.
        {CValueDate(2000, 1, 1, 0, 30, 0), "%I:%M %P", ENGLISH, "00:30 AM"},
        {CValueDate(2000, 1, 1, 0, 30, 0), "%#I:%M %p", ENGLISH, "0:30 am"},
        {CValueDate(2000, 1, 1, 12, 0, 0), "%I %#I %p %P", ENGLISH, "12 12 pm PM"},
        {CValueDate(2000, 1, 1, 13, 5, 0), "%I %#I %H %p", ENGLISH, "01 1 13 pm"},
        {CValueDate(2000, 1, 1, 11, 59, 59), "%I:%M:%S %P", ENGLISH, "11:59:59 AM"},
        {wednesday, "100%% at %H%%", ENGLISH, "100% at 09%"},
        {wednesday, "no placeholders", GERMAN, "no placeholders"},
        {wednesday, "", ENGLISH, ""},
        {wednesday, "%", ENGLISH, "%"},
    };
    // %p writes lower-case am or pm and %P upper-case; %% gives one percent sign, and a trailing
    // lone % passes through unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDate(c.date, c.pattern, c.language), c.expected);
    }
}

TEST(FormatDate, OddDatesGiveTextWithoutFailing)
{
    // Fields out of range (a damaged archive) still give some text.
    CValueDate odd(-5, 0, 0, 255, 255, 255);
    // Year -1 comes out as 99, so a negative year still gives two digits in 0 to 99.
    EXPECT_FALSE(FormatDate(odd, "%Y %y %m %d %H %I %M %S %a %A %p", GERMAN).empty());
    EXPECT_EQ(FormatDate(CValueDate(-1, 1, 1), "%y", ENGLISH), "99");
}

TEST(FormatDate, PatternsOfTheLanguages)
{
    const CValueDate date(2003, 7, 4, 15, 6, 9);
    struct Case
    {
        LanguageCode language;
        const char* longDate;
        const char* shortDate;
        const char* timeWithSeconds;
        const char* time;
    };
    // British and plain English both put the month first, British with slashes and English with
    // hyphens, and both use a 12-hour clock whose short time has no leading zero. German and
    // Italian share day.month.year and a 24-hour clock.
    const Case cases[] = {
        {BRITISH, "07/04/2003", "07/04/03", "03:06:09 PM", "3:06 PM"},
        {ENGLISH, "07-04-2003", "07-04-03", "03:06:09 PM", "3:06 PM"},
        {GERMAN, "04.07.2003", "04.07.03", "15:06:09", "15:06"},
        {ITALIAN, "04.07.2003", "04.07.03", "15:06:09", "15:06"},
    };
    for (const Case& c : cases) {
        // The trace value is only a label combining language and sub-language.
        SCOPED_TRACE(c.language.language * 10 + c.language.subLanguage);
        EXPECT_EQ(FormatLongDate(date, c.language), c.longDate);
        EXPECT_EQ(FormatShortDate(date, c.language), c.shortDate);
        EXPECT_EQ(FormatTimeWithSeconds(date, c.language), c.timeWithSeconds);
        EXPECT_EQ(FormatTime(date, c.language), c.time);
        // FormatDateTime is the short date, a space and the short time; for 4 July 2003 in English
        // that is 07-04-03 3:06 PM.
        EXPECT_EQ(FormatDateTime(date, c.language), std::string(c.shortDate) + " " + c.time);
    }
    EXPECT_STREQ(DateTimePatternsFor(BRITISH).longDate, "%m/%d/%Y");
    EXPECT_STREQ(DateTimePatternsFor(ENGLISH).longDate, "%m-%d-%Y");
    EXPECT_STREQ(DateTimePatternsFor(GERMAN).longDate, "%d.%m.%Y");
    EXPECT_STREQ(DateTimePatternsFor(GERMAN).time, "%H:%M");
}

TEST(DayName, EveryDayInEveryTable)
{
    struct Case
    {
        LanguageCode language;
        const char* shortNames[7];
        const char* longNames[7];
    };
    const Case cases[] = {
        {ENGLISH,
         {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
        {GERMAN,
         {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
         {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}},
        {ITALIAN,
         {"Do", "Lu", "Ma", "Me", "Gi", "Ve", "Sa"},
         {"Domenica", "Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato"}},
        {FRENCH,
         {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
    };
    for (const Case& c : cases) {
        for (int day = 1; day <= 7; ++day) {
            SCOPED_TRACE(std::to_string(c.language.language) + "/" + std::to_string(day));
            // Day 1 is Sunday and day 7 is Saturday in every table, and French returns the English
            // names.
            EXPECT_EQ(DayName(day, DayNameLength::Short, c.language), c.shortNames[day - 1]);
            EXPECT_EQ(DayName(day, DayNameLength::Long, c.language), c.longNames[day - 1]);
        }
        // Any day outside 1 to 7 gives an empty string rather than failing.
        for (int day : {0, 8, -1, 1000})
            EXPECT_EQ(DayName(day, DayNameLength::Long, c.language), "");
    }
}

TEST(FormatSize, RoundingUnitsAndSeparators)
{
    struct Case
    {
        uint32_t bytes;
        const char* english;
        const char* german;
    };
    // Sizes up to 10240 KB show as whole kilobytes, floor(bytes / 1024) + 1, except that 0 stays
    // 0: 1023 gives 1 and 1024 gives 2. Above 10485760 bytes the unit turns to megabytes by the
    // same rule, so 10485761 gives 10 + 1 = 11 MB and UINT32_MAX gives 4095 + 1 = 4096 MB.
    const Case cases[] = {
        {0, "0 KB", "0 KB"},
        {1, "1 KB", "1 KB"},
        {1023, "1 KB", "1 KB"},
        {1024, "2 KB", "2 KB"},
        {1024 * 998, "999 KB", "999 KB"},
        {1024 * 999, "1,000 KB", "1.000 KB"},
        {10485759, "10,240 KB", "10.240 KB"},
        {10485760, "10,241 KB", "10.241 KB"},
        {10485761, "11 MB", "11 MB"},
        {1048576000, "1,001 MB", "1.001 MB"},
        {UINT32_MAX, "4,096 MB", "4.096 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FormatSize(c.bytes, ENGLISH), c.english);
        EXPECT_EQ(FormatSize(c.bytes, BRITISH), c.english);
        // English and British group thousands with a comma, German and Italian with a dot.
        EXPECT_EQ(FormatSize(c.bytes, GERMAN), c.german);
        EXPECT_EQ(FormatSize(c.bytes, ITALIAN), c.german);
    }
}

TEST(FormatSize, ActiveTableDecidesTheSeparator)
{
    // The language-free overloads follow the active language, so switching it changes both the
    // separator and the day name; the test leaves English active.
    SetActiveLanguage(Language::German);
    EXPECT_EQ(FormatSize(10485760), "10.241 KB");
    EXPECT_EQ(DayName(4, DayNameLength::Long), "Mittwoch");
    SetActiveLanguage(Language::English);
    EXPECT_EQ(FormatSize(10485760), "10,241 KB");
    EXPECT_EQ(FormatDate(CValueDate(2000, 5, 3), "%A"), "Wednesday");
}

TEST(BuiltInTexts, ChosenByLanguageCode)
{
    EXPECT_EQ(AllFilesFilter(ENGLISH).description, "All files (*.*)");
    EXPECT_EQ(AllFilesFilter(BRITISH).description, "All files (*.*)");
    EXPECT_EQ(AllFilesFilter(GERMAN).description, "Alle Dateien (*.*)");
    // Codes 3 and 77 as well still get the *.* pattern and a description containing it.
    for (LanguageCode language : {ENGLISH, GERMAN, FRENCH, ITALIAN, LanguageCode{3, 0}, LanguageCode{77, 0}}) {
        SCOPED_TRACE(language.language);
        EXPECT_EQ(AllFilesFilter(language).pattern, "*.*");
        EXPECT_NE(AllFilesFilter(language).description.find("(*.*)"), std::string::npos);
    }
    EXPECT_EQ(HelpFileMissingText(ENGLISH), "Help file could not be found. Please contact support.");
    EXPECT_EQ(HelpFileMissingText(GERMAN),
              "Die Hilfe-Datei konnte nicht gefunden werden. Bitte wenden Sie sich an den Kundendienst.");
    // Italian gets the same help text as English.
    EXPECT_EQ(HelpFileMissingText(ITALIAN), HelpFileMissingText(ENGLISH));
    EXPECT_EQ(NoConnectionText(ENGLISH), "Could not establish Internet connection.");
    EXPECT_EQ(NoConnectionText(GERMAN), "Internet-Verbindung konnte nicht hergestellt werden.");

    platform::ScriptedUserInterface ui;
    // ShowBuiltInError shows the given text with an error icon, a single Ok button and the suite's
    // name as caption.
    ShowBuiltInError(ui, NoConnectionText(GERMAN), GERMAN);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(ui.messageBoxes()[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(ui.messageBoxes()[0].caption, "Devadire II Security Suite");
}

} // namespace
