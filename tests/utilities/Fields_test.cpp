// The fields of values over GeoPackages GDAL writes: names before aliases,
// qualified names matched in full or by their last part, a layer that has
// no data yet taking its fields from its text, option flags left alone.
#include "com/errors.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/TableElement.h"
#include "layers/GPFeatureLayers.h"
#include "layers/LayerKinds.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "support/ScopedClassList.h"
#include "support/ValueProbes.h"
#include "tables/ListTestClasses.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IGPUtilities.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// Both members point at string literals in the calls to WriteTable. An empty alias is handed to
// GDAL as it is.
struct NamedField {
    const char* name;
    const char* alias;
};

// A table of text fields with their aliases, written with GDAL.
void WriteTable(GDALDatasetH dataset, const char* name, const std::vector<NamedField>& fields)
{
    // wkbNone makes a table without a geometry column, so the text fields follow straight after
    // the object-id field and count from index 1.
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, wkbNone, nullptr);
    ASSERT_NE(nullptr, layer);
    for (const NamedField& field : fields) {
        OGRFieldDefnH definition = OGR_Fld_Create(field.name, OFTString);
        OGR_Fld_SetAlternativeName(definition, field.alias);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateField(layer, definition, TRUE));
        // OGR_L_CreateField copies the definition, so the one made here must still be destroyed.
        OGR_Fld_Destroy(definition);
    }
    // Made after the fields, because a feature takes its shape from the layer's definition at that
    // moment. Its values stay unset; the tests look at fields, not at rows.
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
    OGR_F_Destroy(feature);
}

const ListedClass kLayerClasses[] = {Listed<GPFeatureLayer>(), Listed<GPFeatureLayerType>(false)};

// The files are written once for the suite and only read by the tests; the utilities object is
// made anew for each test.
class FieldsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GDALAllRegister();
        // The process id keeps test processes running at the same time out of each other's folder.
        folder_ = fs::temp_directory_path() / ("fields-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        // GeoPackages keep no aliases; file geodatabases do, but not names
        // with "." or ":".
        gpkg_ = (folder_ / "fields.gpkg").string();
        gdb_ = (folder_ / "fields.gdb").string();
        for (const bool geodatabase : {true, false}) {
            GDALDatasetH dataset = GDALCreate(GDALGetDriverByName(geodatabase ? "OpenFileGDB" : "GPKG"),
                                              (geodatabase ? gdb_ : gpkg_).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
            ASSERT_NE(nullptr, dataset);
            // The aliases are crossed: CODE is also called NAME and NAME is also called CODE. Any
            // search for either text thus has two candidates, and the answer tells which rule
            // chose.
            if (geodatabase)
                WriteTable(dataset, "aliases", {{"CODE", "NAME"}, {"NAME", "CODE"}});
            else
                WriteTable(dataset, "qualified", {{"parcels.OWNER", ""}, {"owners:NAME", ""}, {"a.b:AREA", ""}});
            // Closing writes the dataset out; the tests open it again by path.
            GDALClose(dataset);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }
    void SetUp() override
    {
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities_));
        impl_ = utilities_.query<IGPUtilitiesImpl>();
    }

    // Only "aliases" lies in the geodatabase; any other table name is looked for in the
    // GeoPackage, so "qualified" becomes <folder>/fields.gpkg/qualified.
    static std::wstring PathOf(const char* table)
    {
        return platform::WideFromSystem((std::string_view(table) == "aliases" ? gdb_ : gpkg_) + "/" + table);
    }
    static ComPtr<IGPValue> TableValue(const char* table)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, CreateTableElement(PathOf(table).c_str(), element.put()));
        return QueryAs<IGPValue>(element.get());
    }
    static std::wstring NameOf(IField* field) { return field ? TextOf(field, &IField::get_Name) : L"<none>"; }

    static inline fs::path folder_;
    static inline std::string gpkg_;
    static inline std::string gdb_;
    // Members go in reverse order, so the two interface pointers below are released before the
    // class lists are taken down.
    ScopedListClasses classes_;
    ScopedClassList layers_{kLayerClasses};
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IGPUtilitiesImpl> impl_;
};

// Searching for NAME, FindField passes over CODE, whose alias fits, and takes the field really
// named NAME. FindFieldEx tests name and alias field by field, so CODE at index 1 wins. The
// lower-case "name" shows that case is ignored.
TEST_F(FieldsTest, FindFieldSearchesNamesBeforeAliasesAndFindFieldExEitherInOrder)
{
    const auto value = TableValue("aliases");
    ComPtr<IField> field;
    EXPECT_EQ(S_OK, utilities_->FindField(value.get(), BString(L"name").get(), field.put()));
    EXPECT_EQ(L"NAME", NameOf(field.get()));
    LONG index = -7;
    EXPECT_EQ(S_OK, impl_->FindFieldEx(value.get(), BString(L"NAME").get(), VARIANT_FALSE, &index, field.put()));
    EXPECT_EQ(L"CODE", NameOf(field.get()));
    EXPECT_EQ(1, index); // after the object-id field

    // The pointer still held CODE from the search above, so the null check proves that a miss does
    // not leave an old field behind.
    EXPECT_EQ(S_FALSE, utilities_->FindField(value.get(), BString(L"missing").get(), field.put()));
    EXPECT_FALSE(field);
    // An empty name or a null value counts as nothing found; only a null out pointer is an error.
    EXPECT_EQ(S_FALSE, utilities_->FindField(value.get(), BString(L"").get(), field.put()));
    EXPECT_EQ(S_FALSE, utilities_->FindField(nullptr, BString(L"NAME").get(), field.put()));
    EXPECT_EQ(E_POINTER, utilities_->FindField(value.get(), BString(L"NAME").get(), nullptr));

    VARIANT_BOOL has = VARIANT_FALSE;
    ComPtr<IField> code;
    ASSERT_EQ(S_OK, utilities_->FindField(value.get(), BString(L"CODE").get(), code.put()));
    EXPECT_EQ(S_OK, utilities_->HasField(value.get(), code.get(), &has));
    EXPECT_EQ(VARIANT_TRUE, has);
    EXPECT_EQ(E_POINTER, utilities_->HasField(value.get(), nullptr, &has));
}

// With the flag set, "AREA" fits the part of "a.b:AREA" after its last separator. "b:AREA" has a
// separator itself, so it is compared in full and fails, as "x.OWNER" does against
// "parcels.OWNER".
TEST_F(FieldsTest, UnqualifiedMatchesTheLastPartOnlyForAPlainName)
{
    const auto value = TableValue("qualified");
    struct Case {
        const wchar_t* name;
        VARIANT_BOOL unqualified;
        const wchar_t* expected; // null: none
        LONG index;
    } cases[] = {
        {L"OWNER", VARIANT_TRUE, L"parcels.OWNER", 1},
        {L"owner", VARIANT_FALSE, nullptr, -1},
        {L"x.OWNER", VARIANT_TRUE, nullptr, -1},
        {L"parcels.owner", VARIANT_FALSE, L"parcels.OWNER", 1},
        {L"NAME", VARIANT_TRUE, L"owners:NAME", 2},
        {L"AREA", VARIANT_TRUE, L"a.b:AREA", 3},
        {L"b:AREA", VARIANT_TRUE, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::wstring(c.name).c_str() << " " << c.unqualified);
        ComPtr<IField> field;
        // Neither a real index nor -1, so a miss must write its -1.
        LONG index = 99;
        EXPECT_EQ(c.expected ? S_OK : S_FALSE,
                  impl_->FindFieldEx(value.get(), BString(c.name).get(), c.unqualified, &index, field.put()));
        EXPECT_EQ(c.expected ? std::wstring(c.expected) : L"<none>", NameOf(field.get()));
        EXPECT_EQ(c.index, index);
    }
}

TEST_F(FieldsTest, ALayerWithoutDataTakesItsFieldsFromItsText)
{
    ComPtr<IGPLayer> layer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPFeatureLayer, layer));
    ASSERT_EQ(S_OK, layer->put_NameString(BString(PathOf("aliases")).get()));
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, utilities_->GetFields(layer.get(), fields.put()));
    ASSERT_TRUE(fields);
    LONG count = 0;
    ASSERT_EQ(S_OK, fields->get_FieldCount(&count));
    // The object-id field plus CODE and NAME.
    EXPECT_EQ(3, count);
    ComPtr<IField> field;
    EXPECT_EQ(S_OK, utilities_->FindField(layer.get(), BString(L"CODE").get(), field.put()));

    // A null value gives S_FALSE and clears the fields held from the call above.
    EXPECT_EQ(S_FALSE, utilities_->GetFields(nullptr, fields.put()));
    EXPECT_FALSE(fields);
}

} // namespace
