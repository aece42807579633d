// Feature classes created in a feature dataset of a file geodatabase GDAL
// wrote, with a configuration keyword the driver offers, read back with
// GDAL; kinds without feature datasets or keywords.
#include "StorefoundFixture.h"

#include "geometry/Geometry.h"
#include "storefound/FeatureClassCreation.h"
#include "storefound/StorefoundTypes.h"
#include "support/GdalLayers.h"

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace storefound_test;

namespace {

// Creates feature classes through CreateFeatureClassIn and then reads the stored geodatabase with
// plain GDAL calls, so the first test judges the result by what is on disk. The fixture writes
// data.gdb with one layer, wells, in the feature dataset Infra; the first test adds classes beside
// it, releases its COM pointers and only then calls LayersIn and DefinitionOf. Creations take
// their fields from PipeFields, a polyline shape field followed by an integer field. The second
// test uses a GeoPackage, where a keyword does not stop the creation and a feature dataset name is
// refused.
ComPtr<IFields> PipeFields()
{
    auto geometry = Create<IGeometryDefEdit>(CLSID_GeometryDef);
    EXPECT_EQ(S_OK, geometry->put_GeometryType(kavoGeometryPolyline));
    auto shape = Create<IFieldEdit>(CLSID_Field);
    EXPECT_EQ(S_OK, shape->put_Name(BString(L"SHAPE").get()));
    EXPECT_EQ(S_OK, shape->put_Type(kavoFieldTypeGeometry));
    EXPECT_EQ(S_OK, shape->putref_GeometryDef(geometry.query<IGeometryDef>().get()));
    auto fields = Create<IFieldsEdit>(CLSID_Fields);
    EXPECT_EQ(S_OK, fields->AddField(shape.query<IField>().get()));
    EXPECT_EQ(S_OK, fields->AddField(MakeField({L"size", kavoFieldTypeInteger}).get()));
    return fields.query<IFields>();
}

// The layers GDAL finds in the feature dataset of that name.
std::vector<std::string> LayersIn(const std::string& path, const char* featureDataset)
{
    // An empty result can mean that the file did not open, that no feature dataset has this name,
    // or that it holds no layers. Only the first of these also fails the running test.
    std::vector<std::string> layers;
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, dataset);
    if (!dataset)
        return layers;
    GDALGroupH root = GDALDatasetGetRootGroup(dataset);
    GDALGroupH group = root ? GDALGroupOpenGroup(root, featureDataset, nullptr) : nullptr;
    // GDAL hands over a null-terminated list that the caller owns, so the names are copied into
    // strings before CSLDestroy frees it.
    if (char** names = group ? GDALGroupGetVectorLayerNames(group, nullptr) : nullptr) {
        for (char** name = names; *name; ++name)
            layers.emplace_back(*name);
        CSLDestroy(names);
    }
    if (group)
        GDALGroupRelease(group);
    if (root)
        GDALGroupRelease(root);
    GDALClose(dataset);
    return layers;
}

// The definition the file geodatabase keeps of a layer in its items table.
std::string DefinitionOf(const std::string& path, const std::string& layerName)
{
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, dataset);
    if (!dataset)
        return {};
    const std::string query = "SELECT Definition FROM GDB_Items WHERE Name = '" + layerName + "'";
    std::string text;
    if (OGRLayerH items = GDALDatasetExecuteSQL(dataset, query.c_str(), nullptr, nullptr)) {
        if (OGRFeatureH item = OGR_L_GetNextFeature(items)) {
            // The returned text belongs to the feature, so it has to be copied before the feature
            // is destroyed.
            text = OGR_F_GetFieldAsString(item, 0);
            OGR_F_Destroy(item);
        }
        // A result set goes back through the dataset that made it, which therefore has to be open
        // still.
        GDALDatasetReleaseResultSet(dataset, items);
    }
    GDALClose(dataset);
    return text;
}

class FeatureClassCreationTest : public StorefoundTest {
protected:
    void SetUp() override
    {
        StorefoundTest::SetUp();
        // GDAL's OpenFileGDB driver takes the feature dataset as a layer creation option; the null
        // entry ends the list.
        static const char* const inInfra[] = {"FEATURE_DATASET=Infra", nullptr};
        kavo::testing::WriteLayers("OpenFileGDB", Utf8Path("data.gdb"),
                                   {{"wells", wkbPoint, {{"name", OFTString}}, {"POINT (1 2)"}, inInfra}});
    }
};

TEST_F(FeatureClassCreationTest, AFileGeodatabaseClassGoesInItsFeatureDatasetWithTheKeyword)
{
    auto workspace = Open(CLSID_FileGDBWorkspaceFactory, Path(L"data.gdb"));
    ASSERT_TRUE(workspace);
    ComPtr<IFeatureClass> pipes;
    // The dataset is stored as Infra and asked for as INFRA, and the keyword is given in lower
    // case although the definition is later searched for it in upper case. Both lookups must
    // therefore ignore case.
    ASSERT_EQ(S_OK, CreateFeatureClassIn(workspace.get(), BString(L"INFRA").get(), BString(L"pipes").get(),
                                         PipeFields().get(), BString(L"max_file_size_4gb").get(), pipes.put()));
    ComPtr<IFeatureClass> loose;
    // An unknown keyword must not stop the creation; the definition is checked below for having
    // left it out.
    ASSERT_EQ(S_OK, CreateFeatureClassIn(workspace.get(), nullptr, BString(L"loose").get(), PipeFields().get(),
                                         BString(L"NO_SUCH_KEYWORD").get(), loose.put()));
    // What a name cannot be found in, or holds no feature dataset.
    ComPtr<IFeatureClass> none;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              CreateFeatureClassIn(workspace.get(), BString(L"Roads").get(), BString(L"lanes").get(),
                                   PipeFields().get(), nullptr, none.put()));
    // A name with a slash is a bad argument, whereas the well-formed but absent Roads above is
    // reported as not found.
    EXPECT_EQ(E_INVALIDARG, CreateFeatureClassIn(workspace.get(), BString(L"a/b").get(), BString(L"lanes").get(),
                                                 PipeFields().get(), nullptr, none.put()));
    EXPECT_FALSE(none);
    // The store lets go of the geodatabase before GDAL opens it by path, so the checks below do
    // not read a file that is still being updated.
    pipes.reset();
    loose.reset();
    workspace.reset();

    std::vector<std::string> infra = LayersIn(Utf8Path("data.gdb"), "Infra");
    std::sort(infra.begin(), infra.end());
    EXPECT_EQ((std::vector<std::string>{"pipes", "wells"}), infra);
    EXPECT_NE(std::string::npos, DefinitionOf(Utf8Path("data.gdb"), "pipes").find("MAX_FILE_SIZE_4GB"));
    const std::string plain = DefinitionOf(Utf8Path("data.gdb"), "loose");
    // DefinitionOf gives an empty string when it finds no item, and the keyword would be absent
    // from that too. The search below proves something only once there is a text.
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(std::string::npos, plain.find("NO_SUCH_KEYWORD"));
    EXPECT_TRUE(LayersIn(Utf8Path("data.gdb"), "lanes").empty());
}

TEST_F(FeatureClassCreationTest, OtherKindsIgnoreTheKeywordAndHoldNoFeatureDatasets)
{
    auto workspace = Make(CLSID_SqlWorkspaceFactory, L"out.gpkg");
    ASSERT_TRUE(workspace);
    ComPtr<IFeatureClass> made;
    ASSERT_EQ(S_OK, CreateFeatureClassIn(workspace.get(), nullptr, BString(L"pipes").get(), PipeFields().get(),
                                         BString(L"DEFAULTS").get(), made.put()));
    EXPECT_TRUE(made);
    ComPtr<IFeatureClass> refused;
    EXPECT_EQ(E_INVALIDARG, CreateFeatureClassIn(workspace.get(), BString(L"Infra").get(), BString(L"lanes").get(),
                                                 PipeFields().get(), nullptr, refused.put()));
    EXPECT_FALSE(refused);
}

} // namespace
