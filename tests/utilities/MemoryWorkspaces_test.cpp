// The utilities object's three memory workspaces on GDAL's Memory driver:
// found again by name, kept apart by kind, and dropped by the resets.
#include "com/activation.h"
#include "oxbase/BString.h"
#include "recordwork/FenwaCore.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "viewfound/RepositorySync.h"
#include "server/ClassFactory.h"
#include "storefound/INames.h"
#include "support/UtilitiesObjectFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace kavo;
using namespace kavo::testing;

using Getter = HRESULT (GPUtilities::*)(IWorkspace**);

// The names of the workspace's tables.
std::vector<std::wstring> TableNames(IWorkspace* workspace)
{
    std::vector<std::wstring> names;
    ComPtr<IEnumDatasetName> datasets;
    EXPECT_EQ(S_OK, workspace->get_DatasetNames(kavoDTTable, datasets.put()));
    // The enumerator is tested too, because a failed EXPECT above does not stop the helper.
    // Anything but S_OK from Next ends the loop, which is how a COM enumerator reports that no
    // items are left.
    for (ComPtr<IDatasetName> name; datasets && datasets->Next(name.put()) == S_OK && name;) {
        BString text;
        name->get_Name(text.put());
        names.push_back(text.str());
    }
    return names;
}

void MakeTable(IWorkspace* workspace, const wchar_t* name)
{
    // The new field collection is left empty: the tests look at table names, so the tables need no
    // columns.
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFields::iid, fields.put_void()));
    auto feature = ComPtr<IWorkspace>(workspace).query<IFeatureWorkspace>();
    ASSERT_TRUE(feature);
    ComPtr<ITable> table;
    ASSERT_EQ(S_OK, feature->CreateTable(BString(name).get(), fields.get(), table.put()));
}

std::wstring NameOf(IWorkspace* workspace)
{
    BString name;
    EXPECT_EQ(S_OK, ComPtr<IWorkspace>(workspace).query<IDataset>()->get_Name(name.put()));
    return name.str();
}

// Pairs a getter with the name its workspace must report. The getter is a pointer to a member of
// GPUtilities, so one loop can run the same steps on all three kinds.
struct Kind {
    const char* name;
    Getter get;
    const wchar_t* workspace;
};
constexpr Kind kKinds[] = {
    {"in-memory", &GPUtilities::GetInMemoryWorkspace, L"GPInMemoryWorkspace"},
    {"memory", &GPUtilities::GetMemoryWorkspace, L"GPVynMemoryWorkspace"},
    {"Arrow table", &GPUtilities::GetArrowTableWorkspace, L"GPArrowTableWorkspace"},
};

// A table named kept serves as the mark: a second call that finds it got the same workspace, and
// one that finds no tables got a new one.
TEST_F(UtilitiesObjectTest, EachKindIsFoundAgainUntilAResetDropsIt)
{
    auto object = Object();
    for (const Kind& kind : kKinds) {
        // Both levels must drop the workspace. Level 1 runs first, and making kept again for level
        // 0 relies on the emptied workspace it left.
        for (LONG level : {1, 0}) {
            ComPtr<IWorkspace> first;
            ASSERT_EQ(S_OK, (object.get()->*kind.get)(first.put())) << kind.name;
            EXPECT_EQ(kind.workspace, NameOf(first.get()));
            MakeTable(first.get(), L"kept");
            ComPtr<IWorkspace> second;
            ASSERT_EQ(S_OK, (object.get()->*kind.get)(second.put()));
            EXPECT_EQ(std::vector<std::wstring>{L"kept"}, TableNames(second.get())) << kind.name;

            EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(level));
            ComPtr<IWorkspace> fresh;
            ASSERT_EQ(S_OK, (object.get()->*kind.get)(fresh.put()));
            EXPECT_TRUE(TableNames(fresh.get()).empty()) << kind.name << " after " << level;
        }
    }
    EXPECT_EQ(E_POINTER, object->GetMemoryWorkspace(nullptr));
}

TEST_F(UtilitiesObjectTest, KindsKeepWorkspacesApart)
{
    auto object = Object();
    ComPtr<IWorkspace> inMemory, memory, arrow;
    ASSERT_EQ(S_OK, object->GetInMemoryWorkspace(inMemory.put()));
    ASSERT_EQ(S_OK, object->GetMemoryWorkspace(memory.put()));
    ASSERT_EQ(S_OK, object->GetArrowTableWorkspace(arrow.put()));
    // One table in a single workspace is enough: had two kinds shared their storage, its name
    // would turn up in the other list.
    MakeTable(inMemory.get(), L"only_here");
    EXPECT_TRUE(TableNames(memory.get()).empty());
    EXPECT_TRUE(TableNames(arrow.get()).empty());
}

// A level-0 reset releases the factories, which the next call makes again.
TEST_F(UtilitiesObjectTest, AFullResetRemakesTheFactories)
{
    auto object = Object();
    ComPtr<IWorkspace> workspace;
    ASSERT_EQ(S_OK, object->GetArrowTableWorkspace(workspace.put()));
    // From here on the class refuses to make a factory. The next call still succeeds, because the
    // factory from the first call is kept; once the level 0 reset has released it, a new one is
    // needed and the call fails.
    ScopedClass refusing(CLSID_ArrowTableWorkspaceFactory, ScopedClass::Refusing());
    ASSERT_EQ(S_OK, object->GetArrowTableWorkspace(workspace.put()));
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(0));
    // A pointer that is not null to begin with, so the check for nullptr proves that the failing
    // call clears its result. It is not dereferenced.
    IWorkspace* none = reinterpret_cast<IWorkspace*>(1);
    EXPECT_EQ(E_FAIL, object->GetArrowTableWorkspace(&none));
    EXPECT_EQ(nullptr, none);
}

// Off the main thread the resets leave the memory workspace and its
// factory alone.
TEST_F(UtilitiesObjectTest, TheMemoryWorkspaceStaysOffTheMainThread)
{
    // The test's own thread takes the main role, which makes the thread started below an ordinary
    // one.
    RepositorySync::ServingScope serving(RepositorySync::Role::Main);
    std::thread([&] {
        ScopedClass fresh(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
        auto worker = Object();
        ComPtr<IWorkspace> workspace;
        ASSERT_EQ(S_OK, worker->GetMemoryWorkspace(workspace.put()));
        MakeTable(workspace.get(), L"stays");
        EXPECT_EQ(S_OK, worker->ClearMemoryWorkspaces(1));
        EXPECT_EQ(S_OK, worker->ClearMemoryWorkspaces(0));
        ASSERT_EQ(S_OK, worker->GetMemoryWorkspace(workspace.put()));
        // The table survives both levels, although in the loop over the kinds either level empties
        // this same workspace.
        EXPECT_EQ(std::vector<std::wstring>{L"stays"}, TableNames(workspace.get()));
        // Both pointers are let go before the thread's utilities objects are released, so nothing
        // taken from them outlives that call.
        workspace = nullptr;
        worker = nullptr;
        ReleaseThreadUtilities();
    }).join();
}

} // namespace
