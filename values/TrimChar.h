// The string helpers of the field mapping text form, which the list values'
// text readers use too: trimming one character off both ends of a text and
// removing one pair of enclosing quotes.
#pragma once

#include <string>

namespace kavo {

// Removes every leading and every trailing occurrence of c, in place.
void TrimChar(std::wstring& text, wchar_t c);

// When the text has at least two characters and begins and ends with a
// single quote, or else with a double quote, removes that one pair in place
// and answers true; otherwise leaves the text as it is and answers false.
bool StripQuotes(std::wstring& text);

} // namespace kavo
