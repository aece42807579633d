/*
 * Keeps two things for each thread: a list of recent calls with their arguments as text, and a
 * table of answers by function name. Calls are recorded until TakeStandInCalls hands them over and
 * empties the list; answers stay until they are replaced or cleared. Nothing is locked or shared,
 * so one thread does not see what another recorded or set.
 */
#include "oxbase/StandIn.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <map>

namespace platform {
namespace {

constexpr std::size_t kKeptCalls = 64;
// A text argument is recorded up to this many characters.
constexpr std::size_t kRecordedTextLength = 256;

thread_local std::deque<StandInCall> t_calls;
// std::less<> lets find take a string_view without building a string.
thread_local std::map<std::wstring, StandInAnswer, std::less<>> t_answers;

} // namespace

void RecordStandInCall(const wchar_t* function, std::vector<std::wstring> arguments)
{
    // When full, the oldest call makes room.
    if (t_calls.size() == kKeptCalls)
        t_calls.pop_front();
    t_calls.push_back({function, std::move(arguments)});
}

std::vector<StandInCall> TakeStandInCalls()
{
    std::vector<StandInCall> taken(std::make_move_iterator(t_calls.begin()), std::make_move_iterator(t_calls.end()));
    t_calls.clear();
    return taken;
}

void SetStandInAnswer(std::wstring_view function, long long value, IUnknown* object, std::wstring text)
{
    StandInAnswer& answer = t_answers[std::wstring(function)];
    answer.value = value;
    answer.object = ComPtr<IUnknown>(object);
    answer.text = std::move(text);
}

void ClearStandInAnswers() noexcept { t_answers.clear(); }

// The pointer holds until ClearStandInAnswers; setting the same function again changes what it
// points to.
const StandInAnswer* FindStandInAnswer(std::wstring_view function) noexcept
{
    const auto found = t_answers.find(function);
    return found == t_answers.end() ? nullptr : &found->second;
}

namespace standin {

std::wstring RenderText(const wchar_t* text)
{
    if (!text)
        return L"null";
    const std::size_t length = std::wcslen(text);
    std::wstring rendered = L"\"";
    rendered.append(text, std::min(length, kRecordedTextLength));
    if (length > kRecordedTextLength)
        rendered += L"...";
    return rendered + L"\"";
}

std::wstring RenderPointer(const void* pointer)
{
    if (!pointer)
        return L"null";
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%p", pointer);
    return text;
}

std::wstring RenderGuid(const GUID& guid)
{
    // The braced text needs 39 characters with its terminator.
    wchar_t text[40];
    return StringFromGUID2(guid, text, static_cast<int>(std::size(text))) > 0 ? std::wstring(text) : L"?";
}

} // namespace standin
} // namespace platform
