// The time forms of the geoprocessing history: a history file's ticks
// (100-nanosecond intervals since 0001-01-01 00:00) against seconds since
// 1970, and the display date of a history entry.
#pragma once

#include "com/types.h"

#include <ctime>
#include <string>

namespace kavo {

// The seconds from 0001-01-01 to 1970-01-01.
inline constexpr LONGLONG kHistoryEpochSeconds = 62135596800LL;

LONGLONG HistoryTicksOfSeconds(LONGLONG seconds) noexcept;
// Rounded toward zero.
LONGLONG HistorySecondsOfTicks(LONGLONG ticks) noexcept;

// "Wed Jan 02 01:05:00 PM 2019": day and month names, the two-digit day,
// the time on a 12-hour clock (hour 0 and 12 read 12), the marker, the year.
std::wstring HistoryDisplayDate(const std::tm& local);

} // namespace kavo
