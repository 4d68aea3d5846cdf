/*
 * Implements the calendar arithmetic behind CValueDate. Construction and SetDateTime check the
 * fields against Gregorian month lengths and the leap-year rule. Now reads the local clock.
 * DayOfWeek and the date difference both go through a count of days since 1970-01-01 from
 * daysFromCivil. Compare orders the dates field by field and ignores the validity flag, so two
 * dates with equal fields compare equal even when only one of them is marked valid.
 */
#include "values/CValueDate.h"

#include <ctime>

namespace devadire {

namespace {

bool isLeapYear(int64_t year)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int64_t year, int month)
{
    static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year))
        return 29;
    // The month must already be 1 to 12; fieldsValid checks that before calling, so the table
    // index stays in 0..11.
    return DAYS[month - 1];
}

bool fieldsValid(int32_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second)
{
    // This range test has to come before daysInMonth, which indexes its table by month without
    // checking.
    if (month < 1 || month > 12 || day < 1)
        return false;
    if (day > daysInMonth(year, month))
        return false;
    return hour < 24 && minute < 60 && second < 60;
}

// Days from 1970-01-01 to the given civil date (Howard Hinnant's algorithm). Fields out of range
// still give a finite number, so arithmetic on an invalid date never overflows.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Counting January and February as months of the previous year puts the leap day at the end of
    // a March-based year. Example 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear
    // (153*10+2)/5 = 306, dayOfEra 135080, and 4*146097 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Makes the division round down for negative years, so every era has a yearOfEra of 0 to 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int compareField(int64_t a, int64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

CValueDate::CValueDate()
{
    *this = Now();
}

CValueDate::CValueDate(int32_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

CValueDate CValueDate::Now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the clock cannot be converted, the fields form the valid date 1970-01-01, but the flag is
    // forced false so callers can tell.
    if (!localtime_r(&now, &local)) {
        CValueDate date(1970, 1, 1);
        date.SetValid(false);
        return date;
    }
    return CValueDate(local.tm_year + 1900, static_cast<uint8_t>(local.tm_mon + 1), static_cast<uint8_t>(local.tm_mday),
                      static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                      // A leap second (60) is folded onto 59 so that the date stays valid.
                      static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec));
}

void CValueDate::SetDateTime(int32_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second)
{
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    // The flag is recomputed from the new fields, so an earlier SetValid is overwritten.
    m_valid = fieldsValid(year, month, day, hour, minute, second);
}

void CValueDate::ReduceToDate()
{
    // m_valid is not recomputed here; only the time fields change.
    m_hour = 0;
    m_minute = 0;
    m_second = 0;
}

int CValueDate::DayOfWeek() const
{
    const int64_t days = daysFromCivil(m_year, m_month, m_day);
    // 1970-01-01 was a Thursday (index 4 when Sunday is 0).
    int64_t weekday = (days + 4) % 7;
    // C++ % keeps the sign of the dividend, so dates before 1970 need this shift. Example:
    // 1969-12-31 gives days -1, (-1 + 4) % 7 = 3, which is Wednesday.
    if (weekday < 0)
        weekday += 7;
    // Moves the 0-based index (Sunday 0) to the 1 = Sunday convention.
    return static_cast<int>(weekday) + 1;
}

int64_t CValueDate::SecondsSinceEpoch() const
{
    // Example: 1970-01-02 01:00:05 gives 86400 + 3600 + 5 = 90005.
    return daysFromCivil(m_year, m_month, m_day) * 86400 + int64_t(m_hour) * 3600 + int64_t(m_minute) * 60 + m_second;
}

double CValueDate::operator-(const CValueDate& other) const
{
    // Example: 1970-01-02 12:00 minus 1970-01-01 00:00 is 129600 seconds, which is 1.5 days.
    return static_cast<double>(SecondsSinceEpoch() - other.SecondsSinceEpoch()) / 86400.0;
}

int CValueDate::Compare(const CValueDate& a, const CValueDate& b)
{
    // Each field decides only on a tie of the fields before it, so the year outranks all the
    // others.
    if (int order = compareField(a.m_year, b.m_year))
        return order;
    if (int order = compareField(a.m_month, b.m_month))
        return order;
    if (int order = compareField(a.m_day, b.m_day))
        return order;
    if (int order = compareField(a.m_hour, b.m_hour))
        return order;
    if (int order = compareField(a.m_minute, b.m_minute))
        return order;
    return compareField(a.m_second, b.m_second);
}

} // namespace devadire
