// The text forms of doubles that the number values share.
//
// Printing: the locale's variant text when the runtime reads it back to the
// same bits; otherwise the shortest general-notation text that does (NaN
// and the infinities give the locale's not-a-number text).
//
// Reading: the first separator of the other kind becomes the locale's
// decimal separator, the locale's not-a-number text is a quiet NaN, and the
// runtime's reading gives the longest leading number. A text that does not
// begin with a number, or whose number lies outside the range of doubles,
// is no number.
//
// Both rules name the runtime's conversions under their current locales.
// While the runtime reads a point as the decimal separator and the
// program's C++ locale is the classic one, the answers come from
// std::to_chars and std::from_chars directly; otherwise the runtime's own
// conversions are asked, so that every locale keeps its answers.
#pragma once

#include "com/bstr.h"

#include <string>
#include <string_view>

namespace kavo {

std::wstring DoubleToText(double value);
// The same text in a new BSTR for an out-argument: E_POINTER,
// E_OUTOFMEMORY.
HRESULT DoubleToBstr(double value, BSTR* text) noexcept;

// False when the text is no number; value is then untouched.
bool TextToDouble(std::wstring_view text, double& value);

// The two rules worked through the runtime's own conversions every time:
// the foundation variant's text, a wide string stream at rising precision
// and wcstod. The functions above fall back on these.
std::wstring DoubleToTextByRuntime(double value);
bool TextToDoubleByRuntime(std::wstring_view text, double& value);

} // namespace kavo
