// What a locale writes for a variant date, for the tests that hold the
// date texts against it: the locale's own short date and time, and ICU's
// calendar texts.
#pragma once

#include "com/types.h"

#include <string>

namespace kavo::testing {

// ICU's text of the date in the locale (an ICU locale with its calendar,
// "th_TH@calendar=buddhist"): the short date with its year in full, and
// the medium time, one blank between them when both are asked for.
std::wstring IcuCalendarText(const char* locale, DATE date, bool withDate, bool withTime);

// The locale's short date (GetDateFormatEx) and time (GetTimeFormatEx) of
// the date, one blank between them when both are asked for.
std::wstring LocaleDateText(LCID locale, DATE date, bool withDate, bool withTime);

} // namespace kavo::testing
