#include "values/GPLong.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <limits>

namespace kavo {
namespace {

constexpr SHORT kNewestStreamVersion = 2;
// The form that holds the value in 32 bits.
constexpr SHORT kStreamVersion32 = 1;
constexpr wchar_t kXmlType[] = L"GPLong";
constexpr wchar_t kValueElement[] = L"Value";
constexpr wchar_t kValue64Element[] = L"Value64";

// The stream versions written, per document version: the older line writes
// the 32-bit form for its first seventeen versions and the 64-bit form from
// the eighteenth on; the newer line writes the 32-bit form throughout.
constexpr SaveVersionEntry kDesktopSaveVersions[] = {1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                     1, 1, 1, 1, 1, 1, 1, 1, 2};
constexpr SaveVersionEntry kVynSaveVersions[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

bool FitsIn32Bits(LONGLONG value)
{
    return value >= std::numeric_limits<LONG>::min() && value <= std::numeric_limits<LONG>::max();
}

} // namespace

GPLong::GPLong(IUnknown* outer) : Unknown(outer), GPValue(CLSID_GPLong, CLSID_GPLongType) {}

HRESULT GPLong::Empty()
{
    value_ = 0;
    return GPValue::Empty();
}

HRESULT GPLong::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    *text = nullptr;
    if (EmptyFlag())
        return CopyToBstr(L"", text);
    Variant converted = Variant::FromI8(value_);
    RETURN_IF_FAILED(converted.ChangeType(VT_BSTR));
    return CopyToBstr(BstrView(converted.get().bstrVal), text);
}

HRESULT GPLong::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    if (SysStringLen(text) == 0)
        return Empty();
    return Boundary([&]() -> HRESULT {
        const Variant source = Variant::FromBSTR(text);
        Variant converted;
        if (FAILED(ConvertVariant(source.get(), VT_I8, converted)))
            return SetMessageError(*message, kMessageNotAWholeNumber);
        return put_Int64Value(converted.get().llVal);
    });
}

HRESULT GPLong::get_Value(VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    if (FitsIn32Bits(value_)) {
        value->vt = VT_I4;
        value->lVal = static_cast<LONG>(value_);
    } else {
        value->vt = VT_I8;
        value->llVal = value_;
    }
    return S_OK;
}

HRESULT GPLong::put_Value(VARIANT value)
{
    Variant converted;
    RETURN_IF_FAILED(ConvertVariant(value, VT_I8, converted));
    return put_Int64Value(converted.get().llVal);
}

HRESULT GPLong::get_Value(LONG* value)
{
    RETURN_IF_NULL_OUT(value);
    if (!FitsIn32Bits(value_)) {
        *value = -1;
        return E_FAIL;
    }
    *value = static_cast<LONG>(value_);
    return S_OK;
}

HRESULT GPLong::put_Value(LONG value) { return put_Int64Value(value); }

HRESULT GPLong::get_Int64Value(LONGLONG* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = value_;
    return S_OK;
}

HRESULT GPLong::put_Int64Value(LONGLONG value)
{
    value_ = value;
    SetModified();
    return S_OK;
}

HRESULT GPLong::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kNewestStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    if (version == kStreamVersion32) {
        LONG value = 0;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, value)));
        value_ = value;
    } else {
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, value_)));
    }
    return LoadComplete();
}

HRESULT GPLong::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version =
        OxStreamGetVynSaveVersion(OxStreamGetDocumentVersion(stream), kDesktopSaveVersions, kVynSaveVersions);
    if (version == -1)
        return S_OK; // no form at this document version: nothing written, still changed
    // The 32-bit form cannot hold every value: refuse before the first byte,
    // so that a failed save leaves nothing half-written behind.
    RETURN_HR_IF(E_FAIL, version == kStreamVersion32 && !FitsIn32Bits(value_));
    RETURN_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    if (version == kStreamVersion32)
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, static_cast<LONG>(value_))));
    else
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, value_)));
    return SaveComplete(clearDirty);
}

HRESULT GPLong::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, kXmlType);
    GPValue::Serialize(data);
    if (EmptyFlag())
        return S_OK;
    if (FitsIn32Bits(value_))
        XmlWriteLongAsDouble(data, kValueElement, static_cast<LONG>(value_));
    else
        XmlWriteVariant(data, kValue64Element, Variant::FromI8(value_));
    return S_OK;
}

HRESULT GPLong::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return S_OK;
    LONG value = 0;
    if (XmlReadLong(data, kValueElement, value) == S_OK) {
        value_ = value;
        return S_OK;
    }
    return Boundary([&]() -> HRESULT {
        BString name(kValue64Element);
        LONG index = -1;
        RETURN_HR_IF(E_FAIL, data->FindElement(name.get(), &index) != S_OK);
        Variant read;
        RETURN_HR_IF(E_FAIL, FAILED(data->ReadVariant(index, read.put())));
        // The child names its XML type; any integer it holds is taken as
        // written, whatever the reader's locale.
        Variant whole;
        RETURN_HR_IF(E_FAIL, FAILED(read.ChangeTypeTo(whole, VT_I8, true)));
        value_ = whole.get().llVal;
        return S_OK;
    });
}

HRESULT GPLong::Assign(IClone* source)
{
    auto other = QueryAs<IGPLong>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    LONGLONG value = 0;
    RETURN_IF_FAILED(other->get_Int64Value(&value));
    RETURN_IF_FAILED(put_Int64Value(value));
    return GPValue::Assign(source);
}

HRESULT GPLong::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto number = QueryAs<IGPLong>(other);
    if (!number)
        return S_OK;
    LONGLONG value = 0;
    RETURN_IF_FAILED(number->get_Int64Value(&value));
    if (value != value_)
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

HRESULT GPLong::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPValue*>(this), other, identical);
}

// ---------------------------------------------------------------------------
// GPLongType

GPLongType::GPLongType(IUnknown* outer) : Unknown(outer)
{
    FillDescriptor(descriptor_, {L"GPLong", 4665, CLSID_GPLongType, CLSID_GPLong,
                                 MakeGuid("{330553E2-A5FD-11D5-A682-0008C711C8C1}"), IGPLongType::iid,
                                 IGPLong::iid});
}

HRESULT GPLongType::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPDataType*>(this), other, identical);
}

} // namespace kavo
