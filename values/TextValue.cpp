#include "values/TextValue.h"

#include "com/locale.h"
#include "com/variant_convert.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
// Both string kinds are written as the plain string type.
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
// TextValue

TextValue::TextValue(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept : GPValue(valueClass, dataTypeClass) {}

HRESULT TextValue::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = text_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT TextValue::Empty()
{
    text_.Empty();
    return GPValue::Empty();
}

HRESULT TextValue::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    RETURN_HR_IF(E_FAIL, FAILED(text_.Read(stream)));
    return LoadComplete();
}

HRESULT TextValue::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(text_.Write(stream)));
    return SaveComplete(clearDirty);
}

HRESULT TextValue::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    SetXmlType(data, kXmlType);
    GPValue::Serialize(data);
    if (!EmptyFlag())
        XmlWriteString(data, kValueElement, text_);
    return S_OK;
}

HRESULT TextValue::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag()) {
        // An empty value keeps no text from before.
        text_.Empty();
        return S_OK;
    }
    String text;
    RETURN_IF_FAILED(XmlReadString(data, kValueElement, text));
    text_ = std::move(text); // an absent child is the empty text
    return S_OK;
}

HRESULT TextValue::TextAsVariant(VARIANT* value) const
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    BSTR copy = text_.AllocSysString();
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy);
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

HRESULT TextValue::BStringFromVariant(const VARIANT& value, BString& text)
{
    return Boundary([&]() -> HRESULT {
        String converted;
        RETURN_HR_IF(E_FAIL, FAILED(StringFromVariant(value, converted)));
        text = BString(converted.view());
        return S_OK;
    });
}

} // namespace kavo
