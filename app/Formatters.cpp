/*
 * Builds the localised texts shown in lists: dates and times by placeholder replacement, weekday
 * names, and rounded-up file sizes. DateTimePatternsFor picks four patterns per language, and the
 * FormatLongDate family passes one of them to FormatDate. FormatDate then fills the placeholders
 * from the CValueDate fields through replaceAll. Overloads without a LanguageCode use GetLanguage.
 */
#include "app/Formatters.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace devadire {

namespace {

constexpr uint32_t KILOBYTE = 1024;
constexpr uint32_t MEGABYTE = 1048576;
// Up to this many bytes a size is shown in KB.
constexpr uint32_t LARGEST_SIZE_IN_KB = 10 * MEGABYTE;

// Replaces every occurrence, resuming after the inserted value so that a value containing the
// placeholder is not scanned again. The placeholder must be non-empty; every caller passes one of
// two or three characters.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value)
{
    size_t at = 0;
    while ((at = text.find(placeholder, at)) != std::string::npos) {
        text.replace(at, placeholder.size(), value);
        at += value.size();
    }
}

// Zero-pads to at least two digits: 7 gives "07", while 123 prints in full. The 24-byte buffer
// holds any long long with its sign and terminator.
std::string twoDigits(int64_t value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
    return buffer;
}

// Maps 0..23 to the 12-hour display: 15 gives 3, 12 stays 12, and 0 stays 0.
int twelveHourClock(int hour)
{
    return hour == 12 ? 12 : hour % 12;
}

} // namespace

DateTimePatterns DateTimePatternsFor(LanguageCode language)
{
    // The British check must come before the plain English one, which would otherwise catch every
    // English sub-language.
    if (language.language == LANGUAGE_CODE_ENGLISH && language.subLanguage == SUBLANGUAGE_CODE_BRITISH)
        return {"%m/%d/%Y", "%m/%d/%y", "%I:%M:%S %P", "%#I:%M %P"};
    if (language.language == LANGUAGE_CODE_ENGLISH)
        return {"%m-%d-%Y", "%m-%d-%y", "%I:%M:%S %P", "%#I:%M %P"};
    return {"%d.%m.%Y", "%d.%m.%y", "%H:%M:%S", "%H:%M"};
}

std::string FormatDate(const CValueDate& date, const std::string& pattern, LanguageCode language)
{
    const int64_t year = date.Year();
    // Keeps the result in 0..99 even for negative years: 2024 gives 24, and -5 gives 95.
    const int64_t yearInCentury = ((year % 100) + 100) % 100;
    const int hour = date.Hour();
    const int weekday = date.DayOfWeek();

    // Each placeholder is replaced across the whole text before the next one is tried. The #-forms
    // are separate keys, since "%#y" does not contain "%y".
    const std::pair<const char*, std::string> replacements[] = {
        {"%Y", std::to_string(year)},
        {"%y", twoDigits(yearInCentury)},
        {"%#y", std::to_string(yearInCentury)},
        {"%#m", std::to_string(date.Month())},
        {"%m", twoDigits(date.Month())},
        {"%#d", std::to_string(date.Day())},
        {"%d", twoDigits(date.Day())},
        {"%H", twoDigits(hour)},
        {"%I", twoDigits(twelveHourClock(hour))},
        {"%#I", std::to_string(twelveHourClock(hour))},
        {"%p", hour < 12 ? "am" : "pm"},
        {"%P", hour < 12 ? "AM" : "PM"},
        {"%M", twoDigits(date.Minute())},
        {"%S", twoDigits(date.Second())},
        {"%a", DayName(weekday, DayNameLength::Short, language)},
        {"%A", DayName(weekday, DayNameLength::Long, language)},
        {"%%", "%"},
    };
    std::string text = pattern;
    for (const auto& [placeholder, value] : replacements)
        replaceAll(text, placeholder, value);
    return text;
}

std::string FormatDate(const CValueDate& date, const std::string& pattern)
{
    return FormatDate(date, pattern, GetLanguage());
}

std::string FormatLongDate(const CValueDate& date, LanguageCode language)
{
    return FormatDate(date, DateTimePatternsFor(language).longDate, language);
}

std::string FormatShortDate(const CValueDate& date, LanguageCode language)
{
    return FormatDate(date, DateTimePatternsFor(language).shortDate, language);
}

std::string FormatTimeWithSeconds(const CValueDate& date, LanguageCode language)
{
    return FormatDate(date, DateTimePatternsFor(language).timeWithSeconds, language);
}

std::string FormatTime(const CValueDate& date, LanguageCode language)
{
    return FormatDate(date, DateTimePatternsFor(language).time, language);
}

std::string FormatDateTime(const CValueDate& date, LanguageCode language)
{
    return FormatShortDate(date, language) + " " + FormatTime(date, language);
}

std::string DayName(int day, DayNameLength length, LanguageCode language)
{
    static const char* const GERMAN_SHORT[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    static const char* const GERMAN_LONG[]
        = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    static const char* const ITALIAN_SHORT[] = {"Do", "Lu", "Ma", "Me", "Gi", "Ve", "Sa"};
    static const char* const ITALIAN_LONG[]
        = {"Domenica", "Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato"};
    static const char* const ENGLISH_SHORT[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    static const char* const ENGLISH_LONG[]
        = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

    if (day < 1 || day > 7)
        return {};
    const bool longForm = length == DayNameLength::Long;
    const char* const* names = longForm ? ENGLISH_LONG : ENGLISH_SHORT;
    // French, Spanish and any unknown code fall back to the English names; only German and Italian
    // have their own tables.
    if (language.language == LANGUAGE_CODE_GERMAN)
        names = longForm ? GERMAN_LONG : GERMAN_SHORT;
    else if (language.language == LANGUAGE_CODE_ITALIAN)
        names = longForm ? ITALIAN_LONG : ITALIAN_SHORT;
    return names[day - 1];
}

std::string DayName(int day, DayNameLength length)
{
    return DayName(day, length, GetLanguage());
}

std::string FormatSize(uint32_t bytes, LanguageCode language)
{
    if (bytes == 0)
        return "0 KB";
    // Example: 1,500 bytes gives 1500/1024 + 1 = 2 KB, and 20,000,000 bytes gives 19 + 1 = 20 MB.
    // One whole unit is always added, so exactly 1,024 bytes shows as 2 KB.
    const bool inKilobytes = bytes <= LARGEST_SIZE_IN_KB;
    const uint32_t count = inKilobytes ? bytes / KILOBYTE + 1 : bytes / MEGABYTE + 1;
    const char separator = language.language == LANGUAGE_CODE_ENGLISH ? ',' : '.';

    const std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before digit i when the count of digits from i to the end is a multiple
        // of three: "10241" becomes "10,241".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return grouped + (inKilobytes ? " KB" : " MB");
}

std::string FormatSize(uint32_t bytes)
{
    return FormatSize(bytes, GetLanguage());
}

} // namespace devadire
