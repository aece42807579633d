// Closing workspaces on the document-model threads, on files GDAL writes:
// after a disconnect nothing of the process holds the file, which then
// reopens as it is now; and the portal's federated server without a portal.
#include "com/PlatformObject.h"
#include "com/utf8.h"
#include "dataelements/RepositorySync.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StringArrayObject.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceConnections.h"
#include "storefound/WorkspaceVersioning.h"
#include "support/GdalLayers.h"
#include "support/TemporaryFolders.h"
#include "support/ScopedClass.h"
#include "support/ServingThreads.h"
#include "support/UtilitiesObjectFixture.h"
#include "viewfound/RepositorySync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// The descriptors of this process that reach the file.
int OpenDescriptors(const fs::path& file)
{
    std::error_code error;
    // The kernel reports each descriptor as a link to an absolute, resolved path, so the file's
    // own path is resolved the same way before comparing. The weak form also accepts a path whose
    // last part does not exist.
    const fs::path target = fs::weakly_canonical(file, error);
    int count = 0;
    // The error code overload ends the loop at once where the directory cannot be read, and the
    // result is then 0. Both tests that expect 0 therefore first assert a count above 0 for a file
    // that is held open.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code link;
        // A descriptor can close between the listing and this read. The read stands left of the
        // &&, so the link error is set before it is tested, and an entry that failed is not
        // counted.
        if (fs::read_symlink(entry.path(), link) == target && !link)
            ++count;
    }
    return count;
}


// What the doubles saw: the threads that opened the name and refreshed.
struct Seen {
    // Guards the set below, which several threads fill at once. The counters are atomic and need
    // no lock.
    std::mutex lock;
    // A set keeps one entry per thread however often that thread opens the name, so its size is
    // the number of distinct threads.
    std::set<std::thread::id> opened;
    std::atomic<int> refreshes{0};
    std::atomic<int> categoryWrites{0};
};

// A workspace double that does nothing but count its refreshes in the shared Seen. It keeps a
// reference, so the Seen must outlive each workspace made over it.
class RefreshCounter final : public platform::PlatformObject<IWorkspace, IWorkspaceRefresh> {
public:
    explicit RefreshCounter(Seen& seen) : seen_(seen) {}
    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        *factory = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    // The same text the test gives to its CountingName, so the name and the workspace it opens
    // agree on their path.
    HRESULT get_PathName(BSTR* path) override { return BString(L"/d/counted.gdb").copy_to(path); }
    HRESULT Refresh() override
    {
        ++seen_.refreshes;
        return S_OK;
    }
    HRESULT put_RefreshSwitch(VARIANT_BOOL) override { return S_OK; }

private:
    Seen& seen_;
};

// A workspace name that opens a counting workspace on whichever thread asks.
class CountingName final : public platform::PlatformObject<IWorkspaceName, IName> {
public:
    CountingName(Seen& seen, std::wstring path) : seen_(seen), path_(std::move(path)) {}
    HRESULT get_PathName(BSTR* path) override { return BString(path_).copy_to(path); }
    HRESULT put_PathName(BSTR) override { return E_NOTIMPL; }
    HRESULT put_WorkspaceFactoryProgID(BSTR) override { return E_NOTIMPL; }
    // Reading gives "kept" and put_Category expects that very text back, so a caller that writes
    // the category has to write what it read.
    HRESULT get_Category(BSTR* category) override { return BString(L"kept").copy_to(category); }
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override
    {
        *factory = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        *properties = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceFactoryProgID(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Category(BSTR category) override
    {
        EXPECT_STREQ(L"kept", category);
        // Counts writes per name, not per thread: the test expects a single write although three
        // threads open the name.
        ++seen_.categoryWrites;
        return S_OK;
    }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
    HRESULT Open(IUnknown** object) override
    {
        {
            // Open runs on several threads, so the insert is locked. The inner block ends the lock
            // before the workspace is made.
            std::lock_guard held(seen_.lock);
            seen_.opened.insert(std::this_thread::get_id());
        }
        *object = static_cast<IWorkspace*>(new RefreshCounter(seen_));
        return S_OK;
    }

private:
    Seen& seen_;
    std::wstring path_;
};

// Gives each test a temporary folder of its own, so that a path written by one test is not one
// that another test's workspaces were opened on.
class DisconnectTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        folder_ = NewTemporaryFolder("disconnect-");
    }
    void TearDown() override
    {
        // With an error code a removal that fails does not throw out of the teardown, and the base
        // class still gets its turn after it.
        std::error_code error;
        fs::remove_all(folder_, error);
        UtilitiesObjectTest::TearDown();
    }
    fs::path Write(const char* driver, const std::string& file)
    {
        const fs::path path = folder_ / fs::path(file);
        // One point layer, "parcels", with a text field and a single feature at (1, 2). The worker
        // test opens the table by this name, so the two must change together.
        WriteLayers(driver, path.string(), {{"parcels", wkbPoint, {{"owner", OFTString}}, {"POINT (1 2)"}}});
        return path;
    }
    // The calling thread's kept instance of a connection file's workspace.
    static ComPtr<IUnknown> Held(const fs::path& file)
    {
        // Asks the factory's lookup for the workspace, with a property set that carries just the
        // "DATABASE" path. ASSERT macros need a void function, so failures are reported with
        // EXPECT here and the caller has to check the pointer for null.
        ComPtr<IWorkspaceFactoryLookup> lookup;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GeodatabaseWorkspaceFactory, lookup));
        ComPtr<IPropertySet> properties;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, properties));
        BString key(L"DATABASE");
        EXPECT_EQ(S_OK, properties->SetProperty(key.get(), Variant::FromString(Wide(file)).get()));
        ComPtr<IUnknown> workspace;
        EXPECT_EQ(S_OK, lookup->OpenedWorkspace(properties.get(), 0, workspace.put()));
        return workspace;
    }
    // Reads the path's bytes as UTF-8, which keeps names such as "été" intact on the way to a
    // BSTR.
    static std::wstring Wide(const fs::path& file) { return WideFromUtf8(file.string()); }
    fs::path folder_;
};

// The file name carries accents, spaces, a hash sign and quotes, so a step that treats it as a URL
// or as SQL text without escaping would lose the file.
TEST_F(DisconnectTest, AWorkspaceNameLetsGoOfTheFileOnEveryHolder)
{
    const fs::path file = Write("SQLite", "été parcels #1 'x'.geodatabase");
    ComPtr<IUnknown> held = Held(file);
    ASSERT_TRUE(held);
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, held.query<IDataset>()->get_FullName(name.put()));
    // The test's own pointer goes first. Descriptors still counted after this belong to another
    // holder, and that holder is what the disconnect has to reach.
    held = nullptr;
    ASSERT_GT(OpenDescriptors(file), 0) << "the thread's factory keeps the workspace";

    EXPECT_EQ(S_OK, Object()->DisconnectWorkspace(name.get()));
    EXPECT_EQ(0, OpenDescriptors(file));

    // Replaced on disk, the file opens fresh: the new one's table is found.
    fs::rename(file, folder_ / "moved.geodatabase");
    // The new file at the old path has "owners" and no "parcels". A workspace still bound to the
    // moved file would not find "owners", so the successful open further down proves a fresh one.
    WriteLayers("SQLite", file.string(), {{"owners", wkbNone, {{"name", OFTString}}, {}}});
    auto tables = Held(file).query<IFeatureWorkspace>();
    ASSERT_TRUE(tables);
    ComPtr<ITable> table;
    // "main" is the schema name SQLite gives the database a connection was opened on.
    BString owners(L"main.owners");
    EXPECT_EQ(S_OK, tables->OpenTable(owners.get(), table.put()));
}

TEST_F(DisconnectTest, AWorkspaceNameIsClosedOnEachDocumentModelThreadUnlessItsDataIsMissing)
{
    // The threads must be serving before the disconnect, because the name is opened and refreshed
    // on them.
    ServingThreads threads;
    Seen seen;
    auto name = ComPtr<CountingName>::attach(new CountingName(seen, L"/d/counted.gdb"));
    ComPtr<GPUtilities> utilities = Object();
    // The class reaches IUnknown through both of its interfaces, so the cast names the one to
    // convert through.
    EXPECT_EQ(S_OK, utilities->DisconnectWorkspace(static_cast<IWorkspaceName*>(name.get())));
    // Three serving threads give three distinct openers and three refreshes, one each. The calling
    // thread is not among them.
    EXPECT_EQ(3u, seen.opened.size());
    EXPECT_FALSE(seen.opened.count(std::this_thread::get_id()));
    EXPECT_EQ(3, seen.refreshes.load());
    EXPECT_EQ(1, seen.categoryWrites.load());

    ASSERT_EQ(S_OK, utilities->AddNonExistDataPathname(L"/d/counted.gdb"));
    // A second Seen starts from zero, so anything counted in it comes from the second call alone.
    // The path is the one just listed as nonexistent, and the call still succeeds without opening
    // the name.
    Seen none;
    auto missing = ComPtr<CountingName>::attach(new CountingName(none, L"/d/counted.gdb"));
    EXPECT_EQ(S_OK, utilities->DisconnectWorkspace(static_cast<IWorkspaceName*>(missing.get())));
    EXPECT_TRUE(none.opened.empty());
    EXPECT_EQ(0, none.categoryWrites.load());
}

TEST_F(DisconnectTest, APlainWorkspaceOrNothingIsLeftAlone)
{
    const fs::path file = Write("GPKG", "plain.gpkg");
    ComPtr<GPUtilities> utilities = Object();
    // Null is accepted as nothing to do, not refused as a bad pointer.
    EXPECT_EQ(S_OK, utilities->DisconnectWorkspace(nullptr));
    ComPtr<IWorkspaceFactory> factory;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
    BString path(Wide(file));
    ComPtr<IWorkspace> workspace;
    // The workspace is opened directly and kept by this test, then passed as an object: neither a
    // name nor a list of paths.
    ASSERT_EQ(S_OK, factory->OpenFromFile(path.get(), 0, workspace.put()));
    EXPECT_EQ(S_OK, utilities->DisconnectWorkspace(workspace.get()));
    // The test still holds the workspace, so a count of 0 here would mean it had been closed under
    // its holder.
    EXPECT_GT(OpenDescriptors(file), 0);
}

TEST_F(DisconnectTest, ConnectionFilesAreEndedAndOpenAgainOnUse)
{
    const fs::path first = Write("SQLite", "first one.geodatabase");
    const fs::path second = Write("SQLite", "second.geodatabase");
    // Unlike the first test, these pointers stay alive across the disconnect. A count of 0
    // afterwards therefore shows that the files were closed beneath live instances, not that the
    // instances were released.
    ComPtr<IUnknown> held[2];
    const fs::path files[2] = {first, second};
    ComPtr<IStringArray> list;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, list));
    for (int i = 0; i < 2; ++i) {
        held[i] = Held(files[i]);
        BString text(Wide(files[i]));
        // The list carries plain path texts, so the disconnect has to find the open workspaces
        // from the paths.
        ASSERT_EQ(S_OK, list->Add(text.get()));
    }
    ASSERT_GT(OpenDescriptors(first), 0);

    EXPECT_EQ(S_OK, Object()->DisconnectWorkspace(list.get()));
    EXPECT_EQ(0, OpenDescriptors(first));
    EXPECT_EQ(0, OpenDescriptors(second));

    // The thread's kept instance opens its file again when next used.
    auto names = held[0].query<IWorkspace>();
    ComPtr<IEnumDatasetName> found;
    // Listing the datasets needs the data, so it makes the old instance open its file again
    // without a new lookup.
    EXPECT_EQ(S_OK, names->get_DatasetNames(kavoDTAny, found.put()));
    EXPECT_GT(OpenDescriptors(first), 0);
}

// A worker's utilities object while the document-model threads serve.
void OnWorker(const std::function<void(IGPUtilitiesImpl*)>& work)
{
    // The thread is joined before the function returns, which is what allows the work to capture
    // the test's locals by reference.
    std::thread([&] {
        {
            // The inner block releases this pointer before the thread's utilities are released
            // below it.
            ComPtr<IGPUtilitiesImpl> utilities;
            ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
            work(utilities.get());
        }
        ReleaseThreadUtilities();
    }).join();
}

TEST_F(DisconnectTest, UnregisteringRunsFromWorkersOnlyForTheThreeKinds)
{
    const fs::path file = Write("GPKG", "owners & co.gpkg");
    // Null succeeds here, while on a worker the same argument gives E_FAIL at the end of this
    // test. The thread decides the answer before the argument does.
    EXPECT_EQ(S_OK, Object()->UnregisterFromWorkspace(nullptr)) << "the main thread answers at once";
    ServingThreads threads;
    OnWorker([&](IGPUtilitiesImpl* worker) {
        ComPtr<IWorkspaceFactory> factory;
        // Factory, workspace and table are all made on the worker, the thread that then uses them.
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
        BString path(Wide(file));
        ComPtr<IWorkspace> workspace;
        ASSERT_EQ(S_OK, factory->OpenFromFile(path.get(), 0, workspace.put()));
        ComPtr<ITable> table;
        BString parcels(L"parcels");
        ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(parcels.get(), table.put()));
        // A table is one of the accepted kinds. The workspace it came from is refused by the next
        // call, although both belong to the same file.
        EXPECT_EQ(S_OK, worker->UnregisterFromWorkspace(table.get()));
        EXPECT_EQ(E_FAIL, worker->UnregisterFromWorkspace(workspace.get())) << "a workspace is none of the kinds";
        EXPECT_EQ(E_FAIL, worker->UnregisterFromWorkspace(nullptr));
    });
}

TEST_F(DisconnectTest, NoPortalListsNoFederatedServer)
{
    // A null out pointer is reported as such before the lack of a portal is.
    EXPECT_EQ(E_POINTER, Object()->GetFederatedServerName(nullptr));
    ComPtr<IName> name;
    EXPECT_EQ(E_FAIL, Object()->GetFederatedServerName(name.put()));
    EXPECT_FALSE(name);
}

} // namespace

namespace {

// What the data-connection factory double saw: per opening, the thread and
// the "DATABASE" text; refreshes and switches turned off.
struct DataConnectionCalls {
    std::mutex lock;
    // A vector keeps repeated openings by one thread, which a set would hide. Openings on threads
    // A, A, B and C would give 4 entries but 3 distinct threads, and the test compares both
    // numbers.
    std::vector<std::pair<std::thread::id, std::wstring>> opened;
    std::atomic<int> refreshes{0};
    std::atomic<int> switchesOff{0};
};

// Counts refreshes and switches turned off in the shared calls, which must outlive it.
class RefreshedWorkspace final : public platform::PlatformObject<IWorkspace, IWorkspaceRefresh> {
public:
    explicit RefreshedWorkspace(DataConnectionCalls& calls) : calls_(calls) {}
    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        *factory = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
    HRESULT Refresh() override
    {
        ++calls_.refreshes;
        return S_OK;
    }
    HRESULT put_RefreshSwitch(VARIANT_BOOL on) override
    {
        // Counts the switch just when it is turned off; turning it on succeeds and leaves no
        // trace.
        if (!on)
            ++calls_.switchesOff;
        return S_OK;
    }

private:
    DataConnectionCalls& calls_;
};

// Stands in for the host's data-connection factory. OpenedWorkspace is its one working way to a
// workspace, since OpenFromFile answers E_NOTIMPL.
class DataConnectionFactory final : public platform::PlatformObject<IWorkspaceFactory, IWorkspaceFactoryLookup> {
public:
    explicit DataConnectionFactory(DataConnectionCalls& calls) : calls_(calls) {}
    HRESULT OpenFromFile(BSTR, LONG, IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName**) override { return E_NOTIMPL; }
    HRESULT IsWorkspace(BSTR, IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetClassUID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceType(LONG*) override { return E_NOTIMPL; }
    HRESULT OpenedWorkspace(IPropertySet* properties, LONG, IUnknown** workspace) override
    {
        Variant database;
        BString key(L"DATABASE");
        EXPECT_EQ(S_OK, properties->GetProperty(key.get(), database.put()));
        {
            std::lock_guard held(calls_.lock);
            // The text is copied into a wstring because the variant is gone once this method
            // returns. The type is tested before the union is read, and a value of another type
            // leaves a text that fails the test's path comparison.
            calls_.opened.emplace_back(std::this_thread::get_id(),
                                       database.get().vt == VT_BSTR ? database.get().bstrVal : L"(not a text)");
        }
        *workspace = static_cast<IWorkspace*>(new RefreshedWorkspace(calls_));
        return S_OK;
    }

private:
    DataConnectionCalls& calls_;
};

TEST_F(DisconnectTest, ADataConnectionFileIsRefreshedHereAndOnEveryOtherDocumentModelThread)
{
    const std::wstring path = L"/d/connections/sales äö.bdc";
    // Without the host's factory there is nothing to refresh.
    EXPECT_EQ(S_OK, Object()->RefreshBDCWorkspace(BString(path).get()));

    // Declared before the factory and the threads, so it is destroyed after both of them and their
    // references to it stay valid.
    DataConnectionCalls calls;
    ScopedClass factory(CLSID_DataConnectionWorkspaceFactory, ScopedClass::Making([&calls] {
                            return ComPtr<IWorkspaceFactory>::attach(new DataConnectionFactory(calls));
                        }));
    ServingThreads threads;
    // The counts are read right after this call, so the test relies on its not returning before
    // the serving threads have done their part.
    EXPECT_EQ(S_OK, Object()->RefreshBDCWorkspace(BString(path).get()));
    std::set<std::thread::id> openers;
    for (const auto& [thread, database] : calls.opened) {
        openers.insert(thread);
        EXPECT_EQ(path, database);
    }
    // The caller and the three serving threads, each once.
    EXPECT_EQ(4u, calls.opened.size());
    EXPECT_EQ(4u, openers.size());
    EXPECT_TRUE(openers.count(std::this_thread::get_id()));
    // Each of the four workspaces is refreshed once and has its switch turned off once.
    EXPECT_EQ(4, calls.refreshes.load());
    EXPECT_EQ(4, calls.switchesOff.load());
}

} // namespace
