// The feature class, dataset and workspace domains on elements filled from
// a real GeoPackage, file geodatabase and shapefile folder (doubles for the
// kinds the platform does not fill: raster catalogs, layers, shapes of type
// 0): their checks, listings, browse filters, stored forms and copies.
#include "domains/GPDatasetDomain.h"
#include "domains/GPFeatureClassDomain.h"
#include "domains/GPWorkspaceDomain.h"

#include "com/activation.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/TableElement.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "platform/TestStreams.h"
#include "support/DataFixtures.h"
#include "support/DomainClasses.h"
#include "support/ElementDoubles.h"
#include "support/GdalLayers.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Result of one check: its status, the code of the message and the message text. The code stays -1
// when no message was handed out, which keeps that case apart from the 0 of a passing value.
struct Outcome {
    HRESULT status;
    LONG code;
    std::wstring description;
};

// Takes plain IUnknown pointers so that data elements, layers and values can all be passed; the
// value is queried for IGPValue here. The status is stored first because the same call fills the
// message read below it.
Outcome Check(IUnknown* domain, IUnknown* value)
{
    ComPtr<IGPMessage> message;
    Outcome outcome{QueryAs<IGPDomain>(domain)->CheckValue(QueryAs<IGPValue>(value).get(), message.put()), -1, {}};
    if (message) {
        EXPECT_EQ(S_OK, message->get_ErrorCode(&outcome.code));
        BString text;
        message->get_Description(text.put());
        outcome.description = text.str();
    }
    return outcome;
}

// A null array gives an empty list, so a listing that found nothing can be compared like one with
// entries.
std::vector<std::wstring> TextsOf(IArray* array)
{
    std::vector<std::wstring> texts;
    LONG count = 0;
    if (array) {
        EXPECT_EQ(S_OK, array->get_Count(&count));
    }
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        EXPECT_EQ(S_OK, array->get_Element(i, element.put()));
        texts.push_back(TextOf(element.get()));
    }
    return texts;
}

// Returns the names of the open filters after making sure that the save filters are the same, so
// each comparison in a test covers both lists. Even a domain without a matching filter must give
// an array here, not a null pointer.
std::vector<std::wstring> FiltersOf(IUnknown* domain)
{
    ComPtr<IArray> filters;
    EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(domain)->get_OpenGxObjectFilters(filters.put()));
    EXPECT_TRUE(filters) << "the array is handed out even empty";
    ComPtr<IArray> saved;
    EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(domain)->get_SaveGxObjectFilters(saved.put()));
    EXPECT_EQ(TextsOf(filters.get()), TextsOf(saved.get()));
    return TextsOf(filters.get());
}

// Builds full filter names from their endings: "folders" becomes
// "kavo_browseDialogFilters_folders".
std::vector<std::wstring> Prefixed(std::initializer_list<const wchar_t*> suffixes)
{
    std::vector<std::wstring> texts;
    for (const wchar_t* suffix : suffixes)
        texts.push_back(std::wstring(L"kavo_browseDialogFilters_") + suffix);
    return texts;
}

// A shape of type 0 (a dataset of type 0 too), a raster catalog, a feature
// layer without a feature class element, a plain value.
ComPtr<IGPValue> ShapelessFeatureClass()
{
    // The shape type and the dataset type are left as the spec sets them up; the faces make the
    // element a feature class and a dataset all the same.
    ElementSpec spec;
    spec.faces = kDataElementFace | kFeatureClassFace | kDatasetFace;
    spec.type = L"DEFeatureClass";
    spec.featureType = 1;
    return MakeElement(std::move(spec));
}
// The element is a feature class with the raster catalog face added, so it meets the basic test
// for feature classes and can be refused only for that extra face.
ComPtr<IGPValue> RasterCatalog() { return FeatureClassElement(1, kRasterCatalogFace); }
ComPtr<IGPValue> FeatureLayerWithoutElement()
{
    ElementSpec spec;
    spec.faces = kLayerFace | kFeatureLayerFace;
    return MakeElement(std::move(spec));
}

// A container element holding these children.
ComPtr<IGPValue> Container(std::initializer_list<ComPtr<IGPValue>> children)
{
    // The children are marked as present even for an empty list, which keeps a container with
    // nothing in it apart from a value that cannot have children.
    ElementSpec spec;
    spec.faces = kDataElementFace;
    spec.type = L"DEFolder";
    spec.hasChildren = true;
    for (const auto& child : children)
        spec.children.push_back(QueryAs<IUnknown>(child.get()));
    return MakeElement(std::move(spec));
}

// Supplies elements made from the sample data. The scoped members are built before each test body
// and released in reverse order after it.
class DataDomainsTest : public ::testing::Test {
protected:
    // An empty name stands for the GeoPackage itself, the workspace; any other name is a layer or
    // table inside it, so "points" becomes the package path followed by "/points".
    static ComPtr<IGPValue> Sample(const std::wstring& name)
    {
        return ElementOfPath(name.empty() ? Samples().geoPackage : Samples().geoPackage + L"/" + name);
    }

    ScopedValueClasses values_;
    ScopedDomainClasses domains_;
    ScopedUtilitiesDoubles utilities_;
};

// ---------------------------------------------------------------------------
// Feature class domain

struct FeatureClassCase {
    // One row of the check table. The code 0 stands for a passing value, and the argument, if
    // given, is text that must occur in the message's description.
    const char* label;
    std::function<void(IGPFeatureClassDomain2*)> setUp;
    std::function<ComPtr<IGPValue>()> value;
    LONG code;
    const wchar_t* argument;
};

// An empty domain accepts feature classes and refuses everything else with 811. Each further test
// has a code of its own: 3914 for the index, 3915 for M, 3916 for Z, 3917 for the shape type and
// 3918 for the feature type.
TEST_F(DataDomainsTest, FeatureClassDomainTestsShapeFeatureTypeIndexZAndM)
{
    // Returns a function and not an element, so the sample is opened only when its row is run and
    // a failure is reported under that row's label.
    const auto sample = [](const wchar_t* name) { return [name] { return Sample(name); }; };
    const auto roads = [] { return ElementOfPath(Samples().fileGdb + L"/roads"); };
    // The list is captured by value because the returned function runs long after this call's
    // parameter is gone.
    const auto geometry = [](std::vector<LONG> types) {
        return [types](IGPFeatureClassDomain2* d) {
            for (const LONG type : types)
                d->AddGeometryType(type);
        };
    };
    const auto none = [](IGPFeatureClassDomain2*) {};
    // A refusal names every type the domain wants: for {1, 4} the description has to contain
    // "Point | Polygon". The two rows on Z use the same setting and differ only in the sample,
    // zones having Z values and points having none.
    const FeatureClassCase cases[] = {
        {"EmptyPoints", none, sample(L"points"), 0, nullptr},
        {"EmptyLines", none, roads, 0, nullptr},
        {"EmptyRasterCatalog", none, RasterCatalog, 811, nullptr},
        {"EmptyTable", none, sample(L"notes"), 811, nullptr},
        {"EmptyPlainValue", none, PlainValue, 811, nullptr},
        {"FeatureLayerUntested", geometry({4}), FeatureLayerWithoutElement, 0, nullptr},
        {"PointAgainstPolygon", geometry({4}), sample(L"points"), 3917, L"Polygon"},
        {"PolygonAgainstPolygon", geometry({4}), sample(L"zones"), 0, nullptr},
        {"LineAgainstPointAndPolygon", geometry({1, 4}), roads, 3917, L"Point | Polygon"},
        {"ShapeTypeZeroPasses", geometry({4}), ShapelessFeatureClass, 0, nullptr},
        {"FeatureType", [](auto* d) { d->AddFeatureType(11); }, sample(L"points"), 3918, L"Annotation"},
        {"IndexRequiredMissing", [](auto* d) { d->SetFilterIndex(VARIANT_TRUE, VARIANT_TRUE); }, sample(L"zones"),
         3914, nullptr},
        {"IndexRequiredPresent", [](auto* d) { d->SetFilterIndex(VARIANT_TRUE, VARIANT_TRUE); }, sample(L"points"),
         0, nullptr},
        {"NoZWantedZAware", [](auto* d) { d->SetFilterHasZs(VARIANT_TRUE, VARIANT_FALSE); }, sample(L"zones"), 3916,
         nullptr},
        {"NoZWantedFlat", [](auto* d) { d->SetFilterHasZs(VARIANT_TRUE, VARIANT_FALSE); }, sample(L"points"), 0,
         nullptr},
        {"MWanted", [](auto* d) { d->SetFilterHasMs(VARIANT_TRUE, VARIANT_TRUE); }, sample(L"points"), 3915, nullptr},
    };
    for (const FeatureClassCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto domain = New<GPFeatureClassDomain, IGPFeatureClassDomain2>();
        c.setUp(domain.get());
        ComPtr<IGPValue> value = c.value();
        ASSERT_TRUE(value);
        const Outcome outcome = Check(domain.get(), value.get());
        // The two results are tied together: code 0 must come with S_OK, and any other code with
        // S_FALSE, never with a failure status.
        EXPECT_EQ(c.code == 0 ? S_OK : S_FALSE, outcome.status);
        EXPECT_EQ(c.code, outcome.code);
        if (c.argument) {
            EXPECT_NE(std::wstring::npos, outcome.description.find(c.argument)) << std::string(outcome.description.begin(), outcome.description.end());
        }
    }
    auto domain = New<GPFeatureClassDomain, IGPDomain>();
    // The points sample would pass an empty domain, so the missing message pointer is the only
    // reason for the error.
    EXPECT_EQ(E_POINTER, domain->CheckValue(Sample(L"points").get(), nullptr));
}

// A layer whose own type tells no shape type (text with shapes in WKT, a
// layer of collections) is of the type of its first shape that is not
// empty; one without any shape stays of type 0, which the geometry test
// lets pass.
TEST_F(DataDomainsTest, ALayerOfNoOneShapeTypeIsOfItsFirstShapesType)
{
    const std::filesystem::path folder = Samples().folder / "untyped";
    std::filesystem::create_directories(folder);
    // GDAL takes its options as an array of strings ended by a null pointer.
    const char* const asWkt[] = {"GEOMETRY=AS_WKT", nullptr};
    // The first row is an empty point and the second a polygon. Taking the type from the first row
    // would give a point; skipping the empty shape gives a polygon, type 4.
    WriteLayers("CSV", (folder / "areas.csv").string(),
                {{"areas", wkbUnknown, {{"label", OFTString}}, {"POINT EMPTY", "POLYGON ((0 0,1 0,1 1,0 0))"}, asWkt}});
    WriteLayers("CSV", (folder / "blank.csv").string(), {{"blank", wkbUnknown, {{"label", OFTString}}, {}, asWkt}});
    WriteLayers("GPKG", (folder / "mixed.gpkg").string(),
                {{"mixed", wkbGeometryCollection, {{"label", OFTString}},
                  {"GEOMETRYCOLLECTION (POLYGON ((0 0,1 0,1 1,0 0)),POINT (5 5))"}}});
    // The first two layers count as polygons, so a point domain refuses them with 3917. The blank
    // one has type 0 and passes against points as well as polygons.
    const struct {
        const char* path;
        LONG shapeType;
        LONG pointCode; // the check against a point domain
    } cases[] = {
        {"areas.csv", 4, 3917},
        {"mixed.gpkg/mixed", 4, 3917},
        {"blank.csv", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, CreateTableElement((folder / c.path).wstring().c_str(), element.put()));
        // Starts at -1 because 0 is a real answer here, the one expected for the blank layer.
        LONG shapeType = -1;
        ASSERT_EQ(S_OK, QueryAs<IDEFeatureClass>(element.get())->get_ShapeType(&shapeType));
        EXPECT_EQ(c.shapeType, shapeType);
        auto points = New<GPFeatureClassDomain, IGPFeatureClassDomain2>();
        points->AddGeometryType(1);
        EXPECT_EQ(c.pointCode, Check(points.get(), element.get()).code);
        auto polygons = New<GPFeatureClassDomain, IGPFeatureClassDomain2>();
        polygons->AddGeometryType(4);
        // No row has a code for polygons, since all three pass: two are of type 4 and one is
        // untyped.
        EXPECT_EQ(0, Check(polygons.get(), element.get()).code);
    }
}

TEST_F(DataDomainsTest, ALayerElementIsBroughtUpToDateWithFullPropertiesAndItsLayerTested)
{
    ComPtr<IGPValue> points = Sample(L"points");
    ElementSpec layerSpec;
    layerSpec.faces = kLayerFace;
    layerSpec.dataElement = QueryAs<IUnknown>(points.get());
    ComPtr<IGPValue> layer = MakeElement(std::move(layerSpec));
    int syncs = 0;
    // Stands in for the utilities: it counts the calls, checks that full properties are asked for
    // and puts the layer into the element, whose status becomes that of the update.
    ScopedUtilitiesDoubles::OnSyncDataElement([&](IDataElement* element, IDEBrowseOptions* options) {
        ++syncs;
        VARIANT_BOOL full = VARIANT_FALSE;
        EXPECT_EQ(S_OK, options->get_RetrieveFullProperties(&full));
        EXPECT_EQ(VARIANT_TRUE, full);
        return QueryAs<IDELayer>(element)->putref_Layer(QueryAs<IGPLayer>(layer.get()).get());
    });

    // The platform's layer element, empty until the utilities fill it.
    ComPtr<IGPValue> holder;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DELayer, nullptr, CLSCTX_INPROC_SERVER, IGPValue::iid, holder.put_void()));
    auto featureClasses = New<GPFeatureClassDomain, IGPFeatureClassDomain>();
    featureClasses->AddGeometryType(4);
    // The holder has no shape type of its own. The refusal for the shape type therefore shows that
    // the test went through the layer to the points element behind it.
    EXPECT_EQ(3917, Check(featureClasses.get(), holder.get()).code);
    EXPECT_EQ(1, syncs);
    auto datasets = New<GPDatasetDomain, IGPDatasetDomain>();
    datasets->AddType(10);
    // This check has to follow the one above, which left the layer in the holder. It finds the
    // points dataset where type 10 is wanted, hence 808, and needs no second update.
    EXPECT_EQ(808, Check(datasets.get(), holder.get()).code);
    EXPECT_EQ(1, syncs) << "a layer held already is not asked for again";
    // Workspaces do not look into layers.
    EXPECT_EQ(838, Check(New<GPWorkspaceDomain, IGPDomain>().get(), holder.get()).code);
}

TEST_F(DataDomainsTest, ValidChildrenArePassingElementsOfTheirKindInOrder)
{
    auto featureClasses = New<GPFeatureClassDomain, IGPFeatureClassDomain>();
    auto datasets = New<GPDatasetDomain, IGPDatasetDomain>();
    auto workspaces = New<GPWorkspaceDomain, IGPWorkspaceDomain>();
    // The package as a whole is the parent in the listings below; its children are the points, the
    // zones and the notes table.
    ComPtr<IGPValue> geoPackage = Sample(L"");
    ComPtr<IArray> found;

    ASSERT_EQ(S_OK, featureClasses->GetValidFeatureClasses(geoPackage.get(), found.put()));
    // Without a geometry type both feature classes are listed, while the table is passed over
    // because it is of another kind.
    EXPECT_EQ(2u, TextsOf(found.get()).size());
    featureClasses->AddGeometryType(4);
    ASSERT_EQ(S_OK, featureClasses->GetValidFeatureClasses(geoPackage.get(), found.put()));
    EXPECT_EQ(std::vector<std::wstring>{Samples().geoPackage + L"/zones"}, TextsOf(found.get()));
    // Raster catalogs stay in the listing.
    auto plain = New<GPFeatureClassDomain, IGPFeatureClassDomain>();
    // Check refuses the same raster catalog with 811, so the listing and the check do not apply
    // the same tests; do not replace one with the other.
    ASSERT_EQ(S_OK, plain->GetValidFeatureClasses(Container({RasterCatalog()}).get(), found.put()));
    EXPECT_EQ(1u, TextsOf(found.get()).size());

    // Type 10 fits only the notes table, so both feature classes drop out.
    datasets->AddType(10);
    ASSERT_EQ(S_OK, datasets->GetValidDatasets(geoPackage.get(), found.put()));
    EXPECT_EQ(std::vector<std::wstring>{Samples().geoPackage + L"/notes"}, TextsOf(found.get()));

    // Both children are workspaces, but only the shapefile folder is of type 0; the GeoPackage is
    // left out for its type and not for its kind.
    ComPtr<IGPValue> folder = Container({Sample(L""), ElementOfPath(Samples().shapeFolder)});
    workspaces->AddType(0);
    ASSERT_EQ(S_OK, workspaces->GetValidWorkspaces(folder.get(), found.put()));
    EXPECT_EQ(std::vector<std::wstring>{Samples().shapeFolder}, TextsOf(found.get()));
    // A container without a passing child hands out nothing.
    ASSERT_EQ(S_OK, workspaces->GetValidWorkspaces(geoPackage.get(), found.put()));
    // The package does have children, but none of them is a workspace. That is a success with a
    // null array, unlike the values below that cannot be listed at all.
    EXPECT_FALSE(found);

    // Neither a plain value nor a layer without an element has children to look through, which is
    // an argument error; a null value or a null result pointer gives E_POINTER.
    EXPECT_EQ(E_INVALIDARG, featureClasses->GetValidFeatureClasses(PlainValue().get(), found.put()));
    EXPECT_EQ(E_INVALIDARG, datasets->GetValidDatasets(FeatureLayerWithoutElement().get(), found.put()));
    EXPECT_EQ(E_POINTER, workspaces->GetValidWorkspaces(nullptr, found.put()));
    EXPECT_EQ(E_POINTER, workspaces->GetValidWorkspaces(folder.get(), nullptr));
}

TEST_F(DataDomainsTest, FeatureClassFiltersFollowGeometryAndDataStoreTypes)
{
    // Each geometry type adds its filter in the order of the list, and a type without a filter,
    // such as 99, adds none. With data store type 3 and no geometry the filter for all shapes is
    // used; with geometry, point has a catalog services form and multipoint falls back to its
    // usual one. In the last row the list is not empty, so the filter for all shapes does not step
    // in.
    const struct {
        std::vector<LONG> geometry;
        std::vector<LONG> dataStores;
        std::vector<std::wstring> filters;
    } cases[] = {
        {{1, 4}, {}, Prefixed({L"featureClasses_point", L"featureClasses_polygon"})},
        {{13, 99, 9}, {}, Prefixed({L"featureClasses_line", L"featureClasses_multipatch"})},
        {{}, {}, {}},
        {{}, {3}, Prefixed({L"featureClasses_DataStoreCatalogServices_all"})},
        {{1, 2}, {3}, Prefixed({L"featureClasses_DataStoreCatalogServices_point", L"featureClasses_multipoint"})},
        {{99}, {3}, {}},
    };
    for (const auto& c : cases) {
        auto domain = New<GPFeatureClassDomain, IGPFeatureClassDomain2>();
        for (const LONG type : c.geometry)
            domain->AddGeometryType(type);
        for (const LONG type : c.dataStores)
            domain->AddDataStoreType(type);
        EXPECT_EQ(c.filters, FiltersOf(domain.get()));
    }
}

TEST_F(DataDomainsTest, DatasetAndWorkspaceFiltersFollowTheirTypes)
{
    auto datasets = New<GPDatasetDomain, IGPDatasetDomain>();
    EXPECT_EQ(std::vector<std::wstring>{}, FiltersOf(datasets.get()));
    // Type 99 between two known types must be passed over without ending the list: 5 gives the
    // feature classes and 10 the tables.
    for (const LONG type : {5, 99, 10})
        datasets->AddType(type);
    EXPECT_EQ(Prefixed({L"featureClasses_all", L"tables_all"}), FiltersOf(datasets.get()));

    auto workspaces = New<GPWorkspaceDomain, IGPWorkspaceDomain>();
    workspaces->AddType(0);
    workspaces->AddType(1);
    EXPECT_EQ(Prefixed({L"folders", L"geodatabases_file", L"geodatabases_sqlite", L"geodatabases_mobile"}),
              FiltersOf(workspaces.get()));
    // Taking type 1 out removes the three geodatabase filters it brought. Type 5 then adds four of
    // its own, the first of them "folders" again; filters that occur twice are not merged.
    workspaces->RemoveType(1);
    workspaces->AddType(5);
    EXPECT_EQ(Prefixed({L"folders", L"folders", L"geodatabases_file", L"geodatabases_egdb_file_project",
                        L"workspaces_egdb_portalFeature_only"}),
              FiltersOf(workspaces.get()));
}

// With no types set any dataset passes, and so does a feature layer without an element. What is
// not a dataset, the GeoPackage itself included, gets 809.
TEST_F(DataDomainsTest, DatasetDomainTestsTypeAndVersioning)
{
    auto domain = New<GPDatasetDomain, IGPDatasetDomain>();
    EXPECT_EQ(0, Check(domain.get(), Sample(L"points").get()).code);
    EXPECT_EQ(0, Check(domain.get(), Sample(L"notes").get()).code);
    EXPECT_EQ(0, Check(domain.get(), FeatureLayerWithoutElement().get()).code);
    EXPECT_EQ(809, Check(domain.get(), PlainValue().get()).code);
    EXPECT_EQ(809, Check(domain.get(), Sample(L"").get()).code);
    domain->AddType(5);
    EXPECT_EQ(808, Check(domain.get(), Sample(L"notes").get()).code);
    // The dataset type of this element is 0, which the type test lets pass even though 5 is
    // wanted, just as the geometry test does for an unknown shape.
    EXPECT_EQ(0, Check(domain.get(), ShapelessFeatureClass().get()).code);
    // The points are of the wanted type 5 and would pass without this filter. The refusal comes
    // from versioning alone, and it shares the code 808 with a wrong type.
    domain->SetFilterVersioned(VARIANT_TRUE, VARIANT_TRUE);
    const Outcome unversioned = Check(domain.get(), Sample(L"points").get());
    EXPECT_EQ(S_FALSE, unversioned.status);
    EXPECT_EQ(808, unversioned.code);
}

// A value that is not a workspace gets 838, and a workspace of an unwanted type gets 837. With no
// type set every workspace passes; with type 0 only the shapefile folder does, and the GeoPackage
// and the file geodatabase are refused.
TEST_F(DataDomainsTest, WorkspaceDomainTestsTheElementItself)
{
    auto domain = New<GPWorkspaceDomain, IGPWorkspaceDomain>();
    EXPECT_EQ(0, Check(domain.get(), Sample(L"").get()).code);
    EXPECT_EQ(838, Check(domain.get(), Sample(L"points").get()).code);
    EXPECT_EQ(838, Check(domain.get(), FeatureLayerWithoutElement().get()).code);
    domain->AddType(0);
    EXPECT_EQ(837, Check(domain.get(), Sample(L"").get()).code);
    EXPECT_EQ(0, Check(domain.get(), ElementOfPath(Samples().shapeFolder).get()).code);
    EXPECT_EQ(837, Check(domain.get(), ElementOfPath(Samples().fileGdb).get()).code);
}

// ---------------------------------------------------------------------------
// Stored forms and copies

ComPtr<IGPFeatureClassDomain2> FullFeatureClassDomain()
{
    // Puts something into each list and turns all three filters on, with M wanted and the other
    // two not, so that a field lost or exchanged on the way through a stored form shows up as an
    // inequality. Geometry type 4 is added before 1 on purpose to leave the list unsorted.
    auto domain = New<GPFeatureClassDomain, IGPFeatureClassDomain2>();
    domain->AddGeometryType(4);
    domain->AddGeometryType(1);
    domain->AddFeatureType(1);
    domain->AddDataStoreType(1);
    domain->SetFilterIndex(VARIANT_TRUE, VARIANT_FALSE);
    domain->SetFilterHasMs(VARIANT_TRUE, VARIANT_TRUE);
    domain->SetFilterHasZs(VARIANT_TRUE, VARIANT_FALSE);
    return domain;
}

// Saving for an older document writes an older stream version that lacks the newer lists: version
// 2 has neither feature types nor data store types, version 3 adds the feature types and version 4
// the data store types. What is left out is lost without an error.
TEST_F(DataDomainsTest, FeatureClassStreamsCarryWhatTheirVersionHolds)
{
    auto full = FullFeatureClassDomain();
    const struct {
        kavoTerrixVersion document;
        SHORT version;
        LONG featureTypes;
        LONG dataStoreTypes;
    } cases[] = {{kavoTerrixVersionDesktop0, 2, 0, 0}, {kavoTerrixVersionDesktop1, 3, 1, 0}, {370, 4, 1, 1}};
    for (const auto& c : cases) {
        teststreams::Bytes bytes;
        ASSERT_EQ(S_OK, SaveFor(c.document, full.get(), bytes));
        ASSERT_GE(bytes.size(), 2u);
        // The version is the first two bytes, low byte first, so 4 is stored as 04 00.
        EXPECT_EQ(c.version, static_cast<SHORT>(bytes[0] | (bytes[1] << 8)));
        auto loaded = New<GPFeatureClassDomain, IGPFeatureClassDomain2>();
        // A data store type is put in beforehand. If a version 2 or 3 load skipped its missing
        // list without emptying it, the count below would be 1 and not 0.
        loaded->AddDataStoreType(7);
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
        LONG count = -1;
        loaded->get_FeatureTypeCount(&count);
        EXPECT_EQ(c.featureTypes, count);
        loaded->get_DataStoreTypeCount(&count);
        EXPECT_EQ(c.dataStoreTypes, count);
        // Only version 4 carries everything, so equality is expected for it and must fail for the
        // older two.
        EXPECT_EQ(c.version == 4, Equal(full.get(), loaded.get()));
        // Adding type 7 had marked this domain as changed; a load has to clear the mark.
        EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());
    }
    auto refused = New<GPFeatureClassDomain, IUnknown>();
    EXPECT_EQ(E_FAIL, LoadFrom(refused.get(), {0x05, 0x00, 0, 0, 0, 0}));
    // Starts as true so that the false below must have been written by the call. A version that is
    // not supported is an answer given with S_OK, not an error.
    VARIANT_BOOL supported = VARIANT_TRUE;
    auto versions = QueryAs<IDocumentVersionSupport>(full.get());
    EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(0, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(kavoTerrixVersionDesktop1, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);
}

TEST_F(DataDomainsTest, FeatureClassXmlKeepsListsFlagsAndTheDataStoreCount)
{
    auto full = FullFeatureClassDomain();
    const std::wstring xml = XmlOf(full.get(), L"Domain");
    ComPtr<IUnknown> read;
    // The object is created from the type named in the XML itself, so this also checks that the
    // domain writes its class and not just its members.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IUnknown::iid, read.put_void()));
    EXPECT_TRUE(Equal(full.get(), read.get()));

    // Data store types alone write the only "TypeArray"; 0 and another type
    // read back as two entries, with the data store filters.
    auto stores = New<GPFeatureClassDomain, IGPFeatureClassDomain2>();
    stores->AddDataStoreType(0);
    stores->AddDataStoreType(5);
    // With no geometry or feature types the data store list is the only one written, and the
    // reader must not take it for the geometry list. The count of 0 below covers that.
    const std::wstring storesXml = XmlOf(stores.get(), L"Domain");
    ASSERT_EQ(S_OK, XmlDeserializeObject(storesXml.c_str(), nullptr, IUnknown::iid, read.put_void()));
    auto readStores = QueryAs<IGPFeatureClassDomain2>(read.get());
    LONG count = 0;
    readStores->get_DataStoreTypeCount(&count);
    EXPECT_EQ(2, count);
    readStores->get_GeometryTypeCount(&count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(Prefixed({L"featureClasses_DataStoreCatalogServices_all"}), FiltersOf(readStores.get()));

    // Only the pairs whose filter is on are written; a pair that cannot be
    // read fails the reading.
    const std::wstring bare = XmlOf(New<GPFeatureClassDomain, IUnknown>().get(), L"Domain");
    EXPECT_EQ(std::wstring::npos, bare.find(L"Filter"));
    std::wstring broken = xml;
    const std::size_t at = broken.find(L">true</IncludeHasMs>");
    // Needed before the replacement, because replace throws when it is given npos as its position.
    ASSERT_NE(std::wstring::npos, at);
    // Only the five characters ">true" are exchanged and the closing tag stays, so the text is
    // still well-formed XML and the reading can fail only on the flag's value.
    broken.replace(at, 5, L">maybe");
    auto target = New<GPFeatureClassDomain, IUnknown>();
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(broken.c_str(), target.get()));
}

TEST_F(DataDomainsTest, DatasetAndWorkspaceFormsReadBackEqual)
{
    auto datasets = New<GPDatasetDomain, IGPDatasetDomain>();
    datasets->AddType(5);
    datasets->AddType(10);
    datasets->SetFilterCanVersion(VARIANT_TRUE, VARIANT_TRUE);
    auto workspaces = New<GPWorkspaceDomain, IGPWorkspaceDomain>();
    workspaces->AddType(0);
    workspaces->AddType(1);
    // The casts give both pointers the one type that the initializer list needs; the loop then
    // works with nothing but IUnknown.
    for (IUnknown* domain : {static_cast<IUnknown*>(datasets.get()), static_cast<IUnknown*>(workspaces.get())}) {
        CLSID clsid{};
        // The domain names its own class, and the empty object to load into is made from that
        // identifier, as a reader of a stored document would do it.
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(domain)->GetClassID(&clsid));
        ComPtr<IUnknown> loaded;
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, loaded.put_void()));
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(domain)));
        EXPECT_TRUE(Equal(domain, loaded.get()));
        const std::wstring xml = XmlOf(domain, L"Domain");
        ComPtr<IUnknown> read;
        ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IUnknown::iid, read.put_void()));
        EXPECT_TRUE(Equal(domain, read.get()));
    }
    // The first stream has the unknown version 2. The second is of version 1 but announces three
    // types and holds only one, so the loader must notice the missing entries.
    EXPECT_EQ(E_FAIL, LoadFrom(New<GPDatasetDomain, IUnknown>().get(), {0x02, 0x00}));
    EXPECT_EQ(E_FAIL, LoadFrom(New<GPWorkspaceDomain, IUnknown>().get(), {0x01, 0x00, 0x03, 0, 0, 0, 1, 0, 0, 0}));
}

// A workspace type without a name cannot be written to XML: left out, the
// domain would read back allowing what it refuses.
TEST_F(DataDomainsTest, WorkspaceDomainXmlRefusesATypeWithoutAName)
{
    auto workspaces = New<GPWorkspaceDomain, IGPWorkspaceDomain>();
    workspaces->AddType(1);
    // Type 1 has a name and can be written alone; the added type 7 must fail the whole text, not
    // just its own entry.
    workspaces->AddType(7);
    BString xml;
    EXPECT_TRUE(FAILED(XmlSerializeObject(workspaces.get(), L"Domain", xml.put())));
}

// Each domain loaded from a stream that repeats a type, and one with its
// filters off, read back from XML into a new domain and into one whose
// filters are on and whose lists hold other types: equal both ways, the
// same stream written.
TEST_F(DataDomainsTest, XmlKeepsRepeatedTypesAndGivesFlagPairsLeftOutTheirDefaults)
{
    // The last member puts a domain into a state with other types and its filters on, which a
    // following read has to remove completely.
    struct Case {
        const char* label;
        CLSID clsid;
        teststreams::Bytes repeated; // the stream form of a list with a repeated type
        std::function<void(IUnknown*)> use;
    };
    // The workspace bytes read as version 1, a count of 2 and type 1 twice. The dataset list
    // repeats type 5, and the feature class stream repeats both geometry type 4 and feature type
    // 1.
    const Case cases[] = {
        {"feature class", CLSID_GPFeatureClassDomain,
         {4, 0, 2, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
         [](IUnknown* d) {
             auto domain = QueryAs<IGPFeatureClassDomain2>(d);
             domain->AddGeometryType(1);
             // The source's filters are off and their pairs are therefore missing from its XML. A
             // reader that leaves missing pairs alone would keep the ones set here.
             domain->SetFilterIndex(VARIANT_TRUE, VARIANT_TRUE);
             domain->SetFilterHasZs(VARIANT_TRUE, VARIANT_TRUE);
         }},
        {"dataset", CLSID_GPDatasetDomain,
         {1, 0, 2, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         [](IUnknown* d) {
             auto domain = QueryAs<IGPDatasetDomain>(d);
             domain->AddType(4);
             domain->SetFilterVersioned(VARIANT_TRUE, VARIANT_TRUE);
             domain->SetFilterCanVersion(VARIANT_TRUE, VARIANT_TRUE);
         }},
        {"workspace", CLSID_GPWorkspaceDomain, {1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         [](IUnknown* d) { QueryAs<IGPWorkspaceDomain>(d)->AddType(2); }},
    };
    // Uses EXPECT and not ASSERT because a fatal assertion returns without a value, which a
    // function that returns the created object cannot do.
    const auto create = [](REFCLSID clsid) {
        ComPtr<IUnknown> made;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, made.put_void()));
        return made;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto repeated = create(c.clsid);
        ASSERT_EQ(S_OK, LoadFrom(repeated.get(), c.repeated));
        auto off = create(c.clsid);
        // The first source has repeated types and the second is an untouched new domain, whose XML
        // leaves out all that can be left out.
        for (IUnknown* source : {repeated.get(), off.get()}) {
            const std::wstring xml = XmlOf(source, L"Domain");
            auto fresh = create(c.clsid);
            auto used = create(c.clsid);
            c.use(used.get());
            for (IUnknown* read : {fresh.get(), used.get()}) {
                ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read));
                EXPECT_TRUE(Equal(source, read)) << xml;
                // Equality is tested both ways because a one-sided search would find every entry
                // of {4, 4} in {4}.
                EXPECT_TRUE(Equal(read, source)) << xml;
                // Equality pays no attention to order, so the streams are compared too: their
                // bytes differ if an entry is lost, doubled or moved.
                EXPECT_EQ(SavedBytes(source), SavedBytes(read));
            }
        }
    }
}

TEST_F(DataDomainsTest, AssignReplacesTheListsAndEqualityIgnoresOrder)
{
    auto source = New<GPWorkspaceDomain, IGPWorkspaceDomain>();
    source->AddType(1);
    source->AddType(0);
    auto target = New<GPWorkspaceDomain, IGPWorkspaceDomain>();
    target->AddType(2);
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(source.get()).get()));
    LONG count = 0;
    target->get_WorkspaceTypeCount(&count);
    // The source has types 1 and 0 and the target had 2. A merge would give 3 entries; replacing
    // gives 2.
    EXPECT_EQ(2, count);
    auto reordered = New<GPWorkspaceDomain, IGPWorkspaceDomain>();
    reordered->AddType(0);
    reordered->AddType(1);
    EXPECT_TRUE(Equal(source.get(), reordered.get()));
    // The reordered domain now contains everything the source has and one type more. Both
    // directions must see that, including the one where each entry of the left side is found on
    // the right.
    reordered->AddType(2);
    EXPECT_FALSE(Equal(source.get(), reordered.get()));
    EXPECT_FALSE(Equal(reordered.get(), source.get()));

    auto datasets = New<GPDatasetDomain, IGPDatasetDomain>();
    datasets->AddType(4);
    auto datasetSource = New<GPDatasetDomain, IGPDatasetDomain>();
    datasetSource->AddType(5);
    // The filter is on with a wanted value of false, a state that a copy of the flag alone could
    // not tell from other settings; equality below covers the pair as well as the list.
    datasetSource->SetFilterVersioned(VARIANT_TRUE, VARIANT_FALSE);
    ASSERT_EQ(S_OK, QueryAs<IClone>(datasets.get())->Assign(QueryAs<IClone>(datasetSource.get()).get()));
    EXPECT_TRUE(Equal(datasets.get(), datasetSource.get()));

    auto featureClasses = New<GPFeatureClassDomain, IGPFeatureClassDomain2>();
    featureClasses->AddGeometryType(9);
    auto full = FullFeatureClassDomain();
    ASSERT_EQ(S_OK, QueryAs<IClone>(featureClasses.get())->Assign(QueryAs<IClone>(full.get()).get()));
    EXPECT_TRUE(Equal(featureClasses.get(), full.get()));
    // The source is a workspace domain. A copy between different domain classes is refused,
    // whereas comparing them just gives unequal.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(featureClasses.get())->Assign(QueryAs<IClone>(source.get()).get()));
    EXPECT_FALSE(Equal(featureClasses.get(), source.get()));
}

} // namespace
