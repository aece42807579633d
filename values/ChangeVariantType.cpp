#include "values/ChangeVariantType.h"

#include "com/errors.h"
#include "com/locale.h"
#include "com/variant_convert.h"
#include "oxbase/BString.h"

#include <string>

namespace kavo {
namespace {

// Day counts outside which a date has no calendar form ("<?>"), and below
// which the locale's date functions are not used.
constexpr double kFirstDate = -657435.0;
constexpr double kPastLastDate = 2958466.0;
constexpr double kFirstLocaleDate = -109205.0;
constexpr int kDateTextRoom = 100;

HRESULT SetText(VARIANT* target, std::wstring_view text)
{
    BSTR copy = nullptr;
    RETURN_IF_FAILED(CopyToBstr(text, &copy));
    VariantClear(target);
    target->vt = VT_BSTR;
    target->bstrVal = copy;
    return S_OK;
}

// The short date of the user's locale, then a blank and the locale's time
// when the time of day is not midnight (a time that cannot be written is
// left out).
HRESULT LocaleDateText(DATE date, VARIANT* target)
{
    SYSTEMTIME time{};
    RETURN_HR_IF(E_FAIL, !VariantTimeToSystemTime(date, &time));
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    RETURN_HR_IF(E_FAIL, LCIDToLocaleName(LOCALE_USER_DEFAULT, locale, LOCALE_NAME_MAX_LENGTH, 0) == 0);
    wchar_t dateText[kDateTextRoom] = {};
    RETURN_HR_IF(E_FAIL, GetDateFormatEx(locale, 0, &time, nullptr, dateText, kDateTextRoom, nullptr) == 0);
    std::wstring text = dateText;
    if (time.wHour || time.wMinute || time.wSecond) {
        wchar_t timeText[kDateTextRoom] = {};
        if (GetTimeFormatEx(locale, 0, &time, nullptr, timeText, kDateTextRoom) != 0) {
            text += L' ';
            text += timeText;
        }
    }
    return SetText(target, text);
}

} // namespace

HRESULT ChangeVariantType(VARIANT* target, const VARIANT* source, VARTYPE type)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, target);
    RETURN_HR_IF_NULL(E_INVALIDARG, source);
    return Boundary([&]() -> HRESULT {
        if (type == VT_BSTR && source->vt == VT_DATE) {
            const double day = source->date;
            if (day <= kFirstDate || day >= kPastLastDate)
                return SetText(target, L"<?>");
            if (!(day < kFirstLocaleDate))
                return LocaleDateText(day, target);
        }
        return VariantChangeTypeEx(target, source, LOCALE_USER_DEFAULT, 0, type);
    });
}

} // namespace kavo
