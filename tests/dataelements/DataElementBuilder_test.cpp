// The platform's elements filled from real data: workspaces with their
// children, feature classes with shape type, spatial index, Z, M and
// spatial reference, tables; elements filled from dataset names and from a
// table's geographic face; their stored form.
#include "support/DataFixtures.h"

#include "com/activation.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPValue.h"
#include "elemfound/TableElement.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <vector>

using kavo::testing::ElementOfPath;
using kavo::testing::SampleData;
using kavo::testing::Samples;

namespace {

// Reads the element through GetAsText. A failing status is recorded as a test failure, but the
// test goes on with whatever text was put out, because the fatal ASSERT macros cannot be used in a
// function that returns a value.
std::wstring TextOf(IGPValue* value)
{
    BString text;
    EXPECT_EQ(S_OK, value->GetAsText(text.put()));
    return std::wstring(text.view());
}

// Gathers the children as plain IUnknown pointers, in the order of the array. The element must
// answer IDataElement. The returned pointers hold their own references, so they stay valid after
// the array is released.
std::vector<ComPtr<IUnknown>> ChildrenOf(IUnknown* element)
{
    ComPtr<IArray> children;
    EXPECT_EQ(S_OK, QueryAs<IDataElement>(element)->get_Children(children.put()));
    std::vector<ComPtr<IUnknown>> found;
    LONG count = 0;
    // An element may hand out no array at all. The count then stays 0 and the result is empty, the
    // same as for an array without entries.
    if (children)
        children->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        children->get_Element(i, child.put());
        found.push_back(child);
    }
    return found;
}

// Reads one of the yes/no properties of a feature class element, chosen by the member pointer, so
// one helper serves HasSpatialIndex, HasZ and HasM. The element must answer IDEFeatureClass, since
// the query's result is used directly.
bool Flag(IUnknown* element, HRESULT (IDEFeatureClass::*read)(VARIANT_BOOL*))
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    // The pointer returned by QueryAs is a temporary that lives to the end of the whole
    // expression, so the interface is still held while the member is called through it.
    EXPECT_EQ(S_OK, (QueryAs<IDEFeatureClass>(element).get()->*read)(&flag));
    return flag != VARIANT_FALSE;
}

// The same pattern as Flag, for the precision queries of a spatial reference. Comparing with
// VARIANT_FALSE matters because VARIANT_TRUE is -1, so a comparison with 1 or a C++ true would
// fail.
bool Precision(ISpatialReference* sr, HRESULT (ISpatialReference::*query)(VARIANT_BOOL*))
{
    VARIANT_BOOL has = VARIANT_FALSE;
    EXPECT_EQ(S_OK, (sr->*query)(&has));
    return has != VARIANT_FALSE;
}

// One feature class and what its element must report. The workspace is kept as a pointer to a
// member of SampleData, so building the list of cases needs no sample paths; they are looked up
// when a test body applies the pointer to Samples().
struct FeatureClassCase {
    const char* label;
    std::wstring SampleData::*workspace;
    const wchar_t* name;
    LONG shapeType;
    bool spatialIndex;
    bool hasZ;
};

class FilledFeatureClass : public ::testing::TestWithParam<FeatureClassCase> {};

// Builds the element from its path alone, then reads it through its separate faces: the feature
// class face for shape, index, Z and M, the dataset face for type and versioning, and the
// geographic face for the spatial reference.
TEST_P(FilledFeatureClass, CarriesItsShapeIndexZMAndSpatialReference)
{
    const FeatureClassCase& c = GetParam();
    // The member pointer picks the workspace path and the name is appended with a forward slash,
    // so the second case gives the GeoPackage path followed by "/zones". The element's text must
    // later equal this string exactly, separator included.
    const std::wstring path = Samples().*c.workspace + L"/" + c.name;
    ComPtr<IGPValue> element = ElementOfPath(path);
    ASSERT_TRUE(element);
    EXPECT_EQ(path, TextOf(element.get()));

    // The start value -1 is none of the expected values, so the getters whose status is not
    // checked still fail the comparisons below if they write nothing.
    LONG shapeType = -1, featureType = -1, datasetType = -1;
    ASSERT_EQ(S_OK, QueryAs<IDEFeatureClass>(element.get())->get_ShapeType(&shapeType));
    QueryAs<IDEFeatureClass>(element.get())->get_FeatureType(&featureType);
    QueryAs<IDEDataset4>(element.get())->get_DatasetType(&datasetType);
    EXPECT_EQ(c.shapeType, shapeType);
    EXPECT_EQ(1, featureType);
    EXPECT_EQ(5, datasetType);
    EXPECT_EQ(c.spatialIndex, Flag(element.get(), &IDEFeatureClass::get_HasSpatialIndex));
    EXPECT_EQ(c.hasZ, Flag(element.get(), &IDEFeatureClass::get_HasZ));
    EXPECT_FALSE(Flag(element.get(), &IDEFeatureClass::get_HasM));
    // Starts as true because false is expected: a getter that leaves the variable alone would
    // otherwise pass.
    VARIANT_BOOL versioned = VARIANT_TRUE;
    QueryAs<IDEDataset4>(element.get())->get_Versioned(&versioned);
    EXPECT_EQ(VARIANT_FALSE, versioned);

    ComPtr<ISpatialReference> sr;
    ASSERT_EQ(S_OK, QueryAs<IDEGeoDataset>(element.get())->get_SpatialReference(sr.put()));
    ASSERT_TRUE(sr);
    BString name;
    sr->get_Name(name.put());
    EXPECT_EQ(L"WGS 84", name.view());
    EXPECT_TRUE(Precision(sr.get(), &ISpatialReference::HasXYPrecision));
    // Z precision must go along with HasZ, so it is expected for zones only, while XY precision is
    // expected in all four cases and M precision in none.
    EXPECT_EQ(c.hasZ, Precision(sr.get(), &ISpatialReference::HasZPrecision));
    EXPECT_FALSE(Precision(sr.get(), &ISpatialReference::HasMPrecision));
}

// The label becomes the last part of the test's name, where GoogleTest accepts only letters,
// digits and underscores. A table name such as "wells.shp" could not serve there, and two cases
// must not share a label.
INSTANTIATE_TEST_SUITE_P(
    Samples, FilledFeatureClass,
    ::testing::Values(FeatureClassCase{"GeoPackagePoints", &SampleData::geoPackage, L"points", 1, true, false},
                      FeatureClassCase{"GeoPackageZones", &SampleData::geoPackage, L"zones", 4, false, true},
                      FeatureClassCase{"FileGdbRoads", &SampleData::fileGdb, L"roads", 3, true, false},
                      FeatureClassCase{"ShapefileWells", &SampleData::shapeFolder, L"wells.shp", 1, false, false}),
    [](const auto& test) { return std::string(test.param.label); });

// Checks a workspace element's type code and the classes of its children. The expected lists
// depend on the exact content and order of the sample data, so adding a table to a sample
// workspace means extending its list here.
TEST(FilledWorkspace, HasItsTypeAndOneElementPerTableInOrder)
{
    const struct {
        std::wstring SampleData::*path;
        LONG type;
        std::vector<std::wstring> children;
    } cases[] = {
        {&SampleData::geoPackage, 1, {L"DEFeatureClass", L"DEFeatureClass", L"DETable"}},
        {&SampleData::fileGdb, 1, {L"DEFeatureClass"}},
        {&SampleData::shapeFolder, 0, {L"DEFeatureClass"}},
    };
    for (const auto& c : cases) {
        const std::wstring& path = Samples().*c.path;
        ComPtr<IGPValue> element = ElementOfPath(path);
        ASSERT_TRUE(element);
        LONG type = -1;
        ASSERT_EQ(S_OK, QueryAs<IDEWorkspace>(element.get())->get_WorkspaceType(&type));
        EXPECT_EQ(c.type, type);
        // A workspace element must not answer the dataset face. That absence is what sets it apart
        // from the table and feature class elements, which the other tests read through
        // IDEDataset4.
        EXPECT_FALSE(QueryAs<IDEDataset4>(element.get()));
        std::vector<std::wstring> types;
        for (const auto& child : ChildrenOf(element.get())) {
            BString childType;
            QueryAs<IDataElement>(child.get())->get_Type(childType.put());
            types.emplace_back(childType.view());
        }
        // Comparing whole lists checks number and order together: for the GeoPackage, two feature
        // class elements must come before the one table element.
        EXPECT_EQ(c.children, types);
    }
}

// The counterpart of the feature class cases: a table without shapes reports dataset type 10
// instead of 5, and the feature class and geographic queries must come back empty rather than give
// faces with blank values.
TEST(FilledTable, IsADatasetOfType10WithoutFeatureClassFaces)
{
    ComPtr<IGPValue> element = ElementOfPath(Samples().geoPackage + L"/notes");
    ASSERT_TRUE(element);
    LONG datasetType = 0;
    ASSERT_EQ(S_OK, QueryAs<IDEDataset4>(element.get())->get_DatasetType(&datasetType));
    EXPECT_EQ(10, datasetType);
    EXPECT_FALSE(QueryAs<IDEFeatureClass>(element.get()));
    EXPECT_FALSE(QueryAs<IDEGeoDataset>(element.get()));
}

// Keeps two kinds of refusal apart: a null dataset gives E_POINTER, while a dataset that does not
// suit the given element gives E_INVALIDARG.
TEST(Filler, RefusesMissingArgumentsAndElementsOfAnotherKind)
{
    ComPtr<IDataElementBuilder> builder;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DataElementBuilder, nullptr, CLSCTX_INPROC_SERVER, IDataElementBuilder::iid,
                                     builder.put_void()));
    ComPtr<IDataElement> out;
    EXPECT_EQ(E_POINTER, builder->CreateDataElement(nullptr, nullptr, out.put()));

    // A table fills no feature class element, and no workspace element.
    ComPtr<IGPValue> table = ElementOfPath(Samples().geoPackage + L"/notes");
    ComPtr<IGPValue> workspace = ElementOfPath(Samples().geoPackage);
    ComPtr<IDataElement> featureClass;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DEFeatureClass, nullptr, CLSCTX_INPROC_SERVER, IDataElement::iid,
                                     featureClass.put_void()));
    // The dataset comes from the workspace again.
    ComPtr<IWorkspaceFactory> factory;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SqlWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                                     factory.put_void()));
    ComPtr<IWorkspace> opened;
    ASSERT_EQ(S_OK, factory->OpenFromFile(BString(Samples().geoPackage).get(), 0, opened.put()));
    ComPtr<ITable> notes;
    ASSERT_EQ(S_OK, QueryAs<IFeatureWorkspace>(opened.get())->OpenTable(BString(L"notes").get(), notes.put()));
    // FillDataElement takes the dataset face, so the opened table is asked for it. Both refusals
    // below use this same valid dataset, which leaves the kind of the target element as the reason
    // for them.
    const auto dataset = QueryAs<IDataset>(notes.get());
    EXPECT_EQ(E_INVALIDARG, builder->FillDataElement(dataset.get(), nullptr, featureClass.get()));
    // The target here is an element already filled from the GeoPackage, whereas the one before was
    // new and empty. Both must be refused in the same way.
    EXPECT_EQ(E_INVALIDARG,
              builder->FillDataElement(dataset.get(), nullptr, QueryAs<IDataElement>(workspace.get()).get()));
    EXPECT_EQ(E_POINTER, builder->FillDataElement(nullptr, nullptr, featureClass.get()));
}

// Makes a second element in two ways, by saving and loading and by cloning, and holds both to the
// same checks. The zones sample is used because it has Z, so the Z flag and the Z precision must
// survive too.
TEST(FilledElement, KeepsItsPropertiesThroughItsStoredFormAndACopy)
{
    ComPtr<IGPValue> element = ElementOfPath(Samples().geoPackage + L"/zones");
    ASSERT_TRUE(element);
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, SaveObject(stream.get(), element.get()));
    LARGE_INTEGER start{};
    // Saving leaves the stream positioned after the written object. Without going back to the
    // start, the load would begin at the end and find nothing to read.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<IGPValue> loaded;
    ASSERT_EQ(S_OK, LoadObject(stream.get(), loaded));
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(element.get())->Clone(copy.put()));
    // The casts give both pointers one common type, which the braced list needs before the loop
    // can go over them.
    for (IUnknown* again : {static_cast<IUnknown*>(loaded.get()), static_cast<IUnknown*>(copy.get())}) {
        EXPECT_EQ(TextOf(element.get()), TextOf(QueryAs<IGPValue>(again).get()));
        LONG shapeType = 0;
        QueryAs<IDEFeatureClass>(again)->get_ShapeType(&shapeType);
        EXPECT_EQ(4, shapeType);
        EXPECT_TRUE(Flag(again, &IDEFeatureClass::get_HasZ));
        ComPtr<ISpatialReference> sr;
        QueryAs<IDEGeoDataset>(again)->get_SpatialReference(sr.put());
        ASSERT_TRUE(sr);
        EXPECT_TRUE(Precision(sr.get(), &ISpatialReference::HasZPrecision));
    }
}

// A copy is of the element's class and changes apart from it, both ways.
TEST(FilledElement, ACopyKeepsTheClassAndChangesApart)
{
    ComPtr<IGPValue> element = ElementOfPath(Samples().geoPackage + L"/zones");
    ASSERT_TRUE(element);
    const std::wstring path = TextOf(element.get());
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(element.get())->Clone(copy.put()));
    CLSID original{};
    CLSID copied{};
    ASSERT_EQ(S_OK, QueryAs<IPersist>(element.get())->GetClassID(&original));
    ASSERT_EQ(S_OK, QueryAs<IPersist>(copy.get())->GetClassID(&copied));
    // The class identifiers are compared through IPersist, since a clone that answers the same
    // interfaces could still be an object of another class.
    EXPECT_EQ(original, copied);
    const auto copyElement = QueryAs<IDataElement>(copy.get());
    // First direction: the copy gets a new path and the original's text, read before, must stay as
    // it was. The second direction then renames the original and looks at the copy.
    ASSERT_EQ(S_OK, copyElement->put_CatalogPath(BString(L"C:\\other.gpkg\\zones").get()));
    EXPECT_EQ(path, TextOf(element.get()));
    ASSERT_EQ(S_OK, QueryAs<IDataElement>(element.get())->put_Name(BString(L"renamed").get()));
    BString name;
    ASSERT_EQ(S_OK, copyElement->get_Name(name.put()));
    EXPECT_NE(L"renamed", name.str());
}

// What the element holds reaches its XML and its stream: the spatial
// reference, the extent, and the type of the workspace it lies in.
TEST(FilledElement, ItsFormsHoldItsSpatialReferenceExtentAndWorkspaceType)
{
    const struct {
        std::wstring path;
        LONG workspaceType;
    } cases[] = {
        {Samples().geoPackage + L"/zones", 1},
        {Samples().fileGdb + L"/roads", 1},
        {Samples().shapeFolder + L"/wells.shp", 0},
        {Samples().geoPackage + L"/notes", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        ComPtr<IGPValue> element = ElementOfPath(c.path);
        ASSERT_TRUE(element);
        // Decides which expectations hold for this case. The notes table has no geographic face,
        // so its XML must contain neither a spatial reference nor an extent; the other three must
        // contain both.
        const bool geographic = static_cast<bool>(QueryAs<IDEGeoDataset>(element.get()));
        BString xml;
        ASSERT_EQ(S_OK, XmlSerializeObject(element.get(), L"Element", xml.put()));
        // The closing "<" is part of the search text so that the whole number is matched: for type
        // 1 the text is "<WorkspaceType>1<", which a value of 10 would not satisfy.
        EXPECT_NE(xml.str().find(L"<WorkspaceType>" + std::to_wstring(c.workspaceType) + L"<"), std::wstring::npos);
        // The space after the tag name demands an element with attributes and keeps longer tag
        // names with the same beginning from matching.
        EXPECT_EQ(geographic, xml.str().find(L"<SpatialReference ") != std::wstring::npos);
        EXPECT_EQ(geographic, xml.str().find(L"<Extent ") != std::wstring::npos);

        ComPtr<IGPValue> fromXml;
        BString typeName;
        ASSERT_EQ(S_OK, QueryAs<IDataElement>(element.get())->get_Type(typeName.put()));
        // The reader is told which type to build, and the name comes from the element itself, so
        // one call serves both feature classes and tables.
        ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), typeName.c_str(), IGPValue::iid, fromXml.put_void()));
        ComPtr<IStream> stream;
        ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
        ASSERT_EQ(S_OK, SaveObject(stream.get(), element.get()));
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ComPtr<IGPValue> fromStream;
        ASSERT_EQ(S_OK, LoadObject(stream.get(), fromStream));
        // Returns the four numbers of the extent in the order QueryCoords gives them. They stay at
        // -1 when there is no extent, so a reloaded element that lost its extent differs from one
        // that has real corners.
        const auto corners = [](IUnknown* held) {
            ComPtr<IEnvelope> extent;
            EXPECT_EQ(S_OK, QueryAs<IDEGeoDataset>(held)->get_Extent(extent.put()));
            std::vector<double> coords(4, -1);
            if (extent) {
                EXPECT_EQ(S_OK, extent->QueryCoords(&coords[0], &coords[1], &coords[2], &coords[3]));
            }
            return coords;
        };
        for (IGPValue* again : {fromXml.get(), fromStream.get()}) {
            // For the notes table the successful loads above are the whole check, as there is no
            // geographic face to read from the results.
            if (!geographic)
                continue;
            ComPtr<ISpatialReference> sr;
            ASSERT_EQ(S_OK, QueryAs<IDEGeoDataset>(again)->get_SpatialReference(sr.put()));
            ASSERT_TRUE(sr);
            BString name;
            sr->get_Name(name.put());
            EXPECT_EQ(L"WGS 84", name.view());
            // The numbers are compared exactly, without a tolerance, so the XML text must carry
            // enough digits to give back the same doubles, just as the stream does.
            EXPECT_EQ(corners(element.get()), corners(again));
        }
    }
}

// Tables that are files of a folder: their elements name the file, the
// extension included, and that path makes the same element again.
class FileTables : public ::testing::Test {
protected:
    // Runs once for the suite, so both tests read the same folder and neither may change it. The
    // process identifier in the name keeps test processes running at the same time out of each
    // other's files.
    static void SetUpTestSuite()
    {
        folder_ = std::filesystem::temp_directory_path() / ("filetables-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "text");
        std::filesystem::create_directories(folder_ / "shapes");
        std::ofstream(folder_ / "text" / "sales.csv") << "id,amount\n1,2.5\n";
        // Column types for sales.csv. It lies beside the data but is no table itself: the children
        // test expects only sales.csv and stock.txt from this folder.
        std::ofstream(folder_ / "text" / "sales.csvt") << "Integer,Real\n";
        std::ofstream(folder_ / "text" / "stock.txt") << "item,count\nbolt,3\n";
        // The sample shapefile, and its attribute file alone as a dBASE table.
        for (const auto& file : std::filesystem::directory_iterator(Samples().shapeFolder))
            std::filesystem::copy_file(file.path(), folder_ / "shapes" / file.path().filename());
        std::filesystem::copy_file(folder_ / "shapes" / "wells.dbf", folder_ / "shapes" / "codes.dbf");
    }
    static void TearDownTestSuite()
    {
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not disturb the end of the run.
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    static std::wstring Folder(const char* name) { return (folder_ / name).wstring(); }

    // Opens a folder through the given factory class. On failure it records the error and returns
    // null, so callers assert the result before using it.
    static ComPtr<IWorkspace> Open(REFCLSID factoryClass, const std::wstring& path)
    {
        ComPtr<IWorkspaceFactory> factory;
        EXPECT_EQ(S_OK, CoCreateInstance(factoryClass, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                                         factory.put_void()));
        ComPtr<IWorkspace> workspace;
        if (factory) {
            EXPECT_EQ(S_OK, factory->OpenFromFile(BString(path).get(), 0, workspace.put()));
        }
        return workspace;
    }

    static std::wstring Text(IDataElement* element, HRESULT (IDataElement::*read)(BSTR*))
    {
        BString text;
        EXPECT_EQ(S_OK, (element->*read)(text.put()));
        return std::wstring(text.view());
    }

    // Static because the suite's set-up and tear-down are static too; inline lets the member be
    // defined inside the class.
    static inline std::filesystem::path folder_;
};

// Follows each table from its opened name to an element and back. Opened as "sales", the first
// must give a path ending in "/sales.csv" and the name "sales"; "stock.txt" is opened with its
// extension, yet its name must still be "stock".
TEST_F(FileTables, NameTheirFileAndOpenAgainFromThatPath)
{
    const struct {
        const CLSID* factory;
        const char* folder;
        const wchar_t* opened; // the name the table is opened by
        const wchar_t* file;
        const wchar_t* name;
    } cases[] = {
        {&CLSID_TextFileWorkspaceFactory, "text", L"sales", L"sales.csv", L"sales"},
        {&CLSID_TextFileWorkspaceFactory, "text", L"stock.txt", L"stock.txt", L"stock"},
        {&CLSID_ShapefileWorkspaceFactory, "shapes", L"wells", L"wells.shp", L"wells"},
        {&CLSID_ShapefileWorkspaceFactory, "shapes", L"codes", L"codes.dbf", L"codes"},
    };
    ComPtr<IDataElementBuilder> builder;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DataElementBuilder, nullptr, CLSCTX_INPROC_SERVER, IDataElementBuilder::iid,
                                     builder.put_void()));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.opened)));
        ComPtr<IWorkspace> workspace = Open(*c.factory, Folder(c.folder));
        ASSERT_TRUE(workspace);
        ComPtr<ITable> table;
        ASSERT_EQ(S_OK, QueryAs<IFeatureWorkspace>(workspace.get())->OpenTable(BString(c.opened).get(), table.put()));
        // The table itself tells which element class to create. The choice has to fit, because the
        // builder refuses a dataset and an element of different kinds with E_INVALIDARG.
        const bool featureClass = static_cast<bool>(QueryAs<IFeatureClass>(table.get()));
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, CoCreateInstance(featureClass ? CLSID_DEFeatureClass : CLSID_DETable, nullptr,
                                         CLSCTX_INPROC_SERVER, IDataElement::iid, element.put_void()));
        ASSERT_EQ(S_OK, builder->FillDataElement(QueryAs<IDataset>(table.get()).get(), nullptr, element.get()));
        const std::wstring path = Folder(c.folder) + L"/" + c.file;
        EXPECT_EQ(path, Text(element.get(), &IDataElement::get_CatalogPath));
        EXPECT_EQ(c.name, Text(element.get(), &IDataElement::get_Name));

        ComPtr<IDataElement> again;
        // The way back: only the path is passed on, so it must be enough to find the same table
        // again, including whether it is a feature class.
        ASSERT_EQ(S_OK, CreateTableElement(path.c_str(), again.put()));
        EXPECT_EQ(path, Text(again.get(), &IDataElement::get_CatalogPath));
        EXPECT_EQ(c.name, Text(again.get(), &IDataElement::get_Name));
        EXPECT_EQ(featureClass, static_cast<bool>(QueryAs<IDEFeatureClass>(again.get())));
    }
}

TEST_F(FileTables, FolderChildrenNameTheirFiles)
{
    const struct {
        const CLSID* factory;
        const char* folder;
        std::vector<std::wstring> files;
    } cases[] = {
        {&CLSID_TextFileWorkspaceFactory, "text", {L"sales.csv", L"stock.txt"}},
        {&CLSID_ShapefileWorkspaceFactory, "shapes", {L"codes.dbf", L"wells.shp"}},
    };
    ComPtr<IDataElementBuilder> builder;
    ComPtr<IDEBrowseOptions> options;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DataElementBuilder, nullptr, CLSCTX_INPROC_SERVER, IDataElementBuilder::iid,
                                     builder.put_void()));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DERetrievalOptions, nullptr, CLSCTX_INPROC_SERVER, IDEBrowseOptions::iid,
                                     options.put_void()));
    // The children checked below are those the builder makes at this expand level, so the options
    // have to be set before CreateDataElement is called with them.
    ASSERT_EQ(S_OK, options->put_ExpandLevel(1));
    for (const auto& c : cases) {
        ComPtr<IWorkspace> workspace = Open(*c.factory, Folder(c.folder));
        ASSERT_TRUE(workspace);
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, builder->CreateDataElement(workspace.get(), options.get(), element.put()));
        std::vector<std::wstring> paths, expected;
        for (const auto& child : ChildrenOf(element.get())) {
            const std::wstring path = Text(QueryAs<IDataElement>(child.get()).get(), &IDataElement::get_CatalogPath);
            ComPtr<IDataElement> again;
            // A path can look right and still not open, so each child's path is also turned into
            // an element. The path is printed on failure, as the loop covers several.
            EXPECT_EQ(S_OK, CreateTableElement(path.c_str(), again.put())) << ::testing::PrintToString(path);
            paths.push_back(path);
        }
        for (const std::wstring& file : c.files)
            expected.push_back(Folder(c.folder) + L"/" + file);
        // The order is by file name, and companion files add no entries: wells.dbf belongs to
        // wells.shp and is not listed, while codes.dbf stands alone and is.
        EXPECT_EQ(expected, paths);
    }
}

} // namespace

namespace {

// Returns null after recording a failure when the class cannot be created, so a test that goes on
// to use the builder should assert it first.
ComPtr<IDataElementBuilder> NewBuilder()
{
    ComPtr<IDataElementBuilder> builder;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DataElementBuilder, nullptr, CLSCTX_INPROC_SERVER, IDataElementBuilder::iid,
                                     builder.put_void()));
    return builder;
}

ComPtr<IDataElement> NewElementOf(REFCLSID elementClass)
{
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, CoCreateInstance(elementClass, nullptr, CLSCTX_INPROC_SERVER, IDataElement::iid,
                                     element.put_void()));
    return element;
}

ComPtr<IWorkspace> OpenGeoPackage()
{
    return kavo::testing::WorkspaceAt(Samples().geoPackage);
}

std::wstring TextOfElement(IDataElement* element, HRESULT (IDataElement::*read)(BSTR*))
{
    BString text;
    EXPECT_EQ(S_OK, (element->*read)(text.put()));
    return std::wstring(text.view());
}

// Fills elements from names alone and compares them with elements filled from the opened tables.
// Path, name, type and dataset type must agree, while the full-properties flag must show that the
// data was not read.
TEST(FillerFromName, FillsAsTheOpenedTableWouldWithoutOpeningIt)
{
    const ComPtr<IDataElementBuilder> builder = NewBuilder();
    const ComPtr<IWorkspace> workspace = OpenGeoPackage();
    ASSERT_TRUE(builder && workspace);
    ComPtr<IName> fullName;
    ASSERT_EQ(S_OK, QueryAs<IDataset>(workspace.get())->get_FullName(fullName.put()));
    // A dataset name does not know where its workspace lies. The workspace name, taken from the
    // open workspace's full name, supplies the first half of the catalog path.
    const auto workspaceName = QueryAs<IWorkspaceName>(fullName.get());
    ASSERT_TRUE(workspaceName);
    const struct {
        const CLSID* nameClass;
        const wchar_t* name;
        const CLSID* elementClass;
        LONG datasetType;
        bool exists;
    } cases[] = {
        {&CLSID_TableName, L"notes", &CLSID_DETable, 10, true},
        {&CLSID_FeatureClassName, L"zones", &CLSID_DEFeatureClass, 5, true},
        // Nothing is opened, so a name of no data still fills.
        {&CLSID_TableName, L"not there", &CLSID_DETable, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.name)));
        ComPtr<IDatasetName> name;
        ASSERT_EQ(S_OK, CoCreateInstance(*c.nameClass, nullptr, CLSCTX_INPROC_SERVER, IDatasetName::iid,
                                         name.put_void()));
        ASSERT_EQ(S_OK, name->put_Name(BString(c.name).get()));
        ASSERT_EQ(S_OK, name->putref_WorkspaceName(workspaceName.get()));
        const ComPtr<IDataElement> element = NewElementOf(*c.elementClass);
        ASSERT_EQ(S_OK, builder->FillDataElementFromName(name.get(), nullptr, element.get()));
        EXPECT_EQ(Samples().geoPackage + L"/" + c.name, TextOfElement(element.get(), &IDataElement::get_CatalogPath));
        EXPECT_EQ(c.name, TextOfElement(element.get(), &IDataElement::get_Name));
        LONG datasetType = 0;
        ASSERT_EQ(S_OK, QueryAs<IDEDataset4>(element.get())->get_DatasetType(&datasetType));
        EXPECT_EQ(c.datasetType, datasetType);
        // Starts as true so that the expected false must really be written. It tells users of the
        // element that properties such as the fields or the extent may still have to be fetched.
        VARIANT_BOOL full = VARIANT_TRUE;
        ASSERT_EQ(S_OK, element->get_FullPropsRetrieved(&full));
        EXPECT_EQ(VARIANT_FALSE, full);
        // The comparison needs a table to open, which "not there" does not have; for that case the
        // checks up to here are the whole test.
        if (!c.exists)
            continue;
        ComPtr<ITable> table;
        ASSERT_EQ(S_OK, QueryAs<IFeatureWorkspace>(workspace.get())->OpenTable(BString(c.name).get(), table.put()));
        const ComPtr<IDataElement> opened = NewElementOf(*c.elementClass);
        ASSERT_EQ(S_OK, builder->FillDataElement(QueryAs<IDataset>(table.get()).get(), nullptr, opened.get()));
        EXPECT_EQ(TextOfElement(opened.get(), &IDataElement::get_CatalogPath),
                  TextOfElement(element.get(), &IDataElement::get_CatalogPath));
        EXPECT_EQ(TextOfElement(opened.get(), &IDataElement::get_Type),
                  TextOfElement(element.get(), &IDataElement::get_Type));
    }
}

// The name gets no workspace name here, so the refusals must come from the kind of element alone:
// a feature class name fits neither a table element nor a workspace element.
TEST(FillerFromName, RefusesMissingArgumentsAndElementsOfAnotherKind)
{
    const ComPtr<IDataElementBuilder> builder = NewBuilder();
    ComPtr<IDatasetName> featureClassName;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FeatureClassName, nullptr, CLSCTX_INPROC_SERVER, IDatasetName::iid,
                                     featureClassName.put_void()));
    ASSERT_EQ(S_OK, featureClassName->put_Name(BString(L"zones").get()));
    const ComPtr<IDataElement> table = NewElementOf(CLSID_DETable);
    const ComPtr<IDataElement> workspace = NewElementOf(CLSID_DEWorkspace);
    EXPECT_EQ(E_POINTER, builder->FillDataElementFromName(nullptr, nullptr, table.get()));
    EXPECT_EQ(E_POINTER, builder->FillDataElementFromName(featureClassName.get(), nullptr, nullptr));
    EXPECT_EQ(E_INVALIDARG, builder->FillDataElementFromName(featureClassName.get(), nullptr, table.get()));
    EXPECT_EQ(E_INVALIDARG, builder->FillDataElementFromName(featureClassName.get(), nullptr, workspace.get()));
    // A refused element keeps what it held.
    EXPECT_EQ(L"", TextOfElement(table.get(), &IDataElement::get_CatalogPath));
}

// Fills one element through IDataElementBuilder2 from the geographic face and another through the
// first interface from the dataset face of the same table, then expects the same path and shape
// type from both.
TEST(FillerSecondFace, FillsATableElementFromTheTablesGeographicFace)
{
    const ComPtr<IDataElementBuilder> builder = NewBuilder();
    const auto second = QueryAs<IDataElementBuilder2>(builder.get());
    ASSERT_TRUE(second);
    const ComPtr<IWorkspace> workspace = OpenGeoPackage();
    ASSERT_TRUE(workspace);
    ComPtr<ITable> zones;
    ASSERT_EQ(S_OK, QueryAs<IFeatureWorkspace>(workspace.get())->OpenTable(BString(L"zones").get(), zones.put()));
    const auto geoDataset = QueryAs<IGeoDataset>(zones.get());
    ASSERT_TRUE(geoDataset);

    const ComPtr<IDataElement> element = NewElementOf(CLSID_DEFeatureClass);
    ASSERT_EQ(S_OK, second->FillTableElement(geoDataset.get(), element.get()));
    const ComPtr<IDataElement> expected = NewElementOf(CLSID_DEFeatureClass);
    ASSERT_EQ(S_OK, builder->FillDataElement(QueryAs<IDataset>(zones.get()).get(), nullptr, expected.get()));
    EXPECT_EQ(TextOfElement(expected.get(), &IDataElement::get_CatalogPath),
              TextOfElement(element.get(), &IDataElement::get_CatalogPath));
    // The two start values differ, so two getters that both wrote nothing could not compare as
    // equal.
    LONG shapeType = 0, expectedShapeType = -1;
    ASSERT_EQ(S_OK, QueryAs<IDEFeatureClass>(element.get())->get_ShapeType(&shapeType));
    ASSERT_EQ(S_OK, QueryAs<IDEFeatureClass>(expected.get())->get_ShapeType(&expectedShapeType));
    EXPECT_EQ(expectedShapeType, shapeType);

    EXPECT_EQ(E_POINTER, second->FillTableElement(nullptr, element.get()));
    EXPECT_EQ(E_POINTER, second->FillTableElement(geoDataset.get(), nullptr));
    // The zones table is a feature class, so a plain table element is refused here with the same
    // status as FillDataElement and FillDataElementFromName give for a wrong kind.
    EXPECT_EQ(E_INVALIDARG, second->FillTableElement(geoDataset.get(), NewElementOf(CLSID_DETable).get()));
}

} // namespace
