/*
 * Implements a value that keeps one VARIANT and serves it under several types. The typed getters
 * convert a temporary copy, so reading never changes the stored type, while the setters wrap their
 * argument and pass it to Store. Emptiness is a flag kept beside the VARIANT: the text getter and
 * both XML methods consult it, but the numeric getters convert whatever is held. The data type at
 * the end checks candidates against two fixed lists of interfaces.
 */
#include "values/GPVariant.h"

#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "values/ChangeVariantType.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <array>

namespace kavo {
namespace {

constexpr kavoTerrixVersion kSupportedFrom = 2;

// Runs parallel to kAcceptedValues: a kind added to or removed from one list needs the same change
// in the other, or a type and its values are judged differently.
constexpr std::array<IID, 5> kAcceptedKinds{IGPBooleanType::iid, IGPStringType::iid, IGPDateType::iid,
                                            IGPLongType::iid, IGPVariantType::iid};
constexpr std::array<IID, 5> kAcceptedValues{IGPBoolean::iid, IGPString::iid, IGPDate::iid, IGPLong::iid,
                                             IGPVariant::iid};

} // namespace

// The conversion goes into a local that is moved out on success only, so a failure leaves the
// caller's Variant as it was.
HRESULT GPVariant::Converted(VARTYPE vt, Variant& converted) const
{
    Variant result;
    RETURN_FAIL_IF_FAILED(ChangeVariantType(result.put(), &value_.get(), vt));
    converted = std::move(result);
    return S_OK;
}

// The field must be the VARIANT union member that belongs to vt, since nothing checks the pair.
// For example, a held VT_I4 7 read as double is converted to a VT_R8 7.0, dblVal is copied out,
// and the value still holds the VT_I4.
template <class T>
HRESULT GPVariant::ConvertedField(VARTYPE vt, T VARIANT::*field, T* value) const
{
    RETURN_IF_NULL_OUT(value);
    Variant converted;
    RETURN_IF_FAILED(Converted(vt, converted));
    *value = converted.get().*field;
    return S_OK;
}

HRESULT GPVariant::Empty()
{
    value_.Clear();
    return GPValue::Empty();
}

HRESULT GPVariant::GetAsText(BSTR* text) { return get_Value(text); }

HRESULT GPVariant::SetAsText(BSTR text, IGPMessage** message)
{
    // Comes before the store, so when no message can be made the value keeps its old content.
    RETURN_IF_FAILED(NewTextMessage(message));
    return put_Value(text);
}

HRESULT GPVariant::put_Value(VARIANT value)
{
    return Boundary([&] { return Store(Variant(value)); });
}

HRESULT GPVariant::get_Value(VARIANT_BOOL* value) { return ConvertedField(VT_BOOL, &VARIANT::boolVal, value); }

// VARIANT_BOOL is a 16-bit integer, so VARIANT_TRUE is stored as the number -1.
HRESULT GPVariant::put_Value(VARIANT_BOOL value) { return Store(Variant::FromI2(value)); }

HRESULT GPVariant::get_Value(BSTR* value)
{
    CLEAR_OUT_OR_RETURN(value);
    // Tested before converting because a new value holds the number 0, which would otherwise come
    // out as a text.
    if (EmptyFlag())
        return CopyToBstr(L"", value);
    Variant converted;
    RETURN_IF_FAILED(Converted(VT_BSTR, converted));
    return CopyToBstr(BstrView(converted.get().bstrVal), value);
}

HRESULT GPVariant::put_Value(BSTR value)
{
    // SysStringLen gives 0 for a null BSTR, so null and a zero-length text both empty the value.
    if (SysStringLen(value) == 0)
        return Empty(); // which marks the value changed as well
    return Boundary([&] { return Store(Variant::FromBSTR(value)); });
}

HRESULT GPVariant::get_Value(double* value) { return ConvertedField(VT_R8, &VARIANT::dblVal, value); }

HRESULT GPVariant::put_Value(double value) { return Store(Variant::FromR8(value)); }

HRESULT GPVariant::get_Value(LONG* value) { return ConvertedField(VT_I4, &VARIANT::lVal, value); }

HRESULT GPVariant::put_Value(LONG value) { return Store(Variant::FromI4(value)); }

HRESULT GPVariant::get_Int64Value(LONGLONG* value) { return ConvertedField(VT_I8, &VARIANT::llVal, value); }

HRESULT GPVariant::put_Int64Value(LONGLONG value) { return Store(Variant::FromI8(value)); }

HRESULT GPVariant::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, Identity.name);
    GPValue::Serialize(data);
    if (!EmptyFlag())
        Boundary([&] { return XmlWriteVariant(data, L"Value", value_); });
    return S_OK;
}

HRESULT GPVariant::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    // Serialize writes no "Value" for an empty value, so the element is demanded only when the
    // base has read a non-empty one.
    if (EmptyFlag())
        return S_OK;
    return Boundary([&]() -> HRESULT {
        BString name(L"Value");
        LONG index = -1;
        RETURN_HR_IF(E_FAIL, data->FindElement(name.get(), &index) != S_OK);
        Variant read;
        // Read into a local first, so a failed read does not disturb the VARIANT held so far.
        RETURN_FAIL_IF_FAILED(data->ReadVariant(index, read.put()));
        if (!read.IsEmpty())
            value_ = std::move(read);
        return S_OK;
    });
}

HRESULT GPVariant::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPVariant::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithText(this, replacement);
}

HRESULT GPVariantType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    return ValidateDataTypeAccepting(other, kAcceptedKinds, message);
}

HRESULT GPVariantType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    return ValidateValueAccepting(value, domain, kAcceptedValues, message);
}

HRESULT GPVariantType::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPVariantType::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithStringType(replacement);
}

} // namespace kavo
