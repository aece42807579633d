#include "oxbase/BStringStream.h"

#include "oxbase/StreamHelpers.h"

#include <string>

HRESULT WriteString(IStream* stream, std::wstring_view text)
{
    return OxStreamWriteText(stream, text);
}

HRESULT ReadString(IStream* stream, BString& text)
{
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring read;
        RETURN_IF_FAILED(OxStreamReadText(stream, read));
        BString(read).swap(text);
        return S_OK;
    });
}

HRESULT ReadString(IStream* stream, BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    *text = nullptr;
    BString read;
    RETURN_IF_FAILED(ReadString(stream, read));
    *text = read.detach();
    return S_OK;
}
