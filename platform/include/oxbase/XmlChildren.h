// Reading an element's named text child through the platform's element
// reader.
#pragma once

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/IXMLSerialize.h"

#include <string>

// The text of the child named name; the target is left as it is when the
// element has no such child.
inline HRESULT ReadXmlText(IXMLSerializeData* data, const wchar_t* name, std::wstring& text)
{
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    BString read;
    RETURN_IF_FAILED(data->ReadText(index, read.put()));
    text = std::wstring(read.view());
    return S_OK;
}
