// Date texts of the geoprocessing core library: ISO 8601 texts rewritten
// into the user locale's form, and dates read from the forms that tools
// and stored documents use whatever the locale.
#pragma once

#include "oxbase/String.h"
#include "oxbase/Variant.h"

#include <string_view>

namespace GeoprocessingUtil {

// The field type of a date field (of kavoFieldType), the one type that
// DateTimeFromString reads.
inline constexpr LONG kFieldTypeDate = 5;

// An ISO 8601 date ("2023-03-15"), or date and time ("2023-03-15T06:30",
// "2023-03-15 06:30:15", a "T" or one blank between them), optionally
// followed by a zone ("Z", "+01:00", "-0530", "+01"), as the user locale's
// short date, then a blank and the locale's time when the time is not
// midnight. A time with a zone is turned into the local time of the same
// instant (dates hold local time). A text whose time has a fraction of a
// second, and any other text, is given back unchanged. Throws
// std::bad_alloc.
String ISODateStringToDateString(std::wstring_view text);

// Reads the text as a date for a field of the given type: an ISO 8601 text
// as above (a zone applied, a fraction of a second kept) or the invariant form
// "MM/dd/yyyy" with an optional "HH:mm:ss" behind one blank. True, and a
// VT_DATE in value, when it reads; false, value untouched, for any other
// text or field type.
bool DateTimeFromString(std::wstring_view text, Variant& value, LONG fieldType);

} // namespace GeoprocessingUtil
