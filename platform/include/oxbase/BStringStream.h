// The stream form of BSTR texts, the same as the foundation String's: a
// 32-bit count of UTF-16 code units, then the units as UTF-16LE. A null BSTR
// is written as the empty text.
#pragma once

#include "com/stream.h"
#include "oxbase/BString.h"

#include <string_view>

// Writes a text.
HRESULT WriteString(IStream* stream, std::wstring_view text);
// A BSTR by its length prefix (embedded zeros kept); null is the empty text.
inline HRESULT WriteString(IStream* stream, BSTR text)
{
    return WriteString(stream, BstrView(text));
}
inline HRESULT WriteString(IStream* stream, const BString& text)
{
    return WriteString(stream, text.view());
}

// Reads a text into text (left untouched on failure); refuses a count larger
// than what is left in the stream.
HRESULT ReadString(IStream* stream, BString& text);
// Reads a text into a new BSTR for an out-argument (null on failure).
HRESULT ReadString(IStream* stream, BSTR* text);
