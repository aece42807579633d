// What ICU itself writes for a variant date, for the tests that hold the
// platform's calendar texts against it.
#pragma once

#include "com/types.h"

#include <string>

namespace kavo::testing {

// ICU's text of the date in the locale (an ICU locale with its calendar,
// "th_TH@calendar=buddhist"): the short date with its year in full, and
// the medium time, one blank between them when both are asked for.
std::wstring IcuCalendarText(const char* locale, DATE date, bool withDate, bool withTime);

} // namespace kavo::testing
