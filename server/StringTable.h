// The library's text resources (display names and other localized texts),
// kept in one table keyed by their resource numbers.
#pragma once

#include "com/types.h"

#include <string_view>

namespace kavo {

// The text with the resource number; an empty text for a number the table
// does not hold.
std::wstring_view LoadResourceString(UINT id) noexcept;

} // namespace kavo
