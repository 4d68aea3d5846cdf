#pragma once

#include "app/LanguageCode.h"
#include "values/CValueDate.h"

#include <cstdint>
#include <string>

namespace devadire {

// The date and time patterns of a language, for FormatDate.
struct DateTimePatterns
{
    const char* longDate;
    const char* shortDate;
    const char* timeWithSeconds;
    const char* time;
};

// English (sub-language 1): "%m/%d/%Y"; English: "%m-%d-%Y"; every other language "%d.%m.%Y",
// with a 24-hour clock.
DateTimePatterns DateTimePatternsFor(LanguageCode language);

// Replaces the placeholders of `pattern`, each wherever it occurs, in this order: %Y (year),
// %y (year modulo 100, two digits), %#y (the same without leading zero), %#m, %m (month), %#d,
// %d (day), %H (hour 00-23), %I (hour on a 12-hour clock, two digits), %#I (the same without
// leading zero), %p ("am"/"pm"), %P ("AM"/"PM"), %M (minute), %S (second), %a and %A (short and
// long name of the date's weekday), and finally %% becomes %. The 12-hour value is 12 for hour 12
// and the hour modulo 12 otherwise (so 00:30 is "00:30 AM").
std::string FormatDate(const CValueDate& date, const std::string& pattern, LanguageCode language);
// In the language of the active string table.
std::string FormatDate(const CValueDate& date, const std::string& pattern);

// The date or time in the patterns of the language; a date-and-time text is the short date, a
// blank and the time.
std::string FormatLongDate(const CValueDate& date, LanguageCode language);
std::string FormatShortDate(const CValueDate& date, LanguageCode language);
std::string FormatTimeWithSeconds(const CValueDate& date, LanguageCode language);
std::string FormatTime(const CValueDate& date, LanguageCode language);
std::string FormatDateTime(const CValueDate& date, LanguageCode language);

enum class DayNameLength { Short, Long };

// The name of day 1 (Sunday) to 7 (Saturday), as UTF-8; empty for any other day.
std::string DayName(int day, DayNameLength length, LanguageCode language);
// In the language of the active string table.
std::string DayName(int day, DayNameLength length);

// A byte count as shown in lists: 0 gives "0 KB"; up to 10,485,760 bytes the count of whole
// KB plus one, in KB; above that the count of whole MB plus one, in MB. Thousands are separated
// by "," in English and "." in every other language.
std::string FormatSize(uint32_t bytes, LanguageCode language);
// In the language of the active string table.
std::string FormatSize(uint32_t bytes);

} // namespace devadire
