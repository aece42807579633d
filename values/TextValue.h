// What the text kinds (GPString, GPStringHidden and those to come) share
// beyond the scalar frame: how a VARIANT becomes their text, and how two of
// their texts compare.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"

namespace kavo {

// The text that the string kinds store for a VARIANT: a date as the user's
// locale writes it (ChangeVariantType), anything else converted to a string
// under the user's default locale. E_FAIL when it cannot be had.
HRESULT StringFromVariant(const VARIANT& value, String& text);

// Whether two texts of a text kind are the same: both there, and equal
// without regard to case.
bool SameText(BSTR a, BSTR b);

} // namespace kavo
