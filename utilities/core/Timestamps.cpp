// One timestamp text per utilities object: set by UpdateTimestamp and read
// back unchanged until ClearTimestamp, so that the outputs of one run carry
// the same stamp; without one the current local time is read each time.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "oxbase/BString.h"

#include <atomic>
#include <cwchar>

namespace kavo {
namespace {

std::atomic<std::time_t (*)()> g_clock{nullptr};

// The local time in the timestamp form: fourteen digits, year to second.
String CurrentTimestamp()
{
    tzset();
    std::time_t (*clock)() = g_clock.load();
    const std::time_t now = clock ? clock() : std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return String();
    wchar_t text[32] = {};
    std::swprintf(text, std::size(text), L"%4d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return String(std::wstring_view(text));
}

} // namespace

void GPUtilities::SetTimestampClockForTests(std::time_t (*clock)()) noexcept { g_clock.store(clock); }

HRESULT GPUtilities::put_TimestampFlag(VARIANT_BOOL flag)
{
    timestamp_.flag = flag;
    return S_OK;
}

HRESULT GPUtilities::GetTimestampString(BSTR* timestamp)
{
    CLEAR_OUT_OR_RETURN(timestamp);
    return Boundary([&] {
        const String text = timestamp_.stored.view().empty() ? CurrentTimestamp() : timestamp_.stored;
        return BString(text.view()).copy_to(timestamp);
    });
}

HRESULT GPUtilities::UpdateTimestamp()
{
    return Boundary([&] {
        timestamp_.stored = String();
        timestamp_.stored = CurrentTimestamp();
        return S_OK;
    });
}

HRESULT GPUtilities::ClearTimestamp()
{
    timestamp_.stored = String();
    return S_OK;
}

} // namespace kavo
