// Proleptic Gregorian calendar arithmetic for the locale and variant-date
// calls: day counts relative to 1 January 1970 and back.
#pragma once

#include "com/locale.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace civil {

struct YearMonthDay {
    std::int64_t year;
    unsigned month; // 1 .. 12
    unsigned day;   // 1 .. 31
};

constexpr bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr unsigned DaysInMonth(std::int64_t y, unsigned m)
{
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[(m - 1) % 12];
}

// Days since 1970-01-01 of a calendar date.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr YearMonthDay CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// 0 Sunday .. 6 Saturday.
constexpr unsigned Weekday(std::int64_t daysSince1970)
{
    return static_cast<unsigned>(((daysSince1970 + 4) % 7 + 7) % 7);
}

// The variant-date epoch, 30 December 1899, in days since 1970-01-01.
inline constexpr std::int64_t kVariantEpoch = DaysFromCivil(1899, 12, 30);

static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(kVariantEpoch == -25569);
static_assert(Weekday(0) == 4);  // a Thursday
static_assert(Weekday(-1) == 3); // a Wednesday

// The calendar time of an instant (seconds since 1970-01-01 UTC) in the
// process's local time zone, to the second (the milliseconds are left as
// they are); false when the zone gives none.
inline bool LocalTime(std::time_t instant, SYSTEMTIME& t)
{
    std::tm local{};
    if (!localtime_r(&instant, &local))
        return false;
    t.wYear = static_cast<WORD>(local.tm_year + 1900);
    t.wMonth = static_cast<WORD>(local.tm_mon + 1);
    t.wDay = static_cast<WORD>(local.tm_mday);
    t.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    t.wHour = static_cast<WORD>(local.tm_hour);
    t.wMinute = static_cast<WORD>(local.tm_min);
    t.wSecond = static_cast<WORD>(std::min(local.tm_sec, 59)); // no leap second
    return true;
}

} // namespace civil
