// The knowledge graph utilities over a graph double that keeps its tables
// in a real in-memory workspace: name look-ups through the framework's
// service, the graph test, and schema locks that a second holder cannot
// take until the first is released.
#include "com/activation.h"
#include "com/safearray.h"
#include "oxbase/BString.h"
#include "recordwork/FenwaCore.h"
#include "recordwork/KnowledgeGraphAccess.h"
#include "server/ClassFactory.h"
#include "storefound/IField.h"
#include "storefound/IKnowledgeGraph.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/ScopedClass.h"
#include "toolrunner/SchemaEdit.h"
#include "utilities/core/GPKnowledgeGraphUtilities.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Filled by UtilitiesDouble::CleanUpDataLayers and emptied in SetUp. It is a global because the
// class factory builds the double, so a test holds no pointer to it. Tests compare the whole
// vector, so both the number of clean-ups and the code passed to each one count.
std::vector<LONG> g_cleanUps;

// The thread's utilities object as the lock holder reaches it.
class UtilitiesDouble final : public Unknown, public IGPUtilities4Defaults, public IGPUtilitiesImplDefaults {
    KAVO_INTERFACES(UtilitiesDouble, IGPUtilities4, IGPUtilitiesImpl)

public:
    explicit UtilitiesDouble(IUnknown* outer) : Unknown(outer) {}
    HRESULT CleanUpDataLayers(LONG code) override
    {
        g_cleanUps.push_back(code);
        // The failure status is deliberate input for the lock test: a grab after the holder has
        // gone still gives S_OK, so the release of the lock does not hang on the clean-up
        // succeeding.
        return E_NOTIMPL;
    }

private:
    ~UtilitiesDouble() override = default;
};

// A graph whose workspace faces are those of a real in-memory workspace
// and whose names are given by the test.
class Graph final : public IKnowledgeGraph, public IKnowledgeGraphDescriptor, public IKnowledgeGraphNameList {
public:
    Graph(IWorkspace* workspace, std::vector<std::wstring> names) : workspace_(workspace), names_(std::move(names)) {}
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    virtual ~Graph() = default;

    // Workspace and dataset requests go to the real workspace, so the pointer that comes back
    // belongs to that object and not to the graph. A caller who queries it further cannot get back
    // to IKnowledgeGraph, which is why the bare workspace is told apart from a graph in
    // TellsGraphsApart.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IFeatureWorkspace::iid || riid == IWorkspace::iid || riid == IDataset::iid)
            return workspace_->QueryInterface(riid, ppv);
        IUnknown* found = nullptr;
        // IUnknown is reachable through three bases, so one must be picked. Taking the
        // IKnowledgeGraph base each time keeps the object's identity pointer the same for every
        // IUnknown request.
        if (riid == IUnknown::iid || riid == IKnowledgeGraph::iid)
            found = static_cast<IKnowledgeGraph*>(this);
        else if (riid == IKnowledgeGraphDescriptor::iid)
            found = static_cast<IKnowledgeGraphDescriptor*>(this);
        else if (riid == IKnowledgeGraphNameList::iid)
            found = static_cast<IKnowledgeGraphNameList*>(this);
        *ppv = found;
        // The out has already been written by now, so a refused interface leaves null in it and
        // not the caller's old value.
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The count is kept in a local because refs_ is gone once the object deletes itself, and
        // the return value is still needed after that.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetDescriptor(IUnknown** descriptor) override
    {
        // The descriptor is another face of this same object. Going through QueryInterface gives
        // the caller a reference of its own to release.
        return QueryInterface(IKnowledgeGraphDescriptor::iid, reinterpret_cast<void**>(descriptor));
    }
    HRESULT GetNameListOwner(IUnknown** owner) override
    {
        return QueryInterface(IKnowledgeGraphNameList::iid, reinterpret_cast<void**>(owner));
    }
    HRESULT GetNames(SAFEARRAY** names) override
    {
        *names = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names_.size()));
        // The array is zero-based and sized from names_, so two names fill indexes 0 and 1. With
        // no names the loop does not run and the caller gets an array without elements.
        for (LONG i = 0; i < static_cast<LONG>(names_.size()); ++i) {
            BString name(names_[static_cast<std::size_t>(i)]);
            BSTR text = name.get();
            SafeArrayPutElement(*names, &i, &text);
        }
        return S_OK;
    }

private:
    ComPtr<IWorkspace> workspace_;
    std::vector<std::wstring> names_;
    // Starts at one for the creator's reference, which NewGraph hands to a ComPtr by attaching and
    // not by adding another.
    ULONG refs_ = 1;
};

// The framework's knowledge graph service, recording what it is asked.
class GraphService final : public Unknown, public IKnowledgeGraphDataAccess {
    KAVO_INTERFACES(GraphService, IKnowledgeGraphDataAccess)

public:
    GraphService() : Unknown(nullptr) {}
    HRESULT LookupName(BSTR connection, BSTR name) override { return Record(L"1", connection, name); }
    HRESULT LookupName2(BSTR connection, BSTR name) override { return Record(L"2", connection, name); }
    std::vector<std::wstring> calls;

private:
    ~GraphService() override = default;
    // Both look-ups end here, and the leading digit tells which one was called. Neither text may
    // be null, since they are appended to a std::wstring as they are.
    HRESULT Record(const wchar_t* which, BSTR connection, BSTR name)
    {
        // The name goes before the connection text so that a test can check the start of the
        // entry, such as "1 Person <", without knowing the whole connection text.
        calls.push_back(std::wstring(which) + L" " + name + L" " + connection);
        // S_FALSE is also what the utilities answer when no service is registered, so the status
        // cannot show that the service was reached. Tests look at calls for that.
        return S_FALSE;
    }
};

// Gives each test an in-memory workspace named GraphStore with the tables Person and Place, and a
// utilities object made through its registered class. The graphs that tests build share this
// workspace, so a lock taken through one graph is seen through another.
class KnowledgeGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_cleanUps.clear();
        ComPtr<IWorkspaceFactory> factory;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_InMemoryWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IWorkspaceFactory::iid, factory.put_void()));
        ComPtr<IWorkspaceName> made;
        ASSERT_EQ(S_OK, factory->Create(BString(L"in_memory").get(), BString(L"GraphStore").get(), nullptr, 0,
                                        made.put()));
        // The workspace is opened by the same name it was created under. The name object from
        // Create is not needed for it.
        ASSERT_EQ(S_OK, factory->OpenFromFile(BString(L"GraphStore").get(), 0, workspace_.put()));
        ComPtr<IFields> fields;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFields::iid, fields.put_void()));
        auto tables = workspace_.query<IFeatureWorkspace>();
        for (const wchar_t* name : {L"Person", L"Place"}) {
            ComPtr<ITable> table;
            ASSERT_EQ(S_OK, tables->CreateTable(BString(name).get(), fields.get(), table.put()));
        }
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_GPKnowledgeGraphUtilities, nullptr, CLSCTX_INPROC_SERVER,
                                         IGPKnowledgeGraphUtilities::iid, utilities_.put_void()));
    }
    void TearDown() override
    {
        utilities_ = nullptr;
        // The workspace is deleted and not just released, because the next test's SetUp creates
        // one under the same name. The utilities object is let go before this.
        if (auto dataset = workspace_.query<IDataset>())
            dataset->Delete();
        workspace_ = nullptr;
        // Both classes are served by singleton factories, which would otherwise carry their
        // instance into the next test. This has to happen while the two ScopedClass members still
        // keep the classes registered, and a class that cannot be reached is passed over.
        for (const CLSID* clsid : {&CLSID_GPKnowledgeGraphUtilities, &CLSID_GPUtilities}) {
            ComPtr<ISingleton> singleton;
            if (SUCCEEDED(CoGetClassObject(*clsid, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid,
                                           singleton.put_void())))
                singleton->ReleaseInstance();
        }
    }

    ComPtr<IUnknown> NewGraph(std::vector<std::wstring> names)
    {
        auto* graph = new Graph(workspace_.get(), std::move(names));
        // Attaching takes over the reference the graph was born with. In calls such as
        // NewGraph({}).get() the temporary pointer lives until the full expression ends, so the
        // graph outlasts the call it is passed to.
        return ComPtr<IUnknown>::attach(static_cast<IKnowledgeGraph*>(graph));
    }

    ScopedClass classes_{CLSID_GPKnowledgeGraphUtilities, new SingletonClassFactory<GPKnowledgeGraphUtilities>()};
    // Registers the double under the general utilities class, so the clean-up that a lock holder
    // asks for lands in g_cleanUps. Both registrations are declared before the pointers and are
    // therefore undone after those are destroyed.
    ScopedClass utilitiesClass_{CLSID_GPUtilities, new SingletonClassFactory<UtilitiesDouble>()};
    ComPtr<IWorkspace> workspace_;
    ComPtr<IGPKnowledgeGraphUtilities> utilities_;
};

TEST_F(KnowledgeGraphTest, TellsGraphsApart)
{
    // Starts out true so that the first check proves the call wrote false for a null object,
    // instead of leaving the variable alone.
    VARIANT_BOOL isGraph = VARIANT_TRUE;
    EXPECT_EQ(S_OK, utilities_->IsKnowledgeGraph(nullptr, &isGraph));
    EXPECT_EQ(VARIANT_FALSE, isGraph);
    EXPECT_EQ(S_OK, utilities_->IsKnowledgeGraph(workspace_.get(), &isGraph));
    EXPECT_EQ(VARIANT_FALSE, isGraph);
    EXPECT_EQ(S_OK, utilities_->IsKnowledgeGraph(NewGraph({}).get(), &isGraph));
    EXPECT_EQ(VARIANT_TRUE, isGraph);
    EXPECT_EQ(E_POINTER, utilities_->IsKnowledgeGraph(nullptr, nullptr));
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(E_POINTER, utilities_->QueryInterface(IGPKnowledgeGraphUtilities::iid, nullptr));
    EXPECT_EQ(E_NOINTERFACE, utilities_->QueryInterface(IGPUtilities4::iid, reinterpret_cast<void**>(&none)));
}

// Not a graph comes before the name; the service gets the workspace's
// connection text and the name.
TEST_F(KnowledgeGraphTest, LooksNamesUpThroughTheService)
{
    BString name(L"Person");
    EXPECT_EQ(S_FALSE, utilities_->LookupGraphName(workspace_.get(), nullptr));
    auto graph = NewGraph({});
    EXPECT_EQ(E_INVALIDARG, utilities_->LookupGraphName(graph.get(), nullptr));
    EXPECT_EQ(S_FALSE, utilities_->LookupGraphName(graph.get(), name.get())); // no service

    // The raw pointer owns the reference the service starts with. It is kept until the Release at
    // the end, so calls can be read whatever the registration does with its own reference.
    auto* service = new GraphService;
    ASSERT_TRUE(FenwaCore::RegisterService(SERVICE_KnowledgeGraphAccess, service->NonDelegatingUnknown()));
    EXPECT_EQ(S_FALSE, utilities_->LookupGraphName(graph.get(), name.get()));
    EXPECT_EQ(S_FALSE, utilities_->LookupGraphName2(graph.get(), name.get()));
    ASSERT_EQ(2u, service->calls.size());
    EXPECT_EQ(0u, service->calls[0].find(L"1 Person <"));
    EXPECT_NE(std::wstring::npos, service->calls[0].find(L"GraphStore"));
    EXPECT_EQ(0u, service->calls[1].find(L"2 Person <"));
    // Registering null takes the service away again, so that later tests start without one.
    EXPECT_TRUE(FenwaCore::RegisterService(SERVICE_KnowledgeGraphAccess, nullptr));
    service->Release();
}

TEST_F(KnowledgeGraphTest, LocksTheFirstTableUntilTheHolderGoes)
{
    // The address 1 is a marker that is compared and never dereferenced. It shows that a null
    // graph gives S_FALSE without the out being written at all.
    IUnknown* untouched = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(S_FALSE, utilities_->GrabSchemaLocks(nullptr, &untouched));
    EXPECT_EQ(reinterpret_cast<IUnknown*>(1), untouched);
    auto graph = NewGraph({L"Person", L"Place"});
    EXPECT_EQ(E_POINTER, utilities_->GrabSchemaLocks(graph.get(), nullptr));

    ComPtr<IUnknown> first;
    ASSERT_EQ(S_OK, utilities_->GrabSchemaLocks(graph.get(), first.put()));
    ASSERT_TRUE(first);
    // Only the first name was locked: a graph naming the second locks it.
    ComPtr<IUnknown> place;
    EXPECT_EQ(S_OK, utilities_->GrabSchemaLocks(NewGraph({L"Place"}).get(), place.put()));
    // Letting this holder go records the first -10 in g_cleanUps. The refused grab below adds the
    // second, and releasing the first holder adds the third.
    place = nullptr;

    // A failing grab drops its holder (which still cleans up) and leaves the
    // out as it was.
    IUnknown* second = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(SCHEMA_E_LOCK_VIOLATION, utilities_->GrabSchemaLocks(graph.get(), &second));
    EXPECT_EQ(reinterpret_cast<IUnknown*>(1), second);
    EXPECT_EQ((std::vector<LONG>{-10, -10}), g_cleanUps);

    first = nullptr;
    EXPECT_EQ((std::vector<LONG>{-10, -10, -10}), g_cleanUps);
    ComPtr<IUnknown> again;
    // The same grab that was refused above works now, which shows that the lock lived exactly as
    // long as its holder. This last holder is released when the test body ends, before TearDown
    // deletes the workspace.
    EXPECT_EQ(S_OK, utilities_->GrabSchemaLocks(graph.get(), again.put()));
    EXPECT_TRUE(again);
}

TEST_F(KnowledgeGraphTest, NoNamesOrNoTableAnswerAsTheyShould)
{
    ComPtr<IUnknown> holder;
    IUnknown* cleared = reinterpret_cast<IUnknown*>(1);
    // An empty name list is a success that locks nothing, and here the out is set to null. A null
    // graph differs: it gives S_FALSE and leaves the out as it was.
    EXPECT_EQ(S_OK, utilities_->GrabSchemaLocks(NewGraph({}).get(), &cleared));
    EXPECT_EQ(nullptr, cleared);
    EXPECT_EQ(static_cast<HRESULT>(0x80040200u), utilities_->GrabSchemaLocks(NewGraph({L"Missing"}).get(), holder.put()));
    // Neither call ended in a clean-up: with no name, or with a table that cannot be found,
    // CleanUpDataLayers is not reached.
    EXPECT_TRUE(g_cleanUps.empty());
}

} // namespace
