// Output feature classes in GeoPackages GDAL writes: their spatial
// reference from the environment, the source or neither; spatial indexes
// dropped and built anew, an equal index that stays, an index of two fields
// left alone; the export's output fields of joined and qualified inputs and
// the feature data converter into a file geodatabase.
#include "com/errorinfo.h"
#include "com/PlatformObject.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/TableElement.h"
#include "framework/GPEnvironment.h"
#include "geometry/ISpatialReference.h"
#include "host/AppHost.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "server/Unknown.h"
#include "storefound/IFeatureDataConverter.h"
#include "storefound/IField.h"
#include "storefound/IIndexes.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/TableKinds.h"
#include "support/GdalLayers.h"
#include "support/ScopedClass.h"
#include "support/SpatialReferences.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"
#include "tables/ListTestClasses.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPCoordinateSystem.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/SpatialReferenceInterfaces.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// A failed creation is recorded as a test failure but does not stop the test: the pointer comes
// back either way, so a caller that uses it at once relies on the class being registered.
template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
    return object;
}

// Fills a new field through its edit interface and hands out the reading interface of the same
// object. The geometry type counts only for a field of type kavoFieldTypeGeometry and is ignored
// for others.
ComPtr<IField> NewField(const wchar_t* name, LONG type, LONG geometryType = 0)
{
    auto edit = Create<IFieldEdit>(CLSID_Field);
    EXPECT_EQ(S_OK, edit->put_Name(BString(name).get()));
    EXPECT_EQ(S_OK, edit->put_Type(type));
    // The shape type sits in a geometry definition, not in the field, so a shape field needs one
    // attached. No spatial reference is put on it, so the tests of new feature classes can tell
    // which other source supplied one.
    if (type == kavoFieldTypeGeometry) {
        auto definition = Create<IGeometryDefEdit>(CLSID_GeometryDef);
        EXPECT_EQ(S_OK, definition->put_GeometryType(geometryType));
        EXPECT_EQ(S_OK, edit->putref_GeometryDef(definition.query<IGeometryDef>().get()));
    }
    return edit.query<IField>();
}

// Fields keep the order of the vector; tests that read names or fields by position depend on it.
ComPtr<IFields> NewFields(const std::vector<ComPtr<IField>>& fields)
{
    auto edit = Create<IFieldsEdit>(CLSID_Fields);
    for (const auto& field : fields)
        EXPECT_EQ(S_OK, edit->AddField(field.get()));
    return edit.query<IFields>();
}

// The EPSG code of a layer's coordinate system as GDAL reads it (0: none),
// and its object-id column.
struct LayerFacts {
    // Stays at -1 when the dataset or the layer cannot be opened, so a missing layer is not taken
    // for one without a coordinate system, which gives 0.
    int code = -1;
    std::string fidColumn;
    bool spatialIndex = false;
    long long features = 0;
};

// Opens the file afresh and read-only on each call, so the facts are those GDAL finds in the file
// and not what the objects under test believe.
LayerFacts ReadFacts(const std::string& path, const char* name)
{
    LayerFacts facts;
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, dataset) << path;
    if (!dataset)
        return facts;
    // A layer that is not there is no failure here: the defaults come back, with code -1 and no
    // features, and the caller's own expectations catch it.
    if (OGRLayerH layer = GDALDatasetGetLayerByName(dataset, name)) {
        OGRSpatialReferenceH reference = OGR_L_GetSpatialRef(layer);
        // The code string belongs to the layer's spatial reference, so it has to be turned into a
        // number before the dataset is closed.
        const char* code = reference ? OSRGetAuthorityCode(reference, nullptr) : nullptr;
        facts.code = code ? std::stoi(code) : 0;
        facts.fidColumn = OGR_L_GetFIDColumn(layer);
        // A GeoPackage layer claims a fast spatial filter when it has its R-tree, which is how the
        // tests see the index come and go.
        facts.spatialIndex = OGR_L_TestCapability(layer, OLCFastSpatialFilter) != 0;
        // TRUE makes GDAL count the features even when it has no ready number.
        facts.features = OGR_L_GetFeatureCount(layer, TRUE);
    }
    GDALClose(dataset);
    return facts;
}

// Runs one statement on the dataset opened for update. A failed ASSERT leaves only this function,
// so the calling test goes on and must check the effect itself.
void RunSql(const std::string& path, const std::string& statement)
{
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, dataset);
    // A SELECT yields a result layer even when it is run only for the function it calls. The layer
    // has to go back to its dataset before that is closed.
    if (OGRLayerH result = GDALDatasetExecuteSQL(dataset, statement.c_str(), nullptr, nullptr))
        GDALDatasetReleaseResultSet(dataset, result);
    GDALClose(dataset);
}

// Gives each test a folder of its own with a GeoPackage of two layers, parcels with polygons and
// owners without geometry, beside the utilities object and an emptied environment manager.
class FeatureClassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders. What an earlier run left under the same name is removed first.
        folder_ = fs::temp_directory_path() /
                  ("featureclasses-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The file name holds a letter outside ASCII, blanks and an ampersand, so every path in
        // these tests also passes through the encoding conversion. The literal is split because
        // the d that follows would otherwise be read as a further digit of the hex escape.
        gpkg_ = (folder_ / "St\xc3\xa4" "dte & Orte.gpkg").string();
        // The second polygon is empty but still a feature, hence the count of 2 that the tests
        // expect of parcels.
        WriteLayers("GPKG", gpkg_,
                    {{"parcels", wkbPolygon, {{"NAME", OFTString}}, {"POLYGON ((0 0,1 0,1 1,0 0))", "POLYGON EMPTY"}},
                     {"owners", wkbNone, {{"NAME", OFTString}}, {}}});
        utilities_ = Create<IGPUtilitiesImpl>(CLSID_GPUtilities);
        ComPtr<IGeoProcessor> geoprocessor;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeoProcessor, geoprocessor));
        ASSERT_EQ(S_OK, geoprocessor->GetEnvironments(environments_.put()));
        // Emptied here and again in TearDown, so that an output coordinate system set by one test
        // cannot decide the result of another.
        environments_->RemoveAll();
    }
    void TearDown() override
    {
        environments_->RemoveAll();
        // The object is let go before the folder is deleted, so it does not outlive the files it
        // worked on.
        utilities_ = nullptr;
        fs::remove_all(folder_);
    }

    // Puts the spatial reference of the code into a coordinate system value, and that into an
    // environment named outputCoordinateSystem. The environment is added, not looked up and
    // changed, so callers clear the manager first.
    void SetOutputSystem(LONG code)
    {
        auto value = New<GPCoordinateSystem, IGPCoordinateSystem>();
        ASSERT_EQ(S_OK, value->putref_SpatialReference(SpatialReferenceOfCode(code).get()));
        auto environment = New<GPEnvironment, IGPEnvironment>();
        ASSERT_EQ(S_OK, environment->put_Name(BString(L"outputCoordinateSystem").get()));
        ASSERT_EQ(S_OK, environment->putref_Value(QueryAs<IGPValue>(value.get()).get()));
        ASSERT_EQ(S_OK, environments_->AddEnvironment(environment.get()));
    }
    // Joins the layer to the file like a folder entry, as in "/tmp/a.gpkg/parcels", and widens the
    // whole from the system's encoding. The layer need not exist, since new ones are named this
    // way too.
    std::wstring PathOf(const char* layer) const
    {
        return platform::WideFromSystem(gpkg_ + "/" + layer);
    }
    // A table that does not open is recorded as a failure and comes back as a null pointer.
    ComPtr<ITable> Open(const char* layer) const
    {
        ComPtr<ITable> table;
        EXPECT_EQ(S_OK, OpenTableOfPath(PathOf(layer).c_str(), table.put()));
        return table;
    }

    // Declared first and therefore destroyed last: the classes stay registered until the object
    // pointers below have been released.
    ScopedListClasses classes_;
    fs::path folder_;
    std::string gpkg_;
    ComPtr<IGPUtilitiesImpl> utilities_;
    ComPtr<IGPEnvironmentManager> environments_;
};

// Shows the order of precedence. With 32633 in the environment and a source in 4326 the result is
// 32633; without the environment it is the source's 4326; with neither the layer has no code, read
// as 0.
TEST_F(FeatureClassesTest, NewFeatureClassTakesTheEnvironmentsSystemElseTheSourcesElseNone)
{
    const auto source = Open("parcels"); // WGS 84
    struct Case {
        const char* name;
        // 0 stands for no environment set; the manager is then passed along empty.
        LONG environment;
        bool withSource;
        int expected;
    } cases[] = {
        {"from_environment", 32633, true, 32633},
        {"from_source", 0, true, 4326},
        {"without", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        environments_->RemoveAll();
        if (c.environment)
            SetOutputSystem(c.environment);
        // The fields name neither a spatial reference nor an object-id field, so the OBJECTID
        // column checked below is one that the creation adds by itself.
        const auto fields =
            NewFields({NewField(L"SHAPE", kavoFieldTypeGeometry, kavoGeometryPolygon), NewField(L"LABEL", kavoFieldTypeString)});
        ComPtr<IFeatureClass> made;
        ASSERT_EQ(S_OK, utilities_->CreateFeatureClass(BString(PathOf(c.name)).get(), nullptr, nullptr,
                                                       c.withSource ? source.get() : nullptr, environments_.get(),
                                                       fields.get(), made.put()));
        ASSERT_TRUE(made);
        // Released before GDAL opens the file again, so that the reading does not compete with a
        // dataset the feature class may still hold.
        made = nullptr;
        const LayerFacts facts = ReadFacts(gpkg_, c.name);
        EXPECT_EQ(c.expected, facts.code);
        EXPECT_EQ("OBJECTID", facts.fidColumn);
    }
}

// Creating over the existing parcels layer must answer with the error, leave the result pointer
// null and keep the rows.
TEST_F(FeatureClassesTest, AnExistingDatasetIsNeverReplaced)
{
    const auto fields = NewFields({NewField(L"SHAPE", kavoFieldTypeGeometry, kavoGeometryPolygon)});
    ComPtr<IFeatureClass> made;
    EXPECT_EQ(STOREFOUND_E_ALREADY_EXISTS,
              utilities_->CreateFeatureClass(BString(PathOf("parcels")).get(), nullptr, nullptr, nullptr,
                                             environments_.get(), fields.get(), made.put()));
    EXPECT_FALSE(made);
    // The two features written by SetUp are still there, so the refused call has not emptied the
    // layer on its way to the error.
    EXPECT_EQ(2, ReadFacts(gpkg_, "parcels").features);
    // Fields without a shape field make no feature class.
    EXPECT_EQ(E_INVALIDARG, utilities_->CreateFeatureClass(BString(PathOf("plain")).get(), nullptr, nullptr, nullptr,
                                                           nullptr, NewFields({}).get(), made.put()));
}

// Rebuilds twice: once over an index that exists, and once after plain SQL has removed it. Both
// must end with an index in the file.
TEST_F(FeatureClassesTest, SpatialIndexIsBuiltAnewAndAGoneOneComesBack)
{
    // Makes sure that the first rebuild really starts from an existing index; GDAL made it when
    // the layer was written.
    ASSERT_TRUE(ReadFacts(gpkg_, "parcels").spatialIndex);
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, CreateTableElement(PathOf("parcels").c_str(), element.put()));
    EXPECT_EQ(S_OK, utilities_->RebuildSpatialIndex(element.get()));
    // The element is dropped before the file is opened by GDAL directly, here for reading and next
    // for an update.
    element = nullptr;
    EXPECT_TRUE(ReadFacts(gpkg_, "parcels").spatialIndex);

    // DisableSpatialIndex is an SQL function of GDAL's GeoPackage driver that takes the table and
    // its geometry column. The column is called geom because that is the driver's default name.
    RunSql(gpkg_, "SELECT DisableSpatialIndex('parcels','geom')");
    // Without this check the second rebuild could pass on an index that had never gone.
    ASSERT_FALSE(ReadFacts(gpkg_, "parcels").spatialIndex);
    ASSERT_EQ(S_OK, CreateTableElement(PathOf("parcels").c_str(), element.put()));
    EXPECT_EQ(S_OK, utilities_->RebuildSpatialIndex(element.get()));
    element = nullptr;
    EXPECT_TRUE(ReadFacts(gpkg_, "parcels").spatialIndex);
    // Rebuilding touches the index alone; both rows survive the two rounds.
    EXPECT_EQ(2, ReadFacts(gpkg_, "parcels").features);
}

// Goes through the index interface of the real GeoPackage table: listing, refusing an equal index,
// refusing one without the shape, and deleting.
TEST_F(FeatureClassesTest, TableListsItsSpatialIndexAndRefusesAnEqualOne)
{
    const auto table = Open("parcels");
    auto indexing = table.query<ITableIndexes>();
    ASSERT_TRUE(indexing);
    ComPtr<IIndexes> indexes;
    ASSERT_EQ(S_OK, indexing->get_Indexes(indexes.put()));
    LONG count = 0;
    ASSERT_EQ(S_OK, indexes->get_IndexCount(&count));
    // Only the spatial index is listed; neither the id column nor NAME brings an entry of its own.
    ASSERT_EQ(1, count);
    ComPtr<IIndex> index;
    ASSERT_EQ(S_OK, indexes->get_Index(0, index.put()));
    // GeoPackage names the R-tree after table and geometry column: rtree_, then parcels, then
    // geom.
    EXPECT_EQ(L"rtree_parcels_geom", TextOf(index.get(), &IIndex::get_Name));
    // The index just read from the table is by definition equal to the existing one. This is the
    // error code that the rebuild of a spatial index has to tolerate.
    EXPECT_EQ(STOREFOUND_E_INDEX_EXISTS, indexing->AddIndex(index.get()));

    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, table->get_Fields(fields.put()));
    ComPtr<IField> name;
    LONG position = -1;
    ASSERT_EQ(S_OK, fields->FindField(BString(L"NAME").get(), &position));
    ASSERT_EQ(S_OK, fields->get_Field(position, name.put()));
    ComPtr<IIndex> attribute;
    // An index over NAME alone spans no shape field, and the table turns it down as an invalid
    // argument, not as a duplicate.
    ASSERT_EQ(S_OK, storefound::NewIndex(L"by_name", NewFields({name}).get(), attribute.put()));
    EXPECT_EQ(E_INVALIDARG, indexing->AddIndex(attribute.get()));
    EXPECT_EQ(S_OK, indexing->DeleteIndex(index.get()));
    // The first call has removed the index, so deleting it again is an error and not a silent
    // success.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), indexing->DeleteIndex(index.get()));
}

// A feature class whose only index spans the shape and another field, and
// whose add answers that an equal index exists.
class TwoFieldIndexTable final
    : public platform::PlatformObject<ITable, IDataset, IFeatureClass, ITableIndexes> {
public:
    // The two public members record what the code under test asked for: how often an index was
    // deleted, and how many fields each added index spanned.
    int deleted = 0;
    std::vector<LONG> addedFieldCounts;

    // The workspace is a real one, kept only to be handed out by get_Workspace; the feature class
    // itself exists nowhere on disk.
    explicit TwoFieldIndexTable(ComPtr<IWorkspace> workspace) : workspace_(std::move(workspace))
    {
        // Kept apart from the field list so that the index from get_Indexes spans the very field
        // object that the table lists.
        shape_ = NewField(L"SHAPE", kavoFieldTypeGeometry, kavoGeometryPolygon);
        fields_ = NewFields({NewField(L"OBJECTID", kavoFieldTypeOID), shape_, NewField(L"NAME", kavoFieldTypeString)});
    }
    // ITableIndexes
    HRESULT get_Indexes(IIndexes** indexes) override
    {
        // A new index object is made on each call, so the list reads the same however often
        // AddIndex or DeleteIndex has been called.
        ComPtr<IIndex> index;
        RETURN_IF_FAILED(storefound::NewIndex(L"shape_and_name", NewFields({shape_, NewField(L"NAME", 4)}).get(),
                                              index.put()));
        // The single pointer serves as an array of one.
        return storefound::NewIndexList(&index, 1, indexes);
    }
    HRESULT AddIndex(IIndex* index) override
    {
        // Only the number of fields is noted. That is enough to tell an index of the shape alone,
        // which gives 1, from the existing one, which would give 2.
        ComPtr<IFields> spanned;
        LONG count = 0;
        index->get_Fields(spanned.put());
        spanned->get_FieldCount(&count);
        addedFieldCounts.push_back(count);
        // Leaves an error object on the thread besides returning the code, as a failing COM call
        // may. The test can then see whether the caller also clears that object when it forgives
        // the error.
        ComPtr<IErrorInfo> info;
        CreateErrorInfoObject(L"index", L"an equal index exists", info.put());
        SetErrorInfo(0, info.get());
        return STOREFOUND_E_INDEX_EXISTS;
    }
    // Counts the call and reports success without removing anything; the test wants to see that it
    // is not called at all.
    HRESULT DeleteIndex(IIndex*) override
    {
        ++deleted;
        return S_OK;
    }
    // ITable
    HRESULT get_Fields(IFields** fields) override { return fields_.copy_to(fields); }
    // The calls answered with E_NOTIMPL are ones the index rebuild is not expected to need. Should
    // it come to depend on one, it gets a failure here instead of made-up data.
    HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT RowCount(IQueryFilter*, LONG*) override { return E_NOTIMPL; }
    HRESULT CreateRow(IRow**) override { return E_NOTIMPL; }
    HRESULT GetRow(LONG, IRow**) override { return E_NOTIMPL; }
    HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT FindField(BSTR name, LONG* index) override { return fields_->FindField(name, index); }
    HRESULT Insert(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT CreateRowBuffer(IRowBuffer**) override { return E_NOTIMPL; }
    // IDataset
    HRESULT get_Name(BSTR* name) override { return BString(L"parcels").copy_to(name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        return workspace_.copy_to(workspace);
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    // IFeatureClass
    HRESULT Search(IQueryFilter*, VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
    HRESULT get_ShapeType(LONG*) override { return E_NOTIMPL; }
    // Has to match the name of shape_, since this is how a caller finds the shape among the fields
    // of the table and of its index.
    HRESULT get_ShapeFieldName(BSTR* name) override { return BString(L"SHAPE").copy_to(name); }
    HRESULT get_HasZ(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_HasM(VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    // Private, so that instances live on the heap and end through their reference count, not by a
    // delete or at the end of a scope.
    ~TwoFieldIndexTable() override = default;

    ComPtr<IWorkspace> workspace_;
    ComPtr<IField> shape_;
    ComPtr<IFields> fields_;
};

// An index over shape and NAME is not the plain spatial index, so the rebuild must leave it and
// add one of the shape alone, and must take the answer that an equal index exists as success.
TEST_F(FeatureClassesTest, AnIndexOfTwoFieldsStaysAndAnEqualNewOneIsNoError)
{
    ComPtr<IWorkspace> workspace;
    BString name;
    // Any layer of the GeoPackage would do, as only the workspace is used; the name part is read
    // because the call returns both.
    ASSERT_EQ(S_OK, OpenWorkspaceOfPath(PathOf("parcels").c_str(), workspace.put(), name.put()));
    // attach takes over the reference the new object starts with. Adding another would keep the
    // object alive for good.
    auto table = ComPtr<TwoFieldIndexTable>::attach(new TwoFieldIndexTable(workspace));
    // The double has several COM bases, so the cast settles which of them is passed.
    EXPECT_EQ(S_OK, GPUtilities::RebuildSpatialIndexOfTable(static_cast<ITable*>(table.get())));
    EXPECT_EQ(0, table->deleted);
    // Exactly one add, with an index of one field. The add failed with the exists code, yet the
    // rebuild above returned S_OK.
    EXPECT_EQ(std::vector<LONG>{1}, table->addedFieldCounts);
    ComPtr<IErrorInfo> info;
    // S_FALSE means that the thread holds no error object: the one set by AddIndex was cleared
    // along with the forgiven error.
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, info.put()));
}

} // namespace

namespace {

// A table of a join: its name, its fields, and for each qualified field the
// table of the join that holds it.
class NamedTable final : public platform::PlatformObject<IDataset> {
public:
    // The name is the only thing this double can answer; its other calls return E_NOTIMPL.
    explicit NamedTable(const wchar_t* name) : name_(name) {}
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    ~NamedTable() override = default;
    std::wstring name_;
};

// Stands for the table a join yields. Each field is given with the name of the table that holds
// it, or with an empty name when none is to be reported.
class JoinedTable final
    : public platform::PlatformObject<ITable, IJoinedTable, IJoinedFieldTables, IDataset, IName> {
public:
    // Fields and holders are filled in the same order, so that an index found in fields_ is valid
    // in holders_ as well.
    JoinedTable(const wchar_t* name, std::vector<std::pair<std::wstring, std::wstring>> fields) : name_(name)
    {
        std::vector<ComPtr<IField>> made;
        for (const auto& [field, holder] : fields) {
            made.push_back(NewField(field.c_str(), kavoFieldTypeString));
            holders_.push_back(holder);
        }
        fields_ = NewFields(made);
    }
    // IJoinedFieldTables
    HRESULT TableOfField(BSTR name, IUnknown** table) override
    {
        // The result of the search is not looked at; an index still below zero means not found. An
        // unknown field and one without a holder both give S_FALSE and leave the output untouched.
        LONG index = -1;
        fields_->FindField(name, &index);
        if (index < 0 || holders_[static_cast<std::size_t>(index)].empty())
            return S_FALSE;
        *table = static_cast<IDataset*>(new NamedTable(holders_[static_cast<std::size_t>(index)].c_str()));
        // The caller owns the reference that the new NamedTable starts with and has to release it.
        return S_OK;
    }
    HRESULT get_SourceTable(IUnknown**) override { return E_NOTIMPL; }
    // IName: opens itself.
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
    // The object reaches IUnknown through several bases, so the cast to ITable picks one path; a
    // direct conversion would be ambiguous.
    HRESULT Open(IUnknown** object) override { return QueryTo<IUnknown>(static_cast<ITable*>(this), object); }
    // ITable
    HRESULT get_Fields(IFields** fields) override { return fields_.copy_to(fields); }
    HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT RowCount(IQueryFilter*, LONG*) override { return E_NOTIMPL; }
    HRESULT CreateRow(IRow**) override { return E_NOTIMPL; }
    HRESULT GetRow(LONG, IRow**) override { return E_NOTIMPL; }
    HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT FindField(BSTR name, LONG* index) override { return fields_->FindField(name, index); }
    HRESULT Insert(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT CreateRowBuffer(IRowBuffer**) override { return E_NOTIMPL; }
    // IDataset
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    ~JoinedTable() override = default;
    std::wstring name_;
    ComPtr<IFields> fields_;
    // Runs parallel to fields_: entry i names the table that holds field i.
    std::vector<std::wstring> holders_;
};

// Returns the names in field order, so that a test can compare by position.
std::vector<std::wstring> NamesOf(IFields* fields)
{
    std::vector<std::wstring> names;
    LONG count = 0;
    EXPECT_EQ(S_OK, fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        EXPECT_EQ(S_OK, fields->get_Field(i, field.put()));
        names.push_back(TextOf(field.get(), &IField::get_Name));
    }
    return names;
}

// Adds an empty file geodatabase to the GeoPackage of the base fixture: exports read from the one
// and write into the other. TearDown is inherited and removes both with the folder.
class FeatureExportTest : public FeatureClassesTest {
protected:
    void SetUp() override
    {
        // Has to come first, because it makes the folder the geodatabase is created in.
        FeatureClassesTest::SetUp();
        gdb_ = (folder_ / "out.gdb").string();
        // Sizes and bands are zero and the pixel type is unknown because the dataset holds layers
        // and no raster.
        GDALDatasetH created =
            GDALCreate(GDALGetDriverByName("OpenFileGDB"), gdb_.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(nullptr, created);
        // Closing finishes the geodatabase on disk before the workspace code opens it by path.
        GDALClose(created);
    }
    // A new feature class name in the file geodatabase.
    ComPtr<IFeatureClassName> OutputName(const wchar_t* name)
    {
        // The path helper splits a path into workspace and dataset. The x is a placeholder for the
        // dataset part, which is ignored.
        ComPtr<IWorkspace> workspace;
        BString ignored;
        EXPECT_EQ(S_OK, OpenWorkspaceOfPath(platform::WideFromSystem(gdb_ + "/x").c_str(), workspace.put(),
                                            ignored.put()));
        ComPtr<IName> workspaceName;
        EXPECT_EQ(S_OK, workspace.query<IDataset>()->get_FullName(workspaceName.put()));
        // Puts together a name from the text and the workspace. Nothing is opened or created, so
        // the name can stand for a feature class that does not exist yet.
        auto datasetName = Create<IDatasetName>(CLSID_FeatureClassName);
        EXPECT_EQ(S_OK, datasetName->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, datasetName->putref_WorkspaceName(QueryAs<IWorkspaceName>(workspaceName.get()).get()));
        return datasetName.query<IFeatureClassName>();
    }
    // Unlike OutputName, this opens the layer and asks it for its name, so the input is known to
    // exist.
    ComPtr<IDatasetName> InputName(const char* layer)
    {
        ComPtr<IName> name;
        EXPECT_EQ(S_OK, Open(layer).query<IDataset>()->get_FullName(name.put()));
        return QueryAs<IDatasetName>(name.get());
    }

    std::string gdb_;
};

TEST_F(FeatureExportTest, JoinedAndQualifiedFieldNamesLoseTheirPrefixes)
{
    auto joined = ComPtr<JoinedTable>::attach(new JoinedTable(
        L"gis.parcels_view", {{L"parcels.OWNER", L"parcels"},
                              {L"owners:NAME", L"owners"},
                              {L"owners.", L"owners"}, // nothing would remain
                              {L"gis.parcels_view.AREA", L""},
                              {L"LABEL", L""}}));
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, GPUtilities::ExportOutputFields(static_cast<ITable*>(joined.get()), OutputName(L"joined").get(),
                                                    fields.put()));
    const auto names = NamesOf(fields.get());
    // All five fields come through; one whose name is hard to shorten is not dropped.
    ASSERT_EQ(5u, names.size());
    EXPECT_EQ(L"OWNER", names[0]);
    EXPECT_EQ(L"NAME", names[1]);
    // Cutting owners. would leave an empty name. What the field is called instead is left open
    // here; it only may not be empty.
    EXPECT_NE(L"", names[2]); // checked for the output, not emptied
    EXPECT_EQ(L"AREA", names[3]);
    EXPECT_EQ(L"LABEL", names[4]);
    // The output name is valid, so the failure comes from the missing input alone.
    EXPECT_EQ(E_FAIL, GPUtilities::ExportOutputFields(nullptr, OutputName(L"joined").get(), fields.put()));
}

// Runs the export from end to end: work out the output fields, convert, then read the geodatabase
// back through GDAL. A second conversion to the same name must fail and change nothing.
TEST_F(FeatureExportTest, ConverterCopiesFeaturesIntoAFileGeodatabaseAndNeverReplacesOne)
{
    auto converter = Create<IFeatureDataConverter>(CLSID_FeatureDataConverter);
    const auto input = InputName("parcels");
    const auto output = OutputName(L"parcels_copy");
    ComPtr<IFields> fields;
    // Here the input is a dataset name, while the joined table was passed as an open table;
    // ExportOutputFields takes both.
    ASSERT_EQ(S_OK, GPUtilities::ExportOutputFields(input.get(), output.get(), fields.put()));
    ComPtr<IEnumInvalidObject> failed;
    ASSERT_EQ(S_OK, converter->ConvertFeatureClass(input.get(), nullptr, nullptr, nullptr, output.get(), nullptr,
                                                   fields.get(), nullptr, 0, 0, failed.put()));
    // With no record refused there is no list at all, so callers have to expect a null pointer
    // after a success.
    EXPECT_FALSE(failed);
    // Two features means that the one with the empty polygon was copied too.
    EXPECT_EQ(2, ReadFacts(gdb_, "parcels_copy").features);
    // 4326 is the reference of the parcels layer, carried over into the new class.
    EXPECT_EQ(4326, ReadFacts(gdb_, "parcels_copy").code);
    EXPECT_EQ(STOREFOUND_E_ALREADY_EXISTS,
              converter->ConvertFeatureClass(input.get(), nullptr, nullptr, nullptr, output.get(), nullptr,
                                             fields.get(), nullptr, 0, 0, failed.put()));
    // Still two and not four: the refused call has not appended to the existing class either.
    EXPECT_EQ(2, ReadFacts(gdb_, "parcels_copy").features);
}

// NAME is text in the source but an integer in the output fields, so records fail one by one in
// the conversion and not in the setup of the class.
TEST_F(FeatureExportTest, RecordsThatDoNotConvertAreListedAndTheRestCopied)
{
    auto converter = Create<IFeatureDataConverter>(CLSID_FeatureDataConverter);
    const auto input = InputName("parcels");
    // The text of NAME does not go into a number field.
    const auto fields = NewFields({NewField(L"OBJECTID", kavoFieldTypeOID),
                                   NewField(L"SHAPE", kavoFieldTypeGeometry, kavoGeometryPolygon),
                                   NewField(L"NAME", kavoFieldTypeInteger)});
    ComPtr<IEnumInvalidObject> failed;
    // The call fails as a whole and still hands out the list, so a caller must read it after
    // E_FAIL as well.
    EXPECT_EQ(E_FAIL, converter->ConvertFeatureClass(input.get(), nullptr, nullptr, nullptr,
                                                     OutputName(L"numbers").get(), nullptr, fields.get(), nullptr, 0,
                                                     0, failed.put()));
    ASSERT_TRUE(failed);
    std::vector<LONG> ids;
    // The list has no count; it is read until Next answers something other than S_OK.
    for (ComPtr<IInvalidObjectInfo> entry; failed->Next(entry.put()) == S_OK;) {
        LONG id = 0;
        ASSERT_EQ(S_OK, entry->get_InvalidObjectID(&id));
        ids.push_back(id);
        // Each entry has to say why its record was refused, not only which one it was.
        EXPECT_NE(L"", TextOf(entry.get(), &IInvalidObjectInfo::get_ErrorDescription));
    }
    // These are the object ids of the source rows, which GeoPackage numbers from 1, in the order
    // they were read.
    EXPECT_EQ((std::vector<LONG>{1, 2}), ids);
}

} // namespace

namespace {

// The host's UI object: records the export it is asked for.
class ExportingHostUI final : public Unknown, public IGPUtilitiesUIDefaults {
    KAVO_INTERFACES(ExportingHostUI, IGPUtilitiesUI)

public:
    ExportingHostUI() : Unknown(nullptr) {}
    // S_FALSE is returned so that the test can recognise this very answer and see it passed on
    // unchanged, not replaced by S_OK.
    HRESULT ExportFeatureClass(IDataElement* input, IDataElement* output) override
    {
        // Keeps bare addresses without taking references. They serve for comparison only and must
        // not be used as objects.
        asked.emplace_back(input, output);
        return S_FALSE;
    }
    // Has the form the function class factory calls. The local pointer gives up the first
    // reference on return, so the object lives on only if QueryInterface handed one out.
    static HRESULT Create(IUnknown*, REFIID riid, void** ppv)
    {
        auto made = ComPtr<IGPUtilitiesUI>::attach(new ExportingHostUI());
        return made->QueryInterface(riid, ppv);
    }
    // Static because the instance is made inside the code under test, where the test cannot reach
    // it. It outlives each instance and has to be cleared before use.
    static inline std::vector<std::pair<void*, void*>> asked;

private:
    ~ExportingHostUI() override = default;
};

// Adds nothing to the base fixture; it only gives the test a suite name of its own.
class HostExportTest : public UtilitiesObjectTest {};

TEST_F(HostExportTest, ExportGoesThroughTheHostUIWhenItIsThere)
{
    ExportingHostUI::asked.clear();
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, CreateFunctionClassFactory(&ExportingHostUI::Create, &factory));
    // Registered before the object is made and only until the end of the test, so that other tests
    // do not find a host UI.
    ScopedClass hostUI(CLSID_HostUI, factory);
    auto object = Object();
    ComPtr<IDataElement> input;
    ComPtr<IDataElement> output;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, input));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, output));
    // A missing output is refused before the host is asked, as the empty record on the next line
    // shows.
    EXPECT_EQ(E_POINTER, object->ExportFeatureClass(input.get(), nullptr));
    EXPECT_TRUE(ExportingHostUI::asked.empty());
    EXPECT_EQ(S_FALSE, object->ExportFeatureClass(input.get(), output.get()));
    ASSERT_EQ(1u, ExportingHostUI::asked.size());
    // The host receives the caller's own elements, neither copied nor wrapped.
    EXPECT_EQ(static_cast<void*>(input.get()), ExportingHostUI::asked[0].first);
    EXPECT_EQ(static_cast<void*>(output.get()), ExportingHostUI::asked[0].second);
}

} // namespace
