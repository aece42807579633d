// The data element of a path, as the platform's filler makes it from the
// workspace the path names.
#pragma once

#include "com/com_ptr.h"

#include <string>

struct IGPValue;

namespace host {

// The path, read by the host's one rule (OpenAtPath): a workspace gives its
// workspace element with one level of children; a table in one (PATH/NAME)
// or a table file its table or feature class element. The opening's
// failure otherwise.
HRESULT ElementAtPath(const std::wstring& path, ComPtr<IGPValue>& element);

} // namespace host
