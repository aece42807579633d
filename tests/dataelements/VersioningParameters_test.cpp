#include "dataelements/DEUtilitiesFixture.h"
#include "support/GeodatabaseFiles.h"
#include "support/ProjectFiles.h"
#include "support/ScopedClass.h"

#include "com/utf8.h"
#include "com/variant_convert.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceVersioning.h"
#include "utilities/core/GPCIMRepository.h"
#include "utilities/core/GPUtilities.h"

#include <map>
#include <mutex>
#include <thread>

namespace kavo::testing {
namespace {

// All zeros is what an instance reads before anything was set, so Values{} serves as "nothing was
// copied". Exact comparison of the doubles is right here, since the values are only handed on and
// never computed.
struct Values {
    LONG a = 0, b = 0;
    double c = 0, d = 0;
    bool operator==(const Values&) const = default;
};

// A workspace without the interface records a failure and gives zeros, which a test expecting
// Values{} must not take for a result.
Values Of(IUnknown* workspace)
{
    Values v;
    auto parameters = QueryAs<IWorkspaceVersioningParameters>(workspace);
    EXPECT_TRUE(parameters);
    if (parameters) {
        EXPECT_EQ(S_OK, parameters->GetParameters(&v.a, &v.b, &v.c, &v.d));
    }
    return v;
}

// The workspace must offer the parameters interface, as the pointer is used unchecked. A failed
// assertion leaves only this function, and the calling test goes on.
void Set(IUnknown* workspace, const Values& v)
{
    ASSERT_EQ(S_OK, QueryAs<IWorkspaceVersioningParameters>(workspace)->SetParameters(v.a, v.b, v.c, v.d));
}

ComPtr<IUnknown> GeodatabaseFactory()
{
    ComPtr<IUnknown> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GeodatabaseWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                     factory.put_void()));
    return factory;
}

// The calling thread's instance of the database, as the factory's lookup
// gives it.
ComPtr<IUnknown> ThreadInstance(const std::wstring& path)
{
    // The path goes in as connection text, "DATABASE=" and the path, and the factory looks the
    // workspace up by the resulting properties. Since the instance depends on the thread, the call
    // has to stand inside the work sent to a thread: made outside, it would give the sender's
    // instance.
    auto factory = GeodatabaseFactory();
    ComPtr<IPropertySet> properties;
    EXPECT_EQ(S_OK, QueryAs<IWorkspaceFactory2>(factory.get())
                        ->ReadConnectionProperties(BString(L"DATABASE=" + path).get(), properties.put()));
    ComPtr<IUnknown> workspace;
    EXPECT_EQ(S_OK, QueryAs<IWorkspaceFactoryLookup>(factory.get())->OpenedWorkspace(properties.get(), 0,
                                                                                     workspace.put()));
    return workspace;
}

ComPtr<IWorkspace> OpenInstance(const std::wstring& path)
{
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(S_OK, QueryAs<IWorkspaceFactory>(GeodatabaseFactory().get())
                        ->OpenFromFile(BString(path).get(), 0, workspace.put()));
    return workspace;
}

std::wstring Pragma(IUnknown* workspace, const wchar_t* tables, const wchar_t* fields)
{
    ComPtr<IUnknown> made;
    EXPECT_EQ(S_OK, QueryAs<IFeatureWorkspace>(workspace)->CreateQueryDef(made.put()));
    auto query = QueryAs<IQueryDef>(made.get());
    EXPECT_EQ(S_OK, query->put_Tables(BString(tables).get()));
    EXPECT_EQ(S_OK, query->put_SubFields(BString(fields).get()));
    ComPtr<IQueryCursor> cursor;
    EXPECT_EQ(S_OK, query->Evaluate(cursor.put()));
    ComPtr<IQueryRow> row;
    EXPECT_EQ(S_OK, cursor->NextRow(row.put()));
    Variant value;
    EXPECT_EQ(S_OK, row->get_Value(0, value.put()));
    Variant text;
    EXPECT_EQ(S_OK, VariantChangeType(text.put(), &value.get(), 0, VT_BSTR));
    return std::wstring(BstrView(text.get().bstrVal));
}

// A caller's workspace whose name carries a standard data connection of a
// factory code, with its own parameters and editing state.
class ConnectedWorkspace final : public Unknown,
                                 public IWorkspace,
                                 public IDataset,
                                 public IWorkspaceVersioningParameters,
                                 public IWorkspaceEditState,
                                 public IName,
                                 public IStandardDataConnection,
                                 public ICIMDataConnection {
    KAVO_INTERFACES(ConnectedWorkspace, IWorkspace, IDataset, IWorkspaceVersioningParameters, IWorkspaceEditState,
                    IName, IStandardDataConnection, ICIMDataConnection)

public:
    ConnectedWorkspace(std::wstring path, LONG code, bool edited, Values values)
        : Unknown(nullptr), path_(std::move(path)), code_(code), edited_(edited), values_(values)
    {
    }
    // One of two overloads that differ only in the type of the out pointer: this one would give
    // the factory object and is not supported, the one taking a LONG gives the factory code chosen
    // by the test.
    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        *factory = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override
    {
        *type = 1;
        return S_OK;
    }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(path_).copy_to(path); }
    HRESULT get_Name(BSTR* name) override { return BString(L"connected").copy_to(name); }
    // The name is the workspace itself, which carries the connection.
    HRESULT get_FullName(IName** name) override
    {
        *name = static_cast<IName*>(this);
        // The caller receives a reference of its own and will release it. Without the added count
        // that release would destroy the workspace while others still use it.
        AddRef();
        return S_OK;
    }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        *workspace = static_cast<IWorkspace*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    HRESULT GetParameters(LONG* a, LONG* b, double* c, double* d) override
    {
        *a = values_.a, *b = values_.b, *c = values_.c, *d = values_.d;
        return S_OK;
    }
    // This workspace is only a source of parameters. An attempt to write to it is answered with an
    // error and changes nothing.
    HRESULT SetParameters(LONG, LONG, double, double) override { return E_UNEXPECTED; }
    HRESULT IsBeingEdited(VARIANT_BOOL* edited) override
    {
        *edited = edited_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return get_PathName(text); }
    HRESULT Open(IUnknown** object) override
    {
        *object = nullptr;
        return E_NOTIMPL;
    }
    // The text has the same form as the one ThreadInstance builds, so the utilities and the tests
    // arrive at the same database and hence at the same instance on a thread.
    HRESULT get_WorkspaceConnectionString(BSTR* text) override { return BString(L"DATABASE=" + path_).copy_to(text); }
    HRESULT get_WorkspaceFactory(LONG* code) override
    {
        *code = code_;
        return S_OK;
    }
    HRESULT get_WorkspacePath(BSTR* path) override { return get_PathName(path); }
    HRESULT get_Dataset(BSTR* name) override { return BString(L"").copy_to(name); }

private:
    // Private, so an instance can be neither a local variable nor deleted directly: it is made
    // with new and lives by its reference count.
    ~ConnectedWorkspace() override = default;
    std::wstring path_;
    LONG code_;
    bool edited_;
    Values values_;
};

class VersioningParametersTest : public DEUtilitiesTest {
protected:
    VersioningParametersTest()
    {
        // The file name has a letter outside ASCII, so each test also sends the path through the
        // conversions between UTF-8 and wide text. database_ holds the UTF-8 form for writing the
        // file, path_ the wide form for the interfaces.
        database_ = Utf8FromWide(WideFromUtf8(folder_.Folder().string())) + "/Städte.geodatabase";
        WriteGeodatabase(database_);
        path_ = WideFromUtf8(database_);
        // Copying depends on this state: with it off, the call succeeds and leaves the parameters
        // as they are.
        SetRunningInVyn(true);
    }
    ~VersioningParametersTest() override
    {
        // Undoes what would reach the next test: the synchronous setting, the factory's instance
        // and the utilities singleton with its option flag. The destructor body runs before the
        // members go, so the class is still registered when its singleton is asked for here.
        SetSqliteSynchronous(nullptr);
        factory_->ReleaseInstance();
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(CoGetClassObject(CLSID_GPUtilities, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid,
                                       singleton.put_void())))
            singleton->ReleaseInstance();
    }
    // Runs the work on the main thread and must not return before it is done: the work item is a
    // temporary of this statement, the callers capture their locals by reference, and they use the
    // results on the next line. The item itself reports S_OK, so failures inside the work show up
    // as test failures and not as a status.
    static void OnMain(std::function<void()> work)
    {
        ASSERT_EQ(S_OK, RepositorySync::InternalExecuteMain(*std::make_unique<RepositorySync::WorkItem>([&] {
            work();
            return S_OK;
        }),
                                                            true));
    }

    // Members go in reverse order, so both classes are unregistered before the folder with the
    // database disappears.
    ScopedProjectFolder folder_;
    ScopedClass repositoryClass_{CLSID_GPCIMRepository, ScopedClass::Plain<GPCIMRepository>()};
    ScopedClass utilitiesClass_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    std::string database_;
    std::wstring path_;
};

// Both operations of the factory's second face go through one table: the
// factory list's refresh asks every factory to catch up with the
// application, and this factory has nothing to bring up to date.
TEST(GeodatabaseFactoryFace, ReadsConnectionTextsAndAnswersTheRefreshThroughOneFace)
{
    auto face = QueryAs<IWorkspaceFactory2>(GeodatabaseFactory().get());
    ASSERT_TRUE(face);
    // Having nothing to do is reported as E_NOTIMPL, not as success, and a caller that refreshes
    // many factories has to expect that.
    EXPECT_EQ(E_NOTIMPL, face->SyncWithApplication());
    ComPtr<IPropertySet> properties;
    // A text without a DATABASE entry is refused and yields no properties.
    EXPECT_EQ(E_INVALIDARG, face->ReadConnectionProperties(BString(L"SERVER=x").get(), properties.put()));
    EXPECT_FALSE(properties);
    // The key is taken in lower case too. No such file is written, so reading the text does not
    // depend on the database being there.
    EXPECT_EQ(S_OK, face->ReadConnectionProperties(BString(L"database=/d/a.geodatabase").get(), properties.put()));
    EXPECT_TRUE(properties);
}

TEST_F(VersioningParametersTest, AWorkerTakesTheMainInstancesParametersOnce)
{
    // With another thread serving as the main one, the test's own thread becomes a worker, which
    // is what makes the copy happen at all.
    ServedMainThread served(factory_);
    const Values main{7, 8, 1.5, 2.5};
    // Sets the main thread's instance only. The worker's instance is a different object, so the
    // equality further down can come only from the copy.
    OnMain([&] { Set(ThreadInstance(path_).get(), main); });
    auto worker = OpenInstance(path_);
    ASSERT_TRUE(worker);
    auto impl = Fresh();
    EXPECT_EQ(S_OK, impl->SetWorkspaceVersioningParameters(worker.get()));
    EXPECT_EQ(main, Of(worker.get()));
    LONG held = 0;
    ASSERT_EQ(S_OK, Object(impl.get())->heldWorkspaceList()->get_Count(&held));
    // The copy also puts the workspace on the held list, and that entry is what makes the next
    // call skip the copy.
    EXPECT_EQ(1, held);

    // While the held list keeps it, nothing is read again.
    OnMain([&] { Set(ThreadInstance(path_).get(), Values{9, 9, 9, 9}); });
    // The main instance now has 9 in all four places, but the worker keeps 7, 8, 1.5 and 2.5 and
    // is not entered a second time. Only after RemoveHeldWorkspace does the same call read the
    // main instance again and bring the nines.
    EXPECT_EQ(S_OK, impl->SetWorkspaceVersioningParameters(worker.get()));
    EXPECT_EQ(main, Of(worker.get()));
    ASSERT_EQ(S_OK, Object(impl.get())->heldWorkspaceList()->get_Count(&held));
    EXPECT_EQ(1, held);
    ASSERT_EQ(S_OK, impl->RemoveHeldWorkspace(worker.get()));
    EXPECT_EQ(S_OK, impl->SetWorkspaceVersioningParameters(worker.get()));
    EXPECT_EQ((Values{9, 9, 9, 9}), Of(worker.get()));
    // The worker and the utilities object with its held list let go of the workspace before the
    // factory drops its instance, and all of it happens while the main thread still serves.
    worker.reset();
    impl.reset();
    factory_->ReleaseInstance();
}

TEST_F(VersioningParametersTest, OptionFlagFiveSwitchesTheStoragePragmasOffWhenSynchronousReadsZero)
{
    ServedMainThread served(factory_);
    ComPtr<IGPUtilitiesImpl> utilities;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
    // The flag is set on the singleton, not on the object under test, so the utilities made later
    // by Fresh() have to look it up there.
    ASSERT_EQ(S_OK, utilities->put_OptionFlag5(VARIANT_TRUE));
    struct Row {
        const char* synchronous;
        const wchar_t* journalAfter;
    };
    // SQLite reads synchronous OFF as 0 and NORMAL as 1. For OFF the call therefore switches the
    // journal off, while for NORMAL the journal stays at "delete", SQLite's default.
    for (const Row& row : {Row{"OFF", L"off"}, Row{"NORMAL", L"delete"}}) {
        // Has to come before the database is opened, so that the worker's connection starts with
        // the setting of this row.
        SetSqliteSynchronous(row.synchronous);
        auto worker = OpenInstance(path_);
        ASSERT_TRUE(worker);
        // Read for the failure message only; no row makes a demand on the mode before the call.
        const std::wstring before = Pragma(worker.get(), L"pragma_journal_mode", L"journal_mode");
        EXPECT_EQ(S_OK, Fresh()->SetWorkspaceVersioningParameters(worker.get())) << row.synchronous;
        EXPECT_EQ(row.journalAfter, Pragma(worker.get(), L"pragma_journal_mode", L"journal_mode"))
            << row.synchronous << " (was " << Utf8FromWide(before) << ")";
        // Drops the instance, so that the second row does not meet a workspace whose journal the
        // first row switched off.
        factory_->ReleaseInstance();
    }
    // The workspace runs its three statements only.
    auto worker = OpenInstance(path_);
    EXPECT_EQ(S_OK, worker->ExecuteSQL(BString(L"PRAGMA TEMP_STORE = 1").get()));
    EXPECT_EQ(E_NOTIMPL, worker->ExecuteSQL(BString(L"PRAGMA temp_store = 1").get()));
    EXPECT_EQ(E_NOTIMPL, worker->ExecuteSQL(BString(L"DROP TABLE parcels").get()));
    utilities.reset();
}

TEST_F(VersioningParametersTest, NothingIsCopiedOnTheMainThreadOutsideVynOrWithoutTheFace)
{
    auto worker = OpenInstance(path_);
    // No main thread serves: this thread is the main document-model thread.
    EXPECT_EQ(S_OK, Fresh()->SetWorkspaceVersioningParameters(worker.get()));
    EXPECT_EQ(Values{}, Of(worker.get()));
    {
        ServedMainThread served(factory_);
        // Gives the main instance values other than zero, so the zeros read from the worker below
        // prove that nothing was copied and not that there was nothing to copy.
        OnMain([&] { Set(ThreadInstance(path_).get(), Values{1, 2, 3, 4}); });
        SetRunningInVyn(false);
        EXPECT_EQ(S_OK, Fresh()->SetWorkspaceVersioningParameters(worker.get()));
        EXPECT_EQ(Values{}, Of(worker.get()));
        // Switched back on, so that for the folder only the missing interface can be the reason
        // why nothing is done.
        SetRunningInVyn(true);
        // A folder of shapefiles has no versioning parameters.
        ComPtr<IWorkspace> shapes;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ShapefileWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IWorkspaceFactory::iid, shapes.put_void()));
        ComPtr<IWorkspace> folder;
        ASSERT_EQ(S_OK, QueryAs<IWorkspaceFactory>(shapes.get())
                            ->OpenFromFile(BString(WideFromUtf8(folder_.Folder().string())).get(), 0, folder.put()));
        auto impl = Fresh();
        // A workspace without versioning parameters is no error for either form, whereas a null
        // workspace is.
        EXPECT_EQ(S_OK, impl->SetWorkspaceVersioningParameters(folder.get()));
        EXPECT_EQ(S_OK, impl->SetWorkspaceVersioningParametersFromConnect(folder.get()));
        EXPECT_EQ(E_POINTER, impl->SetWorkspaceVersioningParametersFromConnect(nullptr));
        impl.reset();
        factory_->ReleaseInstance();
    }
}

TEST_F(VersioningParametersTest, TheConnectFormSetsEveryOtherDocumentModelThread)
{
    ServedMainThread served(factory_);
    // One more document-model thread.
    std::mutex lock;
    // Points to a scope on the other thread's stack, so it may be used only until that thread is
    // told to stop.
    RepositorySync::ServingScope* other = nullptr;
    std::condition_variable ready;
    std::thread thread([&] {
        RepositorySync::ServingScope scope(RepositorySync::Role::DocumentModel);
        {
            // The pointer is published under the lock that the waiting side holds while it looks,
            // so the test sees it only once the scope is fully built.
            std::lock_guard held(lock);
            other = &scope;
        }
        ready.notify_all();
        scope.Serve();
        // Runs on this thread after serving has ended, because the instances are kept by thread.
        factory_->ReleaseInstance();
    });
    {
        std::unique_lock held(lock);
        // The condition is tested before waiting as well, so it does no harm if the other thread
        // was ready and had notified first, or if the wait ends without cause.
        ready.wait(held, [&] { return other != nullptr; });
    }
    // Both sets differ in all four values, so a copy that left one out would match neither.
    const Values callers{11, 12, 13.5, 14.5};
    const Values untouched{1, 1, 1, 1};
    // Each document-model thread's instance, by thread.
    const auto instances = [&] {
        std::map<DWORD, Values> found;
        std::mutex guard;
        // The item may run on several threads at a time. Each reads its own instance outside the
        // lock, and only the entry into the shared map is guarded.
        RepositorySync::WorkItem read = [&] {
            const Values values = Of(ThreadInstance(path_).get());
            std::lock_guard held(guard);
            found[GetCurrentThreadId()] = values;
            return S_OK;
        };
        EXPECT_EQ(S_OK, RepositorySync::InternalExecuteAll(read, true));
        return found;
    };
    RepositorySync::WorkItem reset = [&] {
        Set(ThreadInstance(path_).get(), untouched);
        return S_OK;
    };
    // Done once for all rows, which is why the row that changes something comes last: had it run
    // first, the other thread would still hold the caller's values when the later rows expect
    // ones.
    ASSERT_EQ(S_OK, RepositorySync::InternalExecuteAll(reset, true));

    struct Row {
        LONG code;
        bool edited;
        HRESULT status;
        bool otherSet;
    };
    // With code 13 but an edited workspace the call succeeds and does nothing. Code 99 fails and
    // changes nothing. With code 13 and no editing the other thread goes from 1, 1, 1, 1 to 11,
    // 12, 13.5, 14.5.
    for (const Row& row : {Row{13, true, S_OK, false}, Row{99, false, E_FAIL, false}, Row{13, false, S_OK, true}}) {
        DWORD mainId = 0;
        // Starts as a value that no row expects, so a row cannot pass if the work ends before the
        // call is made.
        HRESULT status = E_UNEXPECTED;
        OnMain([&] {
            mainId = GetCurrentThreadId();
            // attach takes over the reference that the new object starts with. The cast picks one
            // of several base interfaces, since each of them leads to an IUnknown of its own.
            auto caller = ComPtr<IUnknown>::attach(
                static_cast<IWorkspace*>(new ConnectedWorkspace(path_, row.code, row.edited, callers)));
            ComPtr<IDEUtilitiesImpl> impl;
            ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEUtilities, impl));
            status = impl->SetWorkspaceVersioningParametersFromConnect(caller.get());
        });
        EXPECT_EQ(row.status, status) << row.code;
        const auto found = instances();
        // The main thread and the one started above. The test's own thread is a worker and does
        // not appear.
        ASSERT_EQ(2u, found.size());
        // The calling thread's instance keeps its ones even in the last row: the values go to the
        // other document-model threads only.
        for (const auto& [id, values] : found)
            EXPECT_EQ(id != mainId && row.otherSet ? callers : untouched, values) << row.code << " " << id;
    }
    // Must come before the join, since the thread stays in Serve until it is stopped and the join
    // would wait forever.
    other->Stop();
    thread.join();
}

} // namespace
} // namespace kavo::testing
