// Elevation surface layer values over local data: the source layers of a
// project map's surfaces over a GeoPackage GDAL wrote, and the values made
// directly from document-model connections, whose datasets may not open.
#include "com/utf8.h"
#include "docmodel/DataConnection.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/XmlSerialize.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPLayers.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "support/DataFixtures.h"
#include "support/ProjectFiles.h"
#include "support/ProjectUtilities.h"
#include "support/ScopedClassList.h"
#include "support/TemporaryFolders.h"
#include "support/ValueProbes.h"
#include "veltraxis/ILayerKinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

const ListedClass kClasses[] = {Listed<GPElevationSurfaceLayer>(), Listed<GPFeatureLayer>()};

constexpr wchar_t kMapPath[] = L"CIMPATH=map/relief.json";
constexpr LONG kFeatureClassType = 5;
constexpr LONG kTableType = 10;

// What an elevation value holds.
struct Seen {
    LONG kind = 0;
    std::wstring element;  // the data element's catalog path; empty for none
    std::wstring dataset;  // the dataset its connection names
    std::wstring nameString;
    std::wstring display;
};

Seen SeenOf(IGPElevationSurfaceLayer* layer)
{
    Seen seen;
    EXPECT_EQ(S_OK, layer->get_SurfaceType(&seen.kind));
    auto value = QueryAs<IGPLayer>(layer);
    EXPECT_TRUE(value);
    if (!value)
        return seen;
    ComPtr<IDataElement> element;
    if (SUCCEEDED(value->get_DataElement(element.put())) && element) {
        BString path;
        EXPECT_EQ(S_OK, element->get_CatalogPath(path.put()));
        seen.element = path.str();
    }
    ComPtr<IUnknown> held;
    EXPECT_EQ(S_OK, value->get_LayerDataConnection(held.put()));
    if (auto connection = QueryAs<ICIMDataConnection>(held.get())) {
        BString dataset;
        EXPECT_EQ(S_OK, connection->get_Dataset(dataset.put()));
        seen.dataset = dataset.str();
    }
    BString name, display;
    EXPECT_EQ(S_OK, value->get_NameString(name.put()));
    EXPECT_EQ(S_OK, value->get_DisplayName(display.put()));
    seen.nameString = name.str();
    seen.display = display.str();
    return seen;
}

// The catalog path of a dataset of the GeoPackage, as its data element
// tells it.
std::wstring DatasetPath(const wchar_t* dataset) { return CityGeoPackage() + L"/" + dataset; }

// A project of one map whose surface "Ground" has three source layers over
// the city GeoPackage: its polygons, its table and a dataset it lacks.
class ElevationValuesTest : public ::testing::Test {
protected:
    ElevationValuesTest()
    {
        const std::string gpkg = Utf8FromWide(CityGeoPackage());
        const auto source = [&](const char* name, const char* dataset) {
            return std::string(R"({"name": ")") + name + R"(", "dataConnection": {"workspace": ")" + gpkg +
                   R"(", "dataset": ")" + dataset + R"("}})";
        };
        std::ofstream(folder_.path() / L"relief.vmnd", std::ios::binary)
            << R"({"maps": [{"name": "Relief", "path": "CIMPATH=map/relief.json", "layers": [],)"
            << R"( "elevationSurfaces": [{"name": "Ground", "layers": [)" << source("Parcels", "parcels") << ", "
            << source("Owners", "owners") << ", " << source("Gone", "missing") << "]}]}]}";
        host_.emplace((folder_.path() / L"relief.vmnd").wstring());
    }
    ~ElevationValuesTest() override
    {
        host_.reset();
        ReleaseThreadUtilities();
    }

    static ComPtr<GPUtilities> ObjectOfMap() { return ProjectUtilitiesClasses::ObjectOfMap(kMapPath, L"Relief"); }

    ProjectUtilitiesClasses utilities_;
    ScopedClassList classes_{kClasses};
    ScopedFolder folder_;
    std::optional<ScopedHostProject> host_;
};

// A source layer over local data is a value of its dataset's type holding
// the dataset's element; one whose dataset does not open is of kind 1 with
// no element. Both keep the connection, the path and the layer's name.
TEST_F(ElevationValuesTest, SourceLayersOverLocalDataAreValuesOfTheirDatasets)
{
    auto object = ObjectOfMap();
    struct Case {
        const wchar_t* path;
        LONG kind;
        std::wstring element;
        const wchar_t* dataset;
        const wchar_t* display;
    };
    const Case cases[] = {
        {L"[ELEVATION_SURFACE_LAYER]\\Ground\\Parcels", kFeatureClassType, DatasetPath(L"parcels"), L"parcels",
         L"Parcels"},
        {L"[ELEVATION_SURFACE_LAYER]\\Ground\\Owners", kTableType, DatasetPath(L"owners"), L"owners", L"Owners"},
        {L"[ELEVATION_SURFACE_LAYER]\\Ground\\Gone", 1, L"", L"missing", L"Gone"},
    };
    for (const Case& c : cases) {
        ComPtr<IGPElevationSurfaceLayer> layer;
        ASSERT_EQ(S_OK, object->GetElevationSourceLayers(BString(c.path).get(), layer.put())) << c.path;
        ASSERT_TRUE(layer) << c.path;
        const Seen seen = SeenOf(layer.get());
        EXPECT_EQ(c.kind, seen.kind) << c.path;
        EXPECT_EQ(c.element, seen.element) << c.path;
        EXPECT_EQ(c.dataset, seen.dataset) << c.path;
        EXPECT_EQ(c.path, seen.nameString);
        EXPECT_EQ(c.display, seen.display) << c.path;
    }
}

// The context map's listing holds the same values, in the array and list A
// only.
TEST_F(ElevationValuesTest, TheContextMapListsTheValuesOfItsSourceLayers)
{
    auto object = ObjectOfMap();
    ComPtr<IVirtualCIMRepository> project;
    ASSERT_EQ(S_OK, docmodel::GetHostProject(project.put()));
    const ContextMapMembers collected = CollectOver(object.get(), QueryAs<IUnknown>(project.get()).get());
    ASSERT_EQ(S_OK, collected.status);

    LONG count = 0;
    ASSERT_EQ(S_OK, collected.members->get_Count(&count));
    ASSERT_EQ(3, count);
    EXPECT_EQ(std::vector<std::wstring>(3, kMapPath), Texts(collected.contexts.get()));
    EXPECT_TRUE(Texts(collected.paths.get()).empty());
    const LONG kinds[] = {kFeatureClassType, kTableType, 1};
    const wchar_t* elements[] = {L"parcels", L"owners", nullptr};
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> member;
        ASSERT_EQ(S_OK, collected.members->get_Element(i, member.put()));
        auto layer = QueryAs<IGPElevationSurfaceLayer>(member.get());
        ASSERT_TRUE(layer) << i;
        const Seen seen = SeenOf(layer.get());
        EXPECT_EQ(kinds[i], seen.kind) << i;
        EXPECT_EQ(elements[i] ? DatasetPath(elements[i]) : L"", seen.element) << i;
    }
}

// Made directly: an opened dataset's type wins over the connection's; a
// dataset that does not open leaves the connection's type, or kind 1 when
// it tells none. A connection read from its XML text, into one that named
// another dataset, answers the same.
TEST_F(ElevationValuesTest, TheKindIsTheOpenedDatasetsTypeElseTheConnections)
{
    auto object = ObjectOfMap();
    struct Case {
        const wchar_t* workspace;
        const wchar_t* dataset;
        LONG connectionType;
        LONG kind;
        bool element;
    };
    const std::wstring gpkg = CityGeoPackage();
    const std::wstring absent = folder_.path().wstring() + L"/absent.gpkg";
    const Case cases[] = {
        {gpkg.c_str(), L"parcels", -1, kFeatureClassType, true},
        {gpkg.c_str(), L"parcels", kTableType, kFeatureClassType, true},
        {gpkg.c_str(), L"missing", -1, 1, false},
        {gpkg.c_str(), L"missing", 13, 13, false},
        {absent.c_str(), L"parcels", 0, 0, false},
    };
    const wchar_t* path = L"[ELEVATION_SURFACE_LAYER]\\dem";
    for (const Case& c : cases) {
        ComPtr<ICIMDataConnection> connection;
        ASSERT_EQ(S_OK, CreateDataConnection(BString(c.workspace).get(), BString(c.dataset).get(), connection.put()));
        ASSERT_EQ(S_OK, QueryAs<ICIMDataConnectionParts>(connection.get())->put_DatasetType(c.connectionType));

        // The same connection through its XML text, read into a used one.
        ComPtr<IXmlTextSerializer> serializer;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, serializer));
        BString text;
        ASSERT_EQ(S_OK, serializer->WriteToText(QueryAs<IXMLSerialize>(connection.get()).get(), nullptr, nullptr,
                                                text.put()));
        ComPtr<ICIMDataConnection> reread;
        ASSERT_EQ(S_OK, CreateDataConnection(BString(gpkg).get(), BString(L"owners").get(), reread.put()));
        ASSERT_EQ(S_OK, QueryAs<ICIMDataConnectionParts>(reread.get())->put_DatasetType(kTableType));
        ASSERT_EQ(S_OK, XmlDeserializeInto(text.get(), reread.get()));

        for (ICIMDataConnection* made : {connection.get(), reread.get()}) {
            ComPtr<IGPElevationSurfaceLayer> layer;
            ASSERT_EQ(S_OK, object->MakeElevationSurfaceLayerValue(path, BString(L"dem").get(), made, layer.put()))
                << c.dataset;
            ASSERT_TRUE(layer) << c.dataset;
            const Seen seen = SeenOf(layer.get());
            EXPECT_EQ(c.kind, seen.kind) << c.dataset << " " << c.connectionType;
            EXPECT_EQ(c.element ? DatasetPath(c.dataset) : L"", seen.element) << c.dataset;
            EXPECT_EQ(c.dataset, seen.dataset);
            EXPECT_EQ(path, seen.nameString);
            EXPECT_EQ(L"dem", seen.display);
        }
    }
}

} // namespace
