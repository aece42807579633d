// Wide text and its UTF-16 code units, as the stored text forms and the
// registry's texts hold them. Characters outside the basic plane are
// surrogate pairs; a value that is no character becomes U+FFFD; reading
// back, a pair of surrogates is one character and a lone surrogate stays
// as it is, so it survives the round trip.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The code units of the text at out (room for two per character); answers
// how many were written.
std::size_t Utf16UnitsFromWide(std::wstring_view text, char16_t* out) noexcept;
// The characters of count code units stored little-endian at stored, into
// chars (room for count); answers how many were written. The units may lie
// in the upper half of the characters' own block (bytes 2 * count to
// 4 * count), as a stream's text is read in place.
std::size_t WideFromStoredUtf16Units(const unsigned char* stored, std::size_t count, wchar_t* chars) noexcept;

// The same over whole texts.
std::u16string Utf16FromWide(std::wstring_view text);
std::wstring WideFromUtf16(std::u16string_view text);
