// How the host takes the text of a value: from the command line, from a
// file or from standard input, always as strict UTF-8.
#pragma once

#include "com/types.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The most bytes a text read from a file or standard input may have.
inline constexpr std::size_t kMaxTextBytes = std::size_t{256} << 20;

// Decodes strict UTF-8: false, with the reason and the byte's offset in
// problem, for a byte that starts or continues no character, a cut-off
// sequence, an over-long form, an encoded surrogate, a value past U+10FFFF
// or a null character.
bool DecodeUtf8(std::string_view bytes, std::wstring& text, std::string& problem);

// Reads the bytes of a regular file (never a pipe or device, which could
// block), or of standard input for "-", and drops a UTF-8 byte-order mark
// at their start and one line end ("\n" or "\r\n") at their end, so that a
// text written as a line reads as the text. False, with the reason in
// problem, when the source cannot be read or holds more than kMaxTextBytes.
bool ReadTextSource(const std::string& path, std::string& bytes, std::string& problem);

// Why a file named on the command line could not be read, from the status
// of the platform's file reader.
std::string FileProblem(HRESULT hr);

// The word of the command line (UTF-8) as wide text; false when it is no
// valid UTF-8.
bool WideOfWord(std::string_view word, std::wstring& text);

// Reads the whole word as a number of the type: false for a word that is
// not one, has more after it, or is out of the type's range.
template <class Number>
bool ParseNumber(std::string_view word, Number& number)
{
    const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), number);
    return problem == std::errc() && end == word.data() + word.size();
}

} // namespace host
