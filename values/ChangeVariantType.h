// The conversion of a VARIANT that the date and variant values use, and
// the string kinds for dates: a date becomes the user locale's text, every
// other conversion is the system's, under the user's default locale.
#pragma once

#include "com/variant.h"

namespace kavo {

// Converts source to type into target, which should be VT_EMPTY. A date
// to VT_BSTR: "<?>" outside the years 100 to 9999; before 1601 the system's
// text; otherwise the user locale's short date, then a blank and its time
// unless the time is midnight. E_INVALIDARG for a null argument; otherwise
// the conversion's status.
HRESULT ChangeVariantType(VARIANT* target, const VARIANT* source, VARTYPE type);

} // namespace kavo
