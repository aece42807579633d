// Display paths of map members: the paths of the data behind definitions
// and layers of a project over a GeoPackage, a file geodatabase and a
// shapefile folder GDAL wrote, the layer a name or display path stands
// for, and the walk through nested layer containers, which selects nothing.
#include "dataelements/DEUtilities.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "framework/GPDataTypeFactory.h"
#include "layers/GPFeatureLayers.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "server/Unknown.h"
#include "storefound/ITable.h"
#include "support/LayerProject.h"
#include "support/ProjectFiles.h"
#include "support/ProjectUtilities.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueClasses.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/ProjectLayers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// A group of layers that counts how often its children are asked for.
class Group final : public Unknown, public IMELayerContainer, public IDataset {
    // Lists the interfaces the group answers for. The walk knows it as a container and can read
    // its name as a dataset.
    KAVO_INTERFACES(Group, IMELayerContainer, IDataset)

public:
    Group() : Unknown(nullptr) {}
    HRESULT get_LayerCount(LONG* count) override
    {
        *count = static_cast<LONG>(children.size());
        return S_OK;
    }
    HRESULT get_Layer(LONG index, IUnknown** layer) override
    {
        // Counted before the index is used, so a request out of range is counted too.
        ++asked;
        // The checked access throws on a bad index, which also covers the unchecked one below it.
        // The reference added here belongs to the caller.
        children.at(static_cast<size_t>(index))->AddRef();
        *layer = children[static_cast<size_t>(index)]->NonDelegatingUnknown();
        return S_OK;
    }
    HRESULT get_Name(BSTR* name) override { return BString(L"Group").copy_to(name); }
    HRESULT get_FullName(IName** name) override
    {
        *name = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    // Public so that a test can build the tree by hand. Each group owns its children, so a group
    // must not be put beneath itself.
    std::vector<ComPtr<Group>> children;
    int asked = 0;

private:
    // A private destructor keeps groups on the heap, where releasing the last reference deletes
    // them.
    ~Group() override = default;
};

// The tree is three deep: top holds inner, and inner holds a group with no children. Finding
// nothing is S_FALSE here, not a failure.
TEST_F(UtilitiesObjectTest, DisplayInfoForPathsWalksNestedGroupsAndSelectsNothing)
{
    auto object = Object();
    auto top = ComPtr<Group>::attach(new Group);
    auto inner = ComPtr<Group>::attach(new Group);
    inner->children.push_back(ComPtr<Group>::attach(new Group));
    top->children.push_back(inner);
    // A value that is not null and is never dereferenced. Finding null afterwards proves that the
    // call wrote both out pointers.
    IUnknown* result = reinterpret_cast<IUnknown*>(1);
    IUnknown* second = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(S_FALSE, object->GetDisplayInfoForPaths(BString(L"Roads").get(), BString(L"Map").get(),
                                                      top->NonDelegatingUnknown(), &result, &second));
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(nullptr, second);
    // One child each in top and inner makes one request each. A walk that stopped at the first
    // level would leave inner at 0, and one that went twice would show 2.
    EXPECT_EQ(1, top->asked);
    EXPECT_EQ(1, inner->asked);
    // The second out pointer may be null, as here. The first is required, and without it the next
    // call gives E_POINTER even with a container to walk.
    EXPECT_EQ(S_FALSE, object->GetDisplayInfoForPaths(nullptr, nullptr, nullptr, &result, nullptr));
    EXPECT_EQ(E_POINTER,
              object->GetDisplayInfoForPaths(nullptr, nullptr, top->NonDelegatingUnknown(), nullptr, &second));
}

// The display project: layers over each kind of data of the layer
// project's folder, a dBASE table of the shapefile folder and a group.
const ListedClass kLayerClasses[] = {Listed<GPFeatureLayer>()};

// Data paths are relative to the folder the project file is written to. "Points" and "Town points"
// share one dataset so that a match can find two layers, "Wells" and "Wells table" differ just by
// extension, and "Transport" has no data of its own.
constexpr char kDisplayProject[] =
    R"({"maps": [{"name": "City", "path": "CIMPATH=map/city.json", "layers": [
  {"name": "Points", "data": "Städte & Orte.gpkg/points"},
  {"name": "Town points", "data": "Städte & Orte.gpkg/points"},
  {"name": "Roads", "data": "roads.gdb/roads"},
  {"name": "Wells", "data": "shapes/wells.shp"},
  {"name": "Wells table", "data": "shapes/wells.dbf"},
  {"name": "Transport", "kind": "group", "layers": [{"name": "Lanes", "layerKind": "Graphics"}]}]}]})";

// Writes the display project into the layer project's folder and opens it as the host's project
// for the length of a test.
class DisplayPathsTest : public ::testing::Test {
protected:
    DisplayPathsTest()
    {
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete before the host project is opened on it.
        std::ofstream(project_.folder() / L"display paths.vmnd", std::ios::binary) << kDisplayProject;
        host_.emplace((project_.folder() / L"display paths.vmnd").wstring());
    }
    ~DisplayPathsTest() override
    {
        // The host project ends before the thread's utilities are released, and both happen before
        // the members holding the classes and the folder are destroyed.
        host_.reset();
        ReleaseThreadUtilities();
    }

    static ComPtr<GPUtilities> Object() { return ProjectUtilitiesClasses::Object(); }
    ComPtr<IDataset> Layer(const wchar_t* name) const
    {
        // Lists the layers of the map "City" in the file the constructor wrote and picks one by
        // name. Callers check the result for null where a wrong name would otherwise go on
        // unnoticed.
        std::vector<ComPtr<IDataset>> layers;
        EXPECT_EQ(S_OK, viewfound::MapLayersOfProject((project_.folder() / L"display paths.vmnd").wstring(), L"City",
                                                      layers));
        return viewfound::FindMapLayer(layers, name);
    }
    static ComPtr<ICIMDefinition> DefinitionOf(IUnknown* layer)
    {
        ComPtr<ICIMDefinition> definition;
        EXPECT_EQ(S_OK, GetMapMemberDefinition(layer, definition.put()));
        return definition;
    }
    std::wstring Folder() const { return project_.folder().wstring(); }

    // Members are built in this order and destroyed in reverse: the classes are registered before
    // the project exists and are still registered when it goes away.
    ProjectUtilitiesClasses utilities_;
    ScopedClassList classes_{kLayerClasses};
    LayerProject project_;
    // Optional because its file does not exist until the constructor's body has written it.
    std::optional<ScopedHostProject> host_;
};

// Each kind of data gives the catalog path of its dataset: a file
// geodatabase's and a shapefile folder's are put together from the
// connection (the "DATABASE=" of the geodatabase's dropped, ".shp" for the
// feature class, ".dbf" for the table), a GeoPackage's comes from the name
// of the dataset GDAL opened. A layer that is no definition gives the path
// of the name of its data; one without data has none.
TEST_F(DisplayPathsTest, DefinitionsAndLayersGiveThePathsOfTheirData)
{
    auto object = Object();
    struct Case {
        const wchar_t* layer;
        std::wstring path;
    };
    // The expected paths are the project's data entries joined to the folder. "shapes/wells.shp"
    // keeps its extension, and "roads.gdb/roads" has none to keep.
    const Case cases[] = {
        {L"Points", Folder() + L"/St\u00e4dte & Orte.gpkg/points"},
        {L"Roads", Folder() + L"/roads.gdb/roads"},
        {L"Wells", Folder() + L"/shapes/wells.shp"},
        {L"Wells table", Folder() + L"/shapes/wells.dbf"},
    };
    for (const Case& c : cases) {
        auto layer = Layer(c.layer);
        ASSERT_TRUE(layer) << c.layer;
        BString path;
        // The temporary definition lives until the end of the full statement, so the raw pointer
        // taken from it is valid throughout the call.
        EXPECT_EQ(S_OK, object->GetDatasetDisplayName(DefinitionOf(layer.get()).get(), path.put())) << c.layer;
        EXPECT_EQ(c.path, path.str()) << c.layer;
    }
    // The same data asked for through the layer itself, not its definition, must give the same
    // path.
    for (const wchar_t* name : {L"Points", L"Wells"}) {
        BString path;
        EXPECT_EQ(S_OK, object->GetDatasetDisplayName(Layer(name).get(), path.put(), true)) << name;
        // Turning one side into a wstring compares the texts; two plain pointers would compare
        // addresses.
        EXPECT_EQ(name == std::wstring(L"Points") ? cases[0].path : cases[2].path, path.str());
    }

    BString untouched;
    // The group has no data, and the answer depends on what is passed: its definition is a
    // failure, the layer itself S_FALSE. Neither writes the path.
    EXPECT_EQ(E_FAIL, object->GetDatasetDisplayName(DefinitionOf(Layer(L"Transport").get()).get(), untouched.put()));
    EXPECT_EQ(nullptr, untouched.get());
    EXPECT_EQ(S_FALSE, object->GetDatasetDisplayName(Layer(L"Transport").get(), untouched.put()));
    EXPECT_EQ(nullptr, untouched.get());
    // A null object succeeds with an empty path. It comes after the two checks for null, which
    // need a string that nothing has written yet.
    EXPECT_EQ(S_OK, object->GetDatasetDisplayName(nullptr, untouched.put()));
    EXPECT_EQ(L"", untouched.str());
    EXPECT_EQ(E_POINTER, object->GetDatasetDisplayName(Layer(L"Roads").get(), nullptr));
}

// A layer definition made here, over a connection given its parts.
struct PartsCase {
    // Printed with a failed check, since the table's rows share the same lines of test code.
    const char* what;
    const wchar_t* type;
    const wchar_t* connectionText;
    // Empty means no parent, and the path then goes straight from the connection to the dataset.
    const wchar_t* parent;
    const wchar_t* dataset;
    // The value 10 turns the shapefile case into a table; the other rows use -1.
    LONG datasetType;
    // E_FAIL stands for any failing status. Success codes are compared exactly.
    HRESULT status;
    const wchar_t* path; // null: the out is not written
};

ComPtr<IUnknown> DefinitionOver(const PartsCase& c)
{
    ComPtr<ICIMDataConnection> connection;
    // Tests the first character, so an empty name takes the second branch and gets a bare
    // connection that was never given a dataset name. Otherwise the connection starts from a
    // placeholder path, whose parts are replaced below.
    if (*c.dataset)
        EXPECT_EQ(S_OK, CreateDataConnection(BString(L"/unused").get(), BString(c.dataset).get(), connection.put()));
    else
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_CIMDataConnection, connection));
    auto parts = QueryAs<ICIMDataConnectionParts>(connection.get());
    EXPECT_TRUE(parts);
    parts->put_WorkspaceFactoryType(BString(c.type).get(), BString(L"").get());
    parts->put_WorkspaceConnectionString(BString(c.connectionText).get());
    parts->put_ParentDatasetName(BString(c.parent).get());
    parts->put_DatasetType(c.datasetType);
    ComPtr<ICIMLayerDefinition> definition;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_CIMLayerDefinition, definition));
    EXPECT_EQ(S_OK, definition->putref_DataConnection(connection.get()));
    // The definition was given the connection, so the local pointer to the connection can go while
    // the returned object still reaches it.
    return QueryAs<IUnknown>(definition.get());
}

TEST_F(DisplayPathsTest, TheConnectionsPartsMakeThePath)
{
    auto object = Object();
    // Two rows of the table point into this string, so it must stay alive and unchanged while the
    // table is used.
    const std::wstring gpkg = Folder() + L"/St\u00e4dte & Orte.gpkg";
    // The prefixes come off in a fixed order, once each. "database=URL=/d/city.gdb" loses both and
    // gives "/d/city.gdb/roads". "URL=DATABASE=/d/x.gdb" loses just "URL=", because "DATABASE="
    // was not in front when it was looked for. Joining goes connection, parent, dataset:
    // "/d/book.xlsx", "Sheet1", "cells". A shapefile adds ".shp", or ".dbf" for type 10, and the
    // type's letter case does not matter. An empty dataset name gives an empty path with S_OK.
    const PartsCase cases[] = {
        {"prefixes dropped without case", L"file geodatabase", L"database=URL=/d/city.gdb", L"", L"roads", -1, S_OK,
         L"/d/city.gdb/roads"},
        {"only the database prefix first", L"File Geodatabase", L"URL=DATABASE=/d/x.gdb", L"", L"roads", -1, S_OK,
         L"DATABASE=/d/x.gdb/roads"},
        {"parent between", L"Excel", L"/d/book.xlsx", L"Sheet1", L"cells", -1, S_OK, L"/d/book.xlsx/Sheet1/cells"},
        {"no factory type is built", L"", L"/d", L"", L"plain", -1, S_OK, L"/d/plain"},
        {"shapefile feature class", L"Shape File", L"/d/shapes", L"", L"wells", -1, S_OK, L"/d/shapes/wells.shp"},
        {"shapefile table by type", L"SHAPE FILE", L"/d/shapes", L"", L"wells", 10, S_OK, L"/d/shapes/wells.dbf"},
        {"empty dataset name", L"FeatureService", L"URL=https://x/y", L"", L"", -1, S_OK, L""},
        {"foreign kind opened", L"Sql", gpkg.c_str(), L"", L"notes", -1, S_OK, nullptr},
        {"foreign kind that opens nothing", L"Sql", L"/nowhere/none.gpkg", L"", L"notes", -1, E_FAIL, nullptr},
        {"unknown kind", L"SDE", L"/d", L"", L"roads", -1, E_FAIL, nullptr},
    };
    for (const PartsCase& c : cases) {
        BString path;
        const HRESULT status = object->GetDatasetDisplayName(DefinitionOver(c).get(), path.put());
        // The unbraced branches are sound because the gtest macros are written to stand as single
        // statements before an else.
        if (c.status == E_FAIL)
            EXPECT_TRUE(FAILED(status)) << c.what;
        else
            EXPECT_EQ(c.status, status) << c.what;
        // A null path has two readings. With S_OK the dataset was really opened in the GeoPackage,
        // and its path is put together here from this run's folder. With a failure the out string
        // must still be null.
        if (c.path)
            EXPECT_EQ(std::wstring(c.path), path.str()) << c.what;
        else if (SUCCEEDED(c.status))
            EXPECT_EQ(gpkg + L"/notes", path.str()) << c.what;
        else
            EXPECT_EQ(nullptr, path.get()) << c.what;
    }
}

// A definition that is no document-model object gives its shapefile the
// table's extension.
class BareDefinition final : public Unknown, public ICIMDefinition, public ICIMLayerDefinition {
    KAVO_INTERFACES(BareDefinition, ICIMDefinition, ICIMLayerDefinition)

public:
    // Takes over a connection made elsewhere, so the same data can be described by an object of
    // another class.
    explicit BareDefinition(ComPtr<ICIMDataConnection> connection) : Unknown(nullptr), connection_(connection) {}
    HRESULT get_Name(BSTR* name) override { return BString(L"bare").copy_to(name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_DataConnection(ICIMDataConnection** connection) override { return connection_.copy_to(connection); }
    HRESULT putref_DataConnection(ICIMDataConnection*) override { return E_NOTIMPL; }

private:
    ~BareDefinition() override = default;
    ComPtr<ICIMDataConnection> connection_;
};

TEST_F(DisplayPathsTest, AShapefileOfANonDocumentDefinitionIsATable)
{
    // Just the connection is wanted from this definition; the row's label, status and path go
    // unused. The result holds its own reference, so the temporary may go at the end of the
    // statement.
    ComPtr<ICIMLayerDefinition> made =
        QueryAs<ICIMLayerDefinition>(DefinitionOver({"", L"Shape File", L"/d", L"", L"wells", -1, S_OK, L""}).get());
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, made->get_DataConnection(connection.put()));
    auto bare = ComPtr<BareDefinition>::attach(new BareDefinition(connection));
    BString path;
    EXPECT_EQ(S_OK, Object()->GetDatasetDisplayName(bare->NonDelegatingUnknown(), path.put()));
    // The dataset type is -1, which gave ".shp" for a document-model definition in the test
    // before. Here the class of the definition alone changes the ending to ".dbf".
    EXPECT_EQ(L"/d/wells.dbf", path.str());
}

// A terrain layer's definition: its terrain's feature dataset names the
// parent of its display path.
class TerrainDefinition final : public Unknown,
                                public ICIMDefinition,
                                public ICIMLayerDefinition,
                                public ICIMTerrainLayer,
                                public ITerrainSource,
                                public ITerrainParent {
    // The two terrain interfaces are bases but not in this list. They are reached through
    // get_Terrain and get_FeatureDataset, which hand them out directly.
    KAVO_INTERFACES(TerrainDefinition, ICIMDefinition, ICIMLayerDefinition, ICIMTerrainLayer)

public:
    TerrainDefinition(ComPtr<ICIMDataConnection> connection, const wchar_t* parent)
        : Unknown(nullptr), connection_(connection), parent_(parent)
    {
    }
    // One object plays definition, terrain and feature dataset, so this one name answers for each
    // role. As the feature dataset's name it is the parent in the path.
    HRESULT get_Name(BSTR* name) override { return BString(parent_ ? parent_ : L"").copy_to(name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_DataConnection(ICIMDataConnection** connection) override { return connection_.copy_to(connection); }
    HRESULT putref_DataConnection(ICIMDataConnection*) override { return E_NOTIMPL; }
    HRESULT get_Terrain(ITerrainSource** terrain) override
    {
        *terrain = nullptr;
        // Without a parent there is no terrain: the out pointer stays null and the answer is
        // S_FALSE, which callers must tell apart from S_OK.
        if (!parent_)
            return S_FALSE;
        // The object hands out itself, so it adds the reference that the caller will release.
        AddRef();
        *terrain = this;
        return S_OK;
    }
    HRESULT get_FeatureDataset(ITerrainParent** parent) override
    {
        AddRef();
        *parent = this;
        return S_OK;
    }

private:
    ~TerrainDefinition() override = default;
    ComPtr<ICIMDataConnection> connection_;
    // Not owned. The test passes string literals, which outlive the object.
    const wchar_t* parent_;
};

TEST_F(DisplayPathsTest, ATerrainsFeatureDatasetIsTheParentOfItsPath)
{
    // The connection brings a parent of its own, "Old", so the test can tell which of the two
    // parents ends up in the path.
    ComPtr<ICIMLayerDefinition> made = QueryAs<ICIMLayerDefinition>(
        DefinitionOver({"", L"File Geodatabase", L"DATABASE=/d/city.gdb", L"Old", L"surface", -1, S_OK, L""}).get());
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, made->get_DataConnection(connection.put()));
    // The cast gives both entries the same type, without which the list has no type to deduce.
    // "Relief" replaces "Old" in the path; null means no terrain, and "Old" stays.
    for (const wchar_t* parent : {L"Relief", static_cast<const wchar_t*>(nullptr)}) {
        auto terrain = ComPtr<TerrainDefinition>::attach(new TerrainDefinition(connection, parent));
        BString path;
        EXPECT_EQ(S_OK, Object()->GetDatasetDisplayName(terrain->NonDelegatingUnknown(), path.put()));
        EXPECT_EQ(parent ? L"/d/city.gdb/Relief/surface" : L"/d/city.gdb/Old/surface", path.str());
    }
}

// A name finds the project's layer with its layer value; a path finds the
// registered member whose data has that display path, in any of its forms;
// anything else finds nothing.
TEST_F(DisplayPathsTest, LayerDisplayInfoFindsByNameAndByRegisteredDisplayPath)
{
    auto object = Object();
    ComPtr<IUnknown> member;
    ComPtr<IGPLayer> value;
    // Asked for in lower case and found as "Wells", so names match without regard to case.
    EXPECT_EQ(S_OK, object->GetLayerDisplayInfo(BString(L"wells").get(), member.put(), value.put()));
    ASSERT_TRUE(QueryAs<IMELayer>(member.get()));
    BString name;
    QueryAs<IDataset>(member.get())->get_Name(name.put());
    EXPECT_EQ(L"Wells", name.str());
    EXPECT_TRUE(value);

    // The extra "/./" makes the text differ from the layer's display path while naming the same
    // file, so a plain text comparison would fail.
    const std::wstring wells = Folder() + L"/shapes/./wells.shp";
    // The project has this layer, but a path is looked up among registered members, and none is
    // registered yet. The value pointer may be null.
    EXPECT_EQ(E_FAIL, object->GetLayerDisplayInfo(BString(wells).get(), member.put(), nullptr));
    EXPECT_EQ(nullptr, member.get());

    auto registered = Layer(L"Wells");
    ASSERT_EQ(S_OK, object->RegisterMapMember(registered.get(), nullptr));
    EXPECT_EQ(S_OK, object->GetLayerDisplayInfo(BString(wells).get(), member.put(), value.put()));
    // The very object that was registered comes back, not another layer over the same data.
    EXPECT_TRUE(IsSameObject(member.get(), registered.get()));
    EXPECT_TRUE(QueryAs<IDataset>(member.get()));
    EXPECT_TRUE(value);

    // An empty text is S_FALSE with both results null, while an unknown name or path is E_FAIL.
    EXPECT_EQ(S_FALSE, object->GetLayerDisplayInfo(BString(L"").get(), member.put(), value.put()));
    EXPECT_EQ(nullptr, member.get());
    EXPECT_EQ(nullptr, value.get());
    EXPECT_EQ(E_POINTER, object->GetLayerDisplayInfo(BString(L"Wells").get(), nullptr, nullptr));
    EXPECT_EQ(E_FAIL, object->GetLayerDisplayInfo(BString(L"No such layer").get(), member.put(), nullptr));
}

// The project's definitions over a dataset: both layers over the
// GeoPackage's points, found from the table's element, with their names.
TEST_F(DisplayPathsTest, MatchingDefinitionsAreTheLayersOverTheSameData)
{
    auto object = Object();
    ComPtr<IDataElement> element;
    // The element is made from the catalog path, so the search starts from the data and not from
    // one of the project's layers.
    ASSERT_EQ(S_OK, object->MakeDataElement(BString(Folder() + L"/St\u00e4dte & Orte.gpkg/points").get(), nullptr,
                                            nullptr, element.put()));
    ComPtr<IArray> definitions;
    ComPtr<IStringArray> names;
    ASSERT_EQ(S_OK, object->FindMatchingCIMDefs(element.get(), VARIANT_TRUE, definitions.put(), names.put()));
    LONG count = 0;
    ASSERT_EQ(S_OK, definitions->get_Count(&count));
    // An ASSERT, because the loop below indexes both arrays up to this count.
    ASSERT_EQ(2, count);
    std::vector<std::wstring> found;
    for (LONG i = 0; i < count; ++i) {
        BString name;
        // The arrays run in parallel: the name at i belongs to the definition at i.
        ASSERT_EQ(S_OK, names->get_Element(i, name.put()));
        found.push_back(name.str());
        ComPtr<IUnknown> definition;
        ASSERT_EQ(S_OK, definitions->get_Element(i, definition.put()));
        EXPECT_TRUE(QueryAs<ICIMDefinition>(definition.get()));
    }
    // The comparison includes the order, which is that of the layers in the project.
    EXPECT_EQ((std::vector<std::wstring>{L"Points", L"Town points"}), found);

    // The shapefile's layer matches by its own path; nothing else does.
    ComPtr<ICIMDefinition> wells = DefinitionOf(Layer(L"Wells").get());
    // A definition serves as the source as well as an element does, and the names may be left out.
    // The count is 1 because "Wells table", from the same folder, ends in ".dbf" and so has
    // another path.
    ASSERT_EQ(S_OK,
              object->FindMatchingCIMDefsEx(wells.get(), VARIANT_FALSE, VARIANT_FALSE, definitions.put(), nullptr));
    ASSERT_EQ(S_OK, definitions->get_Count(&count));
    EXPECT_EQ(1, count);
    // The source and the definitions out pointer are both required.
    EXPECT_EQ(E_POINTER, object->FindMatchingCIMDefs(nullptr, VARIANT_FALSE, definitions.put(), names.put()));
    EXPECT_EQ(E_POINTER, object->FindMatchingCIMDefs(wells.get(), VARIANT_FALSE, nullptr, names.put()));
}

// Records are found by path, the newest first, backslashes read as slashes
// and letter case aside.
TEST_F(DisplayPathsTest, RecordsAreFoundNewestFirstAcrossSlashesAndCase)
{
    auto object = Object();
    auto first = Layer(L"Wells");
    auto second = Layer(L"Roads");
    ASSERT_EQ(S_OK, object->RegisterMapMember(first.get(), nullptr));
    ASSERT_EQ(S_OK, object->RegisterMapMember(second.get(), nullptr));
    // A reference to the object's live records, so the paths written below are the ones the search
    // reads.
    auto& records = object->State().records;
    ASSERT_EQ(2, records.GetCount());
    // With slashes and case folded, both records read "cimpath=map/city/layer.json", as does the
    // text searched for. Both match, so the order of registration alone decides, and the later
    // one, "Roads", is found.
    records[0]->path = String(L"CIMPATH=map/City\\Layer.json");
    records[1]->path = String(L"cimpath=MAP/city/layer.json");
    MapMemberRecord* record = nullptr;
    EXPECT_EQ(S_OK, object->FindMapMemberRecord(L"CIMPATH=map\\city\\LAYER.json", &record));
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(IsSameObject(record->member.get(), second.get()));
    // No match is S_FALSE, and the record found before is replaced by null.
    EXPECT_EQ(S_FALSE, object->FindMapMemberRecord(L"CIMPATH=map/other.json", &record));
    EXPECT_EQ(nullptr, record);
    EXPECT_EQ(E_POINTER, object->FindMapMemberRecord(L"x", nullptr));
}

} // namespace
