// The field mapping type's value-support XML over tables GDAL writes: two
// CSV tables (one with a .csvt) and a GeoPackage table, a path holding "&"
// and "'", a layer's id, a raster's attribute table as a dependency, no
// sources at all, and a value that is no field mapping.
#include "fields/FieldMappingFixture.h"
#include "fields/GPFieldMappingType.h"
#include "layers/GPRasterLayer.h"
#include "tables/GPMultiValue.h"

#include "elemfound/RasterElements.h"
#include "elemfound/TableElement.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "support/ElementDoubles.h"
#include "support/ExpressionDoubles.h"
#include "support/RasterFixtures.h"
#include "support/ScopedClass.h"
#include "support/ValueProbes.h"
#include "values/XmlMembers.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <fstream>

namespace fieldmapping_test {
namespace {

using kavo::testing::ScopedFolder;

// A GeoPackage table "owners" with a text field of 30 characters and a
// whole number field.
void WriteOwners(const std::filesystem::path& path)
{
    GDALAllRegister();
    // No raster size and no bands: the dataset serves vector tables alone. The drivers must be
    // registered before one can be looked up by name.
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GPKG"), path.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, dataset);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "owners", nullptr, wkbNone, nullptr);
    ASSERT_NE(nullptr, layer);
    OGRFieldDefnH name = OGR_Fld_Create("OWNER", OFTString);
    OGR_Fld_SetWidth(name, 30);
    // The layer keeps its own copy of the definition, so the caller destroys its one afterwards.
    EXPECT_EQ(OGRERR_NONE, OGR_L_CreateField(layer, name, TRUE));
    OGR_Fld_Destroy(name);
    OGRFieldDefnH share = OGR_Fld_Create("SHARE", OFTInteger);
    EXPECT_EQ(OGRERR_NONE, OGR_L_CreateField(layer, share, TRUE));
    OGR_Fld_Destroy(share);
    // Closing writes out what is still pending and lets go of the file, so it has to happen before
    // the test opens the table.
    GDALClose(dataset);
}

class ValueSupportXml : public FieldMappingTest {
protected:
    static ComPtr<IGPValueUISupport> Type()
    {
        return kavo::testing::New<kavo::GPFieldMappingType, IGPValueUISupport>();
    }
    static ComPtr<IDEGdbTable7> TableAt(const std::wstring& path)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, CreateTableElement(path.c_str(), element.put())) << ::testing::PrintToString(path);
        return element.query<IDEGdbTable7>();
    }
    // An empty list gives a mapping without tables of its own, which the test of dependencies
    // needs.
    static ComPtr<IGPValue> MappingOf(std::initializer_list<IUnknown*> tables)
    {
        auto mapping = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
        EXPECT_EQ(S_OK, mapping->Initialize(0, nullptr, ArrayOf(tables).get()));
        return mapping.query<IGPValue>();
    }
    static std::wstring XmlOf(IGPValue* mapping, IUnknown* dependencies = nullptr)
    {
        BString xml;
        EXPECT_EQ(S_OK, Type()->GetValueSupportXML(mapping, dependencies, xml.put()));
        // The platform's reader takes the text.
        ComPtr<IXMLSerializeData> read;
        // Parsing the result catches a badly escaped character even where a test compares just a
        // piece of the text.
        EXPECT_EQ(S_OK, CreateXmlReader(xml.c_str(), read.put())) << ::testing::PrintToString(xml.str());
        return xml.str();
    }

    ScopedFolder folder_;
    // The test of dependencies creates its list by class id, which needs this class installed.
    kavo::testing::ScopedClass list_{kavo::CLSID_GPMultiValue, kavo::testing::ScopedClass::Plain<kavo::GPMultiValue>()};
};

TEST_F(ValueSupportXml, TablesOfTheMappingWithTheirFieldsInOrder)
{
    const auto root = folder_.path();
    std::ofstream((root / "plots.csv").string()) << "NAME,POP\nx,1\n";
    // The .csvt file gives the column types: String(10) becomes type 4 with length 10, Integer
    // type 1. The notes table has none, so its columns are text: ID comes out as type 4 with
    // length 0, although it holds 1.
    std::ofstream((root / "plots.csvt").string()) << "\"String(10)\",\"Integer\"\n";
    std::ofstream((root / "notes.csv").string()) << "NOTE,ID\nhello,1\n";
    WriteOwners(root / "owners.gpkg");
    const std::wstring plots = (root / "plots.csv").wstring();
    const std::wstring notes = (root / "notes.csv").wstring();
    // A table inside a GeoPackage is addressed by the file's path, a slash and the table's name.
    const std::wstring owners = (root / "owners.gpkg").wstring() + L"/owners";
    // The table elements are temporaries that live until the end of this statement; after it the
    // mapping depends on what it took over itself.
    auto mapping = MappingOf({TableAt(plots).get(), TableAt(notes).get(), TableAt(owners).get()});

    // Sources come in the order the tables were given, and each starts with its row id field (OID
    // for CSV, fid for GeoPackage, both type 6). The length is -1 for the fields that are not
    // text.
    const std::wstring expected =
        L"<value-support schema_locked='0'>"
        L"<source value='" + plots + L"' layer_id='0' path='" + plots + L"'>"
        L"<field name='OID' type='6' length='-1'/><field name='NAME' type='4' length='10'/>"
        L"<field name='POP' type='1' length='-1'/></source>"
        L"<source value='" + notes + L"' layer_id='0' path='" + notes + L"'>"
        L"<field name='OID' type='6' length='-1'/><field name='NOTE' type='4' length='0'/>"
        L"<field name='ID' type='4' length='0'/></source>"
        L"<source value='" + owners + L"' layer_id='0' path='" + owners + L"'>"
        L"<field name='fid' type='6' length='-1'/><field name='OWNER' type='4' length='30'/>"
        L"<field name='SHARE' type='1' length='-1'/></source>"
        L"</value-support>";
    EXPECT_EQ(expected, XmlOf(mapping.get()));

    // A locked schema says so.
    ASSERT_EQ(S_OK, mapping.query<IGPFieldMappingImpl>()->put_FixedFieldMaps(VARIANT_TRUE));
    // Searching backwards from position 0 matches at the very start of the text or not at all.
    EXPECT_EQ(0u, XmlOf(mapping.get()).rfind(L"<value-support schema_locked='1'>", 0));
}

TEST_F(ValueSupportXml, PathsAndNamesAreEscaped)
{
    const auto folder = folder_.path() / "a&b's";
    std::filesystem::create_directories(folder);
    std::ofstream((folder / "t.csv").string()) << "A&B,N\n1,2\n";
    const std::wstring path = (folder / "t.csv").wstring();
    // The literal piece checks the escape function itself, since the expected path below is built
    // with it. The apostrophe matters because the attribute values stand in single quotes, which a
    // bare one would end.
    const std::wstring escapedPath = kavo::EscapeXmlText(path.c_str());
    EXPECT_NE(std::wstring::npos, escapedPath.find(L"a&amp;b&apos;s"));
    const std::wstring xml = XmlOf(MappingOf({TableAt(path).get()}).get());
    EXPECT_NE(std::wstring::npos, xml.find(L"path='" + escapedPath + L"'"));
    EXPECT_NE(std::wstring::npos, xml.find(L"<field name='A&amp;B' type='4'"));
}

TEST_F(ValueSupportXml, DependenciesGiveLayersAndARastersAttributeTable)
{
    // A list of one layer: its id, and no table behind it.
    kavo::testing::SourceSpec spec;
    spec.faces = kavo::testing::kLayerSource;
    spec.layerId = 7;
    spec.text = L"Parcels";
    auto layers = Create<IGPMultiValue>(kavo::CLSID_GPMultiValue);
    ASSERT_EQ(S_OK, layers->AddValue(kavo::testing::MakeSource(spec).get()));
    // A mapping without tables, so the sources below come from the dependencies alone.
    auto mapping = MappingOf({});
    // Without a table the source has neither a path attribute nor fields.
    EXPECT_EQ(L"<value-support schema_locked='0'><source value='Parcels' layer_id='7'></source></value-support>",
              XmlOf(mapping.get(), ArrayOf({layers.get()}).get()));

    // A raster layer with bands: its attribute table through the raster
    // service.
    ScopedFolder rasters;
    const auto samples = kavo::testing::WriteRasterSamples(rasters);
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, elemfound::CreateRasterElement(samples.landcover, element.put()));
    auto raster = kavo::testing::New<kavo::GPRasterLayer, IGPLayer>();
    ASSERT_EQ(S_OK, raster->putref_DataElement(element.get()));
    ASSERT_EQ(S_OK, raster->put_NameString(BString(L"landcover").get()));
    // The value is the layer's name and the path is the raster file; the fields are the three
    // columns of the attribute table.
    EXPECT_EQ(L"<value-support schema_locked='0'><source value='landcover' layer_id='0' path='" + samples.landcover +
                  L"'><field name='Value' type='1' length='-1'/><field name='Count' type='1' length='-1'/>"
                  L"<field name='Class' type='4' length='0'/></source></value-support>",
              XmlOf(mapping.get(), ArrayOf({raster.get()}).get()));

    // No dependencies and no tables: no sources.
    EXPECT_EQ(L"<value-support schema_locked='0'></value-support>", XmlOf(mapping.get(), ArrayOf({}).get()));
}

TEST_F(ValueSupportXml, AValueThatIsNoMappingGetsNoText)
{
    // The out-argument is set to none even so.
    BString original(L"left over");
    // The variable borrows the string that original still owns and frees. The call must overwrite
    // the pointer without freeing it, as with any out-argument, or the string would be freed
    // twice.
    BSTR out = original.get();
    EXPECT_EQ(E_FAIL, Type()->GetValueSupportXML(kavo::testing::PlainValue().get(), nullptr, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, Type()->GetValueSupportXML(MappingOf({}).get(), nullptr, nullptr));
}

} // namespace
} // namespace fieldmapping_test
