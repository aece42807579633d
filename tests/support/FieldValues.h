// A field-name value as field parameters carry it: its text, and the field
// faces a field value answers (its name and alias are the text).
#pragma once

#include "com/com_ptr.h"
#include "oxbase/IGPValue.h"

#include <string>

namespace kavo::testing {

ComPtr<IGPValue> FieldNameValue(std::wstring name);

} // namespace kavo::testing
