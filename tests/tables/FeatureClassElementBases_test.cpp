// The feature class element base through a small element on it: the
// description taken from elements of GDAL-written feature classes and
// tables, into new and used elements; its Describe names; the JSON form
// read back into a used element; and the faces of the feature class type
// base.
#include "elemfound/DEFeatureClassBase.h"

#include "com/variant.h"
#include "elemfound/ElementBase.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceKinds.h"
#include "support/GdalLayers.h"
#include "support/ScopedClass.h"
#include "support/SpatialReferences.h"
#include "support/TemporaryFolders.h"
#include "support/TemporaryFolders.h"
#include "tables/GPFeatureRecordSetLayer.h"
#include "veltraxis/IFeatureLayerKinds.h"
#include "veltraxis/IGxFilterInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kavo::testing {
namespace {

// An element on the base whose data type is the feature set's.
class ProbeFeatureClass final
    : public platform::CountedObject<
          DEFeatureClassBase, platform::Answers<IGPValue, IGPDescribe, IClone, IDataElement, IDEDataset4, IDEGdbTable7,
                                                IDEGdbFeatureClass3, IDEGeoDataset>> {
public:
    // The second identifier names the data type, whose class the fixture installs as type_. The
    // JSON tests expect that type's name, GPFeatureRecordSetLayer, in the dataType member.
    ProbeFeatureClass() noexcept : CountedObject(GUID_NULL, CLSID_GPFeatureRecordSetLayerType) {}

    // Takes the text as the catalog path without judging it, so there is no message to hand out.
    // The out pointer is still cleared, or the caller would hold a stale one.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        if (message)
            *message = nullptr;
        return put_CatalogPath(text);
    }

private:
    // Private, so that the object ends through its reference count and cannot be put on the stack.
    ~ProbeFeatureClass() override = default;
};

// attach takes over the reference the new object starts with; adding another would leak the
// element.
ComPtr<ProbeFeatureClass> NewProbe() { return ComPtr<ProbeFeatureClass>::attach(new ProbeFeatureClass); }

// The name of the element's spatial reference, or an empty text when it has none. A missing
// reference is therefore no failure here, and the test for empty elements compares with an empty
// text.
std::wstring ReferenceName(IDEGeoDataset* element)
{
    ComPtr<ISpatialReference> reference;
    EXPECT_EQ(S_OK, element->get_SpatialReference(reference.put()));
    BString name;
    if (reference)
        reference->get_Name(name.put());
    return std::wstring(name.view());
}

// A used element: a description of its own that the reads must replace.
void Fill(DEFeatureClassBase& element)
{
    // ASSERT needs a function returning void and leaves Fill alone: after a failure here the
    // calling test still goes on with its next statement.
    ASSERT_EQ(S_OK, element.put_CatalogPath(BString(L"C:\\old.gdb\\old").get()));
    // Shape type 3, M and the field name OldShape all differ from the zones layer, which has type
    // 4, no M and the field geom. A value that a read fails to replace therefore shows up in the
    // comparisons.
    ASSERT_EQ(S_OK, element.put_ShapeType(3));
    ASSERT_EQ(S_OK, element.put_HasM(VARIANT_TRUE));
    ASSERT_EQ(S_OK, element.put_ShapeFieldName(BString(L"OldShape").get()));
    ASSERT_EQ(S_OK, element.putref_SpatialReference(SpatialReferenceOfCode(3857).get()));
}

class DEFeatureClassBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two layers that differ in having shapes. The polygon of zones spans x 0 to 4 and y 0 to
        // 2, with Z from 10 to 30 and no M; notes is a plain table with one text column and no
        // rows.
        folder_ = NewTemporaryFolder("veltraxis-fcbase-");
        WriteLayers("GPKG", (folder_ / "zones (1).gpkg").string(),
                    {{"zones", wkbPolygon25D, {{"label", OFTString}}, {"POLYGON Z ((0 0 10,4 0 20,4 2 30,0 0 10))"}},
                     {"notes", wkbNone, {{"label", OFTString}}, {}}});
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The platform's element of a table of the GeoPackage.
    ComPtr<IDataElement> ElementOf(const wchar_t* name)
    {
        // Goes from the workspace factory to the workspace, from there to the table, and lets the
        // data element builder describe that table. If the workspace or the table does not open,
        // the failure is recorded and the element comes back null.
        ComPtr<IWorkspaceFactory> factory;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK,
                  factory->OpenFromFile(BString((folder_ / "zones (1).gpkg").wstring()).get(), 0, workspace.put()));
        ComPtr<ITable> table;
        if (workspace) {
            EXPECT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(name).get(), table.put()));
        }
        ComPtr<IDataElementBuilder> builder;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DataElementBuilder, builder));
        ComPtr<IDataElement> element;
        if (table) {
            EXPECT_EQ(S_OK, builder->CreateDataElement(table.get(), nullptr, element.put()));
        }
        return element;
    }

    // A member, so the class is installed before SetUp runs and stays until after TearDown.
    ScopedClass type_{CLSID_GPFeatureRecordSetLayerType, ScopedClass::Plain<GPFeatureRecordSetLayerType>()};
    std::filesystem::path folder_;
};

TEST_F(DEFeatureClassBaseTest, AssignTakesAFeatureClassDescriptionIntoNewAndUsedElements)
{
    const ComPtr<IDataElement> source = ElementOf(L"zones");
    ASSERT_TRUE(source);
    BString sourcePath;
    ASSERT_EQ(S_OK, source->get_CatalogPath(sourcePath.put()));
    // The same checks run on a new element and on one that Fill has already described, so Assign
    // must overwrite old values as well as set missing ones.
    for (bool used : {false, true}) {
        auto element = NewProbe();
        if (used)
            Fill(*element);
        ASSERT_EQ(S_OK, element->Assign(source.get())) << used;
        BString path, name, shapeField, oidField;
        EXPECT_EQ(S_OK, element->get_CatalogPath(path.put()));
        EXPECT_EQ(sourcePath.view(), path.view());
        EXPECT_EQ(S_OK, element->get_Name(name.put()));
        EXPECT_EQ(L"zones", name.view());
        LONG shapeType = 0;
        // Both flags start as the opposite of what is expected, so a getter that answers S_OK
        // without writing fails the comparison below.
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_TRUE;
        EXPECT_EQ(S_OK, element->get_ShapeType(&shapeType));
        EXPECT_EQ(S_OK, element->get_HasZ(&hasZ));
        EXPECT_EQ(S_OK, element->get_HasM(&hasM));
        EXPECT_EQ(4, shapeType);
        EXPECT_EQ(VARIANT_TRUE, hasZ);
        EXPECT_EQ(VARIANT_FALSE, hasM);
        EXPECT_EQ(S_OK, element->get_ShapeFieldName(shapeField.put()));
        // geom and fid are the column names GDAL gives a GeoPackage layer when none are asked for.
        EXPECT_EQ(L"geom", shapeField.view());
        EXPECT_EQ(S_OK, element->get_OIDFieldName(oidField.put()));
        EXPECT_EQ(L"fid", oidField.view());
        ComPtr<IFields> fields;
        EXPECT_EQ(S_OK, element->get_Fields(fields.put()));
        EXPECT_TRUE(fields);
        EXPECT_NE(std::wstring::npos, ReferenceName(element.get()).find(L"WGS")) << used;
        ComPtr<IEnvelope> extent;
        ASSERT_EQ(S_OK, element->get_Extent(extent.put()));
        ASSERT_TRUE(extent) << used;
        double xMax = 0, yMax = 0;
        extent->get_XMax(&xMax);
        extent->get_YMax(&yMax);
        // The largest coordinates of the ring (0 0, 4 0, 4 2, 0 0), so the extent comes from the
        // layer's features.
        EXPECT_EQ(4.0, xMax);
        EXPECT_EQ(2.0, yMax);
    }
}

// An element of a plain table has no feature class part to give. Assign takes over the table part,
// here the name, and leaves shape type, M, shape field and spatial reference as Fill set them.
TEST_F(DEFeatureClassBaseTest, AssignFromATableKeepsTheFeatureClassSide)
{
    const ComPtr<IDataElement> table = ElementOf(L"notes");
    ASSERT_TRUE(table);
    // The premise of the test: if the table's element answered this interface, the values checked
    // below would rightly be replaced.
    ASSERT_FALSE(table.query<IDEGdbFeatureClass3>());
    auto element = NewProbe();
    Fill(*element);
    ASSERT_EQ(S_OK, element->Assign(table.get()));
    BString name, shapeField;
    EXPECT_EQ(S_OK, element->get_Name(name.put()));
    EXPECT_EQ(L"notes", name.view());
    LONG shapeType = 0;
    VARIANT_BOOL hasM = VARIANT_FALSE;
    EXPECT_EQ(S_OK, element->get_ShapeType(&shapeType));
    EXPECT_EQ(S_OK, element->get_HasM(&hasM));
    EXPECT_EQ(3, shapeType);
    EXPECT_EQ(VARIANT_TRUE, hasM);
    EXPECT_EQ(S_OK, element->get_ShapeFieldName(shapeField.put()));
    EXPECT_EQ(L"OldShape", shapeField.view());
    // Code 3857 from Fill is named WGS 84 / Pseudo-Mercator. The second half is looked for because
    // WGS alone also occurs in the name of code 4326.
    EXPECT_NE(std::wstring::npos, ReferenceName(element.get()).find(L"Pseudo-Mercator"));
    // The cast gives the null a type and so picks the form of Assign that takes a data element,
    // beside the one IClone declares.
    EXPECT_EQ(E_POINTER, element->Assign(static_cast<IDataElement*>(nullptr)));
}

TEST_F(DEFeatureClassBaseTest, DescribeNamesTheFeatureClassSide)
{
    auto element = NewProbe();
    ASSERT_EQ(S_OK, element->Assign(ElementOf(L"zones").get()));
    // Names are written in differing case (shapefieldname, HASM) because Describe must find them
    // regardless of it. text counts for VT_BSTR rows and flag for VT_BOOL rows; the object rows
    // are checked for being present.
    const struct {
        const wchar_t* name;
        VARTYPE type;
        const wchar_t* text;
        VARIANT_BOOL flag;
    } cases[] = {{L"shapefieldname", VT_BSTR, L"geom", 0},      {L"HasZ", VT_BOOL, nullptr, VARIANT_TRUE},
                 {L"HASM", VT_BOOL, nullptr, VARIANT_FALSE},    {L"HasSpatialIndex", VT_BOOL, nullptr, VARIANT_FALSE},
                 {L"OIDFieldName", VT_BSTR, L"fid", 0},         {L"Name", VT_BSTR, L"zones", 0},
                 {L"Extent", VT_UNKNOWN, nullptr, 0},           {L"SpatialReference", VT_UNKNOWN, nullptr, 0}};
    for (const auto& c : cases) {
        Variant value;
        ASSERT_EQ(S_OK, element->Describe(BString(c.name).get(), value.put())) << c.name;
        // Fatal, because the branches below read the variant's union by this type, and reading a
        // member of another type would follow a wrong pointer.
        ASSERT_EQ(c.type, value.get().vt) << c.name;
        if (c.type == VT_BSTR)
            EXPECT_EQ(std::wstring_view(c.text), BstrView(value.get().bstrVal)) << c.name;
        else if (c.type == VT_BOOL)
            EXPECT_EQ(c.flag, value.get().boolVal) << c.name;
        else
            EXPECT_TRUE(value.get().punkVal) << c.name;
    }
    Variant none;
    // An unknown name gives S_FALSE, which SUCCEEDED also accepts. Callers have to compare with
    // S_OK to know that a value was handed out.
    EXPECT_EQ(S_FALSE, element->Describe(BString(L"NoSuchName").get(), none.put()));
    EXPECT_EQ(E_POINTER, element->Describe(BString(L"HasZ").get(), nullptr));
}

TEST_F(DEFeatureClassBaseTest, JsonFormCarriesTheDescriptionIntoAUsedElement)
{
    auto source = NewProbe();
    ASSERT_EQ(S_OK, source->Assign(ElementOf(L"zones").get()));
    BString sourcePath;
    ASSERT_EQ(S_OK, source->get_CatalogPath(sourcePath.put()));
    ASSERT_EQ(S_OK, source->put_CatalogPath(sourcePath.get()));
    BString json;
    ASSERT_EQ(S_OK, source->SerializeJSONObject(json.put()));
    const std::wstring text(json.view());
    // Looked for one by one, so the order of the members does not matter here. The prefix GEOGCS[
    // shows that the reference is written as well-known text of a geographic system and not as a
    // code.
    for (const wchar_t* member : {L"\"dataType\":\"GPFeatureRecordSetLayer\"", L"\"shapeType\":4",
                                  L"\"shapeFieldName\":\"geom\"", L"\"hasZ\":true", L"\"hasM\":false",
                                  L"\"spatialReference\":\"GEOGCS["})
        EXPECT_NE(std::wstring::npos, text.find(member)) << member << " in " << text;

    // Filled first, so that type 3, M and OldShape would remain visible if the reader passed over
    // a member.
    auto target = NewProbe();
    Fill(*target);
    ASSERT_EQ(S_OK, target->DeserializeJSONObject(json.get()));
    BString path, shapeField;
    EXPECT_EQ(S_OK, target->get_CatalogPath(path.put()));
    // Without this check two empty paths would satisfy the comparison that follows.
    EXPECT_FALSE(path.view().empty());
    EXPECT_EQ(sourcePath.view(), path.view());
    LONG shapeType = 0;
    VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_TRUE;
    EXPECT_EQ(S_OK, target->get_ShapeType(&shapeType));
    EXPECT_EQ(S_OK, target->get_HasZ(&hasZ));
    EXPECT_EQ(S_OK, target->get_HasM(&hasM));
    EXPECT_EQ(4, shapeType);
    EXPECT_EQ(VARIANT_TRUE, hasZ);
    EXPECT_EQ(VARIANT_FALSE, hasM);
    EXPECT_EQ(S_OK, target->get_ShapeFieldName(shapeField.put()));
    EXPECT_EQ(L"geom", shapeField.view());
    // Compares names, since the reader builds a reference object of its own from the text.
    EXPECT_EQ(ReferenceName(source.get()), ReferenceName(target.get()));
    // What it writes again is what it read.
    BString again;
    // The whole text is compared, so member order and number format have to come out the same
    // after a round trip, and not just the values.
    ASSERT_EQ(S_OK, target->SerializeJSONObject(again.put()));
    EXPECT_EQ(json.view(), again.view());

    // An empty element writes no spatial reference and reads back empty.
    auto empty = NewProbe();
    BString emptyJson;
    ASSERT_EQ(S_OK, empty->SerializeJSONObject(emptyJson.put()));
    EXPECT_EQ(std::wstring::npos, std::wstring(emptyJson.view()).find(L"spatialReference"));
    // The target still holds the zones description at this point. Reading the empty form must take
    // it away: the reference name becomes empty and the shape type goes from 4 back to 0.
    ASSERT_EQ(S_OK, target->DeserializeJSONObject(emptyJson.get()));
    ComPtr<ISpatialReference> reference;
    EXPECT_EQ(S_OK, target->get_SpatialReference(reference.put()));
    EXPECT_EQ(L"", ReferenceName(target.get()));
    EXPECT_EQ(S_OK, target->get_ShapeType(&shapeType));
    EXPECT_EQ(0, shapeType);
}

TEST_F(DEFeatureClassBaseTest, JsonReaderRefusesWhatItCannotRead)
{
    // One reason for refusal per row: a text, a negative and a fraction as shape type, a reference
    // text that does not parse, the data type of another value, and a root that is an array
    // instead of an object.
    const wchar_t* refused[] = {
        L"{\"dataType\":\"GPFeatureRecordSetLayer\",\"shapeType\":\"many\"}",
        L"{\"dataType\":\"GPFeatureRecordSetLayer\",\"shapeType\":-1}",
        L"{\"dataType\":\"GPFeatureRecordSetLayer\",\"shapeType\":4.5}",
        L"{\"dataType\":\"GPFeatureRecordSetLayer\",\"spatialReference\":\"GEOGCS[nothing\"}",
        L"{\"dataType\":\"GPLong\",\"shapeType\":1}",
        L"[1]",
    };
    for (const wchar_t* json : refused) {
        // A new element per row, so that one refusal cannot influence the next.
        auto element = NewProbe();
        EXPECT_EQ(E_INVALIDARG, element->DeserializeJSONObject(BString(json).get())) << json;
    }
    // Members of no meaning to it are passed over.
    auto element = NewProbe();
    // Also shows what may be left out: dataType is missing here and a null is accepted for the
    // shape field name, while the shape type beside them is still read.
    EXPECT_EQ(S_OK, element->DeserializeJSONObject(
                        BString(L"{\"shapeType\":2,\"other\":{\"a\":[1]},\"shapeFieldName\":null}").get()));
    LONG shapeType = 0;
    EXPECT_EQ(S_OK, element->get_ShapeType(&shapeType));
    EXPECT_EQ(2, shapeType);
}

// The feature set's type stands on the type base: the element type faces
// and its own, and not the raster catalog's or the browse filters'.
TEST_F(DEFeatureClassBaseTest, TypeBaseFacesOfTheFeatureSetType)
{
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPFeatureRecordSetLayerType, type));
    // The last two rows are the counter-check: without them a type that answered every interface
    // would pass.
    const struct {
        IID iid;
        bool answered;
    } faces[] = {{IDEFeatureClassType::iid, true},     {IDEGeoDatasetType::iid, true},
                 {IDETableType::iid, true},            {IDEDatasetType::iid, true},
                 {IDataElementType::iid, true},        {IGPDataType::iid, true},
                 {IClone::iid, true},                  {IGPValueUISupport::iid, true},
                 {IGPFeatureRecordSetType::iid, true}, {IGxFilterInfo::iid, false},
                 {IDEFeatureClassDataType::iid, false}};
    for (const auto& face : faces) {
        // Takes whichever interface comes back just to release it; the pointer is not called
        // through, so its declared type does not matter.
        ComPtr<IUnknown> answer;
        EXPECT_EQ(face.answered, SUCCEEDED(type->QueryInterface(face.iid, answer.put_void())));
    }
    BString name;
    EXPECT_EQ(S_OK, type->get_Name(name.put()));
    EXPECT_EQ(L"GPFeatureRecordSetLayer", name.view());
    // Another feature class type is one the feature set type accepts.
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, type->ValidateDataType(type.get(), message.put()));
}

} // namespace
} // namespace kavo::testing
