#include "values/GPDouble.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "values/NumberText.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <cmath>

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kXmlType[] = L"GPDouble";
constexpr wchar_t kValueElement[] = L"Value";

} // namespace

GPDouble::GPDouble(IUnknown* outer) : Unknown(outer), GPValue(CLSID_GPDouble, CLSID_GPDoubleType) {}

HRESULT GPDouble::Empty()
{
    value_ = 0.0;
    return GPValue::Empty();
}

HRESULT GPDouble::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    *text = nullptr;
    if (EmptyFlag())
        return CopyToBstr(L"", text);
    return DoubleToBstr(value_, text);
}

HRESULT GPDouble::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    if (SysStringLen(text) == 0)
        return Empty();
    return Boundary([&]() -> HRESULT {
        double value = 0.0;
        if (!TextToDouble(BstrView(text), value))
            return SetMessageError(*message, kMessageNotANumber);
        return put_Value(value);
    });
}

HRESULT GPDouble::get_Value(VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    value->vt = VT_R8;
    value->dblVal = value_;
    return S_OK;
}

HRESULT GPDouble::put_Value(VARIANT value)
{
    Variant converted;
    RETURN_IF_FAILED(ConvertVariant(value, VT_R8, converted));
    return put_Value(converted.get().dblVal);
}

HRESULT GPDouble::get_Value(double* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = value_;
    return S_OK;
}

HRESULT GPDouble::put_Value(double value)
{
    value_ = value;
    SetModified();
    return S_OK;
}

HRESULT GPDouble::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, value_)));
    return LoadComplete();
}

HRESULT GPDouble::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, value_)));
    return SaveComplete(clearDirty);
}

HRESULT GPDouble::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, kXmlType);
    GPValue::Serialize(data);
    if (!EmptyFlag())
        XmlWriteDouble(data, kValueElement, value_);
    return S_OK;
}

HRESULT GPDouble::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return S_OK;
    double value = 0.0;
    RETURN_HR_IF(E_FAIL, XmlReadDouble(data, kValueElement, value) != S_OK);
    value_ = value;
    return S_OK;
}

HRESULT GPDouble::Assign(IClone* source)
{
    auto other = QueryAs<IGPDouble>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    double value = 0.0;
    RETURN_IF_FAILED(other->get_Value(&value));
    RETURN_IF_FAILED(put_Value(value));
    return GPValue::Assign(source);
}

HRESULT GPDouble::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto number = QueryAs<IGPDouble>(other);
    if (!number)
        return S_OK;
    double value = 0.0;
    RETURN_IF_FAILED(number->get_Value(&value));
    const bool same = (std::isnan(value) && std::isnan(value_)) || value == value_;
    if (!same)
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

HRESULT GPDouble::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPValue*>(this), other, identical);
}

// ---------------------------------------------------------------------------
// GPDoubleType

GPDoubleType::GPDoubleType(IUnknown* outer) : Unknown(outer)
{
    FillDescriptor(descriptor_, {L"GPDouble", 4617, CLSID_GPDoubleType, CLSID_GPDouble,
                                 MakeGuid("{330553E0-A5FD-11D5-A682-0008C711C8C1}"), IGPDoubleType::iid,
                                 IGPDouble::iid});
}

HRESULT GPDoubleType::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPDataType*>(this), other, identical);
}

} // namespace kavo
