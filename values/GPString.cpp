#include "values/GPString.h"

#include "com/errors.h"
#include "com/locale.h"
#include "com/variant_convert.h"
#include "oxbase/BString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kXmlType[] = L"GPString";
constexpr wchar_t kValueElement[] = L"Value";

// Day counts outside which a date has no calendar form ("<?>"), and below
// which the locale's date functions are not used.
constexpr double kFirstDate = -657435.0;
constexpr double kPastLastDate = 2958466.0;
constexpr double kFirstLocaleDate = -109205.0;
constexpr int kDateTextRoom = 100;

// The short date of the user's locale, then a blank and the locale's time
// when the time of day is not midnight; milliseconds are not shown.
HRESULT LocaleDateText(DATE date, String& text)
{
    SYSTEMTIME time{};
    RETURN_HR_IF(E_FAIL, !VariantTimeToSystemTime(date, &time));
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    RETURN_HR_IF(E_FAIL, LCIDToLocaleName(LOCALE_USER_DEFAULT, locale, LOCALE_NAME_MAX_LENGTH, 0) == 0);
    wchar_t dateText[kDateTextRoom] = {};
    RETURN_HR_IF(E_FAIL, GetDateFormatEx(locale, 0, &time, nullptr, dateText, kDateTextRoom, nullptr) == 0);
    std::wstring result = dateText;
    if (time.wHour || time.wMinute || time.wSecond) {
        wchar_t timeText[kDateTextRoom] = {};
        RETURN_HR_IF(E_FAIL, GetTimeFormatEx(locale, 0, &time, nullptr, timeText, kDateTextRoom) == 0);
        result += L' ';
        result += timeText;
    }
    text = String(std::move(result));
    return S_OK;
}

} // namespace

HRESULT StringFromVariant(const VARIANT& value, String& text)
{
    return Boundary([&]() -> HRESULT {
        if (value.vt == VT_DATE) {
            const double day = value.date;
            if (day <= kFirstDate || day >= kPastLastDate) {
                text = L"<?>";
                return S_OK;
            }
            if (!(day < kFirstLocaleDate))
                return LocaleDateText(day, text);
        }
        Variant converted;
        RETURN_IF_FAILED(ConvertVariant(value, VT_BSTR, converted));
        text = String::FromBSTR(converted.get().bstrVal);
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// GPString

GPString::GPString(IUnknown* outer) : Unknown(outer), GPValue(CLSID_GPString, CLSID_GPStringType) {}

HRESULT GPString::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = text_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPString::Empty()
{
    text_.Empty();
    return GPValue::Empty();
}

HRESULT GPString::GetAsText(BSTR* text) { return text_.CopyTo(text); }

HRESULT GPString::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    return put_Value(text);
}

HRESULT GPString::get_Value(VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    BSTR copy = text_.AllocSysString();
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy);
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

HRESULT GPString::put_Value(VARIANT value)
{
    return Boundary([&]() -> HRESULT {
        String text;
        RETURN_HR_IF(E_FAIL, FAILED(StringFromVariant(value, text)));
        BString converted(text.view());
        return put_Value(converted.get());
    });
}

HRESULT GPString::get_Value(BSTR* value) { return text_.CopyTo(value); }

HRESULT GPString::put_Value(BSTR value)
{
    return Boundary([&] {
        text_ = String::FromBSTR(value);
        SetModified();
        return S_OK;
    });
}

HRESULT GPString::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    RETURN_HR_IF(E_FAIL, FAILED(text_.Read(stream)));
    return S_OK;
}

HRESULT GPString::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(text_.Write(stream)));
    return S_OK;
}

HRESULT GPString::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, kXmlType);
    GPValue::Serialize(data);
    if (!EmptyFlag())
        XmlWriteString(data, kValueElement, text_);
    return S_OK;
}

HRESULT GPString::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag()) {
        // An empty value keeps no text from before.
        text_.Empty();
        return S_OK;
    }
    String text;
    const HRESULT hr = XmlReadString(data, kValueElement, text);
    RETURN_IF_FAILED(hr);
    text_ = std::move(text); // an absent child is the empty text
    return S_OK;
}

HRESULT GPString::Assign(IClone* source)
{
    auto other = QueryAs<IGPString>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    BString text;
    RETURN_IF_FAILED(other->get_Value(text.put()));
    RETURN_IF_FAILED(put_Value(text.get()));
    return GPValue::Assign(source);
}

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
