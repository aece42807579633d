// Bytes as hexadecimal digits, as the cipher's texts and the data object's
// XML form write them: two lower-case digits a byte; either case is read.
#pragma once

#include "com/types.h"

#include <cstddef>
#include <string>
#include <string_view>

// The value of one hexadecimal digit, or -1.
int OxHexDigitValue(wchar_t c) noexcept;
void OxAppendHex(std::wstring& out, const BYTE* bytes, std::size_t size);
// Reads exactly size bytes from 2 * size digits; false for any other text.
bool OxReadHex(std::wstring_view hex, BYTE* out, std::size_t size) noexcept;
