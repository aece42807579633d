// The utilities object itself: one per thread, its faces and their fixed
// answers, construction from the per-user settings, the reset levels, the
// services and host objects it finds on first use, the message manager
// behind its message faces, and its destruction.
#include "com/activation.h"
#include "com/debugoutput.h"
#include "com/registry.h"
#include "dataelements/DEUtilities.h"
#include "host/AppHost.h"
#include "toolrunner/GPAppHost.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/Repository.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "recordwork/FenwaCore.h"
#include "server/ClassFactory.h"
#include "storefound/IWorkspace.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/GPMessageManager.h"
#include "utilities/core/GPCIMRepository.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IGPUtilities.h"
#include "viewfound/RepositorySync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Asks for the object by its class, as outside callers do. Repeated calls on one thread return the
// same object, so the result may share state with Object().
template <class Face>
ComPtr<Face> Face_()
{
    ComPtr<Face> face;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, face));
    return face;
}

// Creating the class twice on one thread gives the same pointer, and a second thread gets another
// object. The first object is still held while the pointers are compared, so its address cannot
// have been used again.
TEST_F(UtilitiesObjectTest, EachThreadHasItsOwnObject)
{
    auto mine = Face_<IUnknown>();
    EXPECT_EQ(mine.get(), Face_<IUnknown>().get());
    std::thread([&] {
        EXPECT_NE(mine.get(), Face_<IUnknown>().get());
        ReleaseThreadUtilities();
    }).join();
}

// Checks which part of the object each interface id leads to. With several base classes each part
// has its own address, so a wrong entry in the interface table would give a pointer to the wrong
// set of methods.
TEST_F(UtilitiesObjectTest, AnswersItsFacesInTheirOrder)
{
    auto object = Object();
    // The four ids in the loop share one chain of methods, so they must all lead to this one
    // address.
    IUnknown* chain = static_cast<IGPUtilities4*>(object.get());
    for (const IID& iid : {IGPUtilities4::iid, IGPUtilities2Identifier::iid, IGPUtilities3Identifier::iid,
                           IGPUtilities4Identifier::iid}) {
        ComPtr<IUnknown> face;
        ASSERT_EQ(S_OK, object->QueryInterface(iid, face.put_void()));
        EXPECT_EQ(chain, face.get());
    }
    struct Face {
        IID iid;
        IUnknown* part;
    };
    // Each cast picks the address of that base within the object, which is what QueryInterface
    // must hand out for its id.
    const Face faces[] = {
        {IGPUtilitiesImpl::iid, static_cast<IGPUtilitiesImpl*>(object.get())},
        {IGPUtilitiesUI::iid, static_cast<IGPUtilitiesUI*>(object.get())},
        {IGPMessageManager::iid, static_cast<IGPMessageManager*>(object.get())},
        {IGPMessageManagerImpl::iid, static_cast<IGPMessageManagerImpl*>(object.get())},
        {IGPGraphUtilities::iid, static_cast<IGPGraphUtilities*>(object.get())},
        {IGPMosaicDatasetUtilities::iid, static_cast<IGPMosaicDatasetUtilities*>(object.get())},
        {IGPRasterUtilities::iid, static_cast<IGPRasterUtilities*>(object.get())},
        {IConnectionPointContainer::iid, static_cast<IConnectionPointContainer*>(object.get())},
    };
    for (const Face& expected : faces) {
        ComPtr<IUnknown> face;
        ASSERT_EQ(S_OK, object->QueryInterface(expected.iid, face.put_void()));
        EXPECT_EQ(expected.part, face.get());
    }

    auto identity = object.query<IClassID>();
    ASSERT_TRUE(identity);
    CLSID clsid{};
    EXPECT_EQ(S_OK, identity->GetCLSID(&clsid));
    EXPECT_EQ(CLSID_GPUtilities, clsid);
    EXPECT_STREQ(L"GPUtilities", object->GetClassNameW());

    // Starts as a non-null value so that the test sees it cleared: COM requires a null result when
    // an interface is refused.
    IUnknown* refused = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(ISupportErrorInfo::iid, reinterpret_cast<void**>(&refused)));
    EXPECT_EQ(nullptr, refused);

    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(S_OK, object.query<IConnectionPointContainer>()->FindConnectionPoint(IID_GPUtilitiesEvents, point.put()));
    EXPECT_TRUE(point);
}

// Every slot whose whole behaviour is a status answers it, whatever else
// the object holds.
template <class Face>
struct FixedAnswer {
    const char* name;
    HRESULT (*call)(Face*);
    HRESULT status;
};
// The slot lists pass every slot to one of these three macros. Just FIXED_ANSWER produces a row,
// with its trailing comma; the other two expand to nothing, so those slots drop out of the table.
// The rows call a method without arguments, so this fits slots that take none.
#define FIXED_SLOT(slot, name, parameters)
#define FIXED_ANSWER(slot, name, parameters, status) {#name, [](Face* face) { return face->name(); }, status},
#define FIXED_NULL_OUT(slot, name, parameters, out)
// The slot name goes into the message, because a failing row would otherwise not show which slot
// it belongs to.
template <class Face>
void ExpectFixedAnswers(Face* face, std::initializer_list<FixedAnswer<Face>> rows)
{
    for (const FixedAnswer<Face>& row : rows)
        EXPECT_EQ(row.status, row.call(face)) << row.name;
}

TEST_F(UtilitiesObjectTest, SlotsOfFixedAnswersGiveThem)
{
    auto object = Object();
    {
        using Face = IGPUtilities4;
        // The macro rows name the type Face, so each block has to define that alias before it
        // expands its list.
        ExpectFixedAnswers<Face>(object.get(), {VELTRAXIS_IGPUTILITIES4_SLOTS(FIXED_SLOT, FIXED_ANSWER, FIXED_NULL_OUT)});
    }
    {
        using Face = IGPUtilitiesUI;
        ExpectFixedAnswers<Face>(object.get(), {VELTRAXIS_IGPUTILITIESUI_SLOTS(FIXED_SLOT, FIXED_ANSWER, FIXED_NULL_OUT)});
    }
    {
        using Face = IGPUtilitiesImpl;
        ExpectFixedAnswers<Face>(object.get(),
                                 {VELTRAXIS_IGPUTILITIESIMPL_SLOTS(FIXED_SLOT, FIXED_ANSWER, FIXED_NULL_OUT)});
    }
    // Reserved93 belongs to the slots that clear their result, which the tables above leave out.
    // It is called here with a pointer and without one.
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(S_OK, static_cast<IGPUtilities4*>(object.get())->Reserved93(&none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(E_POINTER, static_cast<IGPUtilities4*>(object.get())->Reserved93(nullptr));
    EXPECT_EQ(E_POINTER, object->GetServiceURLOfValue(nullptr, nullptr));
}

// The UI face's slots shared with the public face are the same methods.
TEST_F(UtilitiesObjectTest, SharedSlotsOfTheUIFaceAnswerAsThePublicOnes)
{
    // The two faces are compared with each other and not with fixed values, so the test holds for
    // whichever answer this setting leads to.
    FenwaCore::SetRunningInVynForTests(false);
    auto object = Object();
    FenwaCore::SetRunningInVynForTests(true);
    IGPUtilities4* public_ = object.get();
    IGPUtilitiesUI* ui = object.get();
    VARIANT_BOOL fromPublic = VARIANT_TRUE;
    VARIANT_BOOL fromUI = VARIANT_TRUE;
    EXPECT_EQ(public_->get_IsRunningInHostApplication(&fromPublic), ui->get_IsRunningInHostApplication(&fromUI));
    EXPECT_EQ(fromPublic, fromUI);
    EXPECT_EQ(public_->StartServiceEditing(nullptr, 0, VARIANT_FALSE, nullptr),
              ui->StartServiceEditing(nullptr, 0, VARIANT_FALSE, nullptr));
    EXPECT_EQ(public_->FinishServiceEditingA(nullptr), ui->FinishServiceEditingA(nullptr));
    EXPECT_EQ(public_->FinishServiceEditingB(nullptr), ui->FinishServiceEditingB(nullptr));
    EXPECT_EQ(public_->UIRequestViaDEUtilities(nullptr, nullptr), ui->UIRequestViaDEUtilities(nullptr, nullptr));
    // The same method has a different reserved number on each face: 93 on the public one and 14 on
    // the UI one.
    EXPECT_EQ(public_->Reserved93(nullptr), ui->Reserved14(nullptr));
    EXPECT_EQ(public_->ForwardToHostUI20(nullptr), ui->ForwardToHostUI20(nullptr));
    EXPECT_EQ(public_->ExportFeatureClass(nullptr, nullptr), ui->ExportFeatureClass(nullptr, nullptr));
}

// How each stored value of a setting reads; a text holding the digit or no
// key at all leaves the default.
TEST_F(UtilitiesObjectTest, ReadsTheSettingsAsNumbersOnly)
{
    // One stored value, or none, and how the object must read it. The same value is stored under
    // all three setting names.
    struct Row {
        std::optional<DWORD> value;
        bool asText;
        bool cachingEnabled;
        VARIANT_BOOL onlyMainThread;
    };
    const Row rows[] = {
        {std::nullopt, false, true, VARIANT_FALSE}, {0u, false, true, VARIANT_FALSE},
        {1u, false, false, VARIANT_TRUE},           {2u, false, true, VARIANT_FALSE},
        {3u, false, false, VARIANT_FALSE},          {4u, false, false, VARIANT_FALSE},
        {5u, false, true, VARIANT_FALSE},           {6u, false, true, VARIANT_FALSE},
        {1u, true, true, VARIANT_FALSE},
    };
    for (const Row& row : rows) {
        ScopedUtilitiesSettings settings;
        if (row.value && row.asText) {
            const wchar_t one[] = L"1";
            for (const wchar_t* name : {L"DisableGPCaching", L"RunGPOnlyInMainThread", L"SkipMapUpdateNonExistsDataPathnames"})
                settings.Set(name, REG_SZ, one, sizeof one);
        } else if (row.value) {
            for (const wchar_t* name : {L"DisableGPCaching", L"RunGPOnlyInMainThread", L"SkipMapUpdateNonExistsDataPathnames"})
                settings.SetNumber(name, *row.value);
        }
        // Cleared for each row, since the record is shared and an earlier row may have added to
        // it.
        RecordedDataElementCalls() = {};
        // The settings are read when the object is constructed. A new class factory and a new
        // thread therefore give each row an object made after its values were stored.
        ScopedClass fresh(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
        std::thread([&] {
            auto object = Object();
            const std::wstring what = row.value ? std::to_wstring(*row.value) : L"none";
            EXPECT_EQ(row.cachingEnabled, object->Settings().cachingEnabled) << what;
            EXPECT_EQ(row.onlyMainThread, object->Settings().runOnlyInMainThread) << what;
            EXPECT_EQ(row.onlyMainThread, object->Settings().skipMapUpdateOfMissingData) << what;
            VARIANT_BOOL flag = 0;
            EXPECT_EQ(S_OK, object->get_RunGPOnlyInMainThread(&flag));
            EXPECT_EQ(row.onlyMainThread, flag);
            // Only a setting of 1 is passed on to the data element utilities.
            const std::vector<VARIANT_BOOL> told =
                row.onlyMainThread == VARIANT_TRUE ? std::vector<VARIANT_BOOL>{VARIANT_TRUE} : std::vector<VARIANT_BOOL>{};
            EXPECT_EQ(told, RecordedDataElementCalls().runOnlyInMainThread) << what;
            // The local reference goes first, so that ReleaseThreadUtilities can drop the last
            // one.
            object = nullptr;
            ReleaseThreadUtilities();
        }).join();
    }
}

// The thread that serves as the main document-model thread, or any thread
// while none does, counts as the main one; the facts come from the
// repository synchronisation of the creating thread.
TEST_F(UtilitiesObjectTest, RecordsTheThreadFactsOfItsThread)
{
    const ThreadFacts alone = Object()->Facts();
    EXPECT_TRUE(alone.mainThread);
    EXPECT_TRUE(alone.documentThread);
    EXPECT_TRUE(alone.singleDocumentThread);
    EXPECT_EQ(0u, alone.mainThreadId);

    // Stays in force to the end of the test, so both workers below are started while this thread
    // is the main one.
    RepositorySync::ServingScope serving(RepositorySync::Role::Main);
    const DWORD mainId = GetCurrentThreadId();
    struct Case {
        bool documentModel;
        bool documentThread;
    };
    // For a worker, documentThread and singleDocumentThread come out as opposites, unlike above,
    // where both are true.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        ThreadFacts facts;
        std::thread([&] {
            // Declared outside the condition so that the role, once taken, lasts until the thread
            // ends and is still held when the object records its facts.
            std::optional<RepositorySync::ServingScope> other;
            if (c.documentModel)
                other.emplace(RepositorySync::Role::DocumentModel);
            ScopedClass fresh(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
            facts = Object()->Facts();
            ReleaseThreadUtilities();
        }).join();
        SCOPED_TRACE(c.documentModel ? "document-model thread" : "plain worker");
        EXPECT_FALSE(facts.mainThread);
        EXPECT_EQ(c.documentThread, facts.documentThread);
        EXPECT_EQ(!c.documentModel, facts.singleDocumentThread);
        EXPECT_EQ(mainId, facts.mainThreadId);
    }
}

// Construction keeps a map named "Internal_Map" in the object's own
// repository, under the path the repository gave it; the resets of level 0
// and 1 drop it with the repository's virtual content.
TEST_F(UtilitiesObjectTest, KeepsItsInternalMapInItsOwnRepository)
{
    // The map is made at construction and gone after the first reset, so each level needs an
    // object of its own, on its own thread.
    for (LONG level : {0, 1}) {
        std::thread([&] {
            ScopedClass fresh(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
            ScopedClass wrapper(CLSID_GPCIMRepository, ScopedClass::Plain<GPCIMRepository>());
            auto object = Object();
            auto map = QueryAs<ICIMDefinition>(object->State().internalMap.get());
            // In a lambda ASSERT leaves just the lambda, not the whole test.
            ASSERT_TRUE(map);
            EXPECT_TRUE(QueryAs<ICIMMapDefinition>(map.get()));
            BString name, path;
            EXPECT_EQ(S_OK, map->get_Name(name.put()));
            EXPECT_EQ(L"Internal_Map", name.view());
            EXPECT_EQ(S_OK, map->get_URI(path.put()));
            EXPECT_EQ(L"CIMPATH=Internal_Map", path.view());
            auto repository = QueryAs<ICIMRepository>(object->State().currentRepository.get());
            ASSERT_TRUE(repository);
            ComPtr<IUnknown> stored;
            EXPECT_EQ(S_OK, repository->GetDefinition(path.get(), stored.put()));
            // Both sides are asked for IUnknown first, because COM promises equal pointers for the
            // same object only on that interface.
            EXPECT_EQ(QueryAs<IUnknown>(map.get()).get(), QueryAs<IUnknown>(stored.get()).get());
            EXPECT_TRUE(object->State().repositorySource);

            EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(level));
            EXPECT_FALSE(object->State().internalMap);
            // The test still holds the repository, so S_FALSE shows that its content was removed,
            // not that the repository itself is gone.
            EXPECT_EQ(S_FALSE, repository->GetDefinition(path.get(), stored.put()));
            // Everything taken from the object is released before the thread's object goes and
            // before the scoped classes end.
            map = nullptr;
            repository = nullptr;
            object = nullptr;
            ReleaseThreadUtilities();
        }).join();
    }
}

// Returns a bare pointer. The tests add it straight to the object's records and do not delete it
// themselves; the resets remove it from there.
MapMemberRecord* NewRecord(const wchar_t* name)
{
    auto* record = new MapMemberRecord;
    record->name = String(name);
    return record;
}

std::vector<std::wstring> RecordNames(GPUtilities* object)
{
    std::vector<std::wstring> names;
    for (MapMemberRecord* record : object->State().records)
        names.push_back(record->name.str());
    return names;
}

// Level 1 cuts the records down to keepCount and empties the first nine arrays. Level 10 with a
// context path cuts the records again and empties array 10. Level 2 touches neither. The steps
// build on one another, so their order matters.
TEST_F(UtilitiesObjectTest, ResetLevelsKeepWhatTheySay)
{
    auto object = Object();
    UtilitiesState& state = object->State();
    // Puts five records and one null element into the object, so that each array counts 1 and an
    // emptied one shows as 0.
    auto fill = [&] {
        for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e"})
            state.records.Add(NewRecord(name));
        for (auto& array : state.arrays)
            array->Add(nullptr);
    };
    auto counts = [&] {
        std::vector<LONG> found;
        for (auto& array : state.arrays) {
            LONG count = 0;
            array->get_Count(&count);
            found.push_back(count);
        }
        return found;
    };

    fill();
    // Of the records a to e, the first three stay and d and e go.
    state.keepCount = 3;
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(1));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), RecordNames(object.get()));
    EXPECT_EQ((std::vector<LONG>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}), counts());
    EXPECT_EQ(1, RecordedDataElementCalls().pathCacheClears);

    // A context reset with no context path keeps the records.
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(10));
    EXPECT_EQ(3u, RecordNames(object.get()).size());
    // Makes four records, one more than keepCount, so that the next context reset has something to
    // cut.
    state.records.Add(NewRecord(L"f"));
    BString context(L"CIMPATH=map/map.json");
    object->put_ContextPath(context.get());
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(10));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), RecordNames(object.get()));
    EXPECT_EQ((std::vector<LONG>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1}), counts());

    // Any other level drops only the host service.
    state.keepCount = 0;
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(2));
    EXPECT_EQ(3u, RecordNames(object.get()).size());
    EXPECT_TRUE(RecordedDataElementCalls().resetLevels.empty());
    EXPECT_EQ(1, RecordedDataElementCalls().pathCacheClears);

    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(1));
    EXPECT_TRUE(RecordNames(object.get()).empty());
    // The capacity is 0 as well, so the list has given back its storage and not just its entries.
    EXPECT_EQ(0, state.records.GetCapacity());
    EXPECT_EQ(2, RecordedDataElementCalls().pathCacheClears);

    // Level 0 tells the data element utilities it used; after that it has
    // none to tell at level 1.
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(0));
    EXPECT_EQ(std::vector<ULONG>{0}, RecordedDataElementCalls().resetLevels);
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(1));
    // The count stays at 2: this reset had no data element utilities whose path cache it could
    // clear.
    EXPECT_EQ(2, RecordedDataElementCalls().pathCacheClears);
}

// The record cache is emptied by the resets that empty the object's caches.
TEST_F(UtilitiesObjectTest, RecordCacheKeepsLowerCaseTextsUntilAReset)
{
    auto object = Object();
    ComPtr<IStringArray> texts;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, texts));
    for (const wchar_t* text : {L"Roads", L"ROADS", L"Rivers"})
        texts->Add(BString(text).get());
    EXPECT_EQ(S_OK, object->AddToRecordCache(texts.get()));
    // "Roads" and "ROADS" fold into one key, so three texts leave two entries.
    EXPECT_EQ(2u, object->State().recordCache.size());
    EXPECT_TRUE(object->State().recordCache.count(L"roads"));
    // The text asked for is folded too, so callers need not lower it themselves.
    EXPECT_TRUE(object->InRecordCache(L"RIVERS"));
    EXPECT_EQ(E_POINTER, object->AddToRecordCache(nullptr));

    ComPtr<IStringArray> other;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, other));
    other->Add(BString(L"Lakes").get());
    EXPECT_EQ(S_OK, object->AddToRecordCache(other.get()));
    EXPECT_FALSE(object->InRecordCache(L"roads"));
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(2));
    EXPECT_TRUE(object->InRecordCache(L"lakes"));
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(1));
    EXPECT_FALSE(object->InRecordCache(L"lakes"));
}

// A framework service, counting the lookups through the framework.
class Service final : public Unknown, public IGPProjectService {
    KAVO_INTERFACES(Service, IGPProjectService)

public:
    Service() : Unknown(nullptr) {}
    HRESULT NotifyAppRepository(LONG, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT GetAddDataSettings(IPropertySet**) override { return E_NOTIMPL; }

private:
    ~Service() override = default;
};

// A failed lookup is not remembered, so a service registered later is still found. A successful
// one is kept and asked for no second time.
TEST_F(UtilitiesObjectTest, FindsServicesByKindAndLooksAMissingOneUpAgain)
{
    auto object = Object();
    for (LONG kind : {0, 6, -1}) {
        // Starts non-null to show that a refused kind clears the result.
        IUnknown* service = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(E_FAIL, object->GetService(kind, &service)) << kind;
        EXPECT_EQ(nullptr, service);
    }
    EXPECT_EQ(E_POINTER, object->GetService(3, nullptr));

    const long before = FenwaCore::ServiceLookupCount();
    ComPtr<IUnknown> service;
    EXPECT_EQ(E_FAIL, object->GetService(3, service.put()));
    EXPECT_EQ(E_FAIL, object->GetService(3, service.put()));
    // Two failed calls make two lookups through the framework.
    EXPECT_EQ(before + 2, FenwaCore::ServiceLookupCount());

    auto* made = new Service;
    const GUID project = MakeGuid("{70511CCA-FD44-48E7-B274-EC4970C3E582}");
    ASSERT_TRUE(FenwaCore::RegisterService(project, made->NonDelegatingUnknown()));
    // The registration holds its own reference, so the test can give up its first one and still
    // compare the pointer below.
    made->Release();
    EXPECT_EQ(S_OK, object->GetService(3, service.put()));
    EXPECT_EQ(made->NonDelegatingUnknown(), service.get());
    const long found = FenwaCore::ServiceLookupCount();
    EXPECT_EQ(S_OK, object->GetService(3, service.put()));
    // The count has not moved, so the second call was answered from the object's own reference.
    EXPECT_EQ(found, FenwaCore::ServiceLookupCount());
    service = nullptr;
    // Registering null takes the service out again, so that later tests do not find it.
    EXPECT_TRUE(FenwaCore::RegisterService(project, nullptr));
}

// A host UI class that counts its creations and always fails.
std::atomic<int> g_hostUITries{0};
// Counts before it fails, so the counter shows attempts and not successes.
HRESULT FailHostUI(IUnknown*, REFIID, void** ppv)
{
    ++g_hostUITries;
    *ppv = nullptr;
    return E_OUTOFMEMORY;
}

// Unlike a missing service, a failed host UI object is remembered: the second call does not reach
// the class again.
TEST_F(UtilitiesObjectTest, TriesTheHostUIObjectOnce)
{
    IClassFactory* failing = nullptr;
    ASSERT_EQ(S_OK, CreateFunctionClassFactory(&FailHostUI, &failing));
    ScopedClass hostUI(CLSID_HostUI, failing);
    g_hostUITries = 0;
    auto object = Object();
    EXPECT_FALSE(object->EnsureHostUI());
    EXPECT_FALSE(object->EnsureHostUI());
    EXPECT_EQ(1, g_hostUITries);
}

// The application host factory and the host it hands out.
std::atomic<int> g_factories{0};
class AppHost final : public Unknown, public IAppHostBridge {
    KAVO_INTERFACES(AppHost, IAppHostBridge)

public:
    AppHost() : Unknown(nullptr) {}
    HRESULT Activate() override { return S_OK; }
    HRESULT Forward(IUnknown*) override { return S_FALSE; }

private:
    ~AppHost() override = default;
};

class AppHostFactory final : public Unknown, public IAppHostFactory {
    KAVO_INTERFACES(AppHostFactory, IAppHostFactory)

public:
    // The constructor adds one and the destructor takes it away, so g_factories is the number of
    // factories alive, not of those ever made.
    explicit AppHostFactory(IUnknown* outer) : Unknown(outer) { ++g_factories; }
    HRESULT GetAppHost(IUnknown** host) override
    {
        if (!handsOut)
            return E_FAIL;
        // The new object's first reference passes to the caller, so it is not released here.
        auto* made = new AppHost;
        *host = made->NonDelegatingUnknown();
        return S_OK;
    }
    // Static, because the factories are made by their class and the test has no instance to set it
    // on.
    static inline bool handsOut = false;

private:
    ~AppHostFactory() override { --g_factories; }
};

// A factory that gives no host yields S_FALSE or E_POINTER, depending on the call. The kept
// factory is asked again later, so a host that becomes available is still found.
TEST_F(UtilitiesObjectTest, KeepsTheAppHostFactoryOnlyOnTheDesktopMainThread)
{
    ScopedClass factory(CLSID_AppHostFactory, ScopedClass::Plain<AppHostFactory>());
    AppHostFactory::handsOut = false;
    g_factories = 0;
    auto object = Object();
    ComPtr<IUnknown> host;
    EXPECT_EQ(S_FALSE, object->GetAppHostInterface(host.put()));
    EXPECT_EQ(E_POINTER, object->ActivateAppHost());
    EXPECT_EQ(1, g_factories); // kept on the main thread of the desktop edition

    {
        // With this thread serving as the main one, the worker below does not count as the main
        // thread and must not keep its factory. The count of 1 it sees is the factory kept by the
        // first object.
        RepositorySync::ServingScope serving(RepositorySync::Role::Main);
        std::thread([&] {
            ScopedClass fresh(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
            auto worker = Object();
            EXPECT_EQ(E_POINTER, worker->ForwardToAppHost(nullptr));
            EXPECT_EQ(1, g_factories); // made for the attempt, then dropped
            worker = nullptr;
            ReleaseThreadUtilities();
        }).join();
    }

    // The object is not made anew: the same one that failed above now gets its host.
    AppHostFactory::handsOut = true;
    EXPECT_EQ(S_OK, object->GetAppHostInterface(host.put()));
    EXPECT_TRUE(host);
    EXPECT_EQ(S_OK, object->ActivateAppHost());
    // S_FALSE is what the test's host returns from Forward, so the call has reached it and its
    // status comes back unchanged.
    EXPECT_EQ(S_FALSE, object->ForwardToAppHost(nullptr));
    EXPECT_FALSE(object->EnsureAppHost());

    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(S_FALSE, object->QueryHostObjectA(&none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(S_FALSE, object->QueryHostObjectB(&none));
    EXPECT_EQ(E_POINTER, object->QueryHostObjectB(nullptr));
}

// Sends calls through the object's message face and checks texts, codes and lists, which shows
// that the arguments arrive in the right order.
TEST_F(UtilitiesObjectTest, PassesMessagesOnToOneManager)
{
    auto object = Object();
    IGPMessageManager* messages = object.get();
    BString text;
    EXPECT_EQ(S_OK, messages->GetMessage(800, text.put()));
    // A position of 0 means that the text begins with these words. What follows is left open.
    EXPECT_EQ(0u, text.str().find(L"The value is not a member of the list"));
    BString typed;
    EXPECT_EQ(S_OK, messages->GetMessageOfType(100, 800, typed.put()));
    EXPECT_EQ(text.str(), typed.str());

    EXPECT_EQ(S_OK, messages->AddMessageCode(50, 800));
    EXPECT_EQ(S_OK, messages->MessageRequest16(100, 800, BString(L"roads").get()));
    const auto added = toolrunner::TakeAddedMessages();
    ASSERT_EQ(2u, added.size());
    EXPECT_EQ(50, added[0].type);
    // The argument "roads" has been put into the text of message 800. The plain AddMessageCode
    // before it is entry 0.
    EXPECT_EQ(L"The value is not a member of the list roads.", added[1].text);

    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
    EXPECT_EQ(S_OK, messages->MessageRequest05(100, 800, message.get()));
    LONG code = 0;
    message->get_ErrorCode(&code);
    EXPECT_EQ(800, code);
    ComPtr<IGPMessages> list;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, list));
    EXPECT_EQ(S_OK, messages->MessageRequest07(50, 800, BString(L"a").get(), BString(L"b").get(), list.get()));
    LONG count = 0;
    list->get_Count(&count);
    EXPECT_EQ(1, count);
    EXPECT_EQ(E_NOTIMPL, messages->MessageRequest10());
    EXPECT_EQ(E_NOTIMPL, static_cast<IGPMessageManagerImpl*>(object.get())->MessageImplRequest03());
}

// Each call fails with E_FAIL when no manager can be made, and GetMessage leaves its result alone.
TEST_F(UtilitiesObjectTest, MessagesFailWhenTheManagerCannotBeMade)
{
    ScopedClass refusing(CLSID_GPMessageManager, ScopedClass::Refusing());
    auto object = Object();
    // A bare BSTR and not a BString, since an owning type would later try to free this made-up
    // pointer.
    BSTR untouched = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(E_FAIL, object->GetMessage(800, &untouched));
    EXPECT_EQ(reinterpret_cast<BSTR>(1), untouched);
    EXPECT_EQ(E_FAIL, object->AddMessageCode(100, 800));
    EXPECT_EQ(E_FAIL, object->MessageImplRequest05());
}

// A message manager that counts its objects and tells them apart by the
// number of the object that answers.
std::atomic<int> g_managerObjects{0};
// Returns its own number as the status. Positive values are success codes, so they pass through
// the object like any other answer and tell which manager gave it.
class CountingManager final : public Unknown, public IGPMessageManagerDefaults, public IGPMessageManagerImplDefaults {
    KAVO_INTERFACES(CountingManager, IGPMessageManager, IGPMessageManagerImpl)

public:
    explicit CountingManager(IUnknown* outer) : Unknown(outer), number_(++g_managerObjects) {}
    HRESULT AddMessageCode(LONG, LONG) override { return number_; }
    HRESULT MessageImplRequest03() override { return number_; }

private:
    ~CountingManager() override = default;
    int number_;
};

// The object holds the manager through two pointers, one for each face. A reset of level 0 drops
// the ordinary one, so the next message call makes manager 2, while the internal face still leads
// to manager 1.
TEST_F(UtilitiesObjectTest, AFullResetKeepsTheManagersInternalFace)
{
    ScopedClass counting(CLSID_GPMessageManager, ScopedClass::Plain<CountingManager>());
    g_managerObjects = 0;
    auto object = Object();
    // The internal face first makes the manager and asks it for that face.
    EXPECT_EQ(1, object->MessageImplRequest03());
    EXPECT_EQ(1, object->AddMessageCode(0, 0));
    EXPECT_EQ(1, object->AddMessageCode(0, 0));
    // Three calls over both faces have made a single manager so far.
    EXPECT_EQ(1, g_managerObjects);
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(0));
    EXPECT_EQ(2, object->AddMessageCode(0, 0));
    EXPECT_EQ(1, object->MessageImplRequest03());
}

// The object uses the data element utilities and the in-memory workspace first, so that its
// destructor has something to let go. It runs on its own thread so that its end falls within the
// test.
TEST_F(UtilitiesObjectTest, WritesAShutdownLineAndEndsLeakFree)
{
    std::thread([&] {
        ScopedClass fresh(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
        auto object = Object();
        ComPtr<IDEUtilities> dataElements;
        EXPECT_EQ(S_OK, object->GetDataElementUtilities(dataElements.put()));
        dataElements = nullptr;
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, object->GetInMemoryWorkspace(workspace.put()));
        workspace = nullptr;
        // The last local reference goes before ReleaseThreadUtilities, so the destructor runs
        // inside that call and its output is complete after the join.
        object = nullptr;
        ReleaseThreadUtilities();
    }).join();
    EXPECT_EQ(L"GPUtilities shutdown\n", platform::TakeDebugOutput());
    EXPECT_EQ(0, LiveDataElementDoubles());
    // The one level 0 comes from the destructor, as the test itself calls no reset.
    EXPECT_EQ(std::vector<ULONG>{0}, RecordedDataElementCalls().resetLevels);
}

// At unload the data element utilities' class goes first, taking the
// thread's instance with it; the utilities object that used it must not make
// a new one from its destructor.
TEST_F(UtilitiesObjectTest, MakesNoDataElementUtilitiesAfterTheirClassIsGone)
{
    std::thread([&] {
        ScopedClass fresh(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
        // An optional, so that the class can be taken away in the middle of the test while the
        // utilities object still exists.
        std::optional<ScopedClass> own;
        own.emplace(CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>());
        auto object = Object();
        ComPtr<IDEUtilities> dataElements;
        EXPECT_EQ(S_OK, object->GetDataElementUtilities(dataElements.put()));
        dataElements = nullptr;
        object = nullptr;
        // The instance is alive although the test has let go of its pointer, so its end two lines
        // below is caused by the class going.
        EXPECT_TRUE(DEUtilitiesLiveOnThread());
        own.reset(); // the class row goes; the double's class is back
        EXPECT_FALSE(DEUtilitiesLiveOnThread());
        // The utilities object is destroyed here. Asking for the data element utilities at this
        // point would create a new instance, which the next check would find.
        ReleaseThreadUtilities();
        EXPECT_FALSE(DEUtilitiesLiveOnThread());
    }).join();
    EXPECT_EQ(L"GPUtilities shutdown\n", platform::TakeDebugOutput());
    // A request made from the destructor would have reached the class that is back in place, and
    // its reset would be recorded here.
    EXPECT_TRUE(RecordedDataElementCalls().resetLevels.empty());
    EXPECT_EQ(0, LiveDataElementDoubles());
}

} // namespace
