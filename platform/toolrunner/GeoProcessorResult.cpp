// The geoprocessing core's result object: the process it ran, whose name it
// reports, the run's status and its messages; and the core's helpers that
// fill a new result and read the time of a run's message.
#include "toolrunner/GeoProcessorResult.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/locale.h"
#include "com/variant_convert.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <array>
#include <cwctype>
#include <string_view>

namespace {

// Starts with no process, no messages and a status of S_OK, so an unfilled result already reports
// success. PopulateGPResult fills it through IGPResultSetup.
class GeoProcessorResult final : public platform::PlatformObject<IGeoProcessorResult, IGPResultProcess, IGPResultSetup> {
public:
    // The name of the process's tool; empty without a process.
    HRESULT get_Name(BSTR* name) override
    {
        RETURN_IF_NULL_OUT(name);
        *name = nullptr;
        // A failure to read the tool's name is deliberately dropped: text stays null and the
        // caller gets an empty string instead of an error.
        BString text;
        if (auto details = QueryAs<IGPProcessDetails>(process_.get()))
            (void)details->get_Name(text.put());
        return text.get() ? text.copy_to(name) : BString(L"").copy_to(name);
    }
    // The run's messages, an empty list before any were added.
    HRESULT get_Messages(IGPMessages** messages) override
    {
        CLEAR_OUT_OR_RETURN(messages);
        // Created on first request and then kept, so later callers get the same list.
        // PopulateGPResult depends on this, as it adds its messages to the list returned here.
        if (!messages_)
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageListObject, messages_));
        return messages_.copy_to(messages);
    }

    HRESULT get_Process(IUnknown** process) override { return process_.copy_to(process); }

    HRESULT putref_Process(IUnknown* process) override
    {
        process_ = ComPtr<IUnknown>(process);
        return S_OK;
    }
    HRESULT put_Status(HRESULT status) override
    {
        status_ = status;
        return S_OK;
    }
    HRESULT get_Status(HRESULT* status) override
    {
        RETURN_IF_NULL_OUT(status);
        *status = status_;
        return S_OK;
    }

private:
    ~GeoProcessorResult() override = default;
    ComPtr<IUnknown> process_;
    ComPtr<IGPMessages> messages_;
    HRESULT status_ = S_OK;
};

const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_GeoProcessorResult, &platform::CreatePlatformObject<GeoProcessorResult>));

// The position is the month counted from zero, hence the + 1 where the calendar is filled.
constexpr std::array<std::wstring_view, 12> kMonths = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                                       L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
// Sunday comes first because SYSTEMTIME counts weekdays from Sunday as 0.
constexpr std::array<std::wstring_view, 7> kDays = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};

// Reads a number of one to `most` digits at the front of the text.
bool ReadNumber(std::wstring_view& text, int most, int& number)
{
    // Stops after `most` digits and leaves the rest in the text: "123" with a limit of 2 gives 12
    // and leaves "3". The small limits also keep the number from overflowing.
    int digits = 0;
    number = 0;
    while (digits < most && !text.empty() && text.front() >= L'0' && text.front() <= L'9') {
        number = number * 10 + (text.front() - L'0');
        text.remove_prefix(1);
        ++digits;
    }
    return digits > 0;
}

// Removes the literal only on a match. ReadName relies on the text being untouched after a
// mismatch when it tries the next name.
bool ReadLiteral(std::wstring_view& text, std::wstring_view literal)
{
    if (text.substr(0, literal.size()) != literal)
        return false;
    text.remove_prefix(literal.size());
    return true;
}

template <std::size_t N>
bool ReadName(std::wstring_view& text, const std::array<std::wstring_view, N>& names, int& index)
{
    for (std::size_t i = 0; i < N; ++i)
        if (ReadLiteral(text, names[i])) {
            index = static_cast<int>(i);
            return true;
        }
    return false;
}

} // namespace

namespace GeoprocessingUtil {

// Process and status are set before the messages are copied, so a failure while copying leaves a
// partly filled result. The list is not emptied first; a second call adds to what is there.
HRESULT PopulateGPResult(IUnknown*, IGeoProcessorResult* result, IMdProcess* process, LONG status)
{
    RETURN_HR_IF(E_POINTER, !result || !process);
    auto setup = QueryAs<IGPResultSetup>(result);
    RETURN_HR_IF(E_NOINTERFACE, !setup);
    RETURN_IF_FAILED(setup->putref_Process(process));
    RETURN_IF_FAILED(setup->put_Status(status));
    // A process that does not offer IGPMessages is no error; the result then simply has no
    // messages copied.
    auto held = QueryAs<IGPMessages>(process);
    if (!held)
        return S_OK;
    ComPtr<IGPMessages> messages;
    RETURN_IF_FAILED(result->get_Messages(messages.put()));
    RETURN_HR_IF(E_FAIL, !messages);
    LONG count = 0;
    RETURN_IF_FAILED(held->get_Count(&count));
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IGPMessage> message;
        RETURN_IF_FAILED(held->GetMessage(index, message.put()));
        if (message)
            RETURN_IF_FAILED(messages->Add(message.get()));
    }
    return S_OK;
}

// Returns S_FALSE with a time of 0 when the text is not a matching time message. "Start Time: Mon
// Mar 4 09:05:07 2024" with end false gives day 45355 plus 32707 / 86400, about 45355.3786.
HRESULT ExtractMessageTime(BSTR text, bool end, DATE* time)
{
    RETURN_IF_NULL_OUT(time);
    *time = 0;
    std::wstring_view rest = BstrView(text);
    int weekday = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, year = 0;
    // Each step consumes what it matched and the chain stops at the first mismatch, so the steps
    // must stand in the order of the text.
    const bool read = ReadLiteral(rest, end ? L"End Time: " : L"Start Time: ") && ReadName(rest, kDays, weekday) &&
                      ReadLiteral(rest, L" ") && ReadName(rest, kMonths, month) && ReadLiteral(rest, L" ") &&
                      ReadNumber(rest, 2, day) && ReadLiteral(rest, L" ") && ReadNumber(rest, 2, hour) &&
                      ReadLiteral(rest, L":") && ReadNumber(rest, 2, minute) && ReadLiteral(rest, L":") &&
                      ReadNumber(rest, 2, second) && ReadLiteral(rest, L" ") && ReadNumber(rest, 4, year);
    // The year must be followed by white space or the end: "20241" is read as 2024 with "1" left
    // over and is refused. Further text after a space is accepted.
    if (!read || (!rest.empty() && !std::iswspace(rest.front())) || hour > 23 || minute > 59 || second > 59 ||
        year < 100)
        return S_FALSE;
    SYSTEMTIME calendar{};
    calendar.wYear = static_cast<WORD>(year);
    calendar.wMonth = static_cast<WORD>(month + 1);
    calendar.wDayOfWeek = static_cast<WORD>(weekday);
    calendar.wDay = static_cast<WORD>(day);
    calendar.wHour = static_cast<WORD>(hour);
    calendar.wMinute = static_cast<WORD>(minute);
    calendar.wSecond = static_cast<WORD>(second);
    // The day must exist in its month: the date read back names it.
    DATE date = 0;
    // If Feb 30 2024 were carried over to Mar 1, both day and month would differ from what was
    // read, and the text is refused.
    SYSTEMTIME back{};
    if (!SystemTimeToVariantTime(&calendar, &date) || !VariantTimeToSystemTime(date, &back) ||
        back.wDay != calendar.wDay || back.wMonth != calendar.wMonth)
        return S_FALSE;
    *time = date;
    return S_OK;
}

} // namespace GeoprocessingUtil
