// Feeds arbitrary text to the date readers under the Gregorian, Hijri and
// Thai calendars (and the invariant locale): VarDateFromStr, and GPDate's
// SetAsText with the thread's locale set to match. The first byte picks the
// calendar; the rest is the text. No exception may escape; a date read is
// within the variant range and its text reads back to the same date, and
// GPDate either takes the text or records message 827 and keeps its value.
#include "ValueFuzzing.h"

#include "com/dates.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

struct Calendar {
    LCID locale;
    ULONG flag;
};
constexpr Calendar kCalendars[] = {
    {0x0409, 0},
    {LOCALE_INVARIANT, 0},
    {1025, VAR_CALENDAR_HIJRI},
    {1054, VAR_CALENDAR_THAI},
};

} // namespace

// Under each calendar, the texts the library writes for a few dates (the
// variant range's ends, midnight, noon, fractions of seconds) and for a date
// value.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (std::size_t i = 0; i < std::size(kCalendars); ++i) {
        const Calendar& calendar = kCalendars[i];
        const auto first = static_cast<std::uint8_t>(i);
        for (const DATE date : {45000.25, 0.0, -657434.0, 2958465.999988426, 36525.5, -1.75}) {
            BString written;
            VALUE_FUZZ_CHECK(VarBstrFromDate(date, calendar.locale, calendar.flag, written.put()) == S_OK);
            seeds.Add(first, Text::Utf16, written.view());
        }
        VALUE_FUZZ_CHECK(SetThreadLocale(calendar.locale));
        BString text;
        VALUE_FUZZ_CHECK(NewStartingValue(Kind::Date)->GetAsText(text.put()) == S_OK);
        seeds.Add(first, Text::Utf16, text.view());
        SetThreadLocale(LOCALE_USER_DEFAULT);
    }
    seeds.Words(Text::Utf16, {L"AM", L"PM", L"/", L":", L"-", L".", L"T", L"Z", L"January", L"Dec", L"Monday",
                              L"1899", L"9999", L"100", L"\u0635", L"\u0645", L"\u0e19"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Calendar& calendar = kCalendars[data[0] % std::size(kCalendars)];
    const std::wstring text = WideFromBytes(data + 1, size - 1);
    try {
        DATE date = 0.0;
        const HRESULT hr = VarDateFromStr(text.c_str(), calendar.locale, calendar.flag, &date);
        VALUE_FUZZ_CHECK(hr == S_OK || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == E_OUTOFMEMORY);
        if (hr == S_OK) {
            VALUE_FUZZ_CHECK(date > -657435.0 && date < 2958466.0);
            BString written;
            VALUE_FUZZ_CHECK(VarBstrFromDate(date, calendar.locale, calendar.flag, written.put()) == S_OK);
            DATE again = 0.0;
            VALUE_FUZZ_CHECK(VarDateFromStr(written.c_str(), calendar.locale, calendar.flag, &again) == S_OK);
            VALUE_FUZZ_CHECK(std::fabs(again - date) < 1.0 / 86400.0);
        }

        VALUE_FUZZ_CHECK(SetThreadLocale(calendar.locale));
        ComPtr<IGPValue> value = NewStartingValue(Kind::Date);
        ComPtr<IGPMessage> message;
        BString input(text);
        const HRESULT set = value->SetAsText(input.get(), message.put());
        VALUE_FUZZ_CHECK(set == S_OK || set == E_OUTOFMEMORY);
        LONG code = 0;
        if (set == S_OK)
            VALUE_FUZZ_CHECK(message->get_ErrorCode(&code) == S_OK);
        VALUE_FUZZ_CHECK(code == 0 || code == kavo::kMessageNotADate);
        if (code != 0)
            VALUE_FUZZ_CHECK(SameValue(value.get(), NewStartingValue(Kind::Date).get()));
        else if (set == S_OK && !text.empty())
            VALUE_FUZZ_CHECK(ReadsBack(Kind::Date, value.get()));
        SetThreadLocale(LOCALE_USER_DEFAULT);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
