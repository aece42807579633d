// The feature set value over features GDAL wrote: described as a feature
// class, made in the in-memory workspace under names of its own, stored
// forms per document version, ".dat" files, copies and comparison, and the
// data type's verdicts.
#include "tables/GPFeatureRecordSetLayer.h"

#include "tables/ListTestClasses.h"

#include "com/stream.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/CIMRenderer.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LegacyDescription.h"
#include "elemfound/GPLayer.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "host/GxFilters.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "storefound/IQueryFilter.h"
#include "storefound/IRecordSet.h"
#include "storefound/RecordSetJSON.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceKinds.h"
#include "support/ElementDoubles.h"
#include "support/GdalLayers.h"
#include "support/ScopedClass.h"
#include "support/ScopedDocumentService.h"
#include "support/TemporaryFolders.h"
#include "support/TlsTestServer.h"
#include "support/ValueProbes.h"
#include "tables/CopyObjectThroughStream.h"
#include "tables/GPRecordSet.h"
#include "tables/LayerDescriptionForms.h"
#include "values/GPLong.h"
#include "values/XmlMembers.h"
#include "veltraxis/IFeatureLayerKinds.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_core.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace kavo::testing {
namespace {

// A service value in XML: it has an address and a layer definition but no records. The tests read
// it where they need a value that answers HasURL, be it to store it, to compare it or to replace
// it with features.
constexpr wchar_t kServiceXml[] =
    L"<Value xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:type='typens:GPFeatureRecordSetLayer' "
    L"xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7'><IsEmpty>false</IsEmpty>"
    L"<URL>https://127.0.0.1:9/rest/services/A/FeatureServer/0</URL>"
    L"<LayerDefinition>{\"name\":\"A\"}</LayerDefinition></Value>";

// SaveObject puts the class identifier ahead of the value's own form, and by it a feature set file
// can be told from a record set file. The stream is released on return, so the file is closed
// before a test reads it.
void Store(const std::filesystem::path& file, IUnknown* value)
{
    ComPtr<IStream> out;
    ASSERT_EQ(S_OK, CreateFileStream(file.wstring().c_str(), "w", out.put()));
    ASSERT_EQ(S_OK, SaveObject(out.get(), value));
}

// Hides the probe of the same name from ValueProbes.h for the tests in this unnamed namespace.
// Both objects must answer IClone, as the query results are used at once; the temporary pointers
// last until the call has returned.
bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal != VARIANT_FALSE;
}

// Copies the characters out before the BString that owns them goes. The object must answer
// IGPValue.
std::wstring Text(IUnknown* value)
{
    BString text;
    EXPECT_EQ(S_OK, QueryAs<IGPValue>(value)->GetAsText(text.put()));
    return std::wstring(text.view());
}

// A renderer made from JSON: it writes the JSON as its one text.
class RendererDouble final : public Unknown, public ICIMRenderer, public IXMLSerialize {
    KAVO_INTERFACES(RendererDouble, ICIMRenderer, IXMLSerialize)

public:
    explicit RendererDouble(std::wstring json) : Unknown(nullptr), json_(std::move(json)) {}
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(data->SetTypeName(BString(L"CIMSimpleRenderer").get()));
        // The JSON goes out as plain text of a single member, so angle brackets inside it are left
        // to the XML writer to escape.
        return XmlWriteBString(data, L"Json", BString(json_));
    }
    // The double is written and not read back.
    HRESULT Deserialize(IXMLSerializeData*) override { return E_NOTIMPL; }

private:
    ~RendererDouble() override = default;
    std::wstring json_;
};

// The JSON reader and the renderer converter: the renderer holds what was
// read, and the converter notes the document version it was asked for.
class RendererConverterDouble final : public Unknown, public IJSONTextReader, public ICIMRendererConverter {
    // One class plays both parts. The test installs it under two class identifiers, so the code
    // under test gets two objects: one keeps the JSON it was given, the other takes it from there
    // in ToRenderer.
    KAVO_INTERFACES(RendererConverterDouble, IJSONTextReader, ICIMRendererConverter)

public:
    // The outer object is ignored, as the double is not made to be part of another object.
    explicit RendererConverterDouble(IUnknown*) : Unknown(nullptr) {}
    HRESULT ReadFromString(BSTR json) override
    {
        json_ = BstrView(json);
        return S_OK;
    }
    HRESULT ToRenderer(IJSONTextReader* reader, LONG version, ICIMRenderer** renderer) override
    {
        // Clears the out pointer or returns when there is none, before anything is recorded or
        // created.
        CLEAR_OUT_OR_RETURN(renderer);
        // The statement after this one casts the reader to this class, which holds as long as the
        // test installs the double as the JSON reader too.
        lastVersion = version;
        *renderer = new RendererDouble(static_cast<RendererConverterDouble*>(reader)->json_);
        return S_OK;
    }
    // Static, because the code under test creates the converter itself and the test has no object
    // to ask afterwards.
    static inline LONG lastVersion = 0;

private:
    ~RendererConverterDouble() override = default;
    std::wstring json_;
};

// A map layer's definition that knows its renderer as JSON.
class RendererLayerDouble final : public Unknown,
                                  public ICIMObject,
                                  public ICIMDefinition,
                                  public IRendererSource,
                                  public IXMLSerialize {
    KAVO_INTERFACES(RendererLayerDouble, ICIMObject, ICIMDefinition, IRendererSource, IXMLSerialize)

public:
    // Keeps the pointer and not a copy, so the text has to live as long as the double may be asked
    // for it.
    explicit RendererLayerDouble(const wchar_t* json) : Unknown(nullptr), json_(json) {}
    // An empty text stands for a layer without a renderer; the escaping test makes its second
    // layer that way.
    HRESULT get_RendererJSON(BSTR* json) override { return CopyToBstr(json_, json); }
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(data->SetTypeName(BString(L"CIMFeatureLayer").get()));
        // The ampersand and the angle brackets are there to show whether the definition is escaped
        // when it is placed inside another XML text.
        return XmlWriteBString(data, L"Name", BString(L"Roads & <Rails>"));
    }
    HRESULT Deserialize(IXMLSerializeData*) override { return E_NOTIMPL; }

private:
    ~RendererLayerDouble() override = default;
    const wchar_t* json_;
};

// Gives the tests a GeoPackage with three layers and the classes needed to read it, store it and
// clone it. Points turns a layer into records as a request brings them, and Held wraps the points
// into a feature set. Members are installed in the order of their declaration before SetUp and go
// in reverse after TearDown, so the document service outlasts the value classes.
class GPFeatureRecordSetLayerTest : public ::testing::Test {
protected:
    // Copies are offered to the host's map.
    ScopedDocumentService documents_;

    void SetUp() override
    {
        folder_ = NewTemporaryFolder("veltraxis-featureset-");
        // Three kinds of shapes that differ in Z and M: two points spanning 8.5 to 9 and 47.4 to
        // 48 with neither, a polygon with Z from 10 to 30, and a line with M from 1 to 2.
        WriteLayers("GPKG", (folder_ / "pts.gpkg").string(),
                    {{"points", wkbPoint, {{"label", OFTString}}, {"POINT (8.5 47.4)", "POINT (9 48)"}},
                     {"zones", wkbPolygon25D, {{"label", OFTString}}, {"POLYGON Z ((0 0 10,1 0 20,1 1 30,0 0 10))"}},
                     {"routes", wkbLineStringM, {{"label", OFTString}}, {"LINESTRING M (0 0 1,1 1 2)"}}});
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The GeoPackage's points (or another layer of it) as records.
    ComPtr<IRecordSet> Points(const wchar_t* layer = L"points")
    {
        // Opens the GeoPackage, takes the table of the layer and hands it to a record set builder.
        // What is returned is the copy of that record set through a stream, or null when the copy
        // fails.
        auto factory = Create<IWorkspaceFactory>(CLSID_SqlWorkspaceFactory);
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, factory->OpenFromFile(BString((folder_ / "pts.gpkg").wstring()).get(), 0, workspace.put()));
        ComPtr<ITable> table;
        if (workspace) {
            EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(layer).get(), table.put()));
        }
        auto builder = Create<IRecordSetBuilder>(CLSID_RecordSet);
        EXPECT_EQ(S_OK, builder->SetSourceTable(table.get(), nullptr));
        // As records arrive in a request: their stored form, no table.
        ComPtr<IUnknown> sent;
        EXPECT_EQ(S_OK, CopyObjectThroughStream(builder.get(), sent.put()));
        return QueryAs<IRecordSet>(sent.get());
    }

    // The usual starting point: a feature set holding the two points, with the shape field geom.
    // Several tests also use it as the used value whose contents a load has to replace.
    ComPtr<IGPRecordSet2> Held()
    {
        auto value = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
        EXPECT_EQ(S_OK, value->putref_RecordSet(Points().get()));
        return value;
    }

    // These four make the classes known by identifier, which creation in the tests as well as
    // copies and stored forms depend on. The record set class is needed for the tests that offer a
    // feature set something of another class.
    ScopedListClasses classes_;
    ScopedClass featureSet_{CLSID_GPFeatureRecordSetLayer, ScopedClass::Plain<GPFeatureRecordSetLayer>()};
    ScopedClass featureSetType_{CLSID_GPFeatureRecordSetLayerType, ScopedClass::Plain<GPFeatureRecordSetLayerType>()};
    ScopedClass recordSet_{CLSID_GPRecordSet, ScopedClass::Plain<GPRecordSet>()};
    std::filesystem::path folder_;
};

TEST_F(GPFeatureRecordSetLayerTest, FeaturesHandedOverAreAFeatureClassElement)
{
    auto value = Held();
    BString oid, shape, type;
    EXPECT_EQ(S_OK, value->get_OIDFieldName(oid.put()));
    EXPECT_EQ(L"fid", oid.view());
    EXPECT_EQ(S_OK, value.query<IGPFeatureRecordSet>()->get_ShapeFieldName(shape.put()));
    EXPECT_EQ(L"geom", shape.view());
    EXPECT_EQ(S_OK, value.query<IDataElement>()->get_Type(type.put()));
    EXPECT_EQ(L"DEFeatureClass", type.view());
    LONG datasetType = 0;
    EXPECT_EQ(S_OK, value.query<IDEDataset4>()->get_DatasetType(&datasetType));
    EXPECT_EQ(5, datasetType);

    // The faces a feature set answers, and the record set's own it does not.
    EXPECT_TRUE(value.query<IGPFeatureRecordSetLayer>());
    EXPECT_TRUE(value.query<IGPLayerEditTemplateManagerImpl>());
    EXPECT_TRUE(value.query<IDEGeoDataset>());
    // A query for an interface the object does not answer gives a null pointer, which the bool
    // checks here rely on.
    EXPECT_FALSE(value.query<IGeodatabaseVersionSupportImpl>());
    ComPtr<IUnknown> tableFace;
    // Asked directly, so that the status itself is checked and not just that no pointer came back.
    EXPECT_EQ(E_NOINTERFACE, value->QueryInterface(IDETableIdentifier::iid, tableFace.put_void()));

    // Two feature sets are made as two tables of the in-memory workspace.
    const std::wstring first = Text(value.get());
    // A second value from the same points. Its text must name another table, or the two feature
    // sets would write over each other in the in-memory workspace.
    const std::wstring second = Text(Held().get());
    EXPECT_TRUE(first.starts_with(L"in_memory\\")) << first;
    EXPECT_NE(first, second);
    Variant json;
    // Written in lower case here and in capitals in other tests; Describe takes both.
    ASSERT_EQ(S_OK, value.query<IGPDescribe>()->Describe(BString(L"json").get(), json.put()));
    EXPECT_NE(std::wstring::npos, std::wstring(json.get().bstrVal).find(L"\"label\""));
}

// The element base's parts of a feature set: the extent of the features
// once they are made, the feature class names of Describe, and the JSON
// form carrying the description into a used value.
TEST_F(GPFeatureRecordSetLayerTest, MadeFeaturesGiveTheirExtentAndTheJsonFormTheDescription)
{
    auto value = Held();
    ComPtr<IEnvelope> extent;
    ASSERT_EQ(S_OK, value.query<IDEGeoDataset>()->get_Extent(extent.put()));
    ASSERT_TRUE(extent);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    extent->get_XMin(&xMin);
    extent->get_YMin(&yMin);
    extent->get_XMax(&xMax);
    extent->get_YMax(&yMax);
    // The box around (8.5 47.4) and (9 48): the smaller coordinates give the minimum, the larger
    // ones the maximum.
    EXPECT_DOUBLE_EQ(8.5, xMin);
    EXPECT_DOUBLE_EQ(47.4, yMin);
    EXPECT_DOUBLE_EQ(9.0, xMax);
    EXPECT_DOUBLE_EQ(48.0, yMax);
    BString shape;
    EXPECT_EQ(S_OK, value.query<IGPFeatureRecordSet>()->get_ShapeFieldName(shape.put()));
    EXPECT_EQ(L"geom", shape.view());

    auto zones = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
    ASSERT_EQ(S_OK, zones->putref_RecordSet(Points(L"zones").get()));
    Variant hasZ, described;
    ASSERT_EQ(S_OK, zones.query<IGPDescribe>()->Describe(BString(L"HasZ").get(), hasZ.put()));
    EXPECT_EQ(VT_BOOL, hasZ.get().vt);
    EXPECT_EQ(VARIANT_TRUE, hasZ.get().boolVal);
    ASSERT_EQ(S_OK, zones.query<IGPDescribe>()->Describe(BString(L"Extent").get(), described.put()));
    // Fatal, since the next line reads the union member that belongs to this type.
    ASSERT_EQ(VT_UNKNOWN, described.get().vt);
    EXPECT_TRUE(QueryAs<IEnvelope>(described.get().punkVal));

    BString json;
    ASSERT_EQ(S_OK, value.query<IGPValue>()->SerializeJSONObject(json.put()));
    // JSON escapes a backslash, so the single one after in_memory appears twice in the text, and
    // each of those is escaped once more in the C++ literal.
    for (const wchar_t* member : {L"\"dataType\":\"GPFeatureRecordSetLayer\"", L"\"value\":\"in_memory\\\\",
                                  L"\"shapeType\":1", L"\"shapeFieldName\":\"geom\"", L"\"hasZ\":false",
                                  L"\"spatialReference\":"})
        EXPECT_NE(std::wstring::npos, std::wstring(json.view()).find(member)) << member;
    // Read into the zones: the features' text names no source of its own,
    // so the value empties and takes the description.
    ASSERT_EQ(S_OK, zones.query<IGPValue>()->DeserializeJSONObject(json.get()));
    // Before the read, zones is a polygon layer (4) with Z. Afterwards 1 and no Z are expected,
    // which can come from the points' description alone; the start values 0 and true would both
    // fail.
    LONG shapeType = 0;
    VARIANT_BOOL zoneZ = VARIANT_TRUE;
    EXPECT_EQ(S_OK, zones.query<IDEGdbFeatureClass3>()->get_ShapeType(&shapeType));
    EXPECT_EQ(S_OK, zones.query<IDEGdbFeatureClass3>()->get_HasZ(&zoneZ));
    EXPECT_EQ(1, shapeType);
    EXPECT_EQ(VARIANT_FALSE, zoneZ);
    ComPtr<IRecordSet> records;
    // Having no records is a normal state: the getter succeeds and hands out null.
    EXPECT_EQ(S_OK, zones->get_RecordSet(records.put()));
    EXPECT_FALSE(records);
}

// Made into the in-memory workspace, a feature set takes its feature
// class's description whole, over whatever it was told before: shape type,
// Z, M, the reference the features were written in, the extent.
TEST_F(GPFeatureRecordSetLayerTest, MadeFeaturesTakeTheDescriptionOfTheirFeatureClass)
{
    const struct {
        const wchar_t* layer;
        LONG shapeType;
        VARIANT_BOOL hasZ, hasM;
    } layers[] = {
        {L"points", kavoGeometryPoint, VARIANT_FALSE, VARIANT_FALSE},
        {L"zones", kavoGeometryPolygon, VARIANT_TRUE, VARIANT_FALSE},
        {L"routes", kavoGeometryPolyline, VARIANT_FALSE, VARIANT_TRUE},
    };
    for (const auto& layer : layers) {
        SCOPED_TRACE(::testing::Message() << std::wstring(layer.layer).c_str());
        auto value = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
        ASSERT_EQ(S_OK, value->putref_RecordSet(Points(layer.layer).get()));
        auto features = value.query<IDEGdbFeatureClass3>();
        auto geo = value.query<IDEGeoDataset>();
        // From here the value is told wrong things: multipoint, Z and M turned round, an unknown
        // reference. For zones, which has Z but no M, that means no Z and M. A correct answer
        // later on has to come from the feature class that was made.
        ASSERT_EQ(S_OK, features->put_ShapeType(kavoGeometryMultipoint));
        ASSERT_EQ(S_OK, features->put_HasZ(layer.hasZ ? VARIANT_FALSE : VARIANT_TRUE));
        ASSERT_EQ(S_OK, features->put_HasM(layer.hasM ? VARIANT_FALSE : VARIANT_TRUE));
        auto unknown = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
        ASSERT_EQ(S_OK, geo->putref_SpatialReference(unknown.get()));

        // The order matters. Asking for the text makes the features in the workspace, so it has to
        // follow the wrong settings above and come before the getters below.
        const std::wstring text = Text(value.get()); // made here
        EXPECT_TRUE(text.starts_with(L"in_memory\\")) << text;
        BString path;
        ASSERT_EQ(S_OK, value.query<IDataElement>()->get_CatalogPath(path.put()));
        // The value's text and its catalog path name the same table once it is made.
        EXPECT_EQ(text, path.view());
        LONG shapeType = 0;
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
        EXPECT_EQ(S_OK, features->get_ShapeType(&shapeType));
        EXPECT_EQ(S_OK, features->get_HasZ(&hasZ));
        EXPECT_EQ(S_OK, features->get_HasM(&hasM));
        EXPECT_EQ(layer.shapeType, shapeType);
        EXPECT_EQ(layer.hasZ, hasZ);
        EXPECT_EQ(layer.hasM, hasM);
        ComPtr<ISpatialReference> reference;
        ASSERT_EQ(S_OK, geo->get_SpatialReference(reference.put()));
        BString wkt;
        LONG length = 0;
        // Fatal, because the next line calls through this interface.
        ASSERT_TRUE(reference.query<ISpatialReferenceText>());
        ASSERT_EQ(S_OK, reference.query<ISpatialReferenceText>()->ExportToText(wkt.put(), &length));
        // Looked for together with its quotes, so it matches the authority code in the well-known
        // text and not digits inside some other number.
        EXPECT_NE(std::wstring::npos, std::wstring(wkt.view()).find(L"\"4326\"")) << std::wstring(wkt.view());
        ComPtr<IEnvelope> extent;
        EXPECT_EQ(S_OK, geo->get_Extent(extent.put()));
        EXPECT_TRUE(extent);
    }
}

TEST_F(GPFeatureRecordSetLayerTest, TableInfoKeepsWhatIsAttachedAndReportsNone)
{
    auto value = Held();
    auto info = value.query<IDETableInfo>();
    ASSERT_TRUE(info);
    // An object with no relation to field descriptions. It is accepted, yet HasFieldInfos goes on
    // answering false; has starts as true, so that answer must really have been written.
    auto attached = Create<IUnknown>(CLSID_GPLong);
    EXPECT_EQ(S_OK, info->putref_FieldInfos(attached.get()));
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(S_OK, info->get_HasFieldInfos(&has));
    EXPECT_EQ(VARIANT_FALSE, has);
    EXPECT_EQ(S_OK, info->RefreshFieldInfos());
    EXPECT_EQ(E_POINTER, info->get_HasFieldInfos(nullptr));
    // The browse filters of feature classes and layers exist for dialogs.
    for (const CLSID& filter : {CLSID_GxFilterFeatureClasses, CLSID_GxFilterLayers}) {
        // Created by class identifier as a dialog would ask for them; a filter without a name
        // would fail here.
        auto made = Create<IGxObjectFilter>(filter);
        ASSERT_TRUE(made);
        BString name;
        EXPECT_EQ(S_OK, made->get_Name(name.put()));
        EXPECT_FALSE(name.view().empty());
    }
}

// Each layer's kind of shapes, Z, M and spatial reference, as handed over
// and as read back from a feature-set file.
TEST_F(GPFeatureRecordSetLayerTest, ShapeFieldsDescribeTheShapes)
{
    const struct {
        const wchar_t* layer;
        LONG shapeType;
        bool hasZ, hasM;
    } cases[] = {{L"points", 1, false, false}, {L"zones", 4, true, false}, {L"routes", 3, false, true}};
    for (const auto& c : cases) {
        auto held = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
        ASSERT_EQ(S_OK, held->putref_RecordSet(Points(c.layer).get()));
        // The extension makes this a feature set file for put_SourcePath, and naming it after the
        // layer keeps the three files apart.
        const std::filesystem::path file = folder_ / (std::wstring(c.layer) + L".dat");
        Store(file, held.get());
        auto fromFile = Create<IGPRecordSetImpl>(CLSID_GPFeatureRecordSetLayer);
        ASSERT_EQ(S_OK, fromFile->put_SourcePath(BString(file.wstring()).get()));
        // The value holding the records and the one that reads them from a file run through the
        // same checks, so both ways must give the same description.
        for (IUnknown* value : {static_cast<IUnknown*>(held.get()), static_cast<IUnknown*>(fromFile.get())}) {
            auto features = QueryAs<IDEGdbFeatureClass3>(value);
            VARIANT_BOOL empty = VARIANT_TRUE;
            // For the value with a source path this question brings in the file, so the getters
            // below describe features already loaded.
            ASSERT_EQ(S_OK, QueryAs<IGPValue>(value)->IsEmpty(&empty));
            LONG shapeType = 0;
            // Both start as true; for points, which has neither Z nor M, an unwritten flag would
            // fail.
            VARIANT_BOOL hasZ = VARIANT_TRUE, hasM = VARIANT_TRUE;
            EXPECT_EQ(S_OK, features->get_ShapeType(&shapeType));
            EXPECT_EQ(S_OK, features->get_HasZ(&hasZ));
            EXPECT_EQ(S_OK, features->get_HasM(&hasM));
            EXPECT_EQ(c.shapeType, shapeType) << c.layer;
            EXPECT_EQ(c.hasZ, hasZ != VARIANT_FALSE) << c.layer;
            EXPECT_EQ(c.hasM, hasM != VARIANT_FALSE) << c.layer;
            ComPtr<ISpatialReference> reference;
            ASSERT_EQ(S_OK, QueryAs<IDEGeoDataset>(value)->get_SpatialReference(reference.put()));
            ASSERT_TRUE(reference) << c.layer;
            BString name;
            EXPECT_EQ(S_OK, reference->get_Name(name.put()));
            EXPECT_NE(std::wstring::npos, std::wstring(name.view()).find(L"WGS")) << c.layer;
        }
    }
}

// Each layer's features written into a new file geodatabase, GeoPackage and
// shapefile folder, read back with OGR itself: kind, Z, M, spatial
// reference, name and the shapes themselves.
TEST_F(GPFeatureRecordSetLayerTest, FeaturesWrittenIntoWorkspacesReopenWithOgr)
{
    // A shapefile workspace is a plain folder that has to exist beforehand. The other two targets
    // are created by their factories further down.
    std::filesystem::create_directories(folder_ / "shapes");
    const struct {
        const char* what;
        const CLSID* factory;
        const wchar_t* file; // made by the factory; none for a folder
        std::filesystem::path path;
    } targets[] = {
        {"file geodatabase", &CLSID_FileGDBWorkspaceFactory, L"out.gdb", folder_ / "out.gdb"},
        {"geopackage", &CLSID_SqlWorkspaceFactory, L"out.gpkg", folder_ / "out.gpkg"},
        {"shapefile folder", &CLSID_ShapefileWorkspaceFactory, nullptr, folder_ / "shapes"},
    };
    const struct {
        const wchar_t* layer;
        // The kind of shape without Z and M, which are compared on their own by the two flags
        // after it.
        OGRwkbGeometryType flat;
        bool hasZ, hasM;
        int count;
        const char* firstShape;
    } layers[] = {
        {L"points", wkbPoint, false, false, 2, "POINT (8.5 47.4)"},
        {L"zones", wkbPolygon, true, false, 1, "POLYGON Z ((0 0 10,1 0 20,1 1 30,0 0 10))"},
        {L"routes", wkbLineString, false, true, 1, "LINESTRING M (0 0 1,1 1 2)"},
    };
    for (const auto& target : targets) {
        auto factory = Create<IWorkspaceFactory>(*target.factory);
        // The folder target has no file to create and goes straight to opening.
        if (target.file) {
            ComPtr<IWorkspaceName> made;
            ASSERT_EQ(S_OK, factory->Create(BString(folder_.wstring()).get(), BString(target.file).get(), nullptr, 0,
                                            made.put()))
                << target.what;
        }
        ComPtr<IWorkspace> workspace;
        ASSERT_EQ(S_OK, factory->OpenFromFile(BString(target.path.wstring()).get(), 0, workspace.put()))
            << target.what;
        for (const auto& layer : layers) {
            auto value = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
            ASSERT_EQ(S_OK, value->putref_RecordSet(Points(layer.layer).get()));
            // The name holds a space on purpose: the layer is looked up as out_points below, so
            // the workspace has to turn the space into an underscore.
            const std::wstring name = std::wstring(L"out ") + layer.layer;
            BString added;
            ASSERT_EQ(S_OK, value.query<IGPRecordSetImpl>()->CopyToWorkspace(workspace.get(), BString(name).get(),
                                                                                added.put()))
                << target.what;
        }
        // Gives up the test's hold on the workspace before GDAL opens the same files for reading.
        workspace.reset();
        GDALDatasetH dataset = GDALOpenEx(target.path.string().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, dataset) << target.what;
        for (const auto& layer : layers) {
            // Copies the wide characters one by one into a narrow text, which works because the
            // layer names are plain ASCII.
            const std::string layerName = "out_" + std::string(layer.layer, layer.layer + std::wcslen(layer.layer));
            SCOPED_TRACE(std::string(target.what) + " " + layerName);
            OGRLayerH written = GDALDatasetGetLayerByName(dataset, layerName.c_str());
            ASSERT_NE(nullptr, written);
            const OGRwkbGeometryType type = OGR_L_GetGeomType(written);
            // Some formats declare layers as multi-part. A layer of type multi-polygon Z is
            // flattened to multi-polygon and then mapped to polygon by the loop, so it matches the
            // zones row whichever of the two the format stores.
            OGRwkbGeometryType flat = wkbFlatten(type);
            for (auto [multi, single] : {std::pair{wkbMultiPoint, wkbPoint}, std::pair{wkbMultiLineString, wkbLineString},
                                         std::pair{wkbMultiPolygon, wkbPolygon}})
                if (flat == multi)
                    flat = single;
            EXPECT_EQ(layer.flat, flat);
            // Asked of the type as stored, because flattening has already removed Z and M from
            // flat.
            EXPECT_EQ(layer.hasZ, OGR_GT_HasZ(type) != 0);
            EXPECT_EQ(layer.hasM, OGR_GT_HasM(type) != 0);
            OGRSpatialReferenceH reference = OGR_L_GetSpatialRef(written);
            ASSERT_NE(nullptr, reference);
            // OGR gives null for a reference without an authority code, which turns into an empty
            // text and fails the comparison with 4326.
            const char* code = OSRGetAuthorityCode(reference, nullptr);
            EXPECT_STREQ("4326", code ? code : "");
            // TRUE lets OGR count the features one by one when the layer has no count at hand.
            EXPECT_EQ(layer.count, OGR_L_GetFeatureCount(written, TRUE));
            OGR_L_ResetReading(written);
            // The feature belongs to the test and is destroyed at the end of the round. The
            // geometry taken from it below still belongs to the feature and must not be destroyed
            // on its own.
            OGRFeatureH feature = OGR_L_GetNextFeature(written);
            ASSERT_NE(nullptr, feature);
            OGRGeometryH expected = nullptr;
            // OGR moves this pointer along as it parses but does not write to the text. A local
            // copy is used, since the table row is needed again for the next target.
            char* text = const_cast<char*>(layer.firstShape);
            ASSERT_EQ(OGRERR_NONE, OGR_G_CreateFromWkt(&text, nullptr, &expected));
            OGRGeometryH shape = OGR_F_GetGeometryRef(feature);
            ASSERT_NE(nullptr, shape);
            // Multi-part kinds hold the one part; coordinates, Z and M alike.
            OGRGeometryH single = OGR_G_GetGeometryCount(shape) == 1 && OGR_GT_IsSubClassOf(OGR_G_GetGeometryType(shape), wkbGeometryCollection)
                                      ? OGR_G_GetGeometryRef(shape, 0)
                                      : shape;
            // A ring may come back the other way round (its workspace's
            // winding rule), coordinates on its grid: the same extent in
            // x, y and z, with Z and M as written.
            OGREnvelope3D a, b;
            OGR_G_GetEnvelope3D(single, &a);
            OGR_G_GetEnvelope3D(expected, &b);
            // The box is compared within 1e-6 and not exactly, as a workspace may round
            // coordinates to its grid. For zones the Z bounds must come back as 10 and 30.
            for (auto [got, want] : {std::pair{a.MinX, b.MinX}, std::pair{a.MaxX, b.MaxX}, std::pair{a.MinY, b.MinY},
                                     std::pair{a.MaxY, b.MaxY}, std::pair{a.MinZ, b.MinZ}, std::pair{a.MaxZ, b.MaxZ}})
                EXPECT_NEAR(want, got, 1e-6);
            // Checked on the shape itself, since a layer type that declares Z or M says nothing
            // about the vertices stored.
            EXPECT_EQ(OGR_G_Is3D(expected), OGR_G_Is3D(single));
            EXPECT_EQ(OGR_G_IsMeasured(expected), OGR_G_IsMeasured(single));
            if (layer.hasM) {
                // Index 1 is the second vertex of the line (0 0 1, 1 1 2), whose M is 2. The box
                // above covers x, y and z, so M needs this check of its own.
                EXPECT_NEAR(2.0, OGR_G_GetM(single, 1), 1e-6);
            }
            // Created from text by the test and so freed by the test, unlike the geometry that
            // belongs to the feature.
            OGR_G_DestroyGeometry(expected);
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
    }
}

// The JSON forms carry the shapes as ISO WKT with the Z and M each names,
// and read back as records with their shape field.
TEST_F(GPFeatureRecordSetLayerTest, JsonFormsCarryTheShapesTheyName)
{
    auto zones = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
    ASSERT_EQ(S_OK, zones->putref_RecordSet(Points(L"zones").get()));
    auto routes = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
    ASSERT_EQ(S_OK, routes->putref_RecordSet(Points(L"routes").get()));
    const struct {
        const wchar_t* name;
        IGPRecordSet2* value;
        const wchar_t* shape;
        // What a value read back from the form must report. It depends on the form as well as on
        // the layer: JSONXY takes Z away from zones, and JSONXYZ takes M away from routes, which
        // have no Z to keep, so both flags are false there.
        bool hasZ, hasM;
    } cases[] = {
        {L"JSON", zones.get(), L"POLYGON Z ((0 0 10,1 0 20,1 1 30,0 0 10))", true, false},
        {L"PJSON", routes.get(), L"LINESTRING M (0 0 1,1 1 2)", false, true},
        {L"JSONXY", zones.get(), L"POLYGON ((0 0,1 0,1 1,0 0))", false, false},
        {L"JSONXYZ", routes.get(), L"LINESTRING (0 0,1 1)", false, false},
        {L"JSONXYM", routes.get(), L"LINESTRING M (0 0 1,1 1 2)", false, true},
        {L"jsonxyzm", zones.get(), L"POLYGON Z ((0 0 10,1 0 20,1 1 30,0 0 10))", true, false},
    };
    auto converter = Create<IRecordSetJSONConverter>(CLSID_RecordSetJSONConverter);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.name)));
        Variant json;
        ASSERT_EQ(S_OK, QueryAs<IGPDescribe>(c.value)->Describe(BString(c.name).get(), json.put()));
        ASSERT_EQ(VT_BSTR, json.get().vt);
        const std::wstring text(json.get().bstrVal);
        EXPECT_NE(std::wstring::npos, text.find(L"\"geometry\"")) << text;
        // The quotes on both sides make this the whole text of the geometry. A polygon written
        // with extra ordinates would not match.
        EXPECT_NE(std::wstring::npos, text.find(std::wstring(L"\"") + c.shape + L"\"")) << text;
        ComPtr<IRecordSet> records;
        // Goes from text to records and then into a new feature set, so the flags below come from
        // the shapes in the JSON and not from the value that wrote it.
        ASSERT_EQ(S_OK, converter->ReadRecordSet(BString(text).get(), records.put())) << text;
        auto again = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
        ASSERT_EQ(S_OK, again->putref_RecordSet(records.get()));
        // Starting from true, an unwritten flag fails the rows that expect neither.
        VARIANT_BOOL hasZ = VARIANT_TRUE, hasM = VARIANT_TRUE;
        again.query<IDEGdbFeatureClass3>()->get_HasZ(&hasZ);
        again.query<IDEGdbFeatureClass3>()->get_HasM(&hasM);
        EXPECT_EQ(c.hasZ, hasZ != VARIANT_FALSE);
        EXPECT_EQ(c.hasM, hasM != VARIANT_FALSE);
        Variant back;
        // The full form is asked for here whatever form was read, and it must show the shape with
        // the ordinates that remained.
        ASSERT_EQ(S_OK, again.query<IGPDescribe>()->Describe(BString(L"JSON").get(), back.put()));
        EXPECT_NE(std::wstring::npos, std::wstring(back.get().bstrVal).find(c.shape));
        // The shape forms carry the shapes and object ids only.
        const bool shapesOnly = text.find(L"\"label\"") == std::wstring::npos;
        // Tells the forms apart by the length of their names: JSON and PJSON have four and five
        // letters and carry the label field, while the names from JSONXY on have six or more and
        // leave it out.
        EXPECT_EQ(std::wstring(c.name).size() > 5, shapesOnly) << text;
    }
}

// A line and a polygon with Z and M from a GeoPackage GDAL writes keep them
// per vertex through the feature set's JSON and its stream form read into a
// used value: the shapes of its records are aware of both and hold each
// vertex's values.
TEST_F(GPFeatureRecordSetLayerTest, ShapesKeepZAndMThroughJsonAndTheStream)
{
    WriteLayers("GPKG", (folder_ / "zm.gpkg").string(),
                {{"lines", wkbLineStringZM, {{"label", OFTString}}, {"LINESTRING ZM (0 0 5 1,1 1 6 2,2 0 7 3)"}},
                 {"rings", wkbPolygonZM, {{"label", OFTString}}, {"POLYGON ZM ((0 0 1 10,10 0 2 20,10 10 3 30,0 0 1 10))"}}});
    const struct {
        const wchar_t* layer;
        // In the order x, y, z, m, the same order in which the coordinates are read back into an
        // array below.
        std::vector<std::array<double, 4>> vertices; // a ring's closing vertex left out
    } cases[] = {
        {L"lines", {{0, 0, 5, 1}, {1, 1, 6, 2}, {2, 0, 7, 3}}},
        {L"rings", {{0, 0, 1, 10}, {10, 0, 2, 20}, {10, 10, 3, 30}}},
    };
    auto converter = Create<IRecordSetJSONConverter>(CLSID_RecordSetJSONConverter);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.layer)));
        auto factory = Create<IWorkspaceFactory>(CLSID_SqlWorkspaceFactory);
        ComPtr<IWorkspace> workspace;
        ASSERT_EQ(S_OK, factory->OpenFromFile(BString((folder_ / "zm.gpkg").wstring()).get(), 0, workspace.put()));
        ComPtr<ITable> table;
        ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(c.layer).get(), table.put()));
        // The record set stays on the table here, unlike the one Points gives, which is a copy
        // through a stream.
        auto builder = Create<IRecordSetBuilder>(CLSID_RecordSet);
        ASSERT_EQ(S_OK, builder->SetSourceTable(table.get(), nullptr));
        auto value = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
        ASSERT_EQ(S_OK, value->putref_RecordSet(builder.query<IRecordSet>().get()));

        Variant json;
        // First leg: the full JSON form is read into new records and these are handed to a new
        // feature set.
        ASSERT_EQ(S_OK, value.query<IGPDescribe>()->Describe(BString(L"JSON").get(), json.put()));
        ComPtr<IRecordSet> records;
        ASSERT_EQ(S_OK, converter->ReadRecordSet(json.get().bstrVal, records.put()));
        auto fromJson = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
        ASSERT_EQ(S_OK, fromJson->putref_RecordSet(records.get()));
        // Second leg: the stored form goes into a value that holds the two points, which must be
        // gone afterwards. What is checked from here on has passed through JSON and stream both.
        auto loaded = Held();
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(fromJson.get())));
        EXPECT_TRUE(Equal(loaded.get(), fromJson.get()));

        ComPtr<IRecordSet> held;
        ASSERT_EQ(S_OK, loaded->get_RecordSet(held.put()));
        ComPtr<ITable> rows;
        ASSERT_EQ(S_OK, held->get_Table(rows.put()));
        ComPtr<ICursor> cursor;
        ASSERT_EQ(S_OK, rows->Search(nullptr, VARIANT_FALSE, cursor.put()));
        ComPtr<IRow> row;
        // Both layers have a single feature, so the first row is the shape to check.
        ASSERT_EQ(S_OK, cursor->NextRow(row.put()));
        ComPtr<IGeometry> shape;
        ASSERT_EQ(S_OK, row.query<IFeature>()->get_Shape(shape.put()));
        VARIANT_BOOL z = VARIANT_FALSE, m = VARIANT_FALSE;
        // Knowing of Z and M is a property of the shape, separate from the numbers its vertices
        // hold, so both are checked.
        shape.query<IZAware>()->get_ZAware(&z);
        shape.query<IMAware>()->get_MAware(&m);
        EXPECT_TRUE(z);
        EXPECT_TRUE(m);
        LONG count = 0;
        shape.query<IPointCollection>()->get_PointCount(&count);
        // Fatal, because the loop uses count to index the expected vertices. For the ring it is 3,
        // without the closing vertex.
        ASSERT_EQ(static_cast<std::size_t>(count), c.vertices.size());
        for (LONG i = 0; i < count; ++i) {
            std::array<double, 4> read{};
            ASSERT_EQ(S_OK, shape.query<IPointCollectionZM>()->QueryPointCoordsZM(i, &read[0], &read[1], &read[2],
                                                                                  &read[3]));
            // Compared exactly: the coordinates are small whole numbers, which a double holds
            // without rounding.
            EXPECT_EQ(read, c.vertices[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST_F(GPFeatureRecordSetLayerTest, ShapeFormsApplyTheHeldWhereClause)
{
    auto value = Held();
    Variant all;
    // The same form without a filter comes first and shows both points, so that the missing one
    // later is due to the where clause.
    ASSERT_EQ(S_OK, value.query<IGPDescribe>()->Describe(BString(L"JSONXY").get(), all.put()));
    std::wstring text(all.get().bstrVal);
    EXPECT_NE(std::wstring::npos, text.find(L"POINT (8.5 47.4)")) << text;
    EXPECT_NE(std::wstring::npos, text.find(L"POINT (9 48)")) << text;
    // The object-id column of the table the records made.
    const std::size_t at = text.find(L"\"objectIdFieldName\":\"");
    ASSERT_NE(std::wstring::npos, at) << text;
    // 21 is the length of the text searched for, from its opening quote to the one that starts the
    // value. The name then runs up to the next quote.
    const std::size_t from = at + 21;
    const std::wstring oidName = text.substr(from, text.find(L'"', from) - from);
    auto filter = Create<IQueryFilter>(CLSID_QueryFilter);
    // The column name was read from the form, since the table made from the records names the
    // column itself. The first record has id 0 there, so this clause keeps (8.5 47.4) and drops (9
    // 48).
    ASSERT_EQ(S_OK, filter->put_WhereClause(BString(oidName + L" = 0").get()));
    ASSERT_EQ(S_OK, value->putref_QueryFilter(filter.get()));
    Variant second;
    // Asked of the same value again: the filter has to take effect although the form was already
    // written once.
    ASSERT_EQ(S_OK, value.query<IGPDescribe>()->Describe(BString(L"JSONXY").get(), second.put()));
    text = second.get().bstrVal;
    EXPECT_NE(std::wstring::npos, text.find(L"POINT (8.5 47.4)")) << text;
    EXPECT_EQ(std::wstring::npos, text.find(L"POINT (9 48)")) << text;
    // The full forms are the records as handed over.
    Variant full;
    ASSERT_EQ(S_OK, value.query<IGPDescribe>()->Describe(BString(L"JSON").get(), full.put()));
    EXPECT_NE(std::wstring::npos, std::wstring(full.get().bstrVal).find(L"POINT (8.5 47.4)"));
}

TEST_F(GPFeatureRecordSetLayerTest, EmptyKeepsTheHostsPartsAndOtherTextEmpties)
{
    auto value = Held();
    ComPtr<ICIMDataConnection> connection;
    // Any object serves for this test, so one connection is used both as the drawing description
    // and as the edit templates.
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data").get(), BString(L"pts").get(), connection.put()));
    auto description = value.query<IGPLayerDescription>();
    ASSERT_EQ(S_OK, description->putref_LayerDrawingDescription(connection.get()));
    ASSERT_EQ(S_OK, value.query<IGPLayerEditTemplateManagerImpl>()->putref_EditTemplates(connection.get()));
    ASSERT_EQ(S_OK, value->put_ExceededTransferLimit(VARIANT_TRUE));

    ComPtr<IGPMessage> message;
    // A path to a shapefile names no source a feature set reads. The call still succeeds, with the
    // value emptied instead of keeping its old features.
    EXPECT_EQ(S_OK, value.query<IGPValue>()->SetAsText(BString(L"C:\\data\\pts.shp").get(), message.put()));
    VARIANT_BOOL empty = VARIANT_FALSE, exceeded = VARIANT_FALSE;
    EXPECT_EQ(S_OK, value.query<IGPValue>()->IsEmpty(&empty));
    EXPECT_TRUE(empty);
    BString shape;
    // The shape field name came with the features and goes with them.
    EXPECT_EQ(S_OK, value.query<IGPFeatureRecordSet>()->get_ShapeFieldName(shape.put()));
    EXPECT_TRUE(shape.view().empty());
    ComPtr<IUnknown> kept, templates;
    EXPECT_EQ(S_OK, description->get_LayerDrawingDescription(kept.put()));
    EXPECT_EQ(S_OK, value.query<IGPLayerEditTemplateManagerImpl>()->get_EditTemplates(templates.put()));
    // What the host attached is no part of the features: description, templates and the exceeded
    // limit outlast the emptying.
    EXPECT_TRUE(kept && templates);
    EXPECT_EQ(S_OK, value->get_ExceededTransferLimit(&exceeded));
    EXPECT_TRUE(exceeded);
}

TEST_F(GPFeatureRecordSetLayerTest, StreamVersionsFollowTheDocument)
{
    auto service = Create<IGPValue>(CLSID_GPFeatureRecordSetLayer);
    // Two values go through the table of versions: one with an address and no records, one with
    // records, a layer definition and templates.
    ASSERT_EQ(S_OK, XmlDeserializeInto(kServiceXml, service.get()));
    auto held = Held();
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data").get(), BString(L"pts").get(), connection.put()));
    // A document-model layer definition, as a map hands it over.
    auto definition = Create<ICIMLayerDefinition>(CLSID_CIMLayerDefinition);
    ASSERT_EQ(S_OK, definition->put_Name(BString(L"Points").get()));
    ASSERT_EQ(S_OK, definition->putref_DataConnection(connection.get()));
    held.query<IGPLayerDescription>()->putref_LayerDrawingDescription(definition.get());
    // An empty property set will do as templates, as the test looks at whether they come back and
    // not at their contents.
    held.query<IGPLayerEditTemplateManagerImpl>()->putref_EditTemplates(Create<IUnknown>(CLSID_PropertySet).get());
    struct Case {
        kavoTerrixVersion document;
        SHORT version;
        bool keepsURL, keepsTemplates;
    };
    // Rows stand on both sides of the changes in version: 2 up to Desktop4, 3 from Desktop5, 4
    // from Desktop7 and 5 from Vyn100. Templates are kept from version 3 on and the address from
    // version 4 on.
    const Case cases[] = {
        {kavoTerrixVersionDesktop0, 2, false, false}, {kavoTerrixVersionDesktop4, 2, false, false},
        {kavoTerrixVersionDesktop5, 3, false, true},  {kavoTerrixVersionDesktop6, 3, false, true},
        {kavoTerrixVersionDesktop7, 4, true, true},   {kavoTerrixVersionDesktop20, 4, true, true},
        {kavoTerrixVersionVyn100, 5, true, true},     {kavoTerrixVersionVyn370, 5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "document " << c.document);
        for (IUnknown* value : {static_cast<IUnknown*>(service.get()), static_cast<IUnknown*>(held.get())}) {
            teststreams::Bytes bytes;
            ASSERT_EQ(S_OK, SaveFor(c.document, value, bytes));
            ASSERT_GE(bytes.size(), 2u);
            // The version stands first in the stream, as two bytes with the low one ahead: 5
            // followed by 0 reads as 5.
            EXPECT_EQ(c.version, static_cast<SHORT>(bytes[0] | (bytes[1] << 8)));
            // Read into a value that holds other features already.
            auto loaded = Held();
            ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
            VARIANT_BOOL hasURL = VARIANT_FALSE;
            loaded->get_HasURL(&hasURL);
            // Where the version cannot hold the address, the loaded value has lost it and equality
            // is not expected, so the comparison is made in the rows that keep it.
            if (value == service.get()) {
                EXPECT_EQ(c.keepsURL, hasURL != VARIANT_FALSE);
                if (c.keepsURL) {
                    EXPECT_TRUE(Equal(loaded.get(), value));
                    EXPECT_TRUE(Equal(value, loaded.get()));
                }
                continue;
            }
            EXPECT_FALSE(hasURL);
            // The older line keeps the description in its wrapped form.
            const auto* id = reinterpret_cast<const unsigned char*>(&CLSID_LegacyDrawingDescription);
            const bool wrapped = std::search(bytes.begin(), bytes.end(), id, id + sizeof(CLSID)) != bytes.end();
            EXPECT_EQ(c.version < 5, wrapped);
            // Also expected for versions 2, where the templates are lost on the way: templates do
            // not count in the comparison.
            EXPECT_TRUE(Equal(loaded.get(), value));
            EXPECT_TRUE(Equal(value, loaded.get()));
            ComPtr<IUnknown> description, templates;
            loaded.query<IGPLayerDescription>()->get_LayerDrawingDescription(description.put());
            loaded.query<IGPLayerEditTemplateManagerImpl>()->get_EditTemplates(templates.put());
            // Wrapped or not, the description must come back as a layer definition with its name,
            // and not as the wrapper.
            auto readDefinition = QueryAs<ICIMLayerDefinition>(description.get());
            ASSERT_TRUE(readDefinition);
            BString name;
            readDefinition->get_Name(name.put());
            EXPECT_EQ(L"Points", name.view());
            EXPECT_EQ(c.keepsTemplates, templates != nullptr);
        }
    }
    teststreams::Bytes bytes = SavedBytes(held.get());
    // Raises the low byte of the version to 6, one above the highest version in the table, which
    // the reader has to refuse.
    bytes[0] = 6;
    EXPECT_EQ(E_FAIL, LoadFrom(Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer).get(), bytes));
}

// A stored description text that reads as another kind of object (a
// connection text gives a property set) is read back as no description, so
// the features it came with still save for the older line and load.
TEST_F(GPFeatureRecordSetLayerTest, ATextOfAnotherObjectReadsAsNoDescription)
{
    auto held = Held();
    auto definition = Create<ICIMLayerDefinition>(CLSID_CIMLayerDefinition);
    ASSERT_EQ(S_OK, definition->put_Name(BString(L"Points").get()));
    held.query<IGPLayerDescription>()->putref_LayerDrawingDescription(definition.get());
    teststreams::Bytes bytes;
    // Saved for the newest document, where the description is stored as a plain text that can be
    // found and exchanged in the bytes.
    ASSERT_EQ(S_OK, SaveFor(kavoTerrixVersionVyn370, held.get(), bytes));
    // The stored form of a text, as the stream writes it.
    const auto textBytes = [](const wchar_t* text) {
        // Uses a stream for the same document version, so that the text is written in the form it
        // has inside the saved value.
        ComPtr<IStream> stream = StreamFor(kavoTerrixVersionVyn370);
        EXPECT_EQ(S_OK, String(text).Write(stream.get()));
        return teststreams::AllBytes(stream.get());
    };
    BString written;
    // Gives the text under which this definition is stored; together with textBytes it yields the
    // exact bytes to look for.
    ASSERT_EQ(S_OK, DescriptionText(definition.get(), written));
    const teststreams::Bytes stored = textBytes(written.get());
    const teststreams::Bytes connection = textBytes(L"DATABASE=gis");
    const auto at = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    // Without this check a changed stored form would leave nothing exchanged, and the rest of the
    // test would work on the wrong bytes.
    ASSERT_NE(bytes.end(), at);
    // erase hands back the place of the gap and insert fills it there. The two texts may differ in
    // length, since the stored form of the text is exchanged as a whole.
    bytes.insert(bytes.erase(at, at + static_cast<std::ptrdiff_t>(stored.size())), connection.begin(),
                 connection.end());

    // Loading must succeed: the odd description is dropped and the features beside it are kept.
    auto loaded = Held();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    ComPtr<IUnknown> description;
    loaded.query<IGPLayerDescription>()->get_LayerDrawingDescription(description.put());
    EXPECT_FALSE(description);
    // SaveFor empties bytes before it writes, so the same variable can be used again. This save
    // needs the wrapped form, in which a property set left as the description would be in the way.
    ASSERT_EQ(S_OK, SaveFor(kavoTerrixVersionDesktop20, loaded.get(), bytes));
    auto older = Held();
    ASSERT_EQ(S_OK, LoadFrom(older.get(), bytes));
    // Equal although held still has its definition and older has none: the drawing description
    // does not count in the comparison.
    EXPECT_TRUE(Equal(older.get(), held.get()));
}

TEST_F(GPFeatureRecordSetLayerTest, XmlFormReadsIntoAUsedValue)
{
    auto value = Held();
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data").get(), BString(L"pts").get(), connection.put()));
    value.query<IGPLayerDescription>()->putref_LayerDrawingDescription(connection.get());
    value->put_ExceededTransferLimit(VARIANT_TRUE);
    const std::wstring xml = XmlOf(value.get(), L"Value");
    EXPECT_NE(std::wstring::npos, xml.find(L"<ShapeFieldName>geom</ShapeFieldName>")) << xml;
    EXPECT_NE(std::wstring::npos, xml.find(L"<ExceededTransferLimit>true</ExceededTransferLimit>")) << xml;
    // A value without an address writes no such element at all, where an empty one might be read
    // as an address.
    EXPECT_EQ(std::wstring::npos, xml.find(L"<URL>")) << xml;

    auto read = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
    // Makes read a service value first, so that the features read over it have to remove the
    // address as well.
    ASSERT_EQ(S_OK, XmlDeserializeInto(kServiceXml, read.get()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    // Starts as true, so the false below must have been written by the getter.
    VARIANT_BOOL hasURL = VARIANT_TRUE;
    read->get_HasURL(&hasURL);
    EXPECT_FALSE(hasURL);
    EXPECT_TRUE(Equal(read.get(), value.get()));
    EXPECT_TRUE(Equal(value.get(), read.get()));
    ComPtr<IUnknown> description;
    read.query<IGPLayerDescription>()->get_LayerDrawingDescription(description.put());
    // The description comes back as an object of the class that was written, recognised by its
    // interface.
    EXPECT_TRUE(QueryAs<ICIMDataConnection>(description.get()));

    // A service value writes its address with empty token and referer.
    auto service = Create<IGPValue>(CLSID_GPFeatureRecordSetLayer);
    ASSERT_EQ(S_OK, XmlDeserializeInto(kServiceXml, service.get()));
    const std::wstring serviceXml = XmlOf(service.get(), L"Value");
    // Looked for without the closing bracket, because an empty element may be written in a short
    // or a long form.
    EXPECT_NE(std::wstring::npos, serviceXml.find(L"<token")) << serviceXml;
    EXPECT_EQ(std::wstring::npos, serviceXml.find(L"<RecordSet")) << serviceXml;
    // Asking a service value for its text gives the address itself; no in-memory table is made for
    // it.
    EXPECT_EQ(L"https://127.0.0.1:9/rest/services/A/FeatureServer/0", Text(service.get()));
}

TEST_F(GPFeatureRecordSetLayerTest, CopiesAndComparison)
{
    auto value = Held();
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data").get(), BString(L"pts").get(), connection.put()));
    value.query<IGPLayerDescription>()->putref_LayerDrawingDescription(connection.get());
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, value.query<IClone>()->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), value.get()));
    // The copy holds records and a description of its own.
    ComPtr<IRecordSet> mine, theirs;
    value->get_RecordSet(mine.put());
    copy.query<IGPRecordSet2>()->get_RecordSet(theirs.put());
    // Different pointers: a change to the records of the copy must not reach the original.
    EXPECT_NE(mine.get(), theirs.get());
    ComPtr<IUnknown> description;
    copy.query<IGPLayerDescription>()->get_LayerDrawingDescription(description.put());
    // Compared through IUnknown, the one interface whose pointer identifies a COM object. Pointers
    // to other interfaces of the same object may differ.
    EXPECT_TRUE(description && description.get() != QueryAs<IUnknown>(connection.get()).get());

    // A differing shape field name tells them apart; case does not.
    copy.query<IGPFeatureRecordSet>()->put_ShapeFieldName(BString(L"GEOM").get());
    // The original has geom, so GEOM differs in case alone and shape in the name.
    EXPECT_TRUE(Equal(value.get(), copy.get()));
    copy.query<IGPFeatureRecordSet>()->put_ShapeFieldName(BString(L"shape").get());
    EXPECT_FALSE(Equal(value.get(), copy.get()));

    // An empty value equals its copy; a service value equals no value
    // without an address, either way round.
    auto empty = Create<IClone>(CLSID_GPFeatureRecordSetLayer);
    ComPtr<IClone> emptyCopy;
    ASSERT_EQ(S_OK, empty->Clone(emptyCopy.put()));
    EXPECT_TRUE(Equal(empty.get(), emptyCopy.get()));
    auto service = Create<IGPValue>(CLSID_GPFeatureRecordSetLayer);
    ASSERT_EQ(S_OK, XmlDeserializeInto(kServiceXml, service.get()));
    // Both directions are asked, as the check on the address runs in whichever value is asked
    // first.
    EXPECT_FALSE(Equal(service.get(), empty.get()));
    EXPECT_FALSE(Equal(empty.get(), service.get()));

    // A record set value is no feature set.
    auto records = Create<IGPRecordSet2>(CLSID_GPRecordSet);
    // A feature set answers the record set interfaces too, so the refusal has to go by what the
    // source is and not by the interfaces it shares with the target.
    EXPECT_EQ(E_INVALIDARG, value.query<IClone>()->Assign(records.query<IClone>().get()));
    EXPECT_FALSE(Equal(value.get(), records.get()));
}

TEST_F(GPFeatureRecordSetLayerTest, FeatureSetFilesReadOnlyFeatureSets)
{
    // The extension is in capitals here, as it must be recognised in either case.
    const std::filesystem::path file = folder_ / "X.DAT";
    Store(file, Held().get());
    auto fromFile = Create<IGPRecordSetImpl>(CLSID_GPFeatureRecordSetLayer);
    ASSERT_EQ(S_OK, fromFile->put_SourcePath(BString(file.wstring()).get()));
    VARIANT_BOOL empty = VARIANT_TRUE;
    // This question reads the file. The value then holds the features itself, which is why the
    // source path below is empty.
    EXPECT_EQ(S_OK, fromFile.query<IGPValue>()->IsEmpty(&empty));
    EXPECT_FALSE(empty);
    BString source, shape;
    EXPECT_EQ(S_OK, fromFile->get_SourcePath(source.put()));
    EXPECT_TRUE(source.view().empty());
    fromFile.query<IGPFeatureRecordSet>()->get_ShapeFieldName(shape.put());
    EXPECT_EQ(L"geom", shape.view());

    // A file naming another is read, the name it holds is not followed.
    const std::filesystem::path naming = folder_ / "naming.dat";
    Store(naming, fromFile.get());
    // Holds no features, just the path of the first file. Stored, it gives a file whose contents
    // point on to another file.
    auto pointer = Create<IGPRecordSetImpl>(CLSID_GPFeatureRecordSetLayer);
    pointer->put_SourcePath(BString(file.wstring()).get());
    Store(naming, pointer.get());
    auto followed = Create<IGPRecordSetImpl>(CLSID_GPFeatureRecordSetLayer);
    followed->put_SourcePath(BString(naming.wstring()).get());
    ComPtr<IRecordSet> records;
    // The first file would give two points. Null with S_OK means that naming.dat was read and the
    // reading ended there, which also keeps files that name each other from going round in a
    // circle.
    EXPECT_EQ(S_OK, followed.query<IGPRecordSet2>()->get_RecordSet(records.put()));
    EXPECT_FALSE(records);

    // A record set's file is another class: refused, the failure passed on
    // by the getters, and the value reads empty.
    const std::filesystem::path other = folder_ / "records.dat";
    auto recordSet = Create<IGPRecordSet2>(CLSID_GPRecordSet);
    recordSet->putref_RecordSet(Points().get());
    Store(other, recordSet.get());
    auto refused = Create<IGPRecordSetImpl>(CLSID_GPFeatureRecordSetLayer);
    refused->put_SourcePath(BString(other.wstring()).get());
    // The getters pass the failure on, where an empty value would give S_OK and null. This lets a
    // caller tell a refused file from one without records.
    EXPECT_TRUE(FAILED(refused.query<IGPRecordSet2>()->get_RecordSet(records.put())));
    BString text;
    EXPECT_TRUE(FAILED(refused.query<IGPValue>()->GetAsText(text.put())));
    // Reset, because the variable still holds an earlier answer. After the refused file true has
    // to be written.
    empty = VARIANT_FALSE;
    refused.query<IGPValue>()->IsEmpty(&empty);
    EXPECT_TRUE(empty);

    // A path no file of this system can have: nothing to read, no throw.
    for (const std::wstring& path : {std::wstring(L"a\0b.dat", 7), std::wstring(L"\xD800.dat")}) {
        auto odd = Create<IGPRecordSetImpl>(CLSID_GPFeatureRecordSetLayer);
        // The first path has a null character as the second of its 7, hence the explicit length;
        // the second starts with half of a surrogate pair, which has no valid UTF-8 form. Storing
        // the path succeeds, and it is the reading that finds nothing.
        ASSERT_EQ(S_OK, odd->put_SourcePath(BString(path).get()));
        empty = VARIANT_FALSE;
        EXPECT_EQ(S_OK, odd.query<IGPValue>()->IsEmpty(&empty));
        EXPECT_TRUE(empty);
    }
}

TEST_F(GPFeatureRecordSetLayerTest, TypeVerdicts)
{
    auto type = Create<IGPDataType>(CLSID_GPFeatureRecordSetLayerType);
    BString name;
    EXPECT_EQ(S_OK, type->get_DisplayName(name.put()));
    EXPECT_EQ(L"Feature Set", name.view());
    // The verdict is in the message and not in the status: the type answers S_OK for accepted and
    // refused candidates alike.
    const auto isError = [](IGPMessage* message) {
        VARIANT_BOOL error = VARIANT_FALSE;
        EXPECT_EQ(S_OK, message->IsError(&error));
        return error != VARIANT_FALSE;
    };
    struct TypeCase {
        const char* what;
        std::vector<IID> markers;
        bool valid;
    };
    // A type is judged by the interfaces it answers. The raster catalog rows carry a marker that
    // is accepted in the row before them, plus one of their own, so the second marker must
    // outweigh the first.
    const TypeCase types[] = {
        {"feature set", {IGPFeatureRecordSetType::iid}, true},
        {"feature layer", {IGPFeatureLayerType::iid}, true},
        {"raster catalog layer", {IGPFeatureLayerType::iid, IGPRasterCatalogLayerType::iid}, false},
        {"feature class", {IDEFeatureClassType::iid}, true},
        {"raster catalog", {IDEFeatureClassType::iid, IDEFeatureClassDataType::iid}, false},
        {"layer element", {IDELayerType::iid}, true},
        {"table", {IDETableType::iid}, false},
        {"other", {}, false},
    };
    for (const TypeCase& c : types) {
        ComPtr<IGPMessage> message;
        ASSERT_EQ(S_OK, type->ValidateDataType(TypeAnswering(c.markers).get(), message.put())) << c.what;
        EXPECT_EQ(!c.valid, isError(message.get())) << c.what;
    }
    // An element double answering the faces, holding a layer.
    const auto element = [](unsigned faces, IUnknown* layer = nullptr) {
        ElementSpec spec;
        spec.faces = faces;
        spec.layer = ComPtr<IUnknown>(layer);
        return MakeElement(std::move(spec));
    };
    auto featureLayer = element(kLayerFace | kFeatureLayerFace);
    auto plainLayer = element(kLayerFace);
    struct ValueCase {
        const char* what;
        ComPtr<IGPValue> value;
        bool valid;
    };
    // A layer element is judged by the layer it holds: a feature layer is accepted and a plain
    // layer refused, while an element with no layer yet is let through.
    const ValueCase values[] = {
        {"feature set", Held().query<IGPValue>(), true},
        {"feature layer", featureLayer, true},
        {"feature class", FeatureClassElement(1), true},
        {"raster catalog", FeatureClassElement(1, kRasterCatalogFace), false},
        {"empty layer element", element(kDataElementFace | kLayerHolderFace), true},
        {"layer element of a feature layer",
         element(kDataElementFace | kLayerHolderFace, featureLayer.get()), true},
        {"layer element of another layer",
         element(kDataElementFace | kLayerHolderFace, plainLayer.get()), false},
        {"record set", Create<IGPValue>(CLSID_GPRecordSet), false},
        {"long", Create<IGPValue>(CLSID_GPLong), false},
    };
    for (const ValueCase& c : values) {
        ComPtr<IGPMessage> message;
        // Fatal, because the next line asks the message handed out here for its verdict.
        ASSERT_EQ(S_OK, type->ValidateValue(c.value.get(), nullptr, message.put())) << c.what;
        EXPECT_EQ(!c.valid, isError(message.get())) << c.what;
    }
}

TEST_F(GPFeatureRecordSetLayerTest, ValueSupportXmlNamesTheGeometryKind)
{
    auto support = Create<IGPValueUISupport>(CLSID_GPFeatureRecordSetLayerType);
    // Several kinds share a word: 1 and 2 give point, 3 and 13 give line. Kind 5 has no word of
    // its own and gives an empty text with S_OK, not a failure.
    const struct {
        LONG shapeType;
        const wchar_t* xml;
    } cases[] = {
        {1, L"<geometryType>point</geometryType>"},    {2, L"<geometryType>point</geometryType>"},
        {3, L"<geometryType>line</geometryType>"},     {13, L"<geometryType>line</geometryType>"},
        {4, L"<geometryType>polygon</geometryType>"},  {9, L"<geometryType>multipatch</geometryType>"},
        {5, L""},
    };
    for (const auto& c : cases) {
        auto value = Create<IGPValue>(CLSID_GPFeatureRecordSetLayer);
        // The shape type is set on an empty value, so the text follows from the description and
        // needs no features.
        ASSERT_EQ(S_OK, value.query<IDEGdbFeatureClass3>()->put_ShapeType(c.shapeType));
        BString xml;
        ASSERT_EQ(S_OK, support->GetValueSupportXML(value.get(), nullptr, xml.put())) << c.shapeType;
        EXPECT_EQ(c.xml, xml.view()) << c.shapeType;
    }
    BString xml;
    // A value without a shape type of its own is a failure, unlike the unnamed kind above.
    EXPECT_EQ(E_FAIL, support->GetValueSupportXML(Create<IGPValue>(CLSID_GPLong).get(), nullptr, xml.put()));
}

TEST_F(GPFeatureRecordSetLayerTest, ValueSupportXmlCarriesTheDefinitionAndRendererEscaped)
{
    // Both class identifiers lead to the same double for the length of this test. Without them the
    // library would have no reader and converter to turn the renderer's JSON into an object.
    ScopedClass reader{CLSID_JSONTextReader, ScopedClass::Plain<RendererConverterDouble>()};
    ScopedClass converter{CLSID_CIMRendererConverter, ScopedClass::Plain<RendererConverterDouble>()};
    auto support = Create<IGPValueUISupport>(CLSID_GPFeatureRecordSetLayerType);
    auto value = Held();
    // The label holds an end tag of the very element the renderer is written into. Put there
    // unescaped, it would close that element early and the text could not be read back as three
    // elements.
    const wchar_t kJson[] = L"{\"type\":\"CIMSimpleRenderer\",\"label\":\"</cimrenderer><x>\"}";
    // The double inherits IUnknown through several interfaces, so the cast to one of them is
    // needed to make the conversion unambiguous. attach takes over the first reference.
    auto layer = ComPtr<IUnknown>::attach(static_cast<ICIMObject*>(new RendererLayerDouble(kJson)));
    ASSERT_EQ(S_OK, value.query<IGPLayerDescription>()->putref_LayerDrawingDescription(layer.get()));
    BString xml;
    ASSERT_EQ(S_OK, support->GetValueSupportXML(value.query<IGPValue>().get(), nullptr, xml.put()));
    // The converter was asked for the newest document version.
    EXPECT_EQ(kavoTerrixVersionVyn370, RendererConverterDouble::lastVersion);
    // The three elements read back as XML, their texts as written.
    ComPtr<IXMLSerializeData> read;
    // The support text is three elements side by side, which is no document of its own; the added
    // root makes it one.
    ASSERT_EQ(S_OK, CreateXmlReader((L"<support>" + std::wstring(xml.view()) + L"</support>").c_str(), read.put()))
        << xml.str();
    LONG count = 0;
    read->GetElementCount(&count);
    // Fatal, since the loop reads three elements by their index.
    ASSERT_EQ(3, count) << xml.str();
    const wchar_t* names[] = {L"cimdef", L"cimrenderer", L"geometryType"};
    std::wstring texts[3];
    for (LONG i = 0; i < 3; ++i) {
        BString name, text;
        read->GetElementName(i, name.put());
        read->ReadText(i, text.put());
        EXPECT_EQ(names[i], name.view());
        texts[i] = text.view();
    }
    // One level of escaping is still there after reading. The definition was written as XML with
    // its name escaped and then escaped again as the text of the outer element; ReadText undoes
    // the outer step.
    EXPECT_NE(std::wstring::npos, texts[0].find(L"<Name>Roads &amp; &lt;Rails&gt;</Name>")) << texts[0];
    EXPECT_NE(std::wstring::npos, texts[1].find(L"CIMSimpleRenderer")) << texts[1];
    // The end tag from the label has come through as text inside the renderer's own XML, still
    // escaped there.
    EXPECT_NE(std::wstring::npos, texts[1].find(L"&lt;/cimrenderer&gt;")) << texts[1];
    EXPECT_EQ(L"point", texts[2]);

    // A layer without a renderer gives the definition alone; a description
    // that is no definition gives neither.
    auto plain = ComPtr<IUnknown>::attach(static_cast<ICIMObject*>(new RendererLayerDouble(L"")));
    value.query<IGPLayerDescription>()->putref_LayerDrawingDescription(plain.get());
    ASSERT_EQ(S_OK, support->GetValueSupportXML(value.query<IGPValue>().get(), nullptr, xml.put()));
    EXPECT_TRUE(xml.view().starts_with(L"<cimdef>")) << xml.str();
    EXPECT_EQ(std::wstring_view::npos, xml.view().find(L"<cimrenderer>")) << xml.str();
    // A property set is no definition, so both elements fall away and the geometry kind is left,
    // as it comes from the features.
    value.query<IGPLayerDescription>()->putref_LayerDrawingDescription(Create<IUnknown>(CLSID_PropertySet).get());
    ASSERT_EQ(S_OK, support->GetValueSupportXML(value.query<IGPValue>().get(), nullptr, xml.put()));
    EXPECT_EQ(L"<geometryType>point</geometryType>", xml.view());
}

// A feature service layer of stops with Z on the loopback server: its
// definition names its shapes in a service's words and its reference by
// code; its records carry their shapes.
TlsTestServer::Response StopsService(const TlsTestServer::Request& request)
{
    // The fields of the definition answer. No shape field is among them, so the name Shape that
    // the test expects from the definition alone is supplied by the value.
    constexpr char kFields[] =
        R"("fields":[{"name":"OBJECTID","type":"OID"},{"name":"Name","type":"String","length":50}])";
    const std::string layer = "/rest/services/Stops/FeatureServer/0";
    // The first request of a client: the description, with the shape kind as a word and the
    // reference as the code 4326.
    if (request.target == layer + "?f=json")
        return {200,
                std::string(R"({"name":"Stops","geometryType":"kavoGeometryPoint","hasZ":true,)"
                            R"("spatialReference":{"wkid":4326},"objectIdField":"OBJECTID",)") +
                    kFields + "}",
                {},
                false};
    // The request for the records, whose where clause decodes to 1=1 and so takes them all. The
    // target must match to the letter. The last part of the answer has a raw string delimiter of
    // its own, because the point's closing bracket and quote would end a plain one.
    if (request.target == layer + "/query?where=1%3D1&outFields=*&f=json")
        return {200,
                R"({"geometryType":1,"hasZ":true,"fields":[{"name":"OBJECTID","type":"OID"},)"
                R"({"name":"Name","type":"String","length":50},{"name":"Shape","type":"Geometry"}],)"
                R"json("records":[{"OBJECTID":1,"Name":"A","geometry":"POINT Z (8.5 47.4 400)"}]})json",
                {},
                false};
    // Other requests get 404, so an unexpected one fails in the value instead of passing unseen.
    return {404, {}, {}, false};
}

TEST_F(GPFeatureRecordSetLayerTest, ServiceLayersDescribeTheirShapesAndConnectOnNeedOnly)
{
    TlsTestServer server(&StopsService);
    ASSERT_TRUE(server.ready());
    server.AllowDownloads();
    const std::wstring url = server.Url("/rest/services/Stops/FeatureServer/0");
    auto value = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
    ASSERT_EQ(S_OK, value->SetURL(BString(url).get(), nullptr, nullptr));
    // Setting the address fetched the definition over one connection. The records were not asked
    // for.
    EXPECT_EQ(1, server.connections());

    // Checks what the definition alone tells. The ASSERTs leave just the lambda, so a failure in
    // one value does not keep the next from being checked.
    const auto expectShapes = [](IUnknown* described) {
        auto features = QueryAs<IDEGdbFeatureClass3>(described);
        ASSERT_TRUE(features);
        LONG shapeType = 0;
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_TRUE;
        BString shapeName, referenceName;
        ComPtr<ISpatialReference> reference;
        features->get_ShapeType(&shapeType);
        features->get_HasZ(&hasZ);
        features->get_HasM(&hasM);
        features->get_ShapeFieldName(shapeName.put());
        QueryAs<IDEGeoDataset>(described)->get_SpatialReference(reference.put());
        ASSERT_TRUE(reference);
        reference->get_Name(referenceName.put());
        EXPECT_EQ(1, shapeType);
        EXPECT_TRUE(hasZ);
        EXPECT_FALSE(hasM);
        EXPECT_EQ(L"Shape", shapeName.view());
        EXPECT_EQ(L"WGS 84", referenceName.view());
    };
    expectShapes(value.get());

    // Stored and read back: described again with no connection.
    auto loaded = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
    // Saving and loading take the definition along, so the loaded value can describe its shapes
    // without asking the service.
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(value.get())));
    auto read = Create<IGPRecordSet2>(CLSID_GPFeatureRecordSetLayer);
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(value.get(), L"Value").c_str(), read.get()));
    EXPECT_EQ(1, server.connections());
    expectShapes(loaded.get());
    expectShapes(read.get());
    EXPECT_TRUE(Equal(value.get(), loaded.get()));
    EXPECT_TRUE(Equal(loaded.get(), value.get()));
    EXPECT_EQ(url, Text(loaded.get()));

    // The records come on first need, with their shapes.
    EXPECT_EQ(1, server.connections());
    Variant json;
    ASSERT_EQ(S_OK, loaded.query<IGPDescribe>()->Describe(BString(L"JSON").get(), json.put()));
    EXPECT_NE(std::wstring::npos, std::wstring(json.get().bstrVal).find(L"POINT Z (8.5 47.4 400)"))
        << std::wstring(json.get().bstrVal);
    // The input layer opens (its definition) before it queries.
    EXPECT_EQ(3, server.connections());
}

TEST_F(GPFeatureRecordSetLayerTest, FeatureSetFilesFromHttpsAddresses)
{
    // Declared before the server, whose handler refers to it, and so destroyed after it. The
    // entries are filled in before the first value asks for a file.
    std::map<std::string, TlsTestServer::Response> answers;
    TlsTestServer server([&](const TlsTestServer::Request& request) {
        // Cuts the query off, so a request for stops.DAT with a query finds the entry of the bare
        // path. Without a question mark the whole target is kept.
        const std::string path = request.target.substr(0, request.target.find('?'));
        const auto found = answers.find(path);
        return found == answers.end() ? TlsTestServer::Response{404, {}, {}, false} : found->second;
    });
    ASSERT_TRUE(server.ready());
    server.AllowDownloads(100000, 2);
    answers["/stops.DAT"] = {200, SavedObjectBytes(Held().get()), {}, false};
    // A stored feature set whose own source names this very file.
    auto naming = Held();
    // If the source stored inside were followed, loading would fetch this same file again. The
    // connection count below shows that it is fetched once.
    naming.query<IGPRecordSetImpl>()->put_SourcePath(BString(server.Url("/self.dat")).get());
    answers["/self.dat"] = {200, SavedObjectBytes(naming.get()), {}, false};
    auto recordSet = Create<IGPRecordSet2>(CLSID_GPRecordSet);
    ASSERT_EQ(S_OK, recordSet->putref_RecordSet(Points().get()));
    // A readable file with the right extension but of the record set class, so it is the class in
    // its contents that has to be refused.
    answers["/records.dat"] = {200, SavedObjectBytes(recordSet.get()), {}, false};
    answers["/stall.dat"] = {200, {}, {}, true};
    // Taken before the first download and compared after the refused ones, so files left by other
    // runs do not disturb the check.
    const std::size_t before = DownloadFilesLeft();

    for (const char* path : {"/stops.DAT?f=.json", "/self.dat"}) {
        SCOPED_TRACE(path);
        // Counted anew for both paths, as the server adds up its connections over the whole test.
        const int made = server.connections();
        auto value = Create<IGPRecordSetImpl>(CLSID_GPFeatureRecordSetLayer);
        ASSERT_EQ(S_OK, value->put_SourcePath(BString(server.Url(path)).get()));
        VARIANT_BOOL empty = VARIANT_TRUE;
        // The download happens here. The shape type asked for next comes from the loaded value,
        // without another connection.
        ASSERT_EQ(S_OK, value.query<IGPValue>()->IsEmpty(&empty));
        EXPECT_FALSE(empty);
        LONG shapeType = 0;
        value.query<IDEGdbFeatureClass3>()->get_ShapeType(&shapeType);
        EXPECT_EQ(1, shapeType);
        BString source;
        value->get_SourcePath(source.put());
        // The address is dropped once the features are in, so the value will not fetch them a
        // second time.
        EXPECT_TRUE(source.view().empty());
        EXPECT_EQ(made + 1, server.connections());
    }
    // Another class, a stalled answer, an address whose file is no ".dat":
    // nothing loads and no file is left.
    const struct {
        // The last row differs from the accepted stops.DAT with its query: here json ends the path
        // itself and not the query, so the address names no feature set file. That is no failure,
        // and the value is just empty.
        const char* path;
        bool fails;
    } refused[] = {{"/records.dat", true}, {"/stall.dat", true}, {"/stops.DAT.json", false}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        auto value = Create<IGPRecordSetImpl>(CLSID_GPFeatureRecordSetLayer);
        ASSERT_EQ(S_OK, value->put_SourcePath(BString(server.Url(c.path)).get()));
        VARIANT_BOOL empty = VARIANT_FALSE;
        // empty starts as false, so the check after this one shows that the answer is written even
        // when the call fails.
        EXPECT_EQ(c.fails, FAILED(value.query<IGPValue>()->IsEmpty(&empty)));
        EXPECT_TRUE(empty);
        EXPECT_EQ(before, DownloadFilesLeft());
    }
}

} // namespace
} // namespace kavo::testing
