// The data element utilities' pattern test: a text against a pattern in
// which "*" stands for any run of characters (the empty run too) and "^"
// directly before a "*" makes that star an ordinary character. Both are
// upper-cased first, so letters match without regard to case.
#pragma once

#include <string_view>

namespace kavo {

bool MatchesWildcardPattern(std::wstring_view pattern, std::wstring_view text);

} // namespace kavo
