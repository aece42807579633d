#include "values/GPString.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "values/ValueFrame.h"

namespace kavo {

// ---------------------------------------------------------------------------
// GPString

GPString::GPString(IUnknown* outer) : Unknown(outer), TextValue(CLSID_GPString, CLSID_GPStringType) {}

HRESULT GPString::GetAsText(BSTR* text) { return text_.CopyTo(text); }

HRESULT GPString::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    return put_Value(text);
}

HRESULT GPString::get_Value(VARIANT* value) { return TextAsVariant(value); }

HRESULT GPString::put_Value(VARIANT value) { return PutVariantThrough(static_cast<IGPString*>(this), value); }

HRESULT GPString::get_Value(BSTR* value) { return text_.CopyTo(value); }

HRESULT GPString::put_Value(BSTR value)
{
    return Boundary([&] {
        text_ = String::FromBSTR(value);
        SetModified();
        return S_OK;
    });
}

HRESULT GPString::Assign(IClone* source) { return AssignThrough(static_cast<IGPString*>(this), source); }

HRESULT GPString::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto string = QueryAs<IGPString>(other);
    if (!string)
        return S_OK;
    BString text;
    RETURN_IF_FAILED(string->get_Value(text.put()));
    if (!text.get() || !text_.EqualsNoCase(text.view()))
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

HRESULT GPString::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPValue*>(this), other, identical);
}

// ---------------------------------------------------------------------------
// GPStringType

GPStringType::GPStringType(IUnknown* outer) : Unknown(outer)
{
    FillDescriptor(descriptor_, {L"GPString", 4690, CLSID_GPStringType, CLSID_GPString,
                                 MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}"), IGPStringType::iid,
                                 IGPString::iid});
}

HRESULT GPStringType::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPDataType*>(this), other, identical);
}

} // namespace kavo
