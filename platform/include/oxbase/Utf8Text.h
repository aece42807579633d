// Text held as UTF-8 bytes, turned into wide text strictly.
#pragma once

#include <string>
#include <string_view>

// False, text untouched, for bytes that are not UTF-8: a byte that starts or
// continues no character, a cut-off sequence, an over-long form, an encoded
// surrogate or a value past U+10FFFF.
bool WideFromUtf8(std::string_view bytes, std::wstring& text);

// Appends the UTF-8 bytes of one code point (U+10FFFF at most; callers
// decide what stands for anything larger).
void AppendUtf8(std::string& out, char32_t point);
