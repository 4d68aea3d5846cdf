#pragma once

#include <cstdint>

namespace devadire {

// A calendar date and time of day in local time, as the typed-value model archives it: year,
// month 1-12, day, hour, minute, second. The validity flag is kept in memory only; it says
// whether the fields form a real date and time.
class CValueDate
{
public:
    // The current local time.
    CValueDate();
    CValueDate(int32_t year, uint8_t month, uint8_t day, uint8_t hour = 0, uint8_t minute = 0, uint8_t second = 0);

    static CValueDate Now();

    int32_t Year() const { return m_year; }
    uint8_t Month() const { return m_month; }
    uint8_t Day() const { return m_day; }
    uint8_t Hour() const { return m_hour; }
    uint8_t Minute() const { return m_minute; }
    uint8_t Second() const { return m_second; }

    // Replaces every field; the validity flag follows the new fields.
    void SetDateTime(int32_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second);

    bool IsValid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }

    // Keeps the date and sets hour, minute and second to 0.
    void ReduceToDate();

    // Day of the week: 1 = Sunday ... 7 = Saturday (proleptic Gregorian calendar).
    int DayOfWeek() const;

    // this − other, in days; the fraction carries the time of day. Pure calendar arithmetic:
    // no time zone or daylight-saving shift is applied.
    double operator-(const CValueDate& other) const;

    // Ordering by year, month, day, hour, minute, second: −1, 0 or 1.
    static int Compare(const CValueDate& a, const CValueDate& b);
    bool operator==(const CValueDate& other) const { return Compare(*this, other) == 0; }
    bool operator!=(const CValueDate& other) const { return Compare(*this, other) != 0; }

private:
    int64_t SecondsSinceEpoch() const;

    int32_t m_year = 0;
    uint8_t m_month = 0;
    uint8_t m_day = 0;
    uint8_t m_hour = 0;
    uint8_t m_minute = 0;
    uint8_t m_second = 0;
    bool m_valid = false;
};

} // namespace devadire
