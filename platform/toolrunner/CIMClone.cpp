/*
 * Copies an object by writing it to XML text and reading the text back, so the copy holds only
 * what the object's serialization carries.
 */
#include "toolrunner/CIMClone.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "docmodel/DataConnection.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

namespace GeoprocessingUtil {

HRESULT CIMClone(IUnknown* source, IUnknown** copy)
{
    CLEAR_OUT_OR_RETURN(copy);
    RETURN_HR_IF_NULL(E_POINTER, source);
    const auto serialize = QueryAs<IXMLSerialize>(source);
    // The copy works through IXMLSerialize alone; an object without it gives E_INVALIDARG.
    RETURN_HR_IF_NULL(E_INVALIDARG, serialize);
    ComPtr<IXmlTextSerializer> serializer;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_XmlTextSerializer, serializer));
    BString text;
    RETURN_IF_FAILED(serializer->WriteToText(serialize.get(), nullptr, nullptr, text.put()));
    return serializer->ReadFromText(text.get(), 0, 0, copy);
}

} // namespace GeoprocessingUtil
