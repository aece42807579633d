// The application repository set from a project path and reset, the
// nesting count, the collected objects, value table names, results found by
// name, and the history's ticks and display dates.
#include "com/PlatformObject.h"
#include "docmodel/CIMRepository.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/UtilitiesObjectFixture.h"
#include "docmodel/ProjectItems.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/StringArrayObject.h"
#include "support/LocalTimeZone.h"
#include "support/ScopedClass.h"
#include "toolrunner/HistoryFile.h"
#include "host/AppHost.h"
#include "recordwork/FenwaCore.h"
#include "recordwork/LocatorServices.h"
#include "tables/GPValueTable.h"
#include "tables/TableKinds.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/GeoProcessorResult.h"
#include "utilities/core/GPCIMRepository.h"
#include "utilities/core/GPUtilities.h"
#include "utilities/core/History.h"
#include "veltraxis/IGPCIMRepository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

// A tick is 100 nanoseconds, so 10,000,000 make a second. The large constant is the tick count at
// the start of 1970, where the seconds count starts: second 0 must map to exactly that value and
// back.
TEST(HistoryTimes, TicksCountFromTheYearOne)
{
    EXPECT_EQ(621355968000000000LL, HistoryTicksOfSeconds(0));
    EXPECT_EQ(0, HistorySecondsOfTicks(621355968000000000LL));
    // The added 9999999 ticks are one short of a full second, so the fraction must be dropped and
    // not rounded up into the next second.
    EXPECT_EQ(1546434300, HistorySecondsOfTicks(HistoryTicksOfSeconds(1546434300) + 9999999));
    // Before 1970 the division rounds toward zero.
    EXPECT_EQ(-1, HistorySecondsOfTicks(HistoryTicksOfSeconds(-1) - 5));
}

// Hours 0 and 12 are the edge cases: both show as 12, and only the AM or PM marker tells them
// apart. Hour 13 checks the subtraction and the leading zero, giving 01.
TEST(HistoryTimes, TheDisplayDateKeepsATwelveHourClockWithItsMarker)
{
    struct Case {
        int hour;
        int minute;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {12, 30, L"Wed Jan 02 12:30:00 PM 2019"},
        {0, 30, L"Wed Jan 02 12:30:00 AM 2019"},
        {13, 5, L"Wed Jan 02 01:05:00 PM 2019"},
        {11, 59, L"Wed Jan 02 11:59:00 AM 2019"},
    };
    for (const Case& c : cases) {
        // The braces zero the remaining fields, so the seconds print as 00. The fields are set by
        // hand and the test does not normalise them, so the weekday has to agree with the date:
        // year 119 counts from 1900, month 0 is January and weekday 3 is Wednesday.
        std::tm local{};
        local.tm_year = 119;
        local.tm_mon = 0;
        local.tm_mday = 2;
        local.tm_wday = 3;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        EXPECT_EQ(c.expected, HistoryDisplayDate(local));
    }
}

// A result double: its name and the process it ran.
class Process final : public platform::PlatformObject<IGPProcessDetails> {
public:
    explicit Process(std::wstring name) : name_(std::move(name)) {}
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    // Holds no further processes: the out is cleared and the answer is S_FALSE, a success code, so
    // a caller has to look at the pointer and not only at FAILED.
    HRESULT get_Processes(IArray** processes) override
    {
        *processes = nullptr;
        return S_FALSE;
    }

private:
    // The private destructor keeps these objects off the stack; they end through Release alone.
    ~Process() override = default;
    std::wstring name_;
};

// Answers as a result and as the holder of a process. The flag lets a test make a result that has
// a name of its own but no process to take a name from.
class Result final : public platform::PlatformObject<IGeoProcessorResult, IGPResultProcess> {
public:
    Result(std::wstring name, bool hasProcess) : name_(std::move(name)), hasProcess_(hasProcess) {}
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_Messages(IGPMessages** messages) override
    {
        *messages = nullptr;
        return S_FALSE;
    }
    // Makes a new Process on each call, under the result's own name, and hands its first reference
    // to the caller. Two calls never give the same object, so code under test can match processes
    // by name but not by identity.
    HRESULT get_Process(IUnknown** process) override
    {
        *process = nullptr;
        if (!hasProcess_)
            return S_FALSE;
        *process = static_cast<IGPProcessDetails*>(new Process(name_));
        return S_OK;
    }

private:
    ~Result() override = default;
    std::wstring name_;
    bool hasProcess_;
};

ComPtr<IUnknown> NewResult(const wchar_t* name, bool hasProcess = true)
{
    // Result derives from two interfaces, so the cast picks the one through which it becomes an
    // IUnknown. attach takes over the reference the object is born with; a plain ComPtr
    // constructor would add one that nobody releases.
    return ComPtr<IUnknown>::attach(static_cast<IGeoProcessorResult*>(new Result(name, hasProcess)));
}

// Gives the collected entries in array order as bare pointers for identity checks. Each reference
// is dropped at the end of its loop step, so the pointers may be compared but should not be called
// through unless the test itself still holds the objects.
std::vector<IUnknown*> Collected(GPUtilities* object)
{
    ComPtr<IArray> array;
    EXPECT_EQ(S_OK, object->get_CollectedObjects(array.put()));
    std::vector<IUnknown*> entries;
    LONG count = 0;
    array->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> entry;
        array->get_Element(i, entry.put());
        entries.push_back(entry.get());
    }
    return entries;
}

using HistoryTest = UtilitiesObjectTest;

TEST_F(HistoryTest, RemovingACollectedObjectTakesTheLaterEntryOfItOrOfItsProcessName)
{
    auto object = Object();
    auto buffer = NewResult(L"Buffer");
    auto clip = NewResult(L"Clip");
    auto otherBuffer = NewResult(L"BUFFER");
    EXPECT_EQ(E_POINTER, object->AddCollectedObject(nullptr));
    // Removing from an empty collection is no error: it answers S_FALSE.
    EXPECT_EQ(S_FALSE, object->RemoveCollectedObject(buffer.get()));
    for (IUnknown* entry : {buffer.get(), clip.get(), buffer.get()})
        EXPECT_EQ(S_OK, object->AddCollectedObject(entry));
    // The array is Buffer, Clip, Buffer at this point. Taking the last match leaves Buffer, Clip;
    // taking the first would leave Clip, Buffer, which the next check would catch.
    EXPECT_EQ(S_OK, object->RemoveCollectedObject(buffer.get()));
    EXPECT_EQ((std::vector<IUnknown*>{buffer.get(), clip.get()}), Collected(object.get()));
    // Another result whose process has the same name, letter case aside.
    EXPECT_EQ(S_OK, object->RemoveCollectedObject(otherBuffer.get()));
    EXPECT_EQ(std::vector<IUnknown*>{clip.get()}, Collected(object.get()));
    // No process: E_FAIL, the array untouched.
    EXPECT_EQ(E_FAIL, object->RemoveCollectedObject(NewResult(L"Clip", false).get()));
    // The refused result is itself named Clip, like the entry that stays. Its own name is
    // therefore not used in place of the missing process name.
    EXPECT_EQ(std::vector<IUnknown*>{clip.get()}, Collected(object.get()));
}

TEST_F(HistoryTest, ResultsAreFoundByNameAmongTheCollectedObjects)
{
    auto object = Object();
    ComPtr<IGeoProcessorResult> found;
    EXPECT_EQ(E_POINTER, object->GetResultByName(BString(L"Clip").get(), nullptr));
    // An empty name is answered with S_FALSE, while a name that matches nothing, further down, is
    // a failure.
    EXPECT_EQ(S_FALSE, object->GetResultByName(BString(L"").get(), found.put()));
    auto first = NewResult(L"Clip");
    auto second = NewResult(L"clip");
    object->AddCollectedObject(first.get());
    object->AddCollectedObject(second.get());
    // Both entries match when letter case is ignored, and the earlier one is returned. Removal
    // works the other way round and takes the later entry.
    EXPECT_EQ(S_OK, object->GetResultByName(BString(L"CLIP").get(), found.put()));
    EXPECT_EQ(QueryAs<IGeoProcessorResult>(first.get()).get(), found.get());
    EXPECT_TRUE(FAILED(object->GetResultByName(BString(L"Dissolve").get(), found.put())));
    // The variable held the first result from the previous lookup, so this also shows that a miss
    // leaves no stale result behind.
    EXPECT_EQ(nullptr, found.get());
}

TEST_F(HistoryTest, TheNestingLevelIsAnOpenCount)
{
    auto object = Object();
    // Starts at a value the count cannot reach here, so a getter that wrote nothing would be
    // noticed.
    LONG level = 7;
    EXPECT_EQ(E_POINTER, object->get_NestingLevel(nullptr));
    // FALSE lowers the count and TRUE raises it: 0, -1, -2, -1. If the count stopped at zero, the
    // same calls would end at 1.
    for (VARIANT_BOOL enter : {VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE})
        EXPECT_EQ(S_OK, object->EnterNesting(enter));
    EXPECT_EQ(S_OK, object->get_NestingLevel(&level));
    EXPECT_EQ(-1, level);
}

// The path of the project the object's own repository holds.
std::wstring ProjectPath(GPUtilities* object)
{
    auto repository = object->State().repositorySource.query<IGPCIMRepository>();
    ComPtr<IUnknown> held;
    if (!repository || FAILED(repository->GetProject(held.put())) || !held)
        return L"<none>";
    BString path;
    if (auto project = held.query<ICIMProject>())
        project->get_Path(path.put());
    // Copies the text out, because the view points into the BString, which is freed on return.
    return std::wstring(path.view());
}

TEST_F(HistoryTest, TheAppRepositoryIsSetFromAProjectPathAndReset)
{
    ScopedClass wrapper(CLSID_GPCIMRepository, ScopedClass::Plain<GPCIMRepository>());
    auto object = Object();
    ASSERT_NE(nullptr, object->State().repositorySource.get());
    // The flag is cleared first, so the TRUE read back below can only come from setting the path.
    // The same is done again before the reset.
    EXPECT_EQ(S_OK, object->put_MatchingFlag(VARIANT_FALSE));
    // The result is kept and checked only after the state, so that a failing open would still show
    // which parts of the state were set.
    const HRESULT set = object->SetAppRepositoryPath(BString(L"/nowhere/city.vmnd").get());
    EXPECT_TRUE(object->State().appRepositorySet);
    VARIANT_BOOL matching = VARIANT_FALSE;
    EXPECT_EQ(S_OK, object->get_MatchingFlag(&matching));
    EXPECT_EQ(VARIANT_TRUE, matching);
    // The object's own repository is the current one, whatever the open
    // made of the path.
    EXPECT_EQ(QueryAs<IUnknown>(object->State().repositorySource.get()).get(), object->State().currentRepository.get());
    // Nothing needs to exist at the path: the call succeeds and the project keeps the path as
    // given.
    EXPECT_EQ(S_OK, set);
    EXPECT_EQ(L"/nowhere/city.vmnd", ProjectPath(object.get()));

    EXPECT_EQ(S_OK, object->put_MatchingFlag(VARIANT_FALSE));
    object->ResetAppRepositoryProperties();
    EXPECT_FALSE(object->State().appRepositorySet);
    EXPECT_EQ(nullptr, object->State().currentRepository.get());
    EXPECT_EQ(S_OK, object->get_MatchingFlag(&matching));
    EXPECT_EQ(VARIANT_TRUE, matching);
    EXPECT_EQ(L"", ProjectPath(object.get()));
}

TEST_F(HistoryTest, ValueTableNamesComeFromTheProposalOrTheKind)
{
    ScopedClass tables(CLSID_GPValueTable, ScopedClass::Plain<GPValueTable>());
    auto object = Object();
    ComPtr<IUnknown> table;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPValueTable, table));
    struct Case {
        IUnknown* value;
        const wchar_t* proposed;
        const wchar_t* expected;
    };
    // A proposed name wins even over a real table, and it is enough when there is no value at all.
    // The kind's name is used only when the proposal is empty.
    const Case cases[] = {
        {table.get(), L"", L"ValueTable"},
        {table.get(), L"Rows", L"Rows"},
        {nullptr, L"Rows", L"Rows"},
    };
    for (const Case& c : cases) {
        BString name;
        EXPECT_EQ(S_OK, object->MakeValueTableName(c.value, BString(c.proposed).get(), name.put()));
        EXPECT_EQ(c.expected, name.view());
    }
}

// History files the test writes, and a project whose history items name
// them (one names a missing file, one a file that is no history file).
class HistoryFiles {
public:
    // The process id in the folder name keeps test processes running side by side apart. Within
    // one process the name is the same for each instance, so two must not be alive at once: the
    // first destructor would delete the other's files.
    HistoryFiles()
        : folder_(std::filesystem::temp_directory_path() / ("history-" + std::to_string(::getpid())))
    {
        // The folder has to exist before the first Write, since an ofstream does not create
        // folders and Write does not report a failed open.
        std::filesystem::create_directories(folder_ / "GP History");
        // These ticks are second 1546432200, which is 12:30 UTC on 2 January 2019. The file b.xml
        // is 00:30 and c.xml is 13:05 of the same day.
        Write("a.xml", "<GPHistory><ticks>636820290000000000</ticks></GPHistory>");
        Write("b.xml", "<GPHistory><name>Clip</name><ticks>636819858000000000</ticks></GPHistory>");
        Write("c.xml", "<GPHistory><ticks>636820311000000000</ticks></GPHistory>");
        // The entity expands to the same ticks as c.xml. A reader that accepted the declaration
        // would yield a valid time, and the item "Odd" would turn up in the listing.
        Write("doctype.xml", "<!DOCTYPE x [<!ENTITY e \"636820311000000000\">]><GPHistory><ticks>&e;</ticks></GPHistory>");
    }
    ~HistoryFiles() { std::filesystem::remove_all(folder_); }
    std::wstring Path(const char* name) const { return (folder_ / "GP History" / name).wstring(); }
    ComPtr<IVirtualCIMRepository> Project() const
    {
        std::wstring items;
        const std::pair<const wchar_t*, const char*> entries[] = {
            {L"Buffer", "a.xml"}, {L"Clip", "b.xml"}, {L"Gone", "none.xml"}, {L"Odd", "doctype.xml"}, {L"Dissolve", "c.xml"}};
        for (const auto& [title, file] : entries)
            items += std::wstring(items.empty() ? L"" : L", ") + L"{\"type\": \"GPHistory\", \"title\": \"" + title +
                     L"\", \"path\": \"" + Path(file) + L"\"}";
        // This item points to a readable history file, so only its type can keep it out of the
        // history.
        items += L", {\"type\": \"Folder\", \"title\": \"F\", \"path\": \"" + Path("a.xml") + L"\"}";
        ComPtr<IVirtualCIMRepository> project;
        EXPECT_EQ(S_OK, docmodel::NewProjectFromText(L"{\"projectItems\": [" + items + L"]}", project.put()));
        return project;
    }

private:
    void Write(const char* name, const char* text) const { std::ofstream(folder_ / "GP History" / name) << text; }
    std::filesystem::path folder_;
};

// A null array gives an empty vector, so a test can pass an out that was never filled.
std::vector<std::wstring> Texts(IStringArray* array)
{
    std::vector<std::wstring> texts;
    LONG count = 0;
    if (array)
        array->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        BString text;
        array->get_Element(i, text.put());
        texts.emplace_back(text.view());
    }
    return texts;
}

TEST_F(HistoryTest, TheHistoryListsReadableEntriesLastFirstWithTheirDisplayDates)
{
    // Display dates are in local time; a fixed zone keeps the expected texts the same on any
    // machine.
    LocalTimeZone zone("UTC0");
    HistoryFiles files;
    auto object = Object();
    ComPtr<IStringArray> texts;
    ComPtr<IStringArray> paths;
    EXPECT_EQ(E_POINTER, object->GetGPHistoryData(texts.put(), nullptr));
    // No repository: nothing to read.
    EXPECT_EQ(S_FALSE, object->GetGPHistoryData(texts.put(), paths.put()));
    EXPECT_EQ(nullptr, texts.get());

    auto project = files.Project();
    ASSERT_EQ(S_OK, object->SetRepository(project.get(), 0));
    ASSERT_EQ(S_OK, object->GetGPHistoryData(texts.put(), paths.put()));
    // The order is the project's item order reversed, not the order of time: sorted by time,
    // Buffer at 12:30 would come before Clip at 00:30. "Gone" and "Odd" are left out without
    // failing the call.
    EXPECT_EQ((std::vector<std::wstring>{L"Dissolve Wed Jan 02 01:05:00 PM 2019", L"Clip Wed Jan 02 12:30:00 AM 2019",
                                         L"Buffer Wed Jan 02 12:30:00 PM 2019"}),
              Texts(texts.get()));
    EXPECT_EQ((std::vector<std::wstring>{files.Path("c.xml"), files.Path("b.xml"), files.Path("a.xml")}),
              Texts(paths.get()));

    // An item added to the project shows on the next read.
    ComPtr<IUnknown> held;
    ASSERT_EQ(S_OK, project->GetProject(held.put()));
    ComPtr<IProjectItem> item;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ProjectItem, item));
    item->put_Type(BString(L"GPHistory").get());
    item->put_Title(BString(L"Late").get());
    item->put_Path(BString(files.Path("a.xml")).get());
    ASSERT_EQ(S_OK, held.query<ICIMProjectItemList>()->AddProjectItem(item.get()));
    ASSERT_EQ(S_OK, object->GetGPHistoryData(texts.put(), paths.put()));
    // The new item reuses a.xml, so it shows Buffer's time under its own title. It comes first
    // because it was added last.
    EXPECT_EQ(L"Late Wed Jan 02 12:30:00 PM 2019", Texts(texts.get()).front());
}

// The history service: writes nothing, names a path per result, and reads
// a path back as the result it was given last.
class HistoryService final : public platform::PlatformObject<IGPHistoryConversion> {
public:
    HRESULT HistoryToResult(BSTR path, IUnknown** result, LONGLONG* ticks) override
    {
        // The path is noted before the check that may refuse it, so tests can see what was asked
        // even when the conversion fails.
        asked_.emplace_back(BstrView(path));
        // On refusal neither out is written. Success needs the one path ResultToHistory gives out
        // and a result stored by an earlier call.
        RETURN_HR_IF(E_FAIL, BstrView(path) != L"/p/GPHistory/1.xml" || !last_);
        *ticks = ticks_;
        return last_.copy_to(result);
    }
    // Every result gets the same path, so a second call replaces the first result and its ticks.
    HRESULT ResultToHistory(IUnknown* result, LONGLONG ticks, BSTR* path) override
    {
        last_ = ComPtr<IUnknown>(result);
        ticks_ = ticks;
        return CopyToBstr(L"/p/GPHistory/1.xml", path);
    }
    LONGLONG ticks_ = 0;
    std::vector<std::wstring> asked_;
    // Lends the pointer without adding a reference; it stays good until the next ResultToHistory
    // or the end of the service.
    IUnknown* Last() const { return last_.get(); }

private:
    ~HistoryService() override = default;
    ComPtr<IUnknown> last_;
};

// The project service: what AddProjectItem was told.
class ProjectService final : public platform::PlatformObject<IGPProjectService> {
public:
    HRESULT NotifyAppRepository(LONG, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT GetAddDataSettings(IPropertySet** settings) override
    {
        *settings = nullptr;
        return E_NOTIMPL;
    }
    HRESULT AddProjectItem(LONG index, BSTR type, BSTR key, BSTR title, BSTR path, SHORT flag) override
    {
        // Each call becomes one row of texts in parameter order: index, type, key, title, path,
        // flag. Tests address columns by position, for example 3 for the title.
        added.push_back({std::to_wstring(index), std::wstring(BstrView(type)), std::wstring(BstrView(key)),
                         std::wstring(BstrView(title)), std::wstring(BstrView(path)), std::to_wstring(flag)});
        return S_OK;
    }
    std::vector<std::vector<std::wstring>> added;

private:
    ~ProjectService() override = default;
};

class ScopedService {
public:
    ScopedService(REFGUID id, IUnknown* object) : id_(id) { FenwaCore::RegisterService(id, object); }
    // Registering null takes the service away. A service registered earlier under the same id is
    // not put back, so scopes of one id should not be nested.
    ~ScopedService() { FenwaCore::RegisterService(id_, nullptr); }

private:
    GUID id_;
};

TEST_F(HistoryTest, ResultsGoToTheHistoryAsItemsKeyedByTheirTime)
{
    auto object = Object();
    auto result = NewResult(L"Buffer");
    auto typed = QueryAs<IGeoProcessorResult>(result.get());
    ComPtr<IUnknown> item;
    EXPECT_EQ(E_POINTER, object->AddResultToGPHistory(nullptr, item.put()));
    // A live object that is neither a result nor a process gets the same E_POINTER as a null one.
    auto project = ComPtr<IUnknown>::attach(static_cast<IGPProjectService*>(new ProjectService()));
    EXPECT_EQ(E_POINTER, object->AddResultToGPHistory(project.get(), item.put()));
    // No current repository.
    EXPECT_EQ(E_FAIL, object->AddResultToGPHistory(result.get(), item.put()));
    // Without the history service the conversions fail and leave the outs.
    LONGLONG ticks = 5;
    ComPtr<IGeoProcessorResult> back;
    EXPECT_EQ(E_FAIL, object->ConvertGPHistoryToResult(BString(L"/p/GPHistory/1.xml").get(), back.put(), &ticks));
    EXPECT_EQ(5, ticks);

    auto history = ComPtr<HistoryService>::attach(new HistoryService());
    // Declared after the service it registers, so on leaving the test the registration goes before
    // the last reference held here.
    ScopedService historyService(kHistoryServiceId, static_cast<IGPHistoryConversion*>(history.get()));
    auto service = ComPtr<ProjectService>::attach(new ProjectService());
    ScopedService projectService(IGPProjectService::iid, static_cast<IGPProjectService*>(service.get()));
    HistoryFiles files;
    auto repository = files.Project();
    ASSERT_EQ(S_OK, object->SetRepository(repository.get(), 0));

    // The clock is read before the call to give a lower bound. The exact second cannot be known in
    // advance, so the key is checked against the ticks the service was given.
    const LONGLONG before = static_cast<LONGLONG>(std::time(nullptr));
    ASSERT_EQ(S_OK, object->AddResultToGPHistory(result.get(), item.put()));
    const LONGLONG seconds = HistorySecondsOfTicks(history->ticks_);
    EXPECT_LE(before, seconds);
    auto made = item.query<IProjectItem>();
    ASSERT_NE(nullptr, made.get());
    BString text;
    made->get_Key(text.put());
    EXPECT_EQ(L"Foreground#0:" + std::to_wstring(seconds), text.view());
    made->get_Type(text.put());
    EXPECT_EQ(L"GPHistory", text.view());
    made->get_Title(text.put());
    EXPECT_EQ(L"Buffer", text.view());
    made->get_Path(text.put());
    EXPECT_EQ(L"/p/GPHistory/1.xml", text.view());
    // The item form adds nothing to the project.
    EXPECT_TRUE(service->added.empty());

    // Each addition is keyed by its own time, which a loaded machine can
    // carry past the second of the first.
    ASSERT_EQ(S_OK, object->AddResultToGPHistory(result.get(), nullptr));
    // The ticks are read again, since the second call has overwritten the first ones in the
    // service.
    const LONGLONG added = HistorySecondsOfTicks(history->ticks_);
    EXPECT_LE(seconds, added);
    ASSERT_EQ(1u, service->added.size());
    EXPECT_EQ((std::vector<std::wstring>{L"0", L"GPHistory", L"Foreground#0:" + std::to_wstring(added), L"Buffer",
                                         L"/p/GPHistory/1.xml", L"0"}),
              service->added[0]);

    // The history's path converts back to the result, with its ticks.
    EXPECT_EQ(S_OK, object->ConvertGPHistoryToResult(BString(L"/p/GPHistory/1.xml").get(), back.put(), &ticks));
    // Both sides are IGeoProcessorResult pointers of one object, so comparing them directly is
    // valid; the IUnknown the result was created as need not have the same address.
    EXPECT_EQ(typed.get(), back.get());
    EXPECT_EQ(history->ticks_, ticks);
}

TEST(HistoryFileReader, ReadsTicksAndRefusesDeclarationsAndOtherFiles)
{
    HistoryFiles files;
    ComPtr<IGPHistoryFileReader> reader;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPHistoryFileReader, reader));
    struct Case {
        std::wstring path;
        VARIANT_BOOL opens;
    };
    // The empty name yields the history folder itself, so a folder is refused too. The last path
    // uses GDAL's prefix for reading over the network, which must not be followed.
    const Case cases[] = {
        {files.Path("b.xml"), VARIANT_TRUE},
        {files.Path("doctype.xml"), VARIANT_FALSE},
        {files.Path("none.xml"), VARIANT_FALSE},
        {files.Path(""), VARIANT_FALSE},
        {L"/vsicurl/http://localhost/a.xml", VARIANT_FALSE},
    };
    for (const Case& c : cases) {
        // Starts as TRUE, so a refusal has to write FALSE. A refused file is still S_OK: callers
        // learn of it from the flag, not from the HRESULT.
        VARIANT_BOOL opened = VARIANT_TRUE;
        EXPECT_EQ(S_OK, reader->Open(BString(c.path).get(), &opened));
        EXPECT_EQ(c.opens, opened);
    }
    // A null flag must be answered with E_POINTER. The conditional turns exactly that answer into
    // the S_OK the assertion expects, and anything else into E_FAIL.
    ASSERT_EQ(S_OK, reader->Open(BString(files.Path("b.xml")).get(), nullptr) == E_POINTER ? S_OK : E_FAIL);
    VARIANT_BOOL opened = VARIANT_FALSE;
    ASSERT_EQ(S_OK, reader->Open(BString(files.Path("b.xml")).get(), &opened));
    ComPtr<IGPHistoryContent> content;
    ASSERT_EQ(S_OK, reader->get_Content(content.put()));
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(S_OK, content->GetValue(BString(L"ticks").get(), &value));
    // The value arrives as text, so whoever needs the ticks as a number has to convert them.
    EXPECT_EQ(VT_BSTR, value.vt);
    EXPECT_EQ(L"636819858000000000", BstrView(value.bstrVal));
    // Frees the string and sets the variant back to VT_EMPTY before it is used again. Without this
    // the last check would see the type left by the first value.
    VariantClear(&value);
    EXPECT_EQ(S_FALSE, content->GetValue(BString(L"when").get(), &value));
    EXPECT_EQ(VT_EMPTY, value.vt);
}

// A process the engine ran: its name, the processes it holds and the
// messages of its run.
class RunProcess final : public platform::PlatformObject<IMdProcess, IGPProcessDetails, IGPMessages> {
public:
    RunProcess(std::wstring name, LONG heldCount) : name_(std::move(name)), heldCount_(heldCount)
    {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, messages_));
    }
    // An overload for tests that sets type and text together; the interface's own AddMessage
    // further down takes only a text.
    void AddMessage(LONG type, const wchar_t* text)
    {
        ComPtr<IGPMessage> message;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
        message->put_Type(type);
        message->put_Description(BString(text).get());
        messages_->Add(message.get());
    }
    HRESULT get_NameObject(IStringArray** names) override { return *names = nullptr, E_NOTIMPL; }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    // Fills a new array with this same process as often as heldCount_ says, since only the number
    // of entries matters to the test. The array is not kept, so the process holds no lasting
    // reference to itself.
    HRESULT get_Processes(IArray** processes) override
    {
        ComPtr<IArray> held;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, held));
        for (LONG i = 0; i < heldCount_; ++i)
            held->Add(static_cast<IMdProcess*>(this));
        return held.copy_to(processes);
    }
    // This and the calls below pass straight to the message list, so the process itself serves as
    // the messages of its run.
    HRESULT get_Count(LONG* count) override { return messages_->get_Count(count); }
    HRESULT GetMessage(LONG index, IGPMessage** message) override { return messages_->GetMessage(index, message); }
    HRESULT Add(IGPMessage* message) override { return messages_->Add(message); }
    HRESULT AddMessage(BSTR text) override { return messages_->AddMessage(text); }
    HRESULT AddWarning(BSTR text) override { return messages_->AddWarning(text); }
    HRESULT AddError(LONG code, BSTR text) override { return messages_->AddError(code, text); }
    HRESULT Replace(LONG index, IGPMessage* message) override { return messages_->Replace(index, message); }
    HRESULT Remove(LONG index) override { return messages_->Remove(index); }
    HRESULT RemoveAll() override { return messages_->RemoveAll(); }

private:
    ~RunProcess() override = default;
    std::wstring name_;
    LONG heldCount_;
    ComPtr<IGPMessages> messages_;
};

// The services and the project a history test adds results to.
struct HistoryScope {
    explicit HistoryScope(GPUtilities* object)
    {
        // Member initialisers run before this body, so the services are registered and the
        // repository exists by the time it is set.
        EXPECT_EQ(S_OK, object->SetRepository(repository.get(), 0));
    }
    ComPtr<HistoryService> history = ComPtr<HistoryService>::attach(new HistoryService());
    ScopedService historyService{kHistoryServiceId, static_cast<IGPHistoryConversion*>(history.get())};
    ComPtr<ProjectService> projects = ComPtr<ProjectService>::attach(new ProjectService());
    ScopedService projectService{IGPProjectService::iid, static_cast<IGPProjectService*>(projects.get())};
    HistoryFiles files;
    // Has to stay below files, because members are initialised in declaration order and this one
    // calls files.Project().
    ComPtr<IVirtualCIMRepository> repository = files.Project();
};

TEST_F(HistoryTest, AProcessIsAddedAsANewResultTimedByItsLastStartMessage)
{
    LocalTimeZone zone("UTC0");
    auto object = Object();
    HistoryScope scope(object.get());
    auto run = ComPtr<RunProcess>::attach(new RunProcess(L"Dissolve", 2));
    // Only the third message can win. The second is later but of type 0, the fourth names 30
    // February, which is no date, and the fifth has no start time. The first is valid but is
    // overtaken by the third.
    run->AddMessage(3, L"Start Time: Wed Jan 02 12:30:00 2019");
    run->AddMessage(0, L"Start Time: Thu Jan 03 09:00:00 2019");
    run->AddMessage(3, L"Start Time: Wed Jan 02 13:05:00 2019");
    run->AddMessage(3, L"Start Time: Thu Feb 30 10:00:00 2019");
    run->AddMessage(3, L"Finished");

    ComPtr<IUnknown> item;
    ASSERT_EQ(S_OK, object->AddResultToGPHistory(static_cast<IMdProcess*>(run.get()), item.put()));
    auto made = item.query<IProjectItem>();
    ASSERT_NE(nullptr, made.get());
    BString text;
    made->get_Key(text.put());
    // 13:05 on 2 January 2019 is second 1546434300 in UTC. The message text names no zone and is
    // read as local time, hence the fixed zone above.
    EXPECT_EQ(L"Foreground#0:1546434300", text.view());
    made->get_Title(text.put());
    EXPECT_EQ(L"Dissolve", text.view());
    EXPECT_EQ(HistoryTicksOfSeconds(1546434300), scope.history->ticks_);

    // The history got a new result of the process, failed for a process
    // that holds more than one, with the run's messages.
    auto result = QueryAs<IGeoProcessorResult>(scope.history->Last());
    ASSERT_NE(nullptr, result.get());
    // Both sides are brought to IUnknown before comparing: what reached the history is a separate
    // result object and not the process that was handed in.
    EXPECT_NE(static_cast<IUnknown*>(static_cast<IMdProcess*>(run.get())), QueryAs<IUnknown>(result.get()).get());
    HRESULT status = S_OK;
    ASSERT_EQ(S_OK, QueryAs<IGPResultSetup>(result.get())->get_Status(&status));
    EXPECT_EQ(E_FAIL, status);
    ComPtr<IGPMessages> messages;
    ASSERT_EQ(S_OK, result->get_Messages(messages.put()));
    LONG count = 0;
    messages->get_Count(&count);
    // All five messages are carried over, including those that played no part in finding the time.
    EXPECT_EQ(5, count);

    // The same result handed in as a result keeps the current time.
    const LONGLONG before = static_cast<LONGLONG>(std::time(nullptr));
    ASSERT_EQ(S_OK, object->AddResultToGPHistory(result.get(), nullptr));
    ASSERT_EQ(1u, scope.projects->added.size());
    // The result still carries the start messages of 2019, yet its time is now: start messages
    // count only when a process is handed in.
    EXPECT_LE(before, HistorySecondsOfTicks(scope.history->ticks_));
    EXPECT_EQ(L"Dissolve", scope.projects->added[0][3]);
}

TEST_F(HistoryTest, AHistoryItemsResultIsFoundByItsTitle)
{
    auto object = Object();
    ComPtr<IGeoProcessorResult> result;
    EXPECT_EQ(S_FALSE, object->GetResultOfGPHistoryItem(BString(L"Clip").get(), result.put()));
    HistoryScope scope(object.get());
    // "Folder" is an item's type and not a title, "F" is the title of an item that is no history
    // item, and "Merge" occurs nowhere. Each is a plain S_FALSE, and the service is not asked.
    for (const wchar_t* title : {L"", L"Folder", L"F", L"Merge"})
        EXPECT_EQ(S_FALSE, object->GetResultOfGPHistoryItem(BString(title).get(), result.put())) << title;
    EXPECT_TRUE(scope.history->asked_.empty());
    // The first history item of the title, letter case aside, converted by
    // the history service (which knows none of the test's files).
    EXPECT_EQ(E_FAIL, object->GetResultOfGPHistoryItem(BString(L"CLIP").get(), result.put()));
    // Exactly one path was asked for, so the lookup found the item first and the E_FAIL above came
    // from the service.
    EXPECT_EQ(std::vector<std::wstring>{scope.files.Path("b.xml")}, scope.history->asked_);
}

// The application repository: records what it is told to update.
class UpdatedRepository final : public platform::PlatformObject<ICIMRepository> {
public:
    HRESULT UpdateDefinition(IUnknown* definition) override
    {
        updated.push_back(definition);
        // A success code other than S_OK and S_FALSE, so the test can tell that the answer is
        // passed on unchanged and not replaced.
        return 0x00000003;
    }
    std::vector<IUnknown*> updated;

private:
    ~UpdatedRepository() override = default;
};

TEST_F(HistoryTest, NotifyAppRepositoryPassesItsArgumentToTheAppRepository)
{
    auto repository = ComPtr<UpdatedRepository>::attach(new UpdatedRepository());
    {
        ScopedClass none(CLSID_GPCIMRepository, ScopedClass::Refusing());
        EXPECT_EQ(S_FALSE, Object()->NotifyAppRepository(nullptr));
        // The utilities object is shared by the thread. It is let go here so that the next
        // Object() call makes a new one under the class registered below, and does not return the
        // one made while the class was refused.
        ReleaseThreadUtilities();
    }
    // Each creation returns the same repository, so the test can read what it recorded. The lambda
    // captures by reference, which works because repository is declared before the registration
    // and outlives it.
    ScopedClass wrapper(CLSID_GPCIMRepository, ScopedClass::Making([&] {
                            return ComPtr<IUnknown>(static_cast<ICIMRepository*>(repository.get()));
                        }));
    auto object = Object();
    auto argument = NewResult(L"Buffer");
    EXPECT_EQ(0x00000003, object->NotifyAppRepository(argument.get()));
    EXPECT_EQ(std::vector<IUnknown*>{argument.get()}, repository->updated);
}

TEST_F(HistoryTest, CollectingMatchingDefinitionsWithoutMatchesLeavesTheOuts)
{
    auto object = Object();
    auto subject = NewResult(L"Buffer");
    ComPtr<IArray> definitions;
    ComPtr<IStringArray> names;
    EXPECT_EQ(E_POINTER, object->CollectMatchingCIMDefs(nullptr, VARIANT_TRUE, definitions.put(), names.put()));
    EXPECT_EQ(E_POINTER, object->CollectMatchingCIMDefs(subject.get(), VARIANT_TRUE, nullptr, names.put()));
    // A marker address that is only compared and never followed. It is kept in a raw pointer
    // because a ComPtr would try to release it.
    IArray* const untouched = reinterpret_cast<IArray*>(0x10);
    IArray* out = untouched;
    // The names out may be null, while a null definitions out was refused above. No match counts
    // as S_OK, so a caller must set its outs beforehand to notice that nothing was written.
    const HRESULT hr = object->CollectMatchingCIMDefs(subject.get(), VARIANT_TRUE, &out, nullptr);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(untouched, out);
}

} // namespace
