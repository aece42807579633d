#include "WriteToText.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"

HRESULT WriteObjectToText(IXMLSerialize* object, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    RETURN_HR_IF_NULL(E_POINTER, object);
    return kavo::Boundary([&]() -> HRESULT {
        // The element takes the name of the type the object writes, which is
        // known only once it has written itself.
        ComPtr<IXMLSerializeData> scratch;
        RETURN_IF_FAILED(CreateXmlWriter(L"Object", scratch.put()));
        RETURN_IF_FAILED(object->Serialize(scratch.get()));
        BString type;
        if (FAILED(scratch->GetTypeName(type.put())) || type.empty())
            return XmlDataToText(scratch.get(), text);
        ComPtr<IXMLSerializeData> data;
        RETURN_IF_FAILED(CreateXmlWriter(type.c_str(), data.put()));
        RETURN_IF_FAILED(object->Serialize(data.get()));
        return XmlDataToText(data.get(), text);
    });
}
