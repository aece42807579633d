#include "tables/GPMultiValueTypeName.h"

#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "server/StringTable.h"
#include "tables/GPMultiValue.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPDataTypeFactory.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr UINT kCategoryId = 4667;
constexpr UINT kDescriptionId = 4668;
constexpr UINT kDisplayNameId = 4669;

HRESULT ResourceText(UINT id, BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return Boundary([&] { return CopyToBstr(LoadResourceString(id), text); });
}

} // namespace

HRESULT GPMultiValueTypeName::put_NameString(BSTR) { return S_OK; }

HRESULT GPMultiValueTypeName::get_NameString(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(L"", text);
}

HRESULT GPMultiValueTypeName::Open(IUnknown** object)
{
    RETURN_IF_NULL_OUT(object);
    *object = nullptr;
    ComPtr<IGPMultiValueType> type;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMultiValueType, type)) || !type);
    if (auto member = QueryAs<IName>(memberName_.get())) {
        ComPtr<IUnknown> opened;
        RETURN_IF_FAILED(member->Open(opened.put()));
        type->putref_MemberDataType(QueryAs<IGPDataType>(opened.get()).get());
    }
    return type->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(object));
}

HRESULT GPMultiValueTypeName::get_Name(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return CopyToBstr(kGPMultiValueTypeKind.name, name);
}

HRESULT GPMultiValueTypeName::put_Name(BSTR) { return S_FALSE; }
HRESULT GPMultiValueTypeName::get_DisplayName(BSTR* name) { return ResourceText(kDisplayNameId, name); }
HRESULT GPMultiValueTypeName::put_DisplayName(BSTR) { return S_FALSE; }
HRESULT GPMultiValueTypeName::get_Description(BSTR* description) { return ResourceText(kDescriptionId, description); }
HRESULT GPMultiValueTypeName::put_Description(BSTR) { return S_FALSE; }
HRESULT GPMultiValueTypeName::get_Category(BSTR* category) { return ResourceText(kCategoryId, category); }
HRESULT GPMultiValueTypeName::put_Category(BSTR) { return S_FALSE; }

HRESULT GPMultiValueTypeName::get_Factory(IUnknown** factory)
{
    RETURN_IF_NULL_OUT(factory);
    *factory = nullptr;
    ComPtr<IGPDataTypeFactory> made;
    if (SUCCEEDED(OxCreateInstance(CLSID_GPDataTypeFactory, made)) && made)
        made->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(factory));
    return S_OK;
}

HRESULT GPMultiValueTypeName::putref_Factory(IUnknown*) { return S_FALSE; }

HRESULT GPMultiValueTypeName::get_MemberDataTypeName(IGPDataTypeName** name)
{
    RETURN_IF_NULL_OUT(name);
    *name = nullptr;
    if (!memberName_)
        return S_OK;
    return memberName_->QueryInterface(IGPDataTypeName::iid, reinterpret_cast<void**>(name));
}

HRESULT GPMultiValueTypeName::putref_MemberDataTypeName(IGPDataTypeName* name)
{
    memberName_ = QueryAs<IGPName>(name);
    dirty_ = true;
    return S_OK;
}

HRESULT GPMultiValueTypeName::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT GPMultiValueTypeName::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, version));
    RETURN_HR_IF(E_FAIL, version < 0 || version > kStreamVersion);
    memberName_.reset();
    RETURN_IF_FAILED(LoadObject(stream, memberName_));
    dirty_ = false;
    return S_OK;
}

HRESULT GPMultiValueTypeName::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_IF_FAILED(SaveObject(stream, memberName_.get(), clearDirty));
    if (clearDirty)
        dirty_ = false;
    return S_OK;
}

HRESULT GPMultiValueTypeName::GetSizeMax(ULARGE_INTEGER* size)
{
    RETURN_IF_NULL_OUT(size);
    return S_OK;
}

HRESULT GPMultiValueTypeName::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, Identity.name);
    XmlWriteObject(data, L"GPDataTypeName", memberName_.get());
    return S_OK;
}

HRESULT GPMultiValueTypeName::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    ComPtr<IUnknown> object;
    const HRESULT read = XmlReadObject(data, L"GPDataTypeName", L"GPDataTypeName", object);
    RETURN_HR_IF(E_FAIL, FAILED(read));
    memberName_ = read == S_OK ? QueryAs<IGPName>(object.get()) : nullptr;
    dirty_ = true;
    return S_OK;
}

} // namespace kavo
