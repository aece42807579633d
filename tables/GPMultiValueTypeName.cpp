/*
 * Represents a multivalue data type by the name object of its member data type alone, kept in
 * memberName_. Open turns that back into live objects: it makes a new GPMultiValueType, opens the
 * member name and hands the result to the type. The stream and XML forms both store the member
 * name, and dirty_ records a change until Load or a clearing Save resets it.
 */
#include "tables/GPMultiValueTypeName.h"

#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "tables/GPMultiValue.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;

} // namespace

HRESULT GPMultiValueTypeName::put_NameString(BSTR) { return S_OK; }

HRESULT GPMultiValueTypeName::get_NameString(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(L"", text);
}

HRESULT GPMultiValueTypeName::Open(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    ComPtr<IGPMultiValueType> type;
    // A creation that succeeds without giving an object is refused too, since type is used below
    // without another check.
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMultiValueType, type)) || !type);
    // With no member name the type is returned without a member data type; a member name that
    // fails to open fails the whole call.
    if (auto member = QueryAs<IName>(memberName_.get())) {
        ComPtr<IUnknown> opened;
        RETURN_IF_FAILED(member->Open(opened.put()));
        type->putref_MemberDataType(QueryAs<IGPDataType>(opened.get()).get());
    }
    return QueryTo<IUnknown>(type, object);
}

HRESULT GPMultiValueTypeName::get_MemberDataTypeName(IGPDataTypeName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    if (!memberName_)
        return S_OK;
    return QueryTo<IGPDataTypeName>(memberName_, name);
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
    // Versions 0 and 1 are read alike. Others are refused before memberName_ is reset, so the old
    // name survives.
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
    RETURN_FAIL_IF_FAILED(read);
    // A success other than S_OK clears the member name instead of keeping the old one.
    memberName_ = read == S_OK ? QueryAs<IGPName>(object.get()) : nullptr;
    dirty_ = true;
    return S_OK;
}

} // namespace kavo
