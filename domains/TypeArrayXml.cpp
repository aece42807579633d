#include "domains/TypeArrayXml.h"

#include "oxbase/OxCreateInstance.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr wchar_t kTypeArrayElement[] = L"TypeArray";
constexpr wchar_t kTypeArrayType[] = L"ArrayOfString";

} // namespace

HRESULT NewTypeNameArray(ComPtr<IStringArray>& array) noexcept
{
    array.reset();
    RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, array));
    RETURN_HR_IF_NULL(E_FAIL, array);
    return S_OK;
}

HRESULT WriteTypeNameArray(IXMLSerializeData* data, IStringArray* array) noexcept
{
    return XmlWriteObject(data, kTypeArrayElement, array);
}

HRESULT ReadTypeNameArray(IXMLSerializeData* data, ComPtr<IStringArray>& array) noexcept
{
    array.reset();
    ComPtr<IUnknown> read;
    const HRESULT found = XmlReadObject(data, kTypeArrayElement, kTypeArrayType, read);
    RETURN_HR_IF(E_FAIL, FAILED(found));
    if (found == S_OK)
        array = QueryAs<IStringArray>(read.get());
    return S_OK;
}

} // namespace kavo
