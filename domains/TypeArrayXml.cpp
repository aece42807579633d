/*
 * Creates, writes and reads the string array that carries type names in XML, clearing the caller's
 * pointer before creating or reading so that a failure cannot leave an earlier array behind.
 */
#include "domains/TypeArrayXml.h"

#include "elemfound/XmlConstants.h"
#include "oxbase/OxCreateInstance.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr wchar_t kTypeArrayType[] = L"ArrayOfString";

} // namespace

HRESULT NewTypeNameArray(ComPtr<IStringArray>& array) noexcept
{
    array.reset();
    RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, array));
    RETURN_HR_IF_NULL(E_FAIL, array);
    return S_OK;
}

HRESULT WriteTypeNameArray(IXMLSerializeData* data, IStringArray* array, const wchar_t* element) noexcept
{
    return XmlWriteObject(data, element, array);
}

HRESULT ReadTypeNameArrayAt(IXMLSerializeData* data, LONG index, ComPtr<IStringArray>& array) noexcept
{
    array.reset();
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> read;
        RETURN_FAIL_IF_FAILED(data->ReadObject(index, BString(c_xml_ns_kavo).get(),
                                                     BString(kTypeArrayType).get(), read.put()));
        array = QueryAs<IStringArray>(read.get());
        // Only an object of another kind fails here. A read that succeeds without an object gives
        // S_OK and a null array, so callers test the pointer.
        RETURN_HR_IF(E_FAIL, read && !array);
        return S_OK;
    });
}

} // namespace kavo
