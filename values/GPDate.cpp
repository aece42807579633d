/*
 * Turns a date held in a VARIANT into text and XML and back. SetAsText and Deserialize both store
 * through put_Value, which finishes converting to VT_DATE before it calls Store, so a failed
 * conversion leaves the old date standing. Printing and the first attempt at reading take their
 * locale and calendar from ThreadDateLocale, so a text printed under one thread locale may not
 * read back the same under another.
 */
#include "values/GPDate.h"

#include "com/dates.h"
#include "com/errors.h"
#include "com/variant_convert.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"
#include "oxbase/XmlNamespaceUtil.h"
#include "toolrunner/DateStrings.h"
#include "values/ChangeVariantType.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <cmath>
#include <limits>
#include <string>

namespace kavo {
namespace {

// Day counts outside which a date has no calendar form ("<?>"), and below
// which the locale's date functions are not used.
constexpr double kFirstDate = -657435.0;
// Both calendar bounds are exclusive: -657434 (1 January 100) and 2958465 (31 December 9999) are
// the first and last whole days that still print.
constexpr double kPastLastDate = 2958466.0;
// This is 1 January 1601, the earliest date GetDateFormatEx accepts.
constexpr double kFirstLocaleDate = -109205.0;
constexpr int kPartRoom = 100;
constexpr int kLocaleNameRoom = 100;

// The locale and calendar that dates are written and read in, by the
// thread's locale; any other thread locale uses the user's default.
struct DateLocale {
    LCID thread;
    LCID locale;
    // Zero means no special calendar. DateText prints a date with a nonzero one through
    // VarBstrFromDate, which takes this flag directly.
    ULONG calendar;
};
constexpr DateLocale kDateLocales[] = {
    {LOCALE_INVARIANT, LOCALE_INVARIANT, 0},
    {1025, 1025, VAR_CALENDAR_HIJRI}, // Arabic (Saudi Arabia)
    {1054, 1054, VAR_CALENDAR_THAI},  // Thai
};

DateLocale ThreadDateLocale()
{
    const LCID thread = GetThreadLocale();
    for (const DateLocale& row : kDateLocales)
        if (row.thread == thread)
            return row;
    return {thread, LOCALE_USER_DEFAULT, 0};
}

// The member's own text: its conversion to text, or for a date that has
// none "<?>".
std::wstring FallbackText(const Variant& value)
{
    Variant text;
    if (SUCCEEDED(value.ChangeTypeTo(text, VT_BSTR)))
        return std::wstring(BstrView(text.get().bstrVal));
    return value.vt() == VT_DATE ? L"<?>" : L"";
}

// A failure of VarBstrFromDate gives the member's own text, so printing goes on without an error.
std::wstring SystemText(DATE date, LCID locale, ULONG flags, const Variant& member)
{
    BString text;
    if (FAILED(VarBstrFromDate(date, locale, flags, text.put())))
        return FallbackText(member);
    return text.str();
}

bool IsWholeDay(double date)
{
    return std::trunc(date) == date && date >= std::numeric_limits<LONG>::min() &&
           date <= std::numeric_limits<LONG>::max();
}

std::wstring DateText(DATE date, const Variant& member)
{
    const DateLocale where = ThreadDateLocale();
    ULONG flags = where.calendar;
    // Day 0 is midnight on 30 December 1899. Without a special calendar it takes the member's own
    // text; with one it goes on as a time.
    if (date == 0.0 && !flags)
        return FallbackText(member);
    // The size of the number picks the parts: 0.75 gives the time alone (18:00), 45000.0 the date
    // alone and 45000.75 both. The absolute value is used so that -0.75 counts as a time too.
    if (std::fabs(date) < 1.0)
        flags |= VAR_TIMEVALUEONLY;
    else if (IsWholeDay(date))
        flags |= VAR_DATEVALUEONLY;
    if (where.calendar)
        return SystemText(date, where.locale, flags, member);
    // This range test comes after the calendar branch, so it does not apply to the Hijri and Thai
    // locales.
    if (date <= kFirstDate || date >= kPastLastDate)
        return L"<?>";
    if (date < kFirstLocaleDate)
        return SystemText(date, where.locale, flags, member);

    SYSTEMTIME time{};
    if (!VariantTimeToSystemTime(date, &time))
        return FallbackText(member);
    wchar_t name[kLocaleNameRoom] = {};
    // The Ex functions take a locale name, not an LCID. LOCALE_INVARIANT becomes the empty name,
    // which is how they spell the invariant locale.
    LCIDToLocaleName(where.locale, name, kLocaleNameRoom, 0);
    wchar_t datePart[kPartRoom] = {};
    if (!(flags & VAR_TIMEVALUEONLY))
        GetDateFormatEx(name, 0, &time, nullptr, datePart, kPartRoom, nullptr);
    // A fraction too small to reach one second counts as midnight: 45000.000001 is under a tenth
    // of a second past it, so the three time fields are zero and the date stands alone.
    if ((flags & VAR_DATEVALUEONLY) || (time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0))
        return datePart;
    wchar_t timePart[kPartRoom] = {};
    GetTimeFormatEx(name, 0, &time, nullptr, timePart, kPartRoom);
    if (flags & VAR_TIMEVALUEONLY)
        return timePart;
    return std::wstring(datePart) + L' ' + timePart;
}

// A text as a date: in the thread's locale and calendar, else rewritten
// from ISO 8601 and read in the user's locale, else read by the platform's
// date reader. False when none reads it.
bool ReadDate(BSTR text, DATE& date)
{
    const DateLocale where = ThreadDateLocale();
    // This comes first because a text such as 01/02/2020 means different days in different
    // locales, and the thread's own reading has to win.
    if (SUCCEEDED(VarDateFromStr(text, where.locale, where.calendar, &date)))
        return true;
    // Both remaining attempts work on this rewritten text, not on the one passed in.
    const String rewritten = GeoprocessingUtil::ISODateStringToDateString(BstrView(text));
    const Variant asText = Variant::FromString(rewritten.view());
    Variant converted;
    if (SUCCEEDED(ChangeVariantType(converted.put(), &asText.get(), VT_DATE))) {
        date = converted.get().date;
        return true;
    }
    Variant read;
    if (!GeoprocessingUtil::DateTimeFromString(rewritten.view(), read, GeoprocessingUtil::kFieldTypeDate))
        return false;
    date = read.get().date;
    return true;
}

} // namespace

HRESULT GPDate::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = value_.IsEmpty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPDate::Empty()
{
    // The base is emptied first; if it refuses, the date is kept and the caller gets its status.
    RETURN_IF_FAILED(GPValue::Empty());
    value_.Clear();
    return S_OK;
}

HRESULT GPDate::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return Boundary([&] {
        const std::wstring printed = value_.vt() == VT_DATE ? DateText(value_.get().date, value_) : FallbackText(value_);
        return CopyToBstr(printed, text);
    });
}

HRESULT GPDate::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    if (SysStringLen(text) == 0)
        return Empty();
    return Boundary([&]() -> HRESULT {
        const Variant asText = Variant::FromBSTR(text);
        const HRESULT hr = put_Value(asText.get());
        // Only E_FAIL, put_Value's answer to a text it cannot read, becomes a message. Other
        // failures go back to the caller as they are.
        if (hr == E_FAIL)
            return SetMessageError(*message, kMessageNotADate);
        return hr;
    });
}

HRESULT GPDate::put_Value(VARIANT value)
{
    // A null BSTR has length 0, so it clears the date just as an empty text, VT_EMPTY and VT_NULL
    // do.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL || (value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0)) {
        return Store(Variant());
    }
    return Boundary([&]() -> HRESULT {
        if (value.vt != VT_BSTR) {
            Variant converted;
            if (FAILED(ChangeVariantType(converted.put(), &value, VT_DATE))) {
                // A value with no direct conversion to a date gets a second chance by way of a
                // double, taken as a day count: 1.5 would be noon on 31 December 1899.
                Variant number;
                RETURN_HR_IF(E_FAIL, FAILED(ChangeVariantType(number.put(), &value, VT_R8)) ||
                                         FAILED(ChangeVariantType(converted.put(), &number.get(), VT_DATE)));
            }
            return Store(std::move(converted));
        }
        DATE date = 0.0;
        RETURN_HR_IF(E_FAIL, !ReadDate(value.bstrVal, date));
        return Store(Variant::FromDate(date));
    });
}

HRESULT GPDate::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        const String document(XmlNamespaceUtil::GetDocumentNamespace(data));
        SetXmlType(data, Identity.name, document.c_str());
        GPValue::Serialize(data);
        if (EmptyFlag())
            return S_OK;
        // These two namespaces get the VARIANT as it stands, whatever its type; the branch below
        // writes a date or nothing.
        if (document.EqualsNoCase(c_xml_ns_kavo_90) || document.EqualsNoCase(c_xml_ns_kavo_92))
            return XmlWriteVariant(data, L"Value", value_);
        // A member that holds no date (an empty one) has no "Value".
        Variant date;
        if (value_.IsEmpty() || FAILED(ChangeVariantType(date.put(), &value_.get(), VT_DATE)))
            return S_OK;
        BString name(L"Value");
        return data->AddDate(name.get(), date.get().date);
    });
}

HRESULT GPDate::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag()) {
        value_.Clear(); // an empty element holds no date from before
        return S_OK;
    }
    return Boundary([&]() -> HRESULT {
        BString name(L"Value");
        LONG index = -1;
        if (data->FindElement(name.get(), &index) != S_OK)
            return S_OK;
        DATE date = 0.0;
        RETURN_FAIL_IF_FAILED(data->ReadDate(index, &date));
        // Passed as a double, the day count goes through put_Value's conversion and not its text
        // reader, so a number that will not convert to a date is refused before it is stored.
        RETURN_FAIL_IF_FAILED(put_Value(Variant::FromR8(date).get()));
        return LoadComplete();
    });
}

} // namespace kavo
