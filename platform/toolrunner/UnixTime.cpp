/*
 * Converts in both directions between variant dates, which count days with a fraction, and whole
 * seconds from 1970-01-01. Both functions check the pointer and the range first and leave the
 * output unwritten when they fail. They share the constants below, keep no state and apply no time
 * zone.
 */
#include "toolrunner/UnixTime.h"

#include "com/errors.h"

#include <cmath>

namespace GeoprocessingUtil {
namespace {

constexpr LONGLONG kSecondsPerDay = 86400;
// Days from the variant dates' day 0 (1899-12-30) to 1970-01-01.
constexpr LONGLONG kEpochDay = 25569;
// The variant date's range: 100-01-01 to 9999-12-31 23:59:59.
constexpr double kFirstDate = -657434.0;
constexpr double kLastDate = 2958465.99999;

} // namespace

HRESULT VariantTimeToUnixTime(DATE date, LONGLONG* seconds) noexcept
{
    RETURN_HR_IF(E_POINTER, !seconds);
    RETURN_HR_IF(E_INVALIDARG, !std::isfinite(date) || date < kFirstDate || date > kLastDate);
    // A date before day 0 counts its day backwards but its time of day
    // forwards: -1.25 is 1899-12-29 06:00.
    const double day = std::trunc(date);
    const double timeOfDay = std::fabs(date - day);
    // For -1.25 the day is -1 and the time of day 0.25, which gives (-1 - 25569) * 86400 + 21600 =
    // -2209226400.
    const auto whole = static_cast<LONGLONG>(day);
    *seconds = (whole - kEpochDay) * kSecondsPerDay + std::llround(timeOfDay * kSecondsPerDay);
    return S_OK;
}

HRESULT UnixTimeToVariantTime(LONGLONG seconds, DATE* date) noexcept
{
    RETURN_HR_IF(E_POINTER, !date);
    constexpr LONGLONG kFirst = (static_cast<LONGLONG>(kFirstDate) - kEpochDay) * kSecondsPerDay;
    // The cast cuts the last date to its whole day, so adding a day and taking off a second gives
    // 23:59:59 on that day.
    constexpr LONGLONG kLast = (static_cast<LONGLONG>(kLastDate) + 1 - kEpochDay) * kSecondsPerDay - 1;
    RETURN_HR_IF(E_INVALIDARG, seconds < kFirst || seconds > kLast);
    LONGLONG day = seconds / kSecondsPerDay;
    LONGLONG rest = seconds % kSecondsPerDay;
    // Integer division cuts toward zero: -1 second gives day 0 and rest -1, which becomes day -1
    // and rest 86399, the last second of 1969-12-31.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --day;
    }
    day += kEpochDay;
    const double timeOfDay = static_cast<double>(rest) / kSecondsPerDay;
    *date = day < 0 ? static_cast<double>(day) - timeOfDay : static_cast<double>(day) + timeOfDay;
    return S_OK;
}

} // namespace GeoprocessingUtil
