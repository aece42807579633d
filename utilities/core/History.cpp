// The application repository set from a project path and reset, the nesting
// count, the objects collected for the host, value table names, and the
// time forms of the geoprocessing history: ticks, seconds and the display
// date of a history entry.
#include "utilities/core/GPUtilities.h"

#include "com/bstr.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/locale.h"
#include "com/variant_convert.h"
#include "dataelements/RepositorySync.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPLayer.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPMessage.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/ProjectItems.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/String.h"
#include "recordwork/FenwaCore.h"
#include "recordwork/LocatorServices.h"
#include "host/AppHost.h"
#include "utilities/core/CreateMember.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/GeoProcessorResult.h"
#include "toolrunner/HistoryFile.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"
#include "utilities/core/History.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/IGPCIMRepository.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>

namespace kavo {

// A tick is a ten-millionth of a second. The shift to the tick scale's epoch is added in seconds,
// before the multiplication, so the shifted sum must stay below about 922 billion for the product
// to fit in 64 bits.
LONGLONG HistoryTicksOfSeconds(LONGLONG seconds) noexcept { return (seconds + kHistoryEpochSeconds) * 10000000LL; }

// Inverse of the function above for whole seconds. Division drops the rest: 19,999,999 ticks past
// the shift give 1 second, and 5 ticks before it give 0, not -1.
LONGLONG HistorySecondsOfTicks(LONGLONG ticks) noexcept
{
    return (ticks - kHistoryEpochSeconds * 10000000LL) / 10000000LL;
}

// Builds a fixed English text from its own name tables. tm_wday 5, tm_mon 0, tm_mday 5, 13:07:09
// and tm_year 124 give "Fri Jan 05 01:07:09 PM 2024"; hour 0 shows as 12 AM.
std::wstring HistoryDisplayDate(const std::tm& local)
{
    static constexpr const wchar_t* kDays[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    static constexpr const wchar_t* kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                                 L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    const int hour = local.tm_hour;
    const wchar_t* marker = hour < 12 ? L"AM" : L"PM";
    const int shown = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    // A weekday or month outside its table falls back to entry 0, so a badly filled tm cannot read
    // past the arrays.
    const int day = local.tm_wday >= 0 && local.tm_wday < 7 ? local.tm_wday : 0;
    const int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
    // The fixed form of the C library's date text with a two-digit day,
    // the marker after the seconds' blank, then a blank and the year.
    wchar_t text[64] = {};
    std::swprintf(text, std::size(text), L"%ls %ls %02d %02d:%02d:%02d %ls %d", kDays[day], kMonths[month],
                  local.tm_mday, shown, local.tm_min, local.tm_sec, marker, local.tm_year + 1900);
    return text;
}

namespace {

constexpr wchar_t kHistoryItemType[] = L"GPHistory";

// The name of the process a result (or an object that answers as one) ran;
// false when it has no process or the process no name face.
bool ProcessName(IUnknown* object, BString& name)
{
    auto result = QueryAs<IGPResultProcess>(object);
    ComPtr<IUnknown> process;
    if (!result || FAILED(result->get_Process(process.put())) || !process)
        return false;
    // True means that a name face was reached. The result of get_Name is dropped, so the name may
    // still be empty and code that compares names has to test for that.
    auto details = process.query<IGPProcessDetails>();
    if (!details)
        return false;
    (void)details->get_Name(name.put());
    return true;
}

// The result time of a process's run: the last type-3 message whose start
// time reads as a calendar date, taken as local time; the fallback without
// one.
LONGLONG LastStartTime(IGeoProcessorResult* result, LONGLONG fallback)
{
    ComPtr<IGPMessages> messages;
    if (FAILED(result->get_Messages(messages.put())) || !messages)
        return fallback;
    LONG count = 0;
    if (FAILED(messages->get_Count(&count)))
        return fallback;
    // Starts as the fallback and is overwritten by each message that passes, so the last one in
    // list order decides, even if its time is earlier.
    LONGLONG seconds = fallback;
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IGPMessage> message;
        LONG type = 0;
        if (FAILED(messages->GetMessage(index, message.put())) || !message || FAILED(message->get_Type(&type)) ||
            type != 3)
            continue;
        BString text;
        DATE date = 0;
        SYSTEMTIME calendar{};
        if (FAILED(message->get_Description(text.put())) ||
            GeoprocessingUtil::ExtractMessageTime(text.get(), false, &date) != S_OK ||
            !VariantTimeToSystemTime(date, &calendar))
            continue;
        // std::tm counts years from 1900 and months from 0, so 2024 and January are stored as 124
        // and 0. The -1 for tm_isdst leaves it to mktime to work out daylight saving for that
        // date.
        std::tm local{};
        local.tm_year = calendar.wYear - 1900;
        local.tm_mon = calendar.wMonth - 1;
        local.tm_mday = calendar.wDay;
        local.tm_hour = calendar.wHour;
        local.tm_min = calendar.wMinute;
        local.tm_sec = calendar.wSecond;
        local.tm_isdst = -1;
        const std::time_t when = std::mktime(&local);
        // mktime reports failure as -1; the time found so far is kept then.
        if (when != static_cast<std::time_t>(-1))
            seconds = static_cast<LONGLONG>(when);
    }
    return seconds;
}


// The seconds since 1970 of the history file at the path; false when the
// file does not read or has no whole number of ticks.
bool HistorySecondsOfFile(BSTR path, LONGLONG& seconds)
{
    ComPtr<IGPHistoryFileReader> reader;
    VARIANT_BOOL opened = VARIANT_FALSE;
    if (FAILED(OxCreateInstance(CLSID_GPHistoryFileReader, reader)) || !reader ||
        FAILED(reader->Open(path, &opened)) || opened != VARIANT_TRUE)
        return false;
    ComPtr<IGPHistoryContent> content;
    if (FAILED(reader->get_Content(content.put())) || !content)
        return false;
    VARIANT value;
    VariantInit(&value);
    const bool read = SUCCEEDED(content->GetValue(BString(L"ticks").get(), &value)) && value.vt == VT_BSTR;
    // The text is copied before VariantClear frees the string behind it. A value of another type
    // than VT_BSTR leaves the text empty and counts as unreadable.
    std::wstring text = read ? std::wstring(BstrView(value.bstrVal)) : std::wstring();
    VariantClear(&value);
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long long ticks = std::wcstoll(text.c_str(), &end, 10);
    // wcstoll is lenient, so three checks make it strict: errno catches overflow, an end short of
    // the text's end catches "123x", and the blank test catches leading space that it would skip.
    if (errno != 0 || end != text.c_str() + text.size() || std::iswspace(text[0]))
        return false;
    seconds = HistorySecondsOfTicks(ticks);
    return true;
}

// Fills the display texts and paths of the project's history items, the
// last item first; S_FALSE without a project or item list.
HRESULT FillHistoryData(IUnknown* repository, IStringArray* texts, IStringArray* paths)
{
    std::vector<ComPtr<IProjectItem>> items;
    const HRESULT listed = ProjectItemsOfType(repository, kHistoryItemType, items);
    if (listed != S_OK)
        return listed;
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        const BString title = ProjectItemText(item->get(), &IProjectItem::get_Title);
        const BString path = ProjectItemText(item->get(), &IProjectItem::get_Path);
        LONGLONG seconds = 0;
        // An item whose file does not read is left out of both lists, so they may be shorter than
        // the project's list.
        if (!HistorySecondsOfFile(path.get(), seconds))
            continue;
        const std::time_t when = static_cast<std::time_t>(seconds);
        std::tm local{};
        if (!localtime_r(&when, &local))
            continue;
        const std::wstring display = std::wstring(title.view()) + L" " + HistoryDisplayDate(local);
        String trimmed(path.view());
        trimmed.TrimLeft();
        trimmed.TrimRight();
        // Text and path go in together, so one index serves both lists; GetResultByName relies on
        // that. A title "Buffer" gives a text like "Buffer Fri Jan 05 01:07:09 PM 2024".
        RETURN_IF_FAILED(texts->Add(BString(display).get()));
        RETURN_IF_FAILED(paths->Add(BString(trimmed.view()).get()));
    }
    return S_OK;
}

} // namespace

// Reads the history through one of two routes. With an IGPCIMRepository face and an id of zero or
// more, the repository is fetched by id and read inside RepositorySync::ExecuteMain, and the
// arrays are handed over whatever the outcome. Otherwise the current repository is read directly,
// and the outs are written on S_OK alone, so callers should start them as null.
HRESULT GPUtilities::GetGPHistoryData(IStringArray** displayTexts, IStringArray** paths)
{
    RETURN_HR_IF(E_POINTER, !displayTexts || !paths);
    return Boundary([&]() -> HRESULT {
        ComPtr<IStringArray> texts;
        ComPtr<IStringArray> files;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, texts));
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, files));
        if (state_.currentRepository.query<IGPCIMRepository>() && state_.repositoryId >= 0) {
            const LONG index = state_.repositoryId;
            const HRESULT hr = RepositorySync::ExecuteMain([&, index]() -> HRESULT {
                ComPtr<IUnknown> repository;
                if (FAILED(RepositorySync::GetRepository(index, repository.put())) || !repository)
                    return E_FAIL;
                return FillHistoryData(repository.get(), texts.get(), files.get());
            });
            *displayTexts = texts.detach();
            *paths = files.detach();
            return hr;
        }
        const HRESULT filled = FillHistoryData(state_.currentRepository.get(), texts.get(), files.get());
        if (filled != S_OK)
            return filled;
        *paths = files.detach();
        *displayTexts = texts.detach();
        return S_OK;
    });
}

namespace {

// Looks the service up anew at each call, for use inside the ExecuteMain lambdas below;
// HistoryConversion goes through this object's own services_ slot instead. attach takes over the
// reference that FindService returns.
ComPtr<IGPHistoryConversion> FoundHistoryConversion()
{
    auto service = ComPtr<IUnknown>::attach(FenwaCore::FindService(kHistoryServiceId));
    return service ? service.query<IGPHistoryConversion>() : ComPtr<IGPHistoryConversion>();
}

// These numbers are both the argument of FindFrameworkService and the index into
// services_.framework, so the two uses must stay in step.
constexpr int kHistoryServiceKind = 0;
constexpr int kProjectServiceKind = 2;

} // namespace

ComPtr<IGPHistoryConversion> GPUtilities::HistoryConversion()
{
    FindFrameworkService(kHistoryServiceKind);
    return services_.framework[kHistoryServiceKind].query<IGPHistoryConversion>();
}

ComPtr<IGPProjectService> GPUtilities::ProjectService()
{
    FindFrameworkService(kProjectServiceKind);
    return services_.framework[kProjectServiceKind].query<IGPProjectService>();
}

// Asks the history service to read a history file back into a result. On the host side the call
// runs through ExecuteMain with a service found there, elsewhere directly with the service this
// object keeps. Once the service is reached, the return value is its own.
HRESULT GPUtilities::ConvertGPHistoryToResult(BSTR historyPath, IGeoProcessorResult** result, LONGLONG* ticks)
{
    RETURN_HR_IF(E_POINTER, !result || !ticks);
    ComPtr<IUnknown> produced;
    LONGLONG read = 0;
    // Tells a service that was not reached from one that failed: in the first case both outs stay
    // untouched, in the second *ticks is still written.
    bool called = false;
    HRESULT hr = E_FAIL;
    if (facts_.hostSide) {
        hr = RepositorySync::ExecuteMain([&]() -> HRESULT {
            auto conversion = FoundHistoryConversion();
            RETURN_HR_IF(E_FAIL, !conversion);
            produced = nullptr;
            called = true;
            return conversion->HistoryToResult(historyPath, produced.put(), &read);
        });
    } else {
        auto conversion = HistoryConversion();
        RETURN_HR_IF(E_FAIL, !conversion);
        called = true;
        hr = conversion->HistoryToResult(historyPath, produced.put(), &read);
    }
    // The outs are written only when the service was asked.
    if (!called)
        return hr;
    if (produced)
        (void)produced->QueryInterface(IGeoProcessorResult::iid, reinterpret_cast<void**>(result));
    *ticks = read;
    return hr;
}

// The way back: has the service write the result to a history file and returns the path. The out
// is set even when the service fails, to the path it gave or to null, and the service's code is
// returned unless copying the path fails.
HRESULT GPUtilities::ConvertResultToGPHistory(IGeoProcessorResult* result, LONGLONG ticks, BSTR* historyPath)
{
    RETURN_HR_IF(E_POINTER, !historyPath || !result);
    ComPtr<IGeoProcessorResult> held(result);
    BString path;
    HRESULT hr = E_FAIL;
    if (facts_.hostSide) {
        hr = RepositorySync::ExecuteMain([&]() -> HRESULT {
            auto conversion = FoundHistoryConversion();
            RETURN_HR_IF(E_FAIL, !conversion);
            return conversion->ResultToHistory(held.get(), ticks, path.put());
        });
    } else if (auto conversion = HistoryConversion()) {
        hr = conversion->ResultToHistory(held.get(), ticks, path.put());
    }
    *historyPath = nullptr;
    if (path.get())
        RETURN_IF_FAILED(path.copy_to(historyPath));
    return hr;
}

HRESULT GPUtilities::AddDataToMap(BSTR path, BSTR name, BSTR* result)
{
    return AddDataToMapEx(path, name, -1, nullptr, result);
}

// Takes a result, or a process for which a result is made, has it written to a history file and
// describes it as a project item. With item given, the caller gets a new item and the project is
// not touched; with a null item, the entry goes to the project through the project service.
HRESULT GPUtilities::AddResultToGPHistory(IUnknown* subject, IUnknown** item)
{
    RETURN_IF_NULL_OUT(subject);
    return Boundary([&]() -> HRESULT {
        auto result = QueryAs<IGeoProcessorResult>(subject);
        const auto process = QueryAs<IMdProcess>(subject);
        if (process) {
            // A process gets a new result of its own; a process holding more
            // than one process is a run that did not succeed.
            HRESULT status = S_OK;
            ComPtr<IArray> held;
            LONG heldCount = 0;
            if (auto details = process.query<IGPProcessDetails>();
                details && SUCCEEDED(details->get_Processes(held.put())) && held &&
                SUCCEEDED(held->get_Count(&heldCount)) && heldCount > 1)
                status = E_FAIL;
            result = CreateMember<IGeoProcessorResult>(CLSID_GeoProcessorResult);
            if (result)
                (void)GeoprocessingUtil::PopulateGPResult(static_cast<IGPUtilities4*>(this), result.get(),
                                                          process.get(), status);
        }
        RETURN_HR_IF(E_POINTER, !result);
        RETURN_HR_IF(E_FAIL, !state_.currentRepository.query<ICIMRepository>());
        LONGLONG seconds = static_cast<LONGLONG>(std::time(nullptr));
        if (process)
            seconds = LastStartTime(result.get(), seconds);
        BString path;
        (void)static_cast<IGPUtilitiesImpl*>(this)->ConvertResultToGPHistory(
            result.get(), HistoryTicksOfSeconds(seconds), path.put());
        BString title;
        RETURN_HR_IF(E_FAIL, !ProcessName(result.get(), title));
        // The same seconds go into the key and, as ticks, into the conversion. For 1700000000 the
        // key is "Foreground#0:1700000000", and two entries of one second get the same key.
        const std::wstring key = L"Foreground#0:" + std::to_wstring(seconds);
        if (item) {
            *item = nullptr;
            ComPtr<IProjectItem> made;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ProjectItem, made)) || !made);
            RETURN_IF_FAILED(made->put_Key(BString(key).get()));
            RETURN_IF_FAILED(made->put_Type(BString(kHistoryItemType).get()));
            RETURN_IF_FAILED(made->put_Title(title.get()));
            RETURN_IF_FAILED(made->put_Path(path.get()));
            return QueryTo<IUnknown>(made, item);
        }
        ComPtr<IUnknown> project;
        ComPtr<IArray> items;
        auto repository = state_.currentRepository.query<ICIMRepository>();
        RETURN_HR_IF(E_FAIL, FAILED(repository->GetProject(project.put())) || !project);
        auto list = project.query<ICIMProjectItemList>();
        // items is not used further: reading it makes sure that the project has a list before the
        // service is asked to add to it.
        RETURN_HR_IF(E_FAIL, !list || FAILED(list->GetProjectItems(items.put())) || !items);
        if (auto service = ProjectService())
            (void)service->AddProjectItem(state_.repositoryId, BString(kHistoryItemType).get(), BString(key).get(),
                                          title.get(), path.get(), 0);
        (void)RepositorySync::WaitForIdle(1000);
        return S_OK;
    });
}

// Converts the file of the first history item with this title, compared without regard to case.
// The conversion's code is returned even on failure; later items of the same title are not tried.
// An empty title matches nothing, and a list that cannot be read answers S_FALSE like a title not
// found.
HRESULT GPUtilities::GetResultOfGPHistoryItem(BSTR title, IGeoProcessorResult** result)
{
    return Boundary([&]() -> HRESULT {
        std::vector<ComPtr<IProjectItem>> items;
        const HRESULT listed = ProjectItemsOfType(state_.currentRepository.get(), kHistoryItemType, items);
        RETURN_HR_IF(S_FALSE, listed != S_OK);
        for (const ComPtr<IProjectItem>& item : items) {
            const BString itemTitle = ProjectItemText(item.get(), &IProjectItem::get_Title);
            if (itemTitle.view().empty() || BstrView(title).empty() || !EqualsNoCase(itemTitle.view(), BstrView(title)))
                continue;
            const BString path = ProjectItemText(item.get(), &IProjectItem::get_Path);
            LONGLONG ticks = 0;
            return static_cast<IGPUtilitiesImpl*>(this)->ConvertGPHistoryToResult(path.get(), result, &ticks);
        }
        return S_FALSE;
    });
}

HRESULT GPUtilities::NotifyAppRepository(IUnknown* argument)
{
    auto repository = QueryAs<ICIMRepository>(state_.virtualRepository.get());
    RETURN_HR_IF(S_FALSE, !repository);
    return repository->UpdateDefinition(argument);
}

// Works in two steps: FindMatchingCIMDefs gives the matches, then GetCIMDefsOfMaps turns each into
// the object returned. Matches that yield nothing are dropped, so the result may be shorter. If
// none is left, the answer is S_OK and the outs are not written, so callers should start them as
// null. names is optional.
HRESULT GPUtilities::CollectMatchingCIMDefs(IUnknown* object, VARIANT_BOOL second, IArray** definitions,
                                            IStringArray** names)
{
    RETURN_HR_IF(E_POINTER, !object || !definitions);
    return Boundary([&]() -> HRESULT {
        auto* self = static_cast<IGPUtilitiesImpl*>(this);
        ComPtr<IArray> matches;
        ComPtr<IStringArray> matchNames;
        RETURN_IF_FAILED(self->FindMatchingCIMDefs(object, second, matches.put(), matchNames.put()));
        RETURN_HR_IF(E_FAIL, !matches);
        auto members = CreateMember<IArray>(CLSID_ArrayObject);
        auto memberNames = CreateMember<IStringArray>(CLSID_StringArrayObject);
        RETURN_HR_IF(E_OUTOFMEMORY, !members || !memberNames);
        LONG count = 0;
        RETURN_IF_FAILED(matches->get_Count(&count));
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> match;
            if (FAILED(matches->get_Element(index, match.put())) || !match)
                continue;
            ComPtr<IUnknown> member;
            if (FAILED(self->GetCIMDefsOfMaps(match.get(), member.put())) || !member)
                continue;
            BString name;
            if (matchNames)
                (void)matchNames->get_Element(index, name.put());
            RETURN_IF_FAILED(members->Add(member.get()));
            // A name is added even when there is none, as empty text, so that names and
            // definitions keep the same indexes. The temporary BString lives until the Add call is
            // over.
            RETURN_IF_FAILED(memberNames->Add(name.get() ? name.get() : BString(L"").get()));
        }
        LONG found = 0;
        RETURN_IF_FAILED(members->get_Count(&found));
        if (found == 0)
            return S_OK;
        *definitions = members.detach();
        if (names)
            *names = memberNames.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::EnterNesting(VARIANT_BOOL enter)
{
    // Any nonzero enter goes one level in and zero goes one level out. There is no floor, so calls
    // must come in pairs or the level goes below zero.
    history_.nestingLevel += enter ? 1 : -1;
    return S_OK;
}

HRESULT GPUtilities::get_NestingLevel(LONG* level)
{
    RETURN_IF_NULL_OUT(level);
    *level = history_.nestingLevel;
    return S_OK;
}

HRESULT GPUtilities::GetAppRepositorySourcePath(BSTR* path)
{
    RETURN_IF_NULL_OUT(path);
    auto source = state_.repositorySource.query<IGPCIMRepository>();
    return source ? source->GetSourceProjectPath(path) : S_OK;
}

// Makes the source repository the current one and loads the project into it. The flags and
// currentRepository are set before InitFromPath, so they stay set when it fails; without a source,
// just the flags change and the answer is S_OK.
HRESULT GPUtilities::SetAppRepositoryPath(BSTR projectPath)
{
    state_.appRepositorySet = true;
    datasetCopies_.matchingFlag = 1;
    auto source = state_.repositorySource.query<IGPCIMRepository>();
    if (!source)
        return S_OK;
    state_.currentRepository = QueryAs<IUnknown>(source.get());
    return source->InitFromPath(projectPath);
}

// Counterpart of SetAppRepositoryPath: the flag and the lookup are reset here, a call goes to the
// main thread's object, and the source repository is initialised again after currentRepository
// lets go of its object. What happens on the main thread does not affect the return value.
HRESULT GPUtilities::ResetAppRepositoryProperties()
{
    state_.appRepositorySet = false;
    datasetCopies_.matchingFlag = 1;
    state_.memberLookup.clear();
    // The main thread's object is made there when it is not yet.
    (void)RepositorySync::ExecuteMain([]() -> HRESULT {
        ComPtr<IGPUtilitiesImpl> main;
        if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, main)) && main)
            (void)main->Reserved66();
        return S_OK;
    });
    auto source = state_.repositorySource.query<IGPCIMRepository>();
    if (!source)
        return S_OK;
    state_.currentRepository = nullptr;
    return source->InitFromPath(BString(L"").get());
}

HRESULT GPUtilities::AddCollectedObject(IUnknown* object)
{
    RETURN_IF_NULL_OUT(object);
    RETURN_IF_FAILED(CollectedObjects());
    return history_.collected->Add(object);
}

HRESULT GPUtilities::get_CollectedObjects(IArray** objects)
{
    CLEAR_OUT_OR_RETURN(objects);
    RETURN_IF_FAILED(CollectedObjects());
    return QueryTo<IArray>(history_.collected, objects);
}


// Removes one entry, searching from the end, so of several matches the one at the highest index
// goes. An object whose process name cannot be had is refused with E_FAIL, even if it is in the
// list.
HRESULT GPUtilities::RemoveCollectedObject(IUnknown* object)
{
    RETURN_IF_NULL_OUT(object);
    auto identity = QueryAs<IUnknown>(object);
    BString reference;
    RETURN_HR_IF(E_FAIL, !ProcessName(object, reference));
    RETURN_IF_FAILED(CollectedObjects());
    LONG count = 0;
    RETURN_IF_FAILED(history_.collected->get_Count(&count));
    for (LONG index = count - 1; index >= 0; --index) {
        ComPtr<IUnknown> entry;
        if (FAILED(history_.collected->get_Element(index, entry.put())) || !entry)
            continue;
        BString name;
        // Same object, or same process name without regard to case. The tests for empty names keep
        // two nameless processes from matching.
        const bool same = entry.get() == identity.get() || QueryAs<IUnknown>(entry.get()).get() == identity.get() ||
                          (ProcessName(entry.get(), name) && !name.view().empty() && !reference.view().empty() &&
                           EqualsNoCase(name.view(), reference.view()));
        if (same)
            return history_.collected->Remove(index);
    }
    return S_FALSE;
}

// Keeps the proposed name for plain values. An empty proposal for a value table becomes
// "ValueTable"; a layer or table view, or a name still empty, takes the base name of the value's
// unqualified name, even over a proposal.
HRESULT GPUtilities::MakeValueTableName(IUnknown* value, BSTR proposed, BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return Boundary([&]() -> HRESULT {
        std::wstring made(BstrView(proposed));
        if (made.empty() && QueryAs<IGPValueTable>(value))
            made = L"ValueTable";
        if (made.empty() || QueryAs<IGPLayer>(value) || QueryAs<IGPTableView>(value)) {
            BString unqualified;
            (void)static_cast<IGPUtilities4*>(this)->GetUnqualifiedName(QueryAs<IGPValue>(value).get(),
                                                                        unqualified.put());
            made = GPCatalogPath(unqualified.view()).GetBaseName();
        }
        return CopyToBstr(made, name);
    });
}

// Tries the history first and then the collected results. A history entry is matched by its
// display text, title and date together, and supplies the file path; a name that matches none is
// itself handed to the conversion as a path.
HRESULT GPUtilities::GetResultByName(BSTR name, IGeoProcessorResult** result)
{
    CLEAR_OUT_OR_RETURN(result);
    RETURN_HR_IF(S_FALSE, BstrView(name).empty());
    return Boundary([&]() -> HRESULT {
        // The history's entry of that name first, then the collected
        // results.
        BString wanted(BstrView(name));
        ComPtr<IStringArray> names;
        ComPtr<IStringArray> paths;
        if (SUCCEEDED(static_cast<IGPUtilitiesImpl*>(this)->GetGPHistoryData(names.put(), paths.put())) && names &&
            paths) {
            LONG count = 0;
            (void)names->get_Count(&count);
            for (LONG index = 0; index < count; ++index) {
                BString entry;
                if (SUCCEEDED(names->get_Element(index, entry.put())) && EqualsNoCase(entry.view(), wanted.view())) {
                    BString path;
                    (void)paths->get_Element(index, path.put());
                    wanted = std::move(path);
                    break;
                }
            }
        }
        LONGLONG ticks = 0;
        const HRESULT converted =
            static_cast<IGPUtilitiesImpl*>(this)->ConvertGPHistoryToResult(wanted.get(), result, &ticks);
        if (SUCCEEDED(converted))
            return converted;
        RETURN_IF_FAILED(CollectedObjects());
        LONG count = 0;
        (void)history_.collected->get_Count(&count);
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> entry;
            if (FAILED(history_.collected->get_Element(index, entry.put())))
                continue;
            auto found = QueryAs<IGeoProcessorResult>(entry.get());
            BString resultName;
            // Compares with the caller's name, since wanted may hold a path by now.
            if (found && SUCCEEDED(found->get_Name(resultName.put())) && EqualsNoCase(resultName.view(), BstrView(name)))
                return QueryTo<IGeoProcessorResult>(found, result);
        }
        return converted;
    });
}

// Makes the array on first use, so it must be called before history_.collected is used. Whatever
// stops the creation is reported as E_OUTOFMEMORY.
HRESULT GPUtilities::CollectedObjects()
{
    if (!history_.collected)
        (void)OxCreateInstance(CLSID_ArrayObject, history_.collected);
    return history_.collected ? S_OK : E_OUTOFMEMORY;
}

} // namespace kavo
