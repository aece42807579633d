#include "values/GPBoolean.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kXmlType[] = L"GPBoolean";
constexpr wchar_t kValueElement[] = L"Value";

// The words of the text form, in the order they are tried.
struct BooleanWord {
    const wchar_t* text;
    VARIANT_BOOL value;
};
constexpr BooleanWord kWords[] = {
    {L"true", VARIANT_TRUE},
    {L"1", VARIANT_TRUE},
    {L"false", VARIANT_FALSE},
    {L"0", VARIANT_FALSE},
};

} // namespace

GPBoolean::GPBoolean(IUnknown* outer) : Unknown(outer), GPValue(CLSID_GPBoolean, CLSID_GPBooleanType) {}

HRESULT GPBoolean::Empty()
{
    value_ = VARIANT_FALSE;
    return GPValue::Empty();
}

HRESULT GPBoolean::GetAsText(BSTR* text)
{
    if (EmptyFlag())
        return CopyToBstr(L"", text);
    return CopyToBstr(value_ ? L"true" : L"false", text);
}

HRESULT GPBoolean::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    if (SysStringLen(text) == 0)
        return Empty(); // which marks the value changed as well
    return Boundary([&]() -> HRESULT {
        const String word = String::FromBSTR(text);
        for (const auto& entry : kWords) {
            if (word.EqualsNoCase(entry.text))
                return put_Value(entry.value);
        }
        return E_FAIL;
    });
}

HRESULT GPBoolean::get_Value(VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    value->vt = VT_BOOL;
    value->boolVal = value_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPBoolean::put_Value(VARIANT value)
{
    Variant converted;
    RETURN_IF_FAILED(ConvertVariant(value, VT_BOOL, converted));
    return put_Value(converted.get().boolVal);
}

HRESULT GPBoolean::get_Value(VARIANT_BOOL* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = value_;
    return S_OK;
}

HRESULT GPBoolean::put_Value(VARIANT_BOOL value)
{
    value_ = value;
    SetModified();
    return S_OK;
}

HRESULT GPBoolean::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, value_)));
    return LoadComplete();
}

HRESULT GPBoolean::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, value_)));
    return SaveComplete(clearDirty);
}

HRESULT GPBoolean::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, kXmlType);
    GPValue::Serialize(data);
    if (!EmptyFlag())
        XmlWriteBool(data, kValueElement, value_);
    return S_OK;
}

HRESULT GPBoolean::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return S_OK;
    VARIANT_BOOL value = VARIANT_FALSE;
    RETURN_HR_IF(E_FAIL, XmlReadBool(data, kValueElement, value) != S_OK);
    value_ = value;
    return S_OK;
}

HRESULT GPBoolean::Assign(IClone* source)
{
    auto other = QueryAs<IGPBoolean>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    VARIANT_BOOL value = VARIANT_FALSE;
    RETURN_IF_FAILED(other->get_Value(&value));
    RETURN_IF_FAILED(put_Value(value));
    return GPValue::Assign(source);
}

HRESULT GPBoolean::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto boolean = QueryAs<IGPBoolean>(other);
    if (!boolean)
        return S_OK;
    VARIANT_BOOL value = VARIANT_FALSE;
    RETURN_IF_FAILED(boolean->get_Value(&value));
    if (value != value_)
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

HRESULT GPBoolean::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPValue*>(this), other, identical);
}

// ---------------------------------------------------------------------------
// GPBooleanType

GPBooleanType::GPBooleanType(IUnknown* outer) : Unknown(outer)
{
    FillDescriptor(descriptor_, {L"GPBoolean", 4504, CLSID_GPBooleanType, CLSID_GPBoolean,
                                 MakeGuid("{330553DC-A5FD-11D5-A682-0008C711C8C1}"), IGPBooleanType::iid,
                                 IGPBoolean::iid});
}

HRESULT GPBooleanType::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPDataType*>(this), other, identical);
}

} // namespace kavo
