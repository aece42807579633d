// The one codec between wide text and bytes: UTF-8, strict or lenient, and
// the system's text (paths handed to the C library and the loader).
//
// Wide text holds one code point per unit; a surrogate pair in it is read
// as the one character it stands for. Strict forms refuse what is no
// character; lenient forms put U+FFFD in its place (on decoding, one for
// each longest start of a sequence that cannot be completed, so "E2 82 41"
// is U+FFFD then "A"). The system's text is UTF-8 in which U+DC80..U+DCFF
// stand for the raw bytes 0x80..0xFF that were not UTF-8, so any name read
// from the system survives the trip back byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Why bytes are not UTF-8, at the byte where the sequence starts.
enum class Utf8Fault {
    None,
    NoLead,       // a byte that starts no character
    CutOffByEnd,  // a sequence cut off by the end of the bytes
    CutOffByByte, // a sequence cut off by a byte that continues none
    OverLong,     // a longer form than the character needs
    Surrogate,    // an encoded surrogate, which is no character
    PastLast,     // a value beyond U+10FFFF
};

struct Utf8Problem {
    Utf8Fault fault = Utf8Fault::None;
    std::size_t offset = 0;
};

// Strict decoding: false, text untouched, for bytes that are not UTF-8;
// problem (when given) says what and where.
bool WideFromUtf8(std::string_view bytes, std::wstring& text, Utf8Problem* problem = nullptr);
// Lenient decoding.
std::wstring WideFromUtf8(std::string_view bytes);
// Lenient decoding into room for at least bytes.size() units (no text
// decodes to more units than it has bytes); the number of units written.
std::size_t WideFromUtf8(std::string_view bytes, wchar_t* out);

// Strict encoding: false, utf8 untouched, for a lone surrogate or a unit
// beyond U+10FFFF.
bool Utf8FromWide(std::wstring_view text, std::string& utf8);
// Lenient encoding.
std::string Utf8FromWide(std::wstring_view text);
// Lenient encoding appended to utf8, which keeps its room for reuse.
void AppendUtf8FromWide(std::wstring_view text, std::string& utf8);

namespace platform {

// The system's text: U+DC80..U+DCFF as the raw bytes they stand for, the
// rest as lenient UTF-8; and back, each byte that is not UTF-8 as
// U+DC00 plus the byte.
std::string SystemFromWide(std::wstring_view text);
std::wstring WideFromSystem(std::string_view bytes);
// A path on its way to the system: every "\" a separator, as on the
// platform the paths come from ("C:\d\x.gdb" names the folder
// "C:/d/x.gdb"), then the system's text.
std::string SystemPathFromWide(std::wstring_view path);

} // namespace platform
