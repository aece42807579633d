// The text forms of the values made of numbers (points, lines, polygons,
// envelopes, cell sizes): a fresh tokenizer over the text with a blank as
// delimiter, read number by number, and the numbers printed back joined by
// one blank.
#pragma once

#include "com/com_ptr.h"
#include "veltraxis/IGPParseString.h"

#include <initializer_list>
#include <span>
#include <string>

namespace kavo {

// A new GPParseString, made by class identifier; the creation's failure is
// passed on (E_FAIL when it gives nothing).
HRESULT NewTokenizer(ComPtr<IGPParseString2>& tokenizer);

// Sets the tokenizer to the text with a blank as delimiter (SetString).
HRESULT SetNumberText(IGPParseString2* tokenizer, BSTR text);

// Reads as many numbers as numbers holds, in order (NextDouble); the first
// failure stops the reading and is returned.
HRESULT ReadNumbers(IGPParseString2* tokenizer, std::span<double> numbers);

// The numbers' texts (as the number value prints them) joined by blanks.
std::wstring NumbersText(std::initializer_list<double> numbers);

} // namespace kavo
