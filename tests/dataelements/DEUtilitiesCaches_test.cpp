// The per-thread caches of the data element utilities object: the command
// codes inside and outside the newer product line, the workspace cache on
// worker and main threads over real data, the opened datasets, and the
// commands that reach every document-model thread.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/RepositorySync.h"

#include "support/DataFixtures.h"

#include "com/sync.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "elemfound/GPDataType.h"
#include "toolrunner/GPMessage.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// One row of the command-code table: the codes are sent in order to one new object, statuses holds
// the result expected from each of them, and the last three fields describe the state after the
// final code only.
struct CodeScenario {
    const char* what;
    bool vyn;
    std::vector<LONG> codes;
    std::vector<HRESULT> statuses;
    bool nameCaching;
    bool noNameCaching;
    LONG depth;
};

TEST_F(DEUtilitiesTest, CacheCommandsNestSwitchAndAnswerByCode)
{
    // The starting depth depends on the product line: 1 outside it, 0 inside. Outside, 200, -200,
    // -200 therefore moves the depth 1, 2, 1, 0, and only the step that reaches 0 answers S_OK.
    // Inside, 200, 200, -200, -200 moves it 0, 1, 2, 1, 0, with S_OK for the first opening and the
    // last closing. A single -200 inside goes on to -1 rather than stopping at 0.
    const CodeScenario scenarios[] = {
        {"outside: the built-in level closes", false, {-200}, {S_OK}, true, false, 0},
        {"outside: a second level", false, {200, -200, -200}, {S_FALSE, S_FALSE, S_OK}, true, false, 0},
        {"inside: two levels", true, {200, 200, -200, -200}, {S_OK, S_FALSE, S_FALSE, S_OK}, true, false, 0},
        {"inside: below zero", true, {-200}, {S_OK}, true, false, -1},
        {"no-name caching on twice", true, {100, 100}, {S_OK, S_FALSE}, true, true, 0},
        {"bracket forces no-name caching off", true, {300, 100, -300}, {S_OK, S_OK, S_OK}, true, false, 0},
        {"bracket restores it", true, {100, 300, -300}, {S_OK, S_OK, S_OK}, true, true, 0},
        {"101 inside a nesting", false, {101}, {S_FALSE}, true, true, 1},
        {"101 outside a nesting", true, {101, 101}, {S_OK, S_FALSE}, true, true, 0},
        {"-101 inside a nesting", false, {-101}, {S_OK}, false, false, 1},
        {"102 inside a nesting", false, {100, 102}, {S_OK, S_OK}, true, false, 1},
        {"666 then -666", true, {666, -666}, {S_OK, S_OK}, false, false, 0},
        {"-666 with caching on", true, {-101, -666}, {S_OK, S_OK}, true, false, 0},
        {"other codes", true, {1, 2, 0, -1, -999, -1000, -1001, -1002, -2001}, {S_OK, S_OK, S_OK, S_OK, S_OK, S_OK,
                                                                             S_OK, S_OK, S_OK}, true, false, 0},
    };
    for (const CodeScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        // The product line has to be chosen before Fresh, because the object created there starts
        // with the nesting depth of the line that is set at that moment.
        SetRunningInVyn(scenario.vyn);
        auto impl = Fresh();
        std::vector<HRESULT> statuses;
        for (const LONG code : scenario.codes)
            statuses.push_back(impl->ClearDatasetCache(code));
        // Comparing the whole vectors checks the number and the order of the answers as well as
        // their values.
        EXPECT_EQ(scenario.statuses, statuses);
        const DEUtilities::CacheState state = Object(impl.get())->State();
        EXPECT_EQ(scenario.nameCaching, state.nameCaching);
        EXPECT_EQ(scenario.noNameCaching, state.noNameCaching);
        EXPECT_EQ(scenario.depth, state.nestingDepth);
    }
    VARIANT_BOOL enabled = VARIANT_TRUE;
    // Starts at 9 so that the 0 expected below can only come from the call writing it.
    SHORT second = 9;
    auto impl = Fresh();
    impl->ClearDatasetCache(666);
    EXPECT_EQ(S_OK, impl->get_CachingEnabled(&enabled, &second));
    EXPECT_EQ(VARIANT_FALSE, enabled);
    EXPECT_EQ(0, second);
    EXPECT_EQ(E_POINTER, impl->get_CachingEnabled(nullptr, &second));
    // VARIANT_TRUE is -1, so a plain 1 is accepted with S_OK but leaves caching off, as code 666
    // left it.
    EXPECT_EQ(S_OK, impl->put_CachingEnabled(1)) << "only -1 switches it on";
    impl->get_CachingEnabled(&enabled, nullptr);
    EXPECT_EQ(VARIANT_FALSE, enabled);
}

// What each code empties, in the newer product line or not: the name
// caches and the opened datasets, filled before each code.
TEST_F(DEUtilitiesTest, CodesEmptyTheNameCachesAndOpenedDatasetsTheyName)
{
    // One code with the conditions it runs under. namesKept covers both name caches, the one with
    // names and the one without, while openedKept covers the opened datasets.
    struct Row {
        bool vyn;
        LONG code;
        bool disableFirst;
        bool namesKept;
        bool openedKept;
    };
    // The same code can act differently by product line and by whether caching is on. Code -1
    // drops nothing while caching is on; with caching off it drops names and opened datasets
    // inside the newer line, but only the names outside it. Code 2 leaves everything outside and
    // drops just the opened datasets inside.
    const Row rows[] = {
        {true, -1, false, true, true},   {true, -1, true, false, false}, {false, -1, true, false, true},
        {false, 2, false, true, true},   {true, 2, false, true, false},  {false, 1, false, false, false},
        {false, 0, false, false, true},  {true, 0, false, false, false}, {true, 200, false, false, false},
        {true, -200, false, false, true}, {true, -2001, false, false, false},
    };
    auto workspace = NewWorkspaceDouble(1);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "code " << row.code << (row.vyn ? " inside" : " outside"));
        // Only worker threads keep opened datasets outside the newer line.
        std::thread([&] {
            SetRunningInVyn(row.vyn);
            // The outer thread takes the main role and holds it until the inner thread is joined,
            // so the inner thread, which does the work, counts as a worker.
            RepositorySync::ServingScope main(RepositorySync::Role::Main);
            std::thread([&] {
                auto impl = Impl();
                DEUtilities* object = Object(impl.get());
                if (row.disableFirst)
                    impl->put_CachingEnabled(VARIANT_FALSE);
                object->RecordPathNames(L"k", nullptr);
                object->RecordPathWithoutNames(L"n");
                // Caching is on while the opened dataset is added, whatever the row says, and is
                // switched off again afterwards for rows with disableFirst. The code under test
                // then meets a filled cache with caching off.
                impl->put_CachingEnabled(VARIANT_TRUE);
                object->AddToOpenedDatasetCache(L"/d/x.gdb", workspace.get());
                if (row.disableFirst)
                    impl->put_CachingEnabled(VARIANT_FALSE);
                // The code must start from a filled cache, or an expected count of 0 afterwards
                // would prove nothing.
                ASSERT_EQ(1u, object->State().openedDatasets);
                impl->ClearDatasetCache(row.code);
                EXPECT_EQ(row.namesKept ? 1u : 0u, object->State().pathNames);
                EXPECT_EQ(row.namesKept ? 1u : 0u, object->State().pathNoNames);
                EXPECT_EQ(row.openedKept ? 1u : 0u, object->State().openedDatasets);
                // The pointer is let go before the factory drops its instance, and both happen on
                // the thread that created the object, because each thread has its own.
                impl.reset();
                factory_->ReleaseInstance();
            }).join();
        }).join();
    }
}

// The levels are called from 2 down to 0, so each step shows what the lower number drops in
// addition. Level 2 leaves the held workspace, level 1 drops it together with the opened workspace
// but keeps the path entries, and level 0 drops those too.
TEST_F(DEUtilitiesTest, ResetLevelsDropWhatTheyName)
{
    auto workspace = NewWorkspaceDouble(1);
    auto impl = Impl();
    DEUtilities* object = Object(impl.get());
    object->AddToOpenedDatasetCache(L"/d/x.gdb", workspace.get());
    // The path object and the layer file member share the key P but sit in separate caches with
    // separate counts.
    object->RecordPathObject(L"P", workspace.get());
    object->RecordLayerFileMember(L"P", L"CIMPATH=map/layer.json");
    object->RecordHeldWorkspace(workspace.get());
    EXPECT_EQ(S_OK, impl->ResetCaches(2));
    EXPECT_EQ(1u, object->State().heldWorkspaces);
    EXPECT_EQ(S_OK, impl->ResetCaches(1));
    EXPECT_EQ(0u, object->State().heldWorkspaces);
    EXPECT_EQ(1u, object->State().pathObjects);
    EXPECT_EQ(1u, object->State().layerFileMembers);
    EXPECT_EQ(0u, object->State().openedDatasets) << "the refresh drops workspaces from the opened datasets";
    EXPECT_EQ(S_OK, impl->ResetCaches(0));
    EXPECT_EQ(0u, object->State().pathObjects);
    EXPECT_EQ(0u, object->State().layerFileMembers);
}

TEST_F(DEUtilitiesTest, PathCacheEntriesAreFoundByTheirExactKey)
{
    auto workspace = NewWorkspaceDouble(1);
    auto impl = Impl();
    Object(impl.get())->RecordPathObject(L"C:\\Maps\\a.lyrx", workspace.get());
    BString exact(L"C:\\Maps\\a.lyrx"), other(L"c:\\maps\\A.lyrx");
    ComPtr<IUnknown> found;
    EXPECT_EQ(S_OK, impl->FindPathCacheEntry(exact.get(), found.put()));
    // Both sides are queried for IUnknown first, since COM guarantees equal pointers for the same
    // object only through that interface.
    EXPECT_EQ(QueryAs<IUnknown>(workspace.get()), QueryAs<IUnknown>(found.get()));
    // A key that differs only in letter case is a miss here, unlike in the workspace cache. A miss
    // still answers S_OK, so a caller has to look at the returned pointer and not at the status.
    EXPECT_EQ(S_OK, impl->FindPathCacheEntry(other.get(), found.put()));
    EXPECT_FALSE(found);
    EXPECT_EQ(E_POINTER, impl->FindPathCacheEntry(exact.get(), nullptr));
}

// A workspace of real data, opened by its factory.
ComPtr<IWorkspace> OpenWorkspace(REFCLSID factoryClass, const std::wstring& path)
{
    ComPtr<IWorkspaceFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(factoryClass, factory));
    ComPtr<IWorkspace> workspace;
    BString text(path);
    if (factory) {
        EXPECT_EQ(S_OK, factory->OpenFromFile(text.get(), 0, workspace.put()));
    }
    return workspace;
}

TEST_F(DEUtilitiesTest, WorkspaceCacheKeepsWorkerThreadsRealWorkspacesUpToItsLimit)
{
    // Set before any object is created, so that both the main thread's object and this thread's
    // object work by the rules outside the newer product line.
    SetRunningInVyn(false);
    const SampleData& samples = Samples();
    auto geodatabase = OpenWorkspace(CLSID_FileGDBWorkspaceFactory, samples.fileGdb);
    auto shapes = OpenWorkspace(CLSID_ShapefileWorkspaceFactory, samples.shapeFolder);
    ASSERT_TRUE(geodatabase && shapes);

    // With another thread serving as main, the test's own thread counts as a worker, and Impl
    // called here returns a worker's object. The main thread is stopped and joined when this
    // variable goes out of scope.
    ServedMainThread main(factory_);

    // On the main thread nothing is kept.
    BString path(samples.fileGdb);
    // Starts with a status the call is not expected to return, so a work item that did not run
    // would show up in the check below.
    HRESULT onMain = E_UNEXPECTED;
    RepositorySync::ExecuteMain([&] {
        // Impl is called inside the work item and so returns the main thread's own object, not the
        // one the test thread uses further down.
        onMain = Impl()->AddDatasetToCache(path.get(), geodatabase.get());
        return S_OK;
    });
    EXPECT_EQ(S_FALSE, onMain);

    auto impl = Impl();
    EXPECT_EQ(E_POINTER, impl->AddDatasetToCache(path.get(), nullptr));
    BString folder(samples.shapeFolder);
    EXPECT_EQ(S_FALSE, impl->AddDatasetToCache(folder.get(), shapes.get())) << "folders of type 0 are not kept";
    EXPECT_EQ(S_OK, impl->AddDatasetToCache(path.get(), geodatabase.get()));
    auto another = NewWorkspaceDouble(1);
    // A path that is already kept answers S_OK without replacing its entry: the lookups below
    // still return the geodatabase and not this second workspace.
    EXPECT_EQ(S_OK, impl->AddDatasetToCache(path.get(), another.get())) << "already kept";

    // Found again in other letter case and through another spelling of the
    // same absolute path; a miss clears the out.
    std::wstring upper = samples.fileGdb;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    BString other(upper);
    ComPtr<IUnknown> found;
    EXPECT_EQ(S_OK, impl->FindCachedDataset(other.get(), found.put()));
    EXPECT_EQ(QueryAs<IUnknown>(geodatabase.get()), QueryAs<IUnknown>(found.get()));
    // Puts a "." step between the folder and the file name, so /a/x.gdb is looked up as
    // /a/./x.gdb. It has to lead to the same entry once the path is made absolute.
    const std::filesystem::path spelled = std::filesystem::path(samples.fileGdb).parent_path() / "." /
                                          std::filesystem::path(samples.fileGdb).filename();
    BString dotted(spelled.wstring());
    EXPECT_EQ(S_OK, impl->FindCachedDataset(dotted.get(), found.put()));
    BString missing(L"/nowhere/x.gdb");
    // A non-null value that owns no reference. It is there to be overwritten: a failed lookup must
    // set the out pointer to null and not leave the caller with an old value.
    IUnknown* stale = reinterpret_cast<IUnknown*>(impl.get());
    EXPECT_EQ(E_FAIL, impl->FindCachedDataset(missing.get(), &stale));
    EXPECT_EQ(nullptr, stale);

    // Ten workspaces at most.
    for (int i = 1; i < 10; ++i) {
        BString more(L"/d/" + std::to_wstring(i) + L".gdb");
        EXPECT_EQ(S_OK, impl->AddDatasetToCache(more.get(), geodatabase.get()));
    }
    BString eleventh(L"/d/eleventh.gdb");
    EXPECT_EQ(S_FALSE, impl->AddDatasetToCache(eleventh.get(), geodatabase.get()));

    // Releasing the object drops every entry that holds it.
    EXPECT_EQ(S_OK, impl->ReleaseCachedObject(geodatabase.get()));
    EXPECT_EQ(0u, Object(impl.get())->State().openWorkspaces);
    EXPECT_EQ(S_FALSE, impl->ReleaseCachedObject(geodatabase.get()));
    EXPECT_EQ(E_POINTER, impl->ReleaseCachedObject(nullptr));

}

// Removing a path has to reach further than the path entry itself: the workspace found there must
// also leave the held list and the held workspace records, or they would keep the deleted data's
// workspace alive.
TEST_F(DEUtilitiesTest, RemovingACachedPathForgetsItsWorkspace)
{
    auto workspace = NewWorkspaceDouble(1);
    auto impl = Impl();
    BString path(L"/d/x.gdb");
    ASSERT_EQ(S_OK, impl->AddDatasetToCache(path.get(), workspace.get()));
    IArray* list = Object(impl.get())->heldWorkspaceList();
    ASSERT_NE(nullptr, list);
    // The workspace is placed in the public list and in the internal records separately, because
    // the two are checked separately after the removal.
    list->Add(workspace.get());
    Object(impl.get())->RecordHeldWorkspace(workspace.get());
    // S_FALSE reports that a cached workspace was removed, S_OK that there was nothing under the
    // path. The repeated call at the end of the test shows the second case.
    EXPECT_EQ(S_FALSE, impl->RemoveCachedPath(path.get()));
    LONG count = -1;
    list->get_Count(&count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(0u, Object(impl.get())->State().heldWorkspaces);
    ComPtr<IUnknown> found;
    EXPECT_EQ(E_FAIL, impl->FindCachedDataset(path.get(), found.put())) << "deleted data is not found again";
    EXPECT_EQ(S_OK, impl->RemoveCachedPath(path.get()));
}

// Of three elements two are the same object, one of them added through its IUnknown pointer.
// Removal has to compare identity and continue after the first match, leaving a count of 1. With
// no match left it answers S_FALSE.
TEST_F(DEUtilitiesTest, RemoveHeldWorkspaceRemovesEveryElementOfTheObject)
{
    auto workspace = NewWorkspaceDouble(1);
    auto other = NewWorkspaceDouble(1);
    auto impl = Impl();
    IArray* list = Object(impl.get())->heldWorkspaceList();
    list->Add(workspace.get());
    list->Add(other.get());
    list->Add(QueryAs<IUnknown>(workspace.get()).get());
    EXPECT_EQ(S_OK, impl->RemoveHeldWorkspace(workspace.get()));
    LONG count = 0;
    list->get_Count(&count);
    EXPECT_EQ(1, count);
    EXPECT_EQ(S_FALSE, impl->RemoveHeldWorkspace(workspace.get()));
}

// A data type whose check of any candidate reports an error, or no message.
class CheckingType final : public Unknown, public IGPDataType {
    KAVO_INTERFACES(CheckingType, IGPDataType)

public:
    explicit CheckingType(bool error) : Unknown(nullptr), error_(error) {}
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_DisplayName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_ControlCLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_HelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HelpContext(LONG*) override { return E_NOTIMPL; }
    HRESULT get_MetadataFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateValue(BSTR, IGPValue**) override { return E_NOTIMPL; }
    // The call succeeds either way and the verdict lies in the message: a null message accepts the
    // candidate, a message of type 100 refuses it. The out pointer is cleared first, so it is also
    // null if the message object cannot be created.
    HRESULT ValidateDataType(IGPDataType*, IGPMessage** message) override
    {
        CLEAR_OUT_OR_RETURN(message);
        if (!error_)
            return S_OK;
        ComPtr<IGPMessage> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, made));
        made->put_Type(100);
        *message = made.detach();
        return S_OK;
    }
    HRESULT ValidateValue(IGPValue*, IGPDomain*, IGPMessage**) override { return E_NOTIMPL; }

private:
    ~CheckingType() override = default;
    bool error_;
};

// A dataset of a type code, in no workspace.
class DatasetDouble final : public Unknown, public IDataset {
    KAVO_INTERFACES(DatasetDouble, IDataset)

public:
    DatasetDouble() : Unknown(nullptr) {}
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 5;
        return S_OK;
    }
    // Fails with a cleared out pointer, which makes the opened-dataset cache store and find a
    // dataset that cannot name its workspace.
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        return E_FAIL;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    ~DatasetDouble() override = default;
};

// A hit needs a matching path, regardless of letter case, and a data type that raises no error. A
// null type skips the second condition.
TEST_F(DEUtilitiesTest, OpenedDatasetsAreFoundByPathWhenTheirTypeFits)
{
    auto dataset = ComPtr<IDataset>::attach(new DatasetDouble());
    auto fits = ComPtr<IGPDataType>::attach(new CheckingType(false));
    auto refuses = ComPtr<IGPDataType>::attach(new CheckingType(true));
    auto impl = Impl();
    DEUtilities* object = Object(impl.get());
    object->AddToOpenedDatasetCache(L"/d/x.gdb/Roads", dataset.get());
    ComPtr<IDataset> found;
    EXPECT_TRUE(object->FindInOpenedDatasetCache(L"/D/X.gdb/roads", nullptr, found.put()));
    EXPECT_EQ(dataset, found);
    EXPECT_TRUE(object->FindInOpenedDatasetCache(L"/d/x.gdb/Roads", fits.get(), found.put()));
    // The path matches but the type refuses the dataset, so the lookup is a miss and the pointer
    // filled by the previous call has to end up empty.
    EXPECT_FALSE(object->FindInOpenedDatasetCache(L"/d/x.gdb/Roads", refuses.get(), found.put()));
    EXPECT_FALSE(found);
    EXPECT_FALSE(object->FindInOpenedDatasetCache(L"/d/x.gdb/Rivers", nullptr, found.put()));
    // The entry was found a few lines above, so this miss comes from caching being off and not
    // from an empty cache.
    impl->put_CachingEnabled(VARIANT_FALSE);
    EXPECT_FALSE(object->FindInOpenedDatasetCache(L"/d/x.gdb/Roads", nullptr, found.put()));
}

TEST_F(DEUtilitiesTest, OpenedDatasetsKeepPlainPathsUpToTheLimitAndMatchTheirType)
{
    auto workspace = NewWorkspaceDouble(1);
    auto impl = Impl();
    DEUtilities* object = Object(impl.get());
    object->AddToOpenedDatasetCache(L"CIMDATA=x", workspace.get());
    object->AddToOpenedDatasetCache(L"/d/t.parquet", workspace.get());
    EXPECT_EQ(0u, object->State().openedDatasets);
    // A database-qualified name takes two of the three places, one for the full path and one for
    // the table name alone. The next path brings the count to three, and after a further one it is
    // still three.
    object->AddToOpenedDatasetCache(L"/d/db.owner.Parcels", workspace.get());
    EXPECT_EQ(2u, object->State().openedDatasets) << "the qualified path and its table name";
    object->AddToOpenedDatasetCache(L"/d/a.gdb", workspace.get());
    object->AddToOpenedDatasetCache(L"/d/b.gdb", workspace.get());
    EXPECT_EQ(3u, object->State().openedDatasets) << "the newer line keeps three";

    // Removing by location drops what lies under the folder.
    BString folder(L"/d");
    EXPECT_EQ(S_OK, impl->RemoveCacheByLocation(folder.get()));
    EXPECT_EQ(0u, object->State().openedDatasets);
    // While caching is suspended an add is ignored without an error.
    EXPECT_EQ(S_OK, impl->put_CachingSuspended(VARIANT_TRUE));
    object->AddToOpenedDatasetCache(L"/d/a.gdb", workspace.get());
    EXPECT_EQ(0u, object->State().openedDatasets);
}

TEST_F(DEUtilitiesTest, CacheClearingReachesEveryOtherDocumentModelThreadOnce)
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<RepositorySync::ServingScope*> scopes;
    std::vector<DWORD> ids;
    // Body of each serving thread. The scope lives on the thread's own stack, so the pointer put
    // in the list is valid only until Serve returns, which happens after Stop. The thread's
    // instance is released last, on the thread that owns it.
    const auto serve = [&](RepositorySync::Role role) {
        RepositorySync::ServingScope scope(role);
        {
            std::lock_guard held(lock);
            scopes.push_back(&scope);
            ids.push_back(GetCurrentThreadId());
        }
        changed.notify_all();
        scope.Serve();
        factory_->ReleaseInstance();
    };
    std::thread main(serve, RepositorySync::Role::Main);
    {
        std::unique_lock held(lock);
        // The predicate covers the case where the thread has registered before the wait begins and
        // its notification is already past.
        changed.wait(held, [&] { return scopes.size() == 1; });
    }
    // The document-model threads start only after the main thread has registered, so the first id
    // is the main thread's and the last belongs to a document-model thread, whichever of the two
    // registers later.
    std::thread first(serve, RepositorySync::Role::DocumentModel);
    std::thread second(serve, RepositorySync::Role::DocumentModel);
    {
        std::unique_lock held(lock);
        changed.wait(held, [&] { return scopes.size() == 3; });
    }

    // Every document-model thread has an object with names in its caches.
    RepositorySync::ExecuteAll([] {
        Object(Impl().get())->RecordPathNames(L"k", nullptr);
        return S_OK;
    });
    // The main thread asks: its own object is cleared directly, each other
    // thread's once through the work item.
    RepositorySync::ExecuteMain([] { return Impl()->ClearDatasetCache(-2000); });
    // Two requests per thread: one from filling the caches above and one from the clearing. On the
    // main thread the second is the Impl call in its work item, on the others it is the clearing
    // work item. A third would mean that a thread was reached twice.
    for (const DWORD id : ids)
        EXPECT_EQ(2, factory_->RequestsOn(id)) << "thread " << id;
    std::size_t left = 99;
    RepositorySync::ExecuteAll([&] {
        left = std::min(left, Object(Impl().get())->State().pathNames);
        return S_OK;
    });
    EXPECT_EQ(0u, left);

    // A thread whose object cannot be had is passed over.
    factory_->RefuseOn(ids.back());
    EXPECT_EQ(S_OK, Impl()->ClearDatasetCache(-2000));

    // Serve returns only after Stop, so joining a thread before stopping it would wait forever.
    for (auto* scope : scopes)
        scope->Stop();
    main.join();
    first.join();
    second.join();
}

TEST_F(DEUtilitiesTest, RemovingByLocationOnEveryThreadDeletesOnlyTheParquetSideFile)
{
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs that happen at the same time apart.
    const fs::path folder = fs::temp_directory_path() / ("de-parquet-" + std::to_string(::getpid()));
    // The side file of a dataset is its full name plus .sqlite, so t.parquet belongs with
    // t.parquet.sqlite. Here a folder takes that name, with t.sqlite beside it as the file that
    // must survive.
    fs::create_directories(folder / "t.parquet.sqlite");
    std::ofstream(folder / "t.sqlite") << "x";
    std::ofstream(folder / "u.parquet.sqlite") << "x";
    // The side file name of v.parquet is a link to t.sqlite, so following it would delete a file
    // that belongs to something else.
    fs::create_symlink(folder / "t.sqlite", folder / "v.parquet.sqlite");

    auto impl = Impl();
    DEUtilities* object = Object(impl.get());
    // A folder where the side file belongs is left alone, and so is the
    // base-name file beside it once a folder stands at the first name.
    object->RemoveCacheByLocationAllThreads((folder / "t.parquet").wstring(), true);
    EXPECT_TRUE(fs::is_directory(folder / "t.parquet.sqlite"));
    EXPECT_TRUE(fs::exists(folder / "t.sqlite"));
    object->RemoveCacheByLocationAllThreads((folder / "u.parquet").wstring(), false);
    EXPECT_TRUE(fs::exists(folder / "u.parquet.sqlite")) << "nothing happens without the flag";
    object->RemoveCacheByLocationAllThreads((folder / "u.parquet").wstring(), true);
    EXPECT_FALSE(fs::exists(folder / "u.parquet.sqlite"));
    object->RemoveCacheByLocationAllThreads((folder / "v.parquet").wstring(), true);
    EXPECT_TRUE(fs::is_symlink(folder / "v.parquet.sqlite")) << "a link is not followed or removed";
    EXPECT_TRUE(fs::exists(folder / "t.sqlite"));
    fs::remove_all(folder);
}

} // namespace
