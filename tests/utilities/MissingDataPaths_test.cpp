// The missing-data paths and the skip flag kept by the main thread's
// utilities object and reached from every thread, and data added to the
// open map through the document service with its insertion record.
#include "dataelements/RepositorySync.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "host/AppHost.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "recordwork/FenwaCore.h"
#include "server/Unknown.h"
#include "support/UtilitiesObjectFixture.h"
#include "viewfound/RepositorySync.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace kavo;
using namespace kavo::testing;

// A thread that serves as the main document-model thread while the object
// lives, and lets its utilities objects go before it ends.
class MainThread {
public:
    // Returns once the new thread has its scope, so a test can send work to the main thread
    // straight away.
    MainThread()
    {
        thread_ = std::thread([this] {
            {
                // The scope lives on the new thread's stack, and scope_ merely points to it. It
                // stays valid because Serve does not return until the destructor calls Stop.
                RepositorySync::ServingScope scope(RepositorySync::Role::Main);
                {
                    std::lock_guard held(lock_);
                    scope_ = &scope;
                }
                started_.notify_all();
                scope.Serve();
            }
            // Runs after the block has ended the scope, and still on the thread whose objects it
            // releases.
            ReleaseThreadUtilities();
        });
        std::unique_lock held(lock_);
        // The condition covers a thread that was ready before the wait began, whose notification
        // would otherwise be missed, as well as wake-ups without cause.
        started_.wait(held, [&] { return scope_ != nullptr; });
    }
    ~MainThread()
    {
        // Stop has to come before the join: it lets Serve return, and without it the join would
        // wait forever.
        scope_->Stop();
        thread_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable started_;
    RepositorySync::ServingScope* scope_ = nullptr;
    std::thread thread_;
};

// Runs work on a new thread that is no document-model thread, then lets
// that thread's utilities objects go.
void OnWorker(const std::function<void(IGPUtilitiesImpl*)>& work)
{
    std::thread([&] {
        {
            // The inner block ends this pointer before ReleaseThreadUtilities runs, so the thread
            // holds no reference of its own by then.
            ComPtr<IGPUtilitiesImpl> utilities;
            ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
            work(utilities.get());
        }
        ReleaseThreadUtilities();
    }).join();
}

// Runs work with the main thread's utilities object, on the main thread.
void OnMain(const std::function<void(GPUtilities*)>& work)
{
    // ExecuteMain carries the call over to the serving thread. The check on its result shows that
    // the work was accepted, which needs a MainThread to be alive.
    ASSERT_EQ(S_OK, RepositorySync::ExecuteMain([&] {
        ComPtr<IGPUtilities4> face;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, face));
        // The cast to the class itself, not an interface, gives the tests access to State(), where
        // the shared paths and the repository id are kept.
        work(dynamic_cast<GPUtilities*>(face.get()));
        return S_OK;
    }));
}

VARIANT_BOOL Missing(IGPUtilitiesImpl* utilities, const wchar_t* path)
{
    // Starts as VARIANT_TRUE, so a call that left it unwritten would fail the checks that expect
    // VARIANT_FALSE.
    VARIANT_BOOL missing = VARIANT_TRUE;
    EXPECT_EQ(S_OK, utilities->CheckNonExistDataPathname(path, &missing)) << path;
    return missing;
}

class MissingDataPathsTest : public UtilitiesObjectTest {
protected:
    // Being a member, it starts with the fixture's construction, before SetUp, and stops after
    // TearDown, so a main thread is there for the whole test.
    MainThread main_;
};

// Each OnWorker call is a new thread with its own utilities object. What the first one adds can
// reach the second only through the state shared on the main thread.
TEST_F(MissingDataPathsTest, APathAddedOnAWorkerIsKnownOnEveryThreadInItsStandardForm)
{
    OnWorker([](IGPUtilitiesImpl* worker) {
        // The two spellings differ by a /./ step and come down to the same standard form, so the
        // second call adds no further entry; the count of 1 at the end confirms it.
        EXPECT_EQ(S_OK, worker->AddNonExistDataPathname(L"/d/./a.shp"));
        EXPECT_EQ(S_OK, worker->AddNonExistDataPathname(L"/d/a.shp"));
        EXPECT_EQ(VARIANT_TRUE, Missing(worker, L"/d/a.shp"));
    });
    OnWorker([](IGPUtilitiesImpl* other) {
        // Backslashes are brought to the same form as well, but letter case is kept: A.shp is not
        // a.shp.
        EXPECT_EQ(VARIANT_TRUE, Missing(other, L"\\d\\a.shp"));
        EXPECT_EQ(VARIANT_FALSE, Missing(other, L"/d/A.shp"));
        // A null path can be asked about and is simply not missing, with S_OK. Adding one is
        // refused with E_POINTER.
        EXPECT_EQ(VARIANT_FALSE, Missing(other, nullptr));
        VARIANT_BOOL* none = nullptr;
        EXPECT_EQ(E_POINTER, other->CheckNonExistDataPathname(L"/d/a.shp", none));
        EXPECT_EQ(E_POINTER, other->AddNonExistDataPathname(nullptr));
    });
    OnMain([](GPUtilities* main) {
        EXPECT_EQ(VARIANT_TRUE, Missing(main, L"/d/a.shp"));
        EXPECT_EQ(1u, main->State().missingDataPaths.size());
    });
}

// The list is emptied by its own clearing call and by reset levels 0 and 1, while level 2 leaves
// it as it is.
TEST_F(MissingDataPathsTest, ClearingAndTheFirstTwoResetsForgetEveryPath)
{
    OnWorker([](IGPUtilitiesImpl* worker) {
        EXPECT_EQ(S_OK, worker->AddNonExistDataPathname(L"/d/a.shp"));
        EXPECT_EQ(S_OK, worker->ClearNonExistDataPathname());
        EXPECT_EQ(VARIANT_FALSE, Missing(worker, L"/d/a.shp"));
    });
    for (LONG level : {0, 1}) {
        OnMain([level](GPUtilities* main) {
            EXPECT_EQ(S_OK, main->AddNonExistDataPathname(L"/d/b.shp"));
            EXPECT_EQ(S_OK, main->ClearMemoryWorkspaces(level));
        });
        // Asked from a worker, so that the reset done on the main thread is seen to hold for the
        // others too.
        OnWorker([level](IGPUtilitiesImpl* worker) { EXPECT_EQ(VARIANT_FALSE, Missing(worker, L"/d/b.shp")) << level; });
    }
    OnMain([](GPUtilities* main) {
        EXPECT_EQ(S_OK, main->AddNonExistDataPathname(L"/d/b.shp"));
        EXPECT_EQ(S_OK, main->ClearMemoryWorkspaces(2));
        EXPECT_EQ(VARIANT_TRUE, Missing(main, L"/d/b.shp"));
    });
}

TEST_F(MissingDataPathsTest, TheSkipFlagSetOnAWorkerIsSeenEverywhere)
{
    OnWorker([](IGPUtilitiesImpl* worker) { EXPECT_EQ(S_OK, worker->SetSkipMapObjNonExistData(VARIANT_TRUE)); });
    // Two threads one after the other, to show that reading the flag does not use it up.
    for (int i = 0; i < 2; ++i)
        OnWorker([](IGPUtilitiesImpl* other) {
            VARIANT_BOOL skip = VARIANT_FALSE;
            EXPECT_EQ(S_OK, other->GetSkipMapObjNonExistData(&skip));
            EXPECT_EQ(VARIANT_TRUE, skip);
            EXPECT_EQ(E_POINTER, other->GetSkipMapObjNonExistData(nullptr));
        });
    OnMain([](GPUtilities* main) {
        VARIANT_BOOL skip = VARIANT_FALSE;
        EXPECT_EQ(S_OK, main->GetSkipMapObjNonExistData(&skip));
        EXPECT_EQ(VARIANT_TRUE, skip);
        // The change now goes the other way: set on the main thread, it must reach the worker
        // below.
        EXPECT_EQ(S_OK, main->SetSkipMapObjNonExistData(VARIANT_FALSE));
    });
    OnWorker([](IGPUtilitiesImpl* other) {
        VARIANT_BOOL skip = VARIANT_TRUE;
        EXPECT_EQ(S_OK, other->GetSkipMapObjNonExistData(&skip));
        EXPECT_EQ(VARIANT_FALSE, skip);
    });
}

// The methods answer S_FALSE, which still counts as success for a caller testing with SUCCEEDED.
// Results asked for are set to VARIANT_FALSE, and nothing is stored.
TEST_F(UtilitiesObjectTest, OutsideTheHostApplicationTheMissingDataMethodsDoNothing)
{
    FenwaCore::SetRunningInVynForTests(false);
    auto object = Object();
    // The setting is turned back on before the methods are called. They still do nothing, so what
    // counts is the setting at the time the object was obtained. This also restores it for the
    // tests that follow.
    FenwaCore::SetRunningInVynForTests(true);
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(S_FALSE, object->AddNonExistDataPathname(L"/d/a.shp"));
    EXPECT_EQ(S_FALSE, object->CheckNonExistDataPathname(L"/d/a.shp", &flag));
    EXPECT_EQ(VARIANT_FALSE, flag);
    EXPECT_EQ(S_FALSE, object->ClearNonExistDataPathname());
    EXPECT_EQ(S_FALSE, object->SetSkipMapObjNonExistData(VARIANT_TRUE));
    flag = VARIANT_TRUE;
    EXPECT_EQ(S_FALSE, object->GetSkipMapObjNonExistData(&flag));
    EXPECT_EQ(VARIANT_FALSE, flag);
    EXPECT_TRUE(object->State().missingDataPaths.empty());
}

// The project service: hands out its add-data settings object.
class ProjectService final : public Unknown, public IGPProjectService {
    KAVO_INTERFACES(ProjectService, IGPProjectService)

public:
    ProjectService() : Unknown(nullptr) { EXPECT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, settings)); }
    HRESULT NotifyAppRepository(LONG, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT GetAddDataSettings(IPropertySet** out) override
    {
        // The caller receives a reference of its own and has to release it; the test counts
        // references to see that this happens.
        settings->AddRef();
        *out = settings.get();
        return S_OK;
    }
    ComPtr<IPropertySet> settings;

private:
    ~ProjectService() override = default;
};

// The document service: reads the insertion record by its byte offsets.
class DocumentService final : public Unknown, public IGPDocumentService {
    KAVO_INTERFACES(DocumentService, IGPDocumentService)

public:
    DocumentService() : Unknown(nullptr) {}
    HRESULT ForwardA(LONG, IUnknown*, IUnknown*) override { return S_OK; }
    HRESULT ForwardB(LONG, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return S_OK; }
    // Keeps what it was given in members, so the test can look at it after the call. The texts are
    // copied, because the record is only at hand during the call.
    HRESULT AddToMap(const MapInsertionRecord* record, BSTR path, BSTR* result) override
    {
        const auto* raw = reinterpret_cast<const unsigned char*>(record);
        // Copies as many bytes as the target has, so each member's type decides the width read:
        // the LONG at 76 ends where the one at 80 begins. The offsets 8 and 16 for neighbouring
        // pointers fit a 64-bit layout. Moving a field in MapInsertionRecord breaks these reads
        // even though the code still compiles.
        auto at = [raw](size_t offset, auto& value) { std::memcpy(&value, raw + offset, sizeof value); };
        at(0, repositoryId);
        BSTR context = nullptr;
        at(8, context);
        contextPath = BString(context).str();
        const wchar_t* groupText = nullptr;
        at(16, groupText);
        // Gives a null group a text of its own, so that the checks can tell it from an empty one.
        group = groupText ? groupText : L"(null)";
        at(24, position);
        // The address is taken without a reference. It is there to be compared, and must not be
        // used to keep the settings object alive.
        at(48, settings);
        at(72, at72);
        at(76, at76);
        at(80, at80);
        addedPath = BString(path).str();
        *result = SysAllocString(L"Roads");
        return S_OK;
    }

    LONG repositoryId = 0;
    std::wstring contextPath;
    std::wstring group;
    LONG position = 0;
    IPropertySet* settings = nullptr;
    SHORT at72 = 0;
    LONG at76 = 0;
    LONG at80 = 0;
    std::wstring addedPath;

private:
    ~DocumentService() override = default;
};

// Release returns the count that is left, so the added reference is not part of the answer. The
// number means something only while no other thread is taking or releasing references.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// The path of the data is: the worker's call, the options copied into the project service's
// settings object, then a record passed to the document service. The repository id and context
// path come from the main thread's object, although the call is made on a worker.
TEST_F(MissingDataPathsTest, DataAddedFromAWorkerReachesTheDocumentServiceWithItsRecord)
{
    auto* project = new ProjectService;
    auto* document = new DocumentService;
    ASSERT_TRUE(FenwaCore::RegisterService(IGPProjectService::iid, project->NonDelegatingUnknown()));
    ASSERT_TRUE(FenwaCore::RegisterService(IGPDocumentService::iid, document->NonDelegatingUnknown()));
    OnMain([](GPUtilities* main) {
        main->State().repositoryId = 7;
        EXPECT_EQ(S_OK, main->put_ContextPath(BString(L"/p/city.vmnd").get()));
    });
    // Taken before the call, as the baseline for the comparison after it.
    const ULONG settingsBefore = References(project->settings.get());

    ComPtr<IPropertySet> options;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, options));
    ASSERT_EQ(S_OK, options->SetProperty(BString(L"visible").get(), Variant::FromBool(true).get()));
    OnWorker([&](IGPUtilitiesImpl* worker) {
        BString added;
        EXPECT_EQ(S_OK, worker->AddDataToMapEx(BString(L"/d/roads.shp").get(), BString(L"Transport").get(), 3,
                                                 options.get(), added.put()));
        EXPECT_EQ(L"Roads", added.view());
        EXPECT_EQ(E_POINTER, worker->AddDataToMapEx(nullptr, nullptr, 0, nullptr, nullptr));
    });

    EXPECT_EQ(7, document->repositoryId);
    EXPECT_EQ(L"/p/city.vmnd", document->contextPath);
    EXPECT_EQ(L"Transport", document->group);
    EXPECT_EQ(3, document->position);
    // The record carries the project service's own settings object, not the options passed by the
    // caller; the next check finds the option visible in it.
    EXPECT_EQ(project->settings.get(), document->settings);
    EXPECT_EQ(-1, document->at72);
    EXPECT_EQ(1, document->at76);
    EXPECT_EQ(6, document->at80);
    EXPECT_EQ(L"/d/roads.shp", document->addedPath);
    Variant visible;
    EXPECT_EQ(S_OK, project->settings->GetProperty(BString(L"visible").get(), visible.put()));
    EXPECT_EQ(VT_BOOL, visible.get().vt);
    // The settings object was lent for the call only.
    EXPECT_EQ(settingsBefore, References(project->settings.get()));

    // Without options the record carries no settings.
    OnWorker([](IGPUtilitiesImpl* worker) {
        BString added;
        EXPECT_EQ(S_OK, worker->AddDataToMapEx(BString(L"/d/a.shp").get(), nullptr, 0, nullptr, added.put()));
    });
    // The same service object is used again, so null here also shows that the pointer from the
    // first call was overwritten.
    EXPECT_EQ(nullptr, document->settings);
    EXPECT_EQ(L"(null)", document->group);

    // Registering null takes the service out. This is done before the test gives up its own
    // reference from new, so no lookup can find the service afterwards.
    EXPECT_TRUE(FenwaCore::RegisterService(IGPDocumentService::iid, nullptr));
    EXPECT_TRUE(FenwaCore::RegisterService(IGPProjectService::iid, nullptr));
    project->Release();
    document->Release();
    OnMain([](GPUtilities* main) { (void)main->ClearMemoryWorkspaces(0); });
}

// The short form takes no position and no options. It fills the record with -1 for the position
// and null for the settings, where the longer form passed on the 3 it was given.
TEST_F(MissingDataPathsTest, DataAddedWithoutOptionsGoesToTheEndOfTheMap)
{
    // Without a document service nothing is added.
    OnWorker([](IGPUtilitiesImpl* worker) {
        BString added(L"stale");
        // With no service registered the call fails, and the result is null afterwards instead of
        // the old text.
        EXPECT_EQ(E_FAIL, worker->AddDataToMap(BString(L"/d/roads.shp").get(), nullptr, added.put()));
        EXPECT_EQ(nullptr, added.get());
    });

    auto* project = new ProjectService;
    auto* document = new DocumentService;
    ASSERT_TRUE(FenwaCore::RegisterService(IGPProjectService::iid, project->NonDelegatingUnknown()));
    ASSERT_TRUE(FenwaCore::RegisterService(IGPDocumentService::iid, document->NonDelegatingUnknown()));
    OnMain([](GPUtilities* main) { EXPECT_EQ(S_OK, main->put_ContextPath(BString(L"/p/city.vmnd").get())); });
    OnWorker([](IGPUtilitiesImpl* worker) {
        BString added;
        EXPECT_EQ(S_OK, worker->AddDataToMap(BString(L"/d/roads.shp").get(), BString(L"Transport").get(), added.put()));
        EXPECT_EQ(L"Roads", added.view());
        // Without somewhere to put the name the call is refused, even though the document service
        // is ready.
        EXPECT_EQ(E_POINTER, worker->AddDataToMap(BString(L"/d/roads.shp").get(), nullptr, nullptr));
    });
    EXPECT_EQ(L"/d/roads.shp", document->addedPath);
    EXPECT_EQ(L"Transport", document->group);
    EXPECT_EQ(L"/p/city.vmnd", document->contextPath);
    EXPECT_EQ(-1, document->position);
    EXPECT_EQ(nullptr, document->settings);

    EXPECT_TRUE(FenwaCore::RegisterService(IGPDocumentService::iid, nullptr));
    EXPECT_TRUE(FenwaCore::RegisterService(IGPProjectService::iid, nullptr));
    project->Release();
    document->Release();
    OnMain([](GPUtilities* main) { (void)main->ClearMemoryWorkspaces(0); });
}

} // namespace

// A group layer travels the same way as added data, but the argument that otherwise holds a path
// carries the layer's definition as XML text. The test reads that text back into an object and
// compares its properties, so it does not depend on how the XML is laid out.
TEST_F(MissingDataPathsTest, GroupLayersReachTheDocumentServiceAsDefinitionTexts)
{
    auto* document = new DocumentService;
    ASSERT_TRUE(FenwaCore::RegisterService(IGPDocumentService::iid, document->NonDelegatingUnknown()));
    ComPtr<IXmlTextSerializer> serializer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, serializer));
    const auto groupAdded = [&](const wchar_t* name, VARIANT_BOOL flag) {
        ComPtr<IUnknown> read;
        EXPECT_EQ(S_OK, serializer->ReadFromText(BString(document->addedPath).get(), 0, 0, read.put()));
        const auto layer = QueryAs<ICIMLayerDefinition>(read.get());
        // The object read must be both a layer definition and a group layer definition; an
        // ordinary layer with the right name is not enough.
        if (!layer || !QueryAs<ICIMGroupLayerDefinition>(read.get()))
            return false;
        BString readName;
        // Starts as VARIANT_FALSE, so the check that expects VARIANT_TRUE needs a value really
        // read from the text.
        VARIANT_BOOL readFlag = VARIANT_FALSE;
        EXPECT_EQ(S_OK, layer->get_Name(readName.put()));
        EXPECT_EQ(S_OK, layer->get_LayerFlag(&readFlag));
        return readName.view() == name && readFlag == flag;
    };

    OnWorker([](IGPUtilitiesImpl* worker) {
        BString added;
        // The letter ä checks that a name outside ASCII survives being written to XML and read
        // back.
        EXPECT_EQ(S_OK, worker->CreateGroupLayer(BString(L"Results ä").get(), added.put()));
        // Roads is the fixed answer of DocumentService. Getting it for a layer called Results ä
        // shows that the caller receives the name the service reports, not the one that was asked
        // for.
        EXPECT_EQ(L"Roads", added.view());
        EXPECT_EQ(E_POINTER, worker->CreateGroupLayer(BString(L"x").get(), nullptr));
    });
    EXPECT_TRUE(groupAdded(L"Results ä", VARIANT_FALSE));
    // Without a position the record holds -1, as for data added without one, and no enclosing
    // group is named.
    EXPECT_EQ(-1, document->position);
    EXPECT_EQ(L"(null)", document->group);

    OnWorker([](IGPUtilitiesImpl* worker) {
        BString added;
        // The longer form passes on both the flag and the position, here VARIANT_TRUE and 4 in
        // place of VARIANT_FALSE and -1.
        EXPECT_EQ(S_OK, worker->CreateGroupLayerEx(BString(L"Inputs").get(), VARIANT_TRUE, 4, added.put()));
    });
    EXPECT_TRUE(groupAdded(L"Inputs", VARIANT_TRUE));
    EXPECT_EQ(4, document->position);

    EXPECT_TRUE(FenwaCore::RegisterService(IGPDocumentService::iid, nullptr));
    document->Release();
    OnMain([](GPUtilities* main) { (void)main->ClearMemoryWorkspaces(0); });
}
