#include "values/TextValue.h"

#include "com/locale.h"
#include "com/variant_convert.h"
#include "values/ValueFrame.h"

namespace kavo {
namespace {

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

bool SameText(BSTR a, BSTR b)
{
    return a && b && String(BstrView(a)).EqualsNoCase(BstrView(b));
}

} // namespace kavo
