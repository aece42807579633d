/*
 * Passes strings to and from a stream through the OxStream text helpers, for both owned strings
 * and raw BSTRs.
 */
#include "oxbase/BStringStream.h"

#include "oxbase/StreamHelpers.h"

HRESULT WriteString(IStream* stream, std::wstring_view text)
{
    return OxStreamWriteText(stream, text);
}

HRESULT ReadString(IStream* stream, BString& text)
{
    BSTR read = nullptr;
    RETURN_IF_FAILED(OxStreamReadText(stream, &read));
    // Swapped in only after a successful read.
    BString::attach(read).swap(text);
    return S_OK;
}

HRESULT ReadString(IStream* stream, BSTR* text)
{
    return OxStreamReadText(stream, text);
}
