// The datasets behind paths and values: over data GDAL writes through the
// real data element utilities, and through a data element utilities double
// that misses a geodatabase's member or opens nothing, so that the later
// routes are seen to run.
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "elemfound/DataElement.h"
#include "elemfound/IGPMessage.h"
#include "cloudlink/RasterServiceInfo.h"
#include "gridfound/MapCacheRasters.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/OpenByName.h"
#include "storefound/WorkspaceVersioning.h"
#include "support/DataFixtures.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/DEUtilitiesDefaults.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// Three fixtures drive the same GPUtilities object while a different class answers for
// CLSID_DEUtilities: the real one, MissingMembers or SourceOpener. A test gets the object from
// Utilities(), calls one of its dataset methods and checks the status together with what was
// handed back, often flattened by Describe. The two doubles are created by class id, so a test
// cannot reach them directly and talks to them through function-level statics, Calls() and
// OpenedSource(), which have to be reset between tests. Each fixture releases the thread's
// utilities in TearDown, before its own members are destroyed.
std::wstring Wide(const fs::path& path) { return platform::WideFromSystem(path.native()); }

// The defaults describe a failure with no name and type -1, so a record nobody filled in cannot
// pass for an opened dataset.
struct Opened {
    HRESULT status = E_FAIL;
    std::wstring name;
    LONG type = -1;
};

// Reads the dataset only when there is one, so a failed opening leaves the name empty and the type
// at -1. Callers store the status in a statement of its own first: with the opening call and
// dataset.get() as two arguments of one call, their order would be unspecified and the pointer
// could be read before it is filled.
Opened Describe(HRESULT status, IDataset* dataset)
{
    Opened opened{status, {}, -1};
    if (dataset) {
        BString name;
        EXPECT_EQ(S_OK, dataset->get_Name(name.put()));
        opened.name = name.str();
        EXPECT_EQ(S_OK, dataset->get_Type(&opened.type));
    }
    return opened;
}

// Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
// one. A failed creation is therefore recorded, but the caller goes on with an empty pointer.
ComPtr<IGPUtilities4> Utilities()
{
    ComPtr<IGPUtilities4> utilities;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
    return utilities;
}

// Runs the object over the real DEUtilities. The folder and its file are made once for the whole
// suite and only read by the tests, while the members at the end are built anew for each test.
class DatasetsOfPathsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(S_OK, StorefoundRegisterClasses());
        fs::create_directories(Folder());
        // The name holds a space and a letter outside ASCII, so opening this file also runs the
        // conversion between the system's narrow paths and wide strings.
        std::FILE* file = std::fopen((Folder() / "städte liste.csv").c_str(), "w");
        // fputs and fclose must not be given a null stream, so a file that could not be made ends
        // the setup here.
        ASSERT_NE(file, nullptr);
        std::fputs("name,count\nA,1\nB,2\n", file);
        std::fclose(file);
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(Folder());
        StorefoundUnregisterClasses();
    }
    // Runs while the ScopedClass members still exist, so what the thread holds is let go before
    // they are.
    void TearDown() override { ReleaseThreadUtilities(); }

    // One folder per test process: CTest runs the cases side by side.
    static fs::path Folder() { return fs::temp_directory_path() / ("datasets of paths " + std::to_string(::getpid())); }

    // The local pointer owns the reference the call hands out, and Describe copies name and type
    // before it is dropped at the end of this function.
    Opened Open(const std::wstring& path)
    {
        ComPtr<IDataset> dataset;
        const HRESULT status = Utilities()->GetWorkspaceFromPath(BString(path).get(), dataset.put());
        return Describe(status, dataset.get());
    }

    // Members are built in this order and destroyed in reverse, so the settings outlast both
    // classes.
    ScopedUtilitiesSettings settings_;
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
};

// The dataset's name is not simply the end of the path: wells.shp gives wells and the csv loses
// its extension, while the GeoPackage opened as a whole keeps data.gpkg.
TEST_F(DatasetsOfPathsTest, EachKindOfDataOpensAsItsDataset)
{
    const SampleData& samples = Samples();
    const std::wstring pipes = FeatureDatasetGdb();
    struct Case {
        std::wstring path;
        std::wstring name;
        LONG type;
    };
    // pipes is reached through its feature dataset water and valves lies directly in the same
    // geodatabase, so both depths are covered. The last row names a container alone and is
    // therefore expected as a workspace.
    const Case cases[] = {
        {samples.geoPackage + L"/points", L"points", kavoDTFeatureClass},
        {samples.geoPackage + L"/notes", L"notes", kavoDTTable},
        {samples.fileGdb + L"/roads", L"roads", kavoDTFeatureClass},
        {pipes + L"/water/pipes", L"pipes", kavoDTFeatureClass},
        {pipes + L"/valves", L"valves", kavoDTFeatureClass},
        {samples.shapeFolder + L"/wells.shp", L"wells", kavoDTFeatureClass},
        {Wide(Folder() / "städte liste.csv"), L"städte liste", kavoDTTable},
        {samples.geoPackage, L"data.gpkg", kavoDTWorkspace},
    };
    for (const Case& c : cases) {
        const Opened opened = Open(c.path);
        EXPECT_EQ(S_OK, opened.status) << Utf8FromWide(c.path);
        EXPECT_EQ(c.name, opened.name) << Utf8FromWide(c.path);
        EXPECT_EQ(c.type, opened.type) << Utf8FromWide(c.path);
    }
}

// An empty and a null path both count as nothing to open and give S_FALSE, whereas a missing out
// pointer is E_POINTER even with a good path.
TEST_F(DatasetsOfPathsTest, AnEmptyPathOrAMissingOutAnswersAtOnce)
{
    auto utilities = Utilities();
    ComPtr<IDataset> dataset;
    EXPECT_EQ(S_FALSE, utilities->GetWorkspaceFromPath(BString(L"").get(), dataset.put()));
    EXPECT_FALSE(dataset);
    EXPECT_EQ(S_FALSE, utilities->GetWorkspaceFromPath(nullptr, dataset.put()));
    EXPECT_EQ(E_POINTER, utilities->GetWorkspaceFromPath(BString(Samples().geoPackage).get(), nullptr));
}

TEST_F(DatasetsOfPathsTest, NothingThereFailsWithNoDataset)
{
    // The geodatabase itself exists and only the member is absent. A failure and S_FALSE are both
    // accepted, so the test rules out S_OK without fixing the exact status.
    const Opened missing = Open(Samples().fileGdb + L"/no_such_class");
    EXPECT_TRUE(FAILED(missing.status) || missing.status == S_FALSE);
    EXPECT_TRUE(missing.name.empty());
}

TEST_F(DatasetsOfPathsTest, AServiceDataPathOpensTheElementsDataOrNoneForNoPath)
{
    auto utilities = Utilities();
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, element));
    ComPtr<IDataset> dataset;
    // An element that was given no path is not an error: the answer is S_OK with no dataset, so a
    // caller has to test the pointer and not only the status.
    EXPECT_EQ(S_OK, utilities->GetServiceDataPath(element.get(), dataset.put()));
    EXPECT_FALSE(dataset);

    const auto zones = ElementOfPath(Samples().geoPackage + L"/zones");
    ASSERT_TRUE(zones);
    const HRESULT status = utilities->GetServiceDataPath(zones.get(), dataset.put());
    EXPECT_EQ(L"zones", Describe(status, dataset.get()).name);
    EXPECT_EQ(S_OK, status);

    // Unlike a null path in GetWorkspaceFromPath, a null element is a caller's mistake and gives
    // E_POINTER.
    EXPECT_EQ(E_POINTER, utilities->GetServiceDataPath(nullptr, dataset.put()));
    EXPECT_EQ(E_POINTER, utilities->GetServiceDataPath(element.get(), nullptr));
}

// The extension cache of a workspace is refreshed only while nobody edits
// it; a path that does not parse gives the parser's answer.
TEST_F(DatasetsOfPathsTest, AnExtensionCacheIsNotRefreshedWhileItsWorkspaceIsEdited)
{
    const std::wstring gdb = FeatureDatasetGdb();
    auto utilities = Utilities();
    auto impl = QueryAs<IGPUtilitiesImpl>(utilities.get());
    ComPtr<IDataset> opened;
    ASSERT_EQ(S_OK, utilities->GetWorkspaceFromPath(BString(gdb).get(), opened.put()));
    // Editing starts on the workspace opened by the geodatabase's own path, while the refresh is
    // given the path of a member. The refusal below thus shows that both lead to the same edit
    // state.
    auto edit = QueryAs<IWorkspaceEditState>(opened.get());
    ASSERT_TRUE(edit);
    const BString valves(gdb + L"/valves");
    // The same call is made before, during and after the edit and gives S_OK, S_FALSE and S_OK,
    // which ties the refusal to the open edit and not to the path.
    EXPECT_EQ(S_OK, impl->RefreshWorkspaceExtensionCache(valves.get()));
    ASSERT_EQ(S_OK, edit->StartEditing(VARIANT_FALSE));
    EXPECT_EQ(S_FALSE, impl->RefreshWorkspaceExtensionCache(valves.get()));
    ASSERT_EQ(S_OK, edit->StopEditing(VARIANT_FALSE));
    EXPECT_EQ(S_OK, impl->RefreshWorkspaceExtensionCache(valves.get()));
    // The number 1 equals S_FALSE, but here it comes from parsing the empty path and not from an
    // open edit.
    EXPECT_EQ(1, impl->RefreshWorkspaceExtensionCache(BString(L"").get()));
}

// Opens tables of a real workspace by name through one of the three
// open-by-name faces, recording each name and option it is given.
struct ByNameCalls {
    // Both lists grow in call order. A call with an option adds to both and a call without one
    // adds to the names only, so the lengths show which kind of face was used.
    std::vector<std::wstring> names;
    std::vector<LONG> options;
};

// There are three open-by-name faces but only two overrides, since an override serves each face
// that declares its signature. The dataset face lets the object be handed out as the opened
// workspace.
class ByNameContainer final
    : public platform::PlatformObject<IDataset, IDatasetOpenByNameWithOption, IDatasetOpenByName, ITableOpenByName> {
public:
    // Holds the workspace by a counted pointer but only borrows the record, which has to outlive
    // the container. The static behind Calls() does.
    ByNameContainer(ComPtr<IFeatureWorkspace> workspace, ByNameCalls& calls)
        : workspace_(std::move(workspace)), calls_(calls)
    {
    }

    // Notes the option and forwards to the overload without one, which notes the name. The option
    // has no influence on what is opened.
    HRESULT OpenByName(BSTR name, LONG option, IUnknown** dataset) override
    {
        calls_.options.push_back(option);
        return OpenByName(name, dataset);
    }
    HRESULT OpenByName(BSTR name, IUnknown** dataset) override
    {
        // Noted before the table is opened, so a name that fails to open is recorded as well.
        calls_.names.emplace_back(BstrView(name));
        ComPtr<ITable> table;
        // A failure returns before the out pointer is written, so the caller's pointer keeps what
        // it held.
        RETURN_IF_FAILED(workspace_->OpenTable(name, table.put()));
        *dataset = table.query<IUnknown>().detach();
        return S_OK;
    }

    // Name and type are answered; the remaining dataset methods refuse with E_NOTIMPL, so a route
    // that came to rely on one of them would get a failure.
    HRESULT get_Name(BSTR* name) override { return BString(L"container").copy_to(name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    // The comma assigns the type first and then yields S_OK as the value returned.
    HRESULT get_Type(LONG* type) override { return *type = kavoDTWorkspace, S_OK; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    ComPtr<IFeatureWorkspace> workspace_;
    ByNameCalls& calls_;
};

// The class factory creates MissingMembers, so a test has no way to hand it a record. Both sides
// reach this one instead.
ByNameCalls& Calls()
{
    static ByNameCalls calls;
    return calls;
}

// Opens nothing but the sample geodatabase itself, as the container above.
class MissingMembers final : public Unknown, public IDEUtilitiesDefaults, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(MissingMembers, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit MissingMembers(IUnknown* outer) : Unknown(outer) {}

    HRESULT OpenDatasetFromPathCached(BSTR path, IGPDataType*, IDataset** dataset) override
    {
        *dataset = nullptr;
        // Only the exact text of the sample path matches. The same path followed by a member, as
        // in /roads or \roads, differs and is reported as not found, which sends the caller on to
        // the parent and the name.
        if (BstrView(path) != Samples().fileGdb)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_FileGDBWorkspaceFactory, factory));
        ComPtr<IWorkspace> workspace;
        RETURN_IF_FAILED(factory->OpenFromFile(path, 0, workspace.put()));
        // attach takes over the new object without adding a reference. The query adds the one the
        // caller receives, and container drops its own at the end of the scope.
        auto container = ComPtr<ByNameContainer>::attach(
            new ByNameContainer(QueryAs<IFeatureWorkspace>(workspace.get()), Calls()));
        *dataset = container.query<IDataset>().detach();
        return S_OK;
    }

private:
    // Private, so that no instance can live on the stack or as a member, where it would end
    // regardless of its reference count.
    ~MissingMembers() override = default;
};

class DatasetsOfMissedPathsTest : public ::testing::Test {
protected:
    // The record lives as long as the process, so without this the names of an earlier test would
    // be counted in a later one.
    void SetUp() override { Calls() = {}; }
    void TearDown() override { ReleaseThreadUtilities(); }

    ScopedUtilitiesSettings settings_;
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<MissingMembers>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
};

// The path with \roads is not the geodatabase's own, so the double reports it missing. The parent
// then opens as a ByNameContainer, whose OpenByName receives roads.
TEST_F(DatasetsOfMissedPathsTest, AGeodatabaseMemberTheElementsMissOpensByName)
{
    ComPtr<IDataset> dataset;
    const HRESULT status =
        Utilities()->GetWorkspaceFromPath(BString(Samples().fileGdb + L"\\roads").get(), dataset.put());
    const Opened opened = Describe(status, dataset.get());
    EXPECT_EQ(S_OK, opened.status);
    // The dataset is the table of the real geodatabase, so it is not called container, the name
    // the double gives itself.
    EXPECT_EQ(L"roads", opened.name);
    // The face with the option comes first, asked for the stored form.
    EXPECT_EQ(std::vector<std::wstring>{L"roads"}, Calls().names);
    // One name with one option means that the first face succeeded and no other was tried after
    // it.
    EXPECT_EQ(std::vector<LONG>{0}, Calls().options);
}

TEST_F(DatasetsOfMissedPathsTest, AMissingMemberFailsWithTheOpeningsStatus)
{
    ComPtr<IDataset> dataset;
    // This is the status MissingMembers gives for the full path.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              Utilities()->GetWorkspaceFromPath(BString(Samples().fileGdb + L"/nothing").get(), dataset.put()));
    EXPECT_FALSE(dataset);
    // A parent that is no geodatabase is not searched by name.
    Calls() = {};
    (void)Utilities()->GetWorkspaceFromPath(BString(L"/nowhere/folder/roads").get(), dataset.put());
    EXPECT_FALSE(dataset);
    // The record was emptied just before this path was tried, so nothing left by the first half of
    // the test can count here.
    EXPECT_TRUE(Calls().names.empty());
}

TEST_F(DatasetsOfMissedPathsTest, InputsAreCheckedForEditingOnlyWhenAsked)
{
    // impl holds a reference of its own, so the temporary pointer from Utilities() may go at the
    // end of this statement.
    auto impl = QueryAs<IGPUtilitiesImpl>(Utilities().get());
    ComPtr<IArray> parameters;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, parameters));
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, element));
    ASSERT_EQ(S_OK, element->put_CatalogPath(BString(Samples().fileGdb + L"/roads").get()));
    ASSERT_EQ(S_OK, parameters->Add(element.get()));

    // A context whose settings do not ask: the flag is left alone.
    ComPtr<IArray> context;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, context));
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a write of either value would show.
    VARIANT_BOOL flag = 7;
    EXPECT_EQ(S_OK, impl->IsInputWorkspaceBeingEdited(context.get(), parameters.get(), &flag));
    EXPECT_EQ(7, flag);
    // No context and no input being edited: the caller's value stays.
    EXPECT_EQ(S_OK, impl->IsInputWorkspaceBeingEdited(nullptr, parameters.get(), &flag));
    EXPECT_EQ(7, flag);
    // A null context is allowed, as the call above shows, but null parameters or a null flag are
    // not.
    EXPECT_EQ(E_POINTER, impl->IsInputWorkspaceBeingEdited(nullptr, nullptr, &flag));
    EXPECT_EQ(E_POINTER, impl->IsInputWorkspaceBeingEdited(nullptr, parameters.get(), nullptr));
}

// A dataset or raster of the geodatabase and raster libraries as the
// routes see it: it answers the faces it is told and gives the objects it
// is given.
class SourceDouble final
    : public platform::PlatformObject<IDataset, IRasterInfoHolder, ICIMMosaicLayer, ICIMRasterLayer, IMELayerContainer,
                                      ITiledServiceDataset, ICIMTiledServiceLayer> {
    using Base = platform::PlatformObject<IDataset, IRasterInfoHolder, ICIMMosaicLayer, ICIMRasterLayer,
                                          IMELayerContainer, ITiledServiceDataset, ICIMTiledServiceLayer>;

public:
    // faces lists the interface ids the object admits to. IUnknown need not be listed.
    SourceDouble(std::wstring name, std::vector<IID> faces) : name_(std::move(name)), faces_(std::move(faces)) {}

    // Public, so that a test can change what a getter gives between two calls on the same source.
    ComPtr<IUnknown> info, raster, serviceRaster;
    std::vector<ComPtr<IUnknown>> members;

    // The class implements seven interfaces, but the list decides which of them an instance shows,
    // so one type can play a raster layer, a mosaic or a tiled source. IUnknown passes whatever
    // the list says, because the tests compare objects by it.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // With only IDataset listed, a request for ICIMRasterLayer ends in E_NOINTERFACE although
        // the class implements it.
        if (riid != IUnknown::iid && std::find(faces_.begin(), faces_.end(), riid) == faces_.end()) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }

    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override { return *type = kavoDTRasterDataset, S_OK; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    HRESULT get_RasterInfo(IUnknown** out) override { return info.copy_to(out); }
    HRESULT get_DataConnection(IUnknown** connection) override { return *connection = nullptr, E_NOTIMPL; }
    HRESULT get_Raster(IUnknown** out) override { return raster.copy_to(out); }
    HRESULT get_FieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_LayerCount(LONG* count) override { return *count = static_cast<LONG>(members.size()), S_OK; }
    // at throws for an index outside the list, so a route that reads past get_LayerCount does not
    // get stray memory.
    HRESULT get_Layer(LONG index, IUnknown** layer) override { return members.at(index).copy_to(layer); }
    HRESULT get_ServiceRaster(IUnknown** out) override { return serviceRaster.copy_to(out); }

private:
    std::wstring name_;
    std::vector<IID> faces_;
};

ComPtr<SourceDouble> Source(const wchar_t* name, std::vector<IID> faces)
{
    return ComPtr<SourceDouble>::attach(new SourceDouble(name, std::move(faces)));
}

// Shared by the tests and the SourceOpener the factory creates. It holds a counted reference, so a
// source lives at least until the next Resolve or TearDown replaces it.
ComPtr<SourceDouble>& OpenedSource()
{
    static ComPtr<SourceDouble> source;
    return source;
}

// Opens every data element as the source the test sets.
class SourceOpener final : public Unknown, public IDEUtilitiesDefaults, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(SourceOpener, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit SourceOpener(IUnknown* outer) : Unknown(outer) {}

    // The element is not looked at. With no source set the answer is S_OK and a null dataset. A
    // source has to list IDataset among its faces, or the query comes back empty and it too looks
    // like nothing opened.
    HRESULT OpenDatasetOfDataElement(IDataElement*, IDataset** dataset) override
    {
        *dataset = OpenedSource() ? OpenedSource().query<IDataset>().detach() : nullptr;
        return S_OK;
    }

private:
    ~SourceOpener() override = default;
};

class DatasetOfValueTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        OpenedSource() = nullptr;
        ReleaseThreadUtilities();
    }

    // The route's answer for an element whose data is the source.
    static HRESULT Resolve(SourceDouble* source, ComPtr<IUnknown>& result)
    {
        // This constructor adds a reference, unlike attach, so the test keeps its own and can pass
        // the same source again. A null source clears the static.
        OpenedSource() = ComPtr<SourceDouble>(source);
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, element));
        // Gives the element a path to carry; SourceOpener ignores it, so nothing needs to exist
        // there.
        EXPECT_EQ(S_OK, element->put_CatalogPath(BString(L"/data/raster").get()));
        return Utilities()->GetDatasetOfDataElement(QueryAs<IGPValue>(element.get()).get(), result.put());
    }

    ScopedUtilitiesSettings settings_;
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<SourceOpener>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
};

TEST_F(DatasetOfValueTest, NullArgumentsAnswerAtOnce)
{
    ComPtr<IUnknown> result;
    EXPECT_EQ(S_FALSE, Utilities()->GetDatasetOfDataElement(nullptr, result.put()));
    // With both arguments null the missing out pointer decides, not the S_FALSE of a null value.
    EXPECT_EQ(E_POINTER, Utilities()->GetDatasetOfDataElement(nullptr, nullptr));
}

TEST_F(DatasetOfValueTest, EachRouteGivesItsObject)
{
    const auto info = Source(L"info", {IDataset::iid});
    const auto ownRaster = Source(L"own raster", {IDataset::iid});

    // A raster layer's source gives its raster before anything D holds.
    auto layer = Source(L"layer", {IDataset::iid, ICIMRasterLayer::iid, IRasterInfoHolder::iid});
    // Both a raster and raster information are set, so the result shows which of the two is
    // preferred.
    layer->raster = QueryAs<IUnknown>(ownRaster.get());
    layer->info = QueryAs<IUnknown>(info.get());
    ComPtr<IUnknown> result;
    EXPECT_EQ(S_OK, Resolve(layer.get(), result));
    // Compared through IUnknown, since COM promises one such pointer per object, while pointers to
    // its other faces may differ.
    EXPECT_EQ(QueryAs<IUnknown>(ownRaster.get()), result);

    // A mosaic layer whose members bear other names has no source: D's own
    // raster information decides, not its raster layer face.
    auto mosaic = Source(L"tiles", {IDataset::iid, ICIMMosaicLayer::iid, ICIMRasterLayer::iid, IMELayerContainer::iid,
                                    IRasterInfoHolder::iid});
    // If the raster layer face were used for the mosaic, this raster would come back instead of
    // info.
    mosaic->raster = QueryAs<IUnknown>(ownRaster.get());
    mosaic->info = QueryAs<IUnknown>(info.get());
    mosaic->members.push_back(QueryAs<IUnknown>(Source(L"footprints", {IDataset::iid, ICIMRasterLayer::iid}).get()));
    EXPECT_EQ(S_OK, Resolve(mosaic.get(), result));
    EXPECT_EQ(QueryAs<IUnknown>(info.get()), result);

    // Its member of the same name (letter case aside) is its source.
    auto member = Source(L"TILES", {IDataset::iid, ICIMRasterLayer::iid});
    const auto memberRaster = Source(L"member raster", {IDataset::iid});
    member->raster = QueryAs<IUnknown>(memberRaster.get());
    // The match stands second, behind footprints, so the search has to go past a member that does
    // not match. The mosaic keeps its own raster and information, and both have to give way.
    mosaic->members.push_back(QueryAs<IUnknown>(member.get()));
    EXPECT_EQ(S_OK, Resolve(mosaic.get(), result));
    EXPECT_EQ(QueryAs<IUnknown>(memberRaster.get()), result);
}

TEST_F(DatasetOfValueTest, ATiledSourceHandsOutOnlyACopy)
{
    // The tiled source gives a raster that offers no copy, then none at all.
    auto tiled = Source(L"tiled", {IDataset::iid, ITiledServiceDataset::iid, ICIMTiledServiceLayer::iid});
    // This raster answers IDataset and IUnknown only, so no interface for copying can be had from
    // it, and the route fails without handing out the raster itself.
    tiled->serviceRaster = QueryAs<IUnknown>(Source(L"no copy", {IDataset::iid}).get());
    ComPtr<IUnknown> result;
    EXPECT_EQ(E_FAIL, Resolve(tiled.get(), result));
    EXPECT_FALSE(result);
    tiled->serviceRaster = nullptr;
    EXPECT_EQ(E_FAIL, Resolve(tiled.get(), result));
    EXPECT_FALSE(result);

    // Data that offers no route, and an element that opens nothing.
    EXPECT_EQ(E_FAIL, Resolve(Source(L"plain", {IDataset::iid}).get(), result));
    EXPECT_FALSE(result);
    // Nothing opened is no failure here: S_OK with no object, where the plain source above, which
    // did open, gives E_FAIL.
    EXPECT_EQ(S_OK, Resolve(nullptr, result));
    EXPECT_FALSE(result);
}

} // namespace
