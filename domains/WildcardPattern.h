// The data element utilities' pattern test: a text against a pattern in
// which "*" stands for any run of characters (the empty run too) and "^"
// directly before a "*" makes that star an ordinary character. Both are
// upper-cased first, so letters match without regard to case.
#pragma once

#include "com/types.h"

#include <string_view>

namespace kavo {

bool MatchesWildcardPattern(std::wstring_view pattern, std::wstring_view text);

// The answer of the pattern operation: S_OK and VARIANT_TRUE for a match,
// S_FALSE and VARIANT_FALSE otherwise; a null out is allowed.
HRESULT AnswerWildcardPattern(BSTR pattern, BSTR text, VARIANT_BOOL* matches) noexcept;

} // namespace kavo
