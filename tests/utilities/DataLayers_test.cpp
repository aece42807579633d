// The data behind layer values over a GeoPackage and a shapefile GDAL
// wrote: the map members the values show, the rows their filters and
// selections give (a layer with a selection and a definition query, one
// with neither, a shapefile whose identifiers start at 0), and the cursors
// made over them.
#include "dataelements/DEUtilities.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "framework/GPDataTypeFactory.h"
#include "geometry/Geometry.h"
#include "layers/GPFeatureLayers.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ISelectionSet.h"
#include "storefound/ITable.h"
#include "support/GdalLayers.h"
#include "support/GeoTiff.h"
#include "support/ProjectFiles.h"
#include "support/ProjectUtilities.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueClasses.h"
#include "viewfound/MapEngine.h"
#include "viewfound/ProjectLayers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

const ListedClass kLayerClasses[] = {Listed<GPFeatureLayer>()};

// Four sites at x = 1..4; "Sites" selects 1, 2 and 4 and shows those with
// an identifier of 2 or more.
constexpr char kProject[] = R"({"maps": [{"name": "City", "path": "CIMPATH=map/city.json", "layers": [
  {"name": "Sites", "data": "Orte ü.gpkg/sites", "selection": [1, 2, 4], "definitionQuery": "fid >= 2"},
  {"name": "All sites", "data": "Orte ü.gpkg/sites"},
  {"name": "Wells", "data": "shapes/wells.shp", "selection": [0]},
  {"name": "Nothing picked", "data": "Orte ü.gpkg/sites", "selection": []}]}]})";

class DataLayersTest : public ::testing::Test {
protected:
    DataLayersTest()
    {
        const std::string folder = folder_.path().string();
        WriteLayers("GPKG", folder + "/Orte \xc3\xbc.gpkg",
                    {{"sites", wkbPoint, {{"name", OFTString}},
                      {"POINT (1 0)", "POINT (2 0)", "POINT (3 0)", "POINT (4 0)"}}});
        std::filesystem::create_directories(folder_.path() / "shapes");
        WriteLayers("ESRI Shapefile", folder + "/shapes/wells.shp",
                    {{"wells", wkbPoint, {{"label", OFTString}}, {"POINT (1 2)", "POINT (3 4)"}}});
        std::ofstream(folder_.path() / L"data layers.vmnd", std::ios::binary) << kProject;
        host_.emplace((folder_.path() / L"data layers.vmnd").wstring());
    }
    ~DataLayersTest() override
    {
        host_.reset();
        ReleaseThreadUtilities();
    }

    static ComPtr<GPUtilities> Object() { return ProjectUtilitiesClasses::Object(); }
    // The layer value of the project's layer of that name.
    static ComPtr<IGPLayer> Value(GPUtilities* object, const wchar_t* name)
    {
        ComPtr<IDataset> member;
        EXPECT_EQ(S_OK, object->GetMapMemberFromPath(BString(name).get(), member.put()));
        ComPtr<IGPLayer> value;
        EXPECT_EQ(S_OK, object->GetLayerValues(member.get(), value.put()));
        EXPECT_TRUE(value) << name;
        return value;
    }
    static std::set<LONG> Ids(ICursor* cursor)
    {
        std::set<LONG> ids;
        ComPtr<IRow> row;
        while (cursor && cursor->NextRow(row.put()) == S_OK && row) {
            LONG id = -1;
            EXPECT_EQ(S_OK, row->get_OID(&id));
            ids.insert(id);
        }
        return ids;
    }
    static std::set<LONG> Ids(IFIDSet* set)
    {
        std::set<LONG> ids;
        LONG id = -1;
        EXPECT_EQ(S_OK, set->Reset());
        while (set->Next(&id) == S_OK)
            ids.insert(id);
        return ids;
    }
    static std::wstring NameOf(IUnknown* object)
    {
        BString name;
        if (auto dataset = QueryAs<IDataset>(object))
            dataset->get_Name(name.put());
        return name.str();
    }

    ProjectUtilitiesClasses utilities_;
    ScopedClassList classes_{kLayerClasses};
    ScopedFolder folder_;
    std::optional<ScopedHostProject> host_;
};

// A layer's filter keeps to its member's definition query and selection;
// the selection set holds the selected rows the query admits, the cursors
// read those, and a layer with neither reads every row.
TEST_F(DataLayersTest, FiltersSelectionsAndCursorsGiveTheRowsALayerShows)
{
    auto object = Object();
    struct Case {
        const wchar_t* layer;
        const wchar_t* where;
        std::set<LONG> filtered;
        std::optional<std::set<LONG>> selected; // none: no selection set
    };
    const Case cases[] = {
        {L"Sites", L"fid >= 2", {2, 4}, std::set<LONG>{2, 4}},
        {L"All sites", L"", {1, 2, 3, 4}, std::nullopt},
        {L"Wells", L"", {0}, std::set<LONG>{0}},
        {L"Nothing picked", L"", {}, std::set<LONG>{}},
    };
    for (const Case& c : cases) {
        auto value = Value(object.get(), c.layer);
        ComPtr<ITable> table;
        ComPtr<IQueryFilter> filter;
        ASSERT_EQ(S_OK, object->GetQueryFilterOfLayerEx(value.get(), table.put(), filter.put())) << c.layer;
        BString where;
        filter->get_WhereClause(where.put());
        EXPECT_EQ(c.where, where.str()) << c.layer;
        ComPtr<ICursor> rows;
        ASSERT_EQ(S_OK, table->Search(filter.get(), VARIANT_FALSE, rows.put()));
        EXPECT_EQ(c.filtered, Ids(rows.get())) << c.layer;

        ComPtr<ISelectionSet> selection;
        ASSERT_EQ(S_OK, object->GetSelectionSet(value.get(), nullptr, selection.put())) << c.layer;
        ASSERT_EQ(c.selected.has_value(), selection != nullptr) << c.layer;
        if (selection) {
            ComPtr<IFIDSet> ids;
            ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, ids));
            ASSERT_EQ(S_OK, storefound::AddSelectionSetToFIDSet(selection.get(), ids.get()));
            EXPECT_EQ(*c.selected, Ids(ids.get())) << c.layer;
        }

        ComPtr<ICursor> cursor;
        ASSERT_EQ(S_OK, object->BuildQueryFilter(value.get(), VARIANT_FALSE, nullptr, nullptr, nullptr, cursor.put()))
            << c.layer;
        EXPECT_EQ(c.filtered, Ids(cursor.get())) << c.layer;
        EXPECT_EQ(E_FAIL, object->BuildQueryFilter2(value.get(), VARIANT_FALSE, nullptr, nullptr, nullptr, cursor.put()));
        EXPECT_EQ(nullptr, cursor.get());
    }
    EXPECT_EQ(E_POINTER, object->BuildQueryFilter(nullptr, VARIANT_FALSE, nullptr, nullptr, nullptr, nullptr));
}

// The cursor keeps to the geometry's envelope and reads only the fields
// asked for; a query filter restricted by a selection set reads its rows.
TEST_F(DataLayersTest, CursorsKeepToTheGeometryAndFieldsAndFiltersToASelection)
{
    auto object = Object();
    auto value = Value(object.get(), L"All sites");
    ComPtr<IEnvelope> envelope;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, envelope));
    ASSERT_EQ(S_OK, envelope->PutCoords(1.5, -1, 3.5, 1));
    ComPtr<IStringArray> fields;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, fields));
    ASSERT_EQ(S_OK, fields->Add(BString(L"name").get()));
    ComPtr<ICursor> cursor;
    ASSERT_EQ(S_OK, object->BuildQueryFilter(value.get(), VARIANT_FALSE, nullptr, QueryAs<IGeometry>(envelope.get()).get(),
                                             fields.get(), cursor.put()));
    ComPtr<IFields> read;
    ASSERT_EQ(S_OK, cursor->get_Fields(read.put()));
    LONG shape = 0;
    ASSERT_EQ(S_OK, cursor->FindField(BString(L"name").get(), &shape));
    EXPECT_GE(shape, 0);
    EXPECT_EQ((std::set<LONG>{2, 3}), Ids(cursor.get()));

    ComPtr<ISelectionSet> selection;
    ASSERT_EQ(S_OK, object->GetSelectionSet(Value(object.get(), L"Sites").get(), nullptr, selection.put()));
    ComPtr<IQueryFilter> filter;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_QueryFilter, filter));
    GPUtilities::GetFIDSetFromSelection(filter.get(), selection.get());
    ComPtr<ITable> table;
    ASSERT_EQ(S_OK, object->GetQueryFilterOfLayerEx(value.get(), table.put(), nullptr));
    ComPtr<ICursor> rows;
    ASSERT_EQ(S_OK, table->Search(filter.get(), VARIANT_FALSE, rows.put()));
    EXPECT_EQ((std::set<LONG>{2, 4}), Ids(rows.get()));
}

// The map member behind a layer value, by its definition or by its name,
// and the data the value stands on.
TEST_F(DataLayersTest, DatasetsOfLayerValuesAreTheirMapMembersAndData)
{
    auto object = Object();
    auto value = Value(object.get(), L"Sites");
    ComPtr<IUnknown> dataset;
    ASSERT_EQ(S_OK, object->GetDatasetOfLayerValue(value.get(), dataset.put()));
    EXPECT_TRUE(QueryAs<IMELayer>(dataset.get()));
    EXPECT_EQ(L"Sites", NameOf(dataset.get()));
    ComPtr<IUnknown> same;
    ASSERT_EQ(S_OK, object->GetDatasetOfLayer(value.get(), same.put()));
    EXPECT_EQ(L"Sites", NameOf(same.get()));

    // A value known only by its text: the mode keeps the name to layers.
    ComPtr<IGPValue> named;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPFeatureLayer, named));
    ASSERT_EQ(S_OK, QueryAs<IGPLayer>(named.get())->put_NameString(BString(L"wells").get()));
    ComPtr<IDataset> member;
    EXPECT_EQ(S_OK, object->GetDatasetFromValue(named.get(), member.put()));
    EXPECT_EQ(L"Wells", NameOf(member.get()));
    EXPECT_EQ(E_FAIL, object->GetDatasetOfTableView(named.get(), member.put()));
    EXPECT_EQ(nullptr, member.get());
    EXPECT_EQ(S_OK, object->GetDatasetOfLayerOrTable(named.get(), member.put()));
    EXPECT_EQ(nullptr, member.get());

    // The member itself, and the project's member over its definition.
    ComPtr<IDataset> layer;
    ASSERT_EQ(S_OK, object->GetMapMemberFromPath(BString(L"Wells").get(), layer.put()));
    EXPECT_EQ(S_OK, object->GetDatasetFromLayerValue(nullptr, layer.get(), member.put()));
    EXPECT_TRUE(IsSameObject(layer.get(), member.get()));
    ComPtr<ICIMDefinition> definition;
    ASSERT_EQ(S_OK, GetMapMemberDefinition(layer.get(), definition.put()));
    EXPECT_EQ(S_OK, object->GetDatasetFromLayerValue(nullptr, definition.get(), member.put()));
    EXPECT_EQ(L"Wells", NameOf(member.get()));

    // The data: a table element of the layer's data, the member's table,
    // and the dataset the layer file route opens.
    ComPtr<IUnknown> result;
    ASSERT_EQ(S_OK, object->GetLayerValueDataset(value.get(), VARIANT_FALSE, result.put()));
    EXPECT_TRUE(QueryAs<IDETable>(result.get()));
    ASSERT_EQ(S_OK, object->GetLayerValueDataset(value.get(), VARIANT_TRUE, result.put()));
    EXPECT_TRUE(QueryAs<ITable>(result.get()));
    ASSERT_EQ(S_OK, object->GetLayerFileOfValue(value.get(), result.put()));
    EXPECT_TRUE(QueryAs<IMELayer>(result.get()));
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, value->get_DataElement(element.put()));
    ASSERT_EQ(S_OK, object->GetLayerFileOfValue(element.get(), result.put()));
    EXPECT_EQ(L"sites", NameOf(result.get()));

    EXPECT_EQ(E_POINTER, object->GetDatasetOfLayerValue(nullptr, dataset.put()));
    EXPECT_EQ(E_POINTER, object->GetDatasetFromLayerValue(nullptr, nullptr, member.put()));
    EXPECT_EQ(E_FAIL, object->GetLayerValueDataset(nullptr, VARIANT_TRUE, result.put()));
}

// A member's selection as an identifier set; a value that stands for no
// member keeps its own.
TEST_F(DataLayersTest, SelectionsOfMembersAndValuesAreIdentifierSets)
{
    auto object = Object();
    ComPtr<IFIDSet> ids;
    ASSERT_EQ(S_OK, object->MakeLayerValueWithSelection(Value(object.get(), L"Sites").get(), ids.put()));
    ASSERT_TRUE(ids);
    EXPECT_EQ((std::set<LONG>{1, 2, 4}), Ids(ids.get()));
    ComPtr<IDataset> member;
    ASSERT_EQ(S_OK, object->GetMapMemberFromPath(BString(L"All sites").get(), member.put()));
    EXPECT_EQ(S_OK, object->MakeLayerValueWithSelectionEx(member.get(), -1, ids.put()));
    EXPECT_EQ(nullptr, ids.get());

    auto own = Value(object.get(), L"All sites");
    ComPtr<IFIDSet> picked;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, picked));
    picked->Add(3);
    ASSERT_EQ(S_OK, own->putref_FIDSet(picked.get()));
    ASSERT_EQ(S_OK, own->put_LayerID(-1));
    ASSERT_EQ(S_OK, object->MakeLayerValueWithSelection(own.get(), ids.put()));
    EXPECT_EQ((std::set<LONG>{3}), Ids(ids.get()));

    // The project's layers have no document-model paths: no record takes
    // the selection.
    EXPECT_EQ(S_FALSE, object->GetSelectionOfLayerValue(own.get(), nullptr));
    EXPECT_EQ(E_POINTER, object->MakeLayerValueWithSelection(nullptr, ids.put()));
}

} // namespace
