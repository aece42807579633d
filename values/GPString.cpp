/*
 * Reads and prints the text unchanged, so neither leaves a message, and GetAsText copies straight
 * from the stored string.
 */
#include "values/GPString.h"

namespace kavo {

HRESULT GPStringTraits::PrintText(const String& value, std::wstring& text)
{
    text = value.view();
    return S_OK;
}

HRESULT GPStringTraits::ReadText(BSTR text, IGPMessage*, String& value)
{
    value = String::FromBSTR(text);
    return S_OK;
}

HRESULT GPString::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return value_.CopyTo(text);
}

} // namespace kavo
