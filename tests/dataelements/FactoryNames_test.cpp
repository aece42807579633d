// Workspaces opened and held for the names search: the dataset name each
// factory looks up, the workspace cache of the local database factories and
// the bound of the held workspaces.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/RepositorySync.h"

#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"
#include "support/DataFixtures.h"

#include <thread>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Creates a factory from its class id. The check is an EXPECT because a function that returns a
// value cannot hold an ASSERT, so after a failure the caller goes on with whatever pointer came
// back.
ComPtr<IWorkspaceFactory> Factory(REFCLSID clsid)
{
    ComPtr<IWorkspaceFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, factory));
    return factory;
}

TEST_F(DEUtilitiesTest, OnlyTheShapefileFactoryLooksUpNamesWithoutTheirExtension)
{
    const auto shapefiles = Factory(CLSID_ShapefileWorkspaceFactory);
    const auto text = Factory(CLSID_TextFileWorkspaceFactory);
    struct Row {
        IWorkspaceFactory* factory;
        const wchar_t* name;
        const wchar_t* looked;
    };
    // Three suffixes are dropped in any letter case (.shp, .DBF, .Nd), while .csv stays even with
    // the shapefile factory. "roads.shp" comes back whole from the text factory and from a null
    // one, so the factory decides, not the suffix alone.
    const Row rows[] = {
        {shapefiles.get(), L"roads.shp", L"roads"}, {shapefiles.get(), L"t.DBF", L"t"},
        {shapefiles.get(), L"net.Nd", L"net"},      {shapefiles.get(), L"t.csv", L"t.csv"},
        {shapefiles.get(), L"plain", L"plain"},     {text.get(), L"roads.shp", L"roads.shp"},
        {nullptr, L"roads.shp", L"roads.shp"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.looked, DEUtilities::GetDatasetNameForFactory(row.factory, row.name)) << row.name;
}

TEST_F(DEUtilitiesTest, LocalDatabaseWorkspacesAreOpenedOnceThroughTheWorkspaceCache)
{
    SetRunningInVyn(false);
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    ComPtr<IWorkspace> first, second;
    // A null factory is refused with E_POINTER and adds nothing to the cache: the count read
    // further down is still one.
    EXPECT_EQ(E_POINTER, object->OpenWorkspaceThroughFactory(nullptr, Samples().geoPackage, first.put()));
    const auto databases = Factory(CLSID_SqlWorkspaceFactory);
    ASSERT_EQ(S_OK, object->OpenWorkspaceThroughFactory(databases.get(), Samples().geoPackage, first.put()));
    ASSERT_EQ(S_OK, object->OpenWorkspaceThroughFactory(databases.get(), Samples().geoPackage, second.put()));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(1u, object->State().openWorkspaces);

    // A folder factory opens anew each time and keeps nothing.
    const auto shapefiles = Factory(CLSID_ShapefileWorkspaceFactory);
    first.reset();
    second.reset();
    ASSERT_EQ(S_OK, object->OpenWorkspaceThroughFactory(shapefiles.get(), Samples().shapeFolder, first.put()));
    ASSERT_EQ(S_OK, object->OpenWorkspaceThroughFactory(shapefiles.get(), Samples().shapeFolder, second.put()));
    // Both workspaces are still referenced here, so two different addresses mean two objects and
    // not one address used again. The count of one is the database workspace from before.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(1u, object->State().openWorkspaces);
    // The pointer held a folder workspace until this call, so finding it empty shows that a failed
    // open leaves no earlier result behind.
    EXPECT_TRUE(FAILED(object->OpenWorkspaceThroughFactory(databases.get(), L"/nowhere/x.gpkg", first.put())));
    EXPECT_FALSE(first);

    // The newer line keeps no workspace there.
    SetRunningInVyn(true);
    // Assigning alone would build the new object while the old one is still alive. The raw pointer
    // has to be fetched again afterwards, since it pointed into the old object.
    impl.reset();
    impl = Fresh();
    object = Object(impl.get());
    ASSERT_EQ(S_OK, object->OpenWorkspaceThroughFactory(databases.get(), Samples().geoPackage, first.put()));
    ASSERT_EQ(S_OK, object->OpenWorkspaceThroughFactory(databases.get(), Samples().geoPackage, second.put()));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(0u, object->State().openWorkspaces);
}

TEST_F(DEUtilitiesTest, AWorkerHoldsOneWorkspaceMoreThanTheLimitAndTheMainThreadNone)
{
    // Twelve is one more than the eleven the worker ends up holding, so the bound is really
    // reached.
    std::vector<ComPtr<IWorkspace>> workspaces;
    for (int i = 0; i < 12; ++i)
        workspaces.push_back(NewWorkspaceDouble(1));

    // No main thread serves: the caller counts as the main thread, which
    // holds workspaces only in the newer line.
    SetRunningInVyn(false);
    {
        auto impl = Fresh();
        Object(impl.get())->HoldWorkspace(workspaces[0].get());
        EXPECT_EQ(0u, Object(impl.get())->State().heldWorkspaces);
    }
    SetRunningInVyn(true);
    {
        auto impl = Fresh();
        Object(impl.get())->HoldWorkspace(workspaces[0].get());
        EXPECT_EQ(1u, Object(impl.get())->State().heldWorkspaces);
        impl.reset();
        factory_->ReleaseInstance();
    }
    SetRunningInVyn(false);

    // The outer thread takes the main role and the inner one is the worker under test. The outer
    // thread joins the inner one inside the scope, so a main thread is serving for the worker's
    // whole run.
    std::thread([&] {
        RepositorySync::ServingScope main(RepositorySync::Role::Main);
        std::thread([&] {
            auto impl = Impl();
            DEUtilities* object = Object(impl.get());
            for (const auto& workspace : workspaces)
                object->HoldWorkspace(workspace.get());
            // A repeated workspace and a null follow the twelve; the count is read after both, so
            // neither may push it past eleven.
            object->HoldWorkspace(workspaces[0].get());
            object->HoldWorkspace(nullptr);
            EXPECT_EQ(11u, object->State().heldWorkspaces);

            // Without a limit every one is held.
            impl->ResetCaches(1);
            impl->put_RunGPOnlyInMainThread(VARIANT_FALSE);
            // The count of twelve below only means something if the limit is really off, which -1
            // stands for, so the test stops here otherwise.
            ASSERT_EQ(-1, object->State().datasetCacheLimit);
            for (const auto& workspace : workspaces)
                object->HoldWorkspace(workspace.get());
            EXPECT_EQ(12u, object->State().heldWorkspaces);
            impl.reset();
            factory_->ReleaseInstance();
        }).join();
    }).join();
}

} // namespace
