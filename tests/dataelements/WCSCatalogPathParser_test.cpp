// The web coverage, map and tile service path parser over connection files
// the tests write: the walk up to the connection file, layer names, the
// names it gives and the elements of those names with their raster
// information.
#include "dataelements/parsers/WCSCatalogPathParser.h"

#include "DEUtilitiesFixture.h"

#include "cloudlink/WebServiceConnections.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/ServiceElements.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "support/GeoTiff.h"
#include "support/ValueProbes.h"
#include "toolrunner/GeoprocessingEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The only description here that the element test checks in detail, so it declares everything
// raster information is read from: extent, size, projection and band count.
constexpr char kMap[] = R"(<GDAL_WMS>
  <Service name="WMS"><ServerUrl>https://maps.test/wms</ServerUrl></Service>
  <DataWindow><UpperLeftX>-180</UpperLeftX><UpperLeftY>90</UpperLeftY>
    <LowerRightX>180</LowerRightX><LowerRightY>-90</LowerRightY><SizeX>1024</SizeX><SizeY>512</SizeY></DataWindow>
  <Projection>EPSG:4326</Projection>
  <BandsCount>4</BandsCount>
</GDAL_WMS>)";
// Title and identifier differ on purpose of the lookup: paths use the title, names carry the
// identifier. No size is declared, so a name can be made from it but no element.
constexpr char kTiles[] = R"(<GDAL_WMTS>
  <GetCapabilitiesUrl>https://tiles.test/wmts</GetCapabilitiesUrl>
  <Layer title="Streets">streets_id</Layer>
  <Layer title="Rivers">rivers_id</Layer>
</GDAL_WMTS>)";
// "DEM" is usable and "Slope" is declared but not enabled, which separates an unusable entry from
// an unknown one.
constexpr char kCoverages[] = R"(<WCS_GDAL>
  <ServiceURL>https://coverage.test/wcs</ServiceURL>
  <Title>Terrain</Title>
  <CoverageName>DEM</CoverageName>
  <Coverage name="Slope" enabled="false"/>
  <DataWindow><SizeX>10</SizeX><SizeY>10</SizeY></DataWindow>
</WCS_GDAL>)";

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Puts one description of each service type in a fresh folder, because the parser finds a service
// by looking for its file on disk. A parser is made for each call, so a result cannot lean on an
// earlier path.
class WCSCatalogPathParserTest : public DEUtilitiesTest {
protected:
    WCSCatalogPathParserTest()
    {
        WriteText(folder_.path() / "roads.wms", kMap);
        WriteText(folder_.path() / "tiles.wmts", kTiles);
        WriteText(folder_.path() / "elev.wcs", kCoverages);
        // Has the right root element but also a document type declaration, which makes the kind
        // reader answer 0. The file is therefore found by the walk, and yet no name is made from
        // it.
        WriteText(folder_.path() / "declared.wms", "<!DOCTYPE a><GDAL_WMS/>");
    }

    // The part below has to bring its own leading separator, which lets a test choose between "\"
    // and "/".
    std::wstring Path(const std::wstring& below) const { return folder_.path().wstring() + below; }
    static ComPtr<IParseNameString> Parser() { return New<WCSCatalogPathParser, IParseNameString>(); }
    // Demands S_OK for refused paths too: to this parser even an empty path is a plain no and not
    // an error.
    static bool Accepts(const std::wstring& path)
    {
        VARIANT_BOOL accepted = VARIANT_FALSE;
        EXPECT_EQ(S_OK, Parser()->CanParse(BString(path).get(), &accepted));
        return accepted == VARIANT_TRUE;
    }
    static HRESULT Parse(const std::wstring& path, ComPtr<IName>& name)
    {
        return Parser()->Parse(BString(path).get(), name.put());
    }
    // Passes no options, so the elements here are built without any expand level given.
    static ComPtr<IDataElement> Element(IUnknown* name, HRESULT expected = S_OK)
    {
        ComPtr<IDataElement> element;
        auto elements = New<WCSCatalogPathParser, IWorkspaceDataElements>();
        EXPECT_EQ(expected, elements->GetDataElements(name, nullptr, element.put()));
        return element;
    }

    ScopedFolder folder_;
};

// Covers map and tile names, which keep the layer in the same property but offer different
// interfaces. Any other name, such as that of a coverage, gives empty text.
std::wstring LayerNameProperty(IName* name)
{
    ComPtr<IPropertySet> properties;
    if (auto web = QueryAs<IWMSConnectionName>(name))
        web->get_ConnectionProperties(properties.put());
    else if (auto tile = QueryAs<IWMTSConnectionName>(name))
        tile->get_ConnectionProperties(properties.put());
    Variant value;
    if (properties)
        properties->GetProperty(BString(L"LAYERNAME").get(), value.put());
    return value.vt() == VT_BSTR ? std::wstring(BstrView(value.get().bstrVal)) : std::wstring();
}

TEST(WCSLayerNameTest, FollowsTheLayerRule)
{
    // With a "/" in the path, everything after "Layers/" is the name, so "X/Layers/Roads/Streets"
    // gives "Roads/Streets". Without such a part only the last one counts, so
    // "Roads/Major/Streets" gives "Streets". "Layers" matches in any case and outer blanks are
    // cut. A path with no "/" comes back unchanged, blanks and "\" included.
    const struct {
        const wchar_t* layerPath;
        const wchar_t* name;
    } cases[] = {
        {L"Layers/Streets", L"Streets"},
        {L"X/Layers/Roads/Streets", L"Roads/Streets"},
        {L"Roads/Major/Streets", L"Streets"},
        {L"Roads/ Major Streets ", L"Major Streets"},
        {L"X/layers/ Roads ", L"Roads"},
        {L"Layers\\Streets", L"Layers\\Streets"},
        {L" Streets ", L" Streets "},
        {L"", L""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.name, LayerNameOf(row.layerPath)) << Utf8FromWide(row.layerPath);
}

TEST_F(WCSCatalogPathParserTest, WalksUpToTheConnectionFile)
{
    // The layer is what lies below the connection file. For map services it keeps the separators
    // of the path, while the coverage row turns "Terrain\DEM" into "Terrain/DEM". The file keeps
    // the separator it was written with.
    const struct {
        std::wstring path;
        const wchar_t* extension;
        bool found;
        std::wstring file, layer;
    } cases[] = {
        {Path(L"\\roads.wms\\Layers\\Streets"), L".wms", true, Path(L"\\roads.wms"), L"Layers\\Streets"},
        {Path(L"/roads.wms/Layers/Streets"), L".wms", true, Path(L"/roads.wms"), L"Layers/Streets"},
        {Path(L"\\elev.wcs\\Terrain\\DEM"), L".wcs", true, Path(L"\\elev.wcs"), L"Terrain/DEM"},
        // A name without the extension is looked for with it.
        {Path(L"\\roads\\Streets"), L".wms", true, Path(L"\\roads.wms"), L"Streets"},
        // The connection file alone: the walk starts at its folder.
        {Path(L"\\roads.wms"), L".wms", false, L"", L""},
        {Path(L"\\nowhere.wms\\Streets"), L".wms", false, L"", L""},
        {L"", L".wms", false, L"", L""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(Utf8FromWide(row.path));
        // Filled beforehand, so a found row proves that both texts were replaced and not appended
        // to. After a failed walk their content is not defined, and the loop does not look at it.
        std::wstring file = L"left over", layer = L"left over";
        ASSERT_EQ(row.found, FindServiceConnectionFile(row.path, row.extension, file, layer));
        if (!row.found)
            continue;
        EXPECT_EQ(row.file, file);
        EXPECT_EQ(row.layer, layer);
    }
}

TEST_F(WCSCatalogPathParserTest, AcceptsOnlyLowerCaseExtensionsUnlessParsingIsReverted)
{
    EXPECT_TRUE(Accepts(Path(L"\\roads.wms\\Layers\\Streets")));
    EXPECT_TRUE(Accepts(Path(L"\\tiles.wmts\\Streets")));
    EXPECT_TRUE(Accepts(Path(L"\\elev.wcs\\Terrain\\DEM")));
    // Differs from the first path only in the case of the extension.
    EXPECT_FALSE(Accepts(Path(L"\\roads.WMS\\Layers\\Streets")));
    // A connection file with nothing below it is refused, since there is no layer to name.
    EXPECT_FALSE(Accepts(Path(L"\\roads.wms")));
    EXPECT_FALSE(Accepts(L""));
    EXPECT_EQ(E_POINTER, Parser()->CanParse(BString(L"a.wms").get(), nullptr));

    // Set last, because it changes the answer of each parser made afterwards. The extension's case
    // no longer matters, but the file is now looked for on disk: "other.WMS" is refused for want
    // of a file.
    GeoprocessingUtil::SetRevertParsing(true);
    EXPECT_TRUE(Accepts(Path(L"\\roads.WMS\\Layers\\Streets"))) << "walked: roads.wms exists";
    EXPECT_FALSE(Accepts(Path(L"\\other.WMS\\Layers\\Streets")));
}

TEST_F(WCSCatalogPathParserTest, NamesMapTileAndCoverageLayers)
{
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, Parse(Path(L"\\roads.wms\\Layers\\Streets"), name));
    ASSERT_TRUE(QueryAs<IWMSConnectionName>(name.get()));
    EXPECT_EQ(L"Layers\\Streets", LayerNameProperty(name.get())) << "no \"/\": the path whole";
    // The same service with "/" in the path: now the layer rule applies and drops everything up to
    // "Layers/".
    ASSERT_EQ(S_OK, Parse(Path(L"/roads.wms/X/Layers/Roads/Streets"), name));
    EXPECT_EQ(L"Roads/Streets", LayerNameProperty(name.get()));

    // A tile layer takes the identifier of the layer its title names.
    ASSERT_EQ(S_OK, Parse(Path(L"\\tiles.wmts\\Layers\\Streets"), name));
    ASSERT_TRUE(QueryAs<IWMTSConnectionName>(name.get()));
    EXPECT_FALSE(QueryAs<IWMSConnectionName>(name.get()));
    EXPECT_EQ(L"streets_id", LayerNameProperty(name.get()));
    // No layer has the title "Lakes", so the text itself becomes the layer name. The parse still
    // succeeds, and an unknown tile layer is not reported here.
    ASSERT_EQ(S_OK, Parse(Path(L"\\tiles.wmts\\Layers\\Lakes"), name));
    EXPECT_EQ(L"Lakes", LayerNameProperty(name.get()));

    // Title and coverage match in any case, and the name carries the declared spelling: "dem"
    // comes back as "DEM".
    ASSERT_EQ(S_OK, Parse(Path(L"\\elev.wcs\\terrain\\dem"), name));
    auto coverage = QueryAs<ICoverageName>(name.get());
    ASSERT_TRUE(coverage);
    BString text;
    EXPECT_EQ(S_OK, name->get_NameString(text.put()));
    EXPECT_EQ(L"DEM", text.str());
    EXPECT_EQ(E_FAIL, Parse(Path(L"\\elev.wcs\\Terrain\\Slope"), name)) << "an entry that is not usable";
    // The coverage exists, but the part before it has to match the title of the service.
    EXPECT_EQ(E_FAIL, Parse(Path(L"\\elev.wcs\\Other\\DEM"), name));
    EXPECT_FALSE(name);

    // The file is found but nothing follows the separator, which is a bad argument and not a
    // failed search.
    EXPECT_EQ(E_INVALIDARG, Parse(Path(L"\\roads.wms\\"), name)) << "an empty layer path";
    // S_FALSE counts as success for SUCCEEDED, yet no name comes with it, so callers have to test
    // the pointer as well as the status.
    EXPECT_EQ(S_FALSE, Parse(Path(L"\\nowhere.wms"), name)) << "the last walk left a layer path";
    EXPECT_EQ(S_FALSE, Parse(Path(L"\\declared.wms\\Layers\\Streets"), name)) << "no maker takes it";
    EXPECT_FALSE(name);
    EXPECT_EQ(E_POINTER, Parser()->Parse(BString(L"a.wms").get(), nullptr));
}

TEST_F(WCSCatalogPathParserTest, BuildsElementsWithTheDeclaredRasterInformation)
{
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, Parse(Path(L"\\roads.wms\\Layers\\Streets"), name));
    auto map = Element(name.get());
    ASSERT_TRUE(map);
    BString text;
    EXPECT_EQ(S_OK, map->get_CatalogPath(text.put()));
    // The path is made from the address of the service and names neither the connection file nor
    // the layer.
    EXPECT_EQ(L"GIS Servers/https://maps.test/wms", text.str());
    auto service = QueryAs<IDEService>(map.get());
    ASSERT_TRUE(service);
    EXPECT_EQ(S_OK, service->get_ServiceType(text.put()));
    EXPECT_EQ(L"WMS", text.str());
    EXPECT_EQ(S_OK, service->get_URL(text.put()));
    EXPECT_EQ(L"https://maps.test/wms", text.str());
    auto own = QueryAs<IDEWMSServer>(map.get());
    ASSERT_TRUE(own);
    LONG bands = 0;
    EXPECT_EQ(S_OK, own->get_BandCount(&bands));
    EXPECT_EQ(4, bands);
    ComPtr<IUnknown> extent, spatialReference;
    EXPECT_EQ(S_OK, own->get_RasterExtent(extent.put()));
    auto envelope = QueryAs<IEnvelope>(extent.get());
    ASSERT_TRUE(envelope);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // The corners of the data window become the envelope: UpperLeftX -180 is the smallest x, and
    // UpperLeftY 90 the largest y.
    EXPECT_EQ(S_OK, envelope->QueryCoords(&xMin, &yMin, &xMax, &yMax));
    EXPECT_EQ(-180, xMin);
    EXPECT_EQ(90, yMax);
    EXPECT_EQ(S_OK, own->get_RasterSpatialReference(spatialReference.put()));
    EXPECT_TRUE(QueryAs<ISpatialReference>(spatialReference.get()));
    ComPtr<IName> held;
    EXPECT_EQ(S_OK, own->get_FullName(held.put()));
    // The element keeps the very name it was built from, not a copy.
    EXPECT_TRUE(IsSameObject(held.get(), name.get()));

    ASSERT_EQ(S_OK, Parse(Path(L"\\elev.wcs\\Terrain\\DEM"), name));
    auto coverage = Element(name.get());
    ASSERT_TRUE(coverage);
    EXPECT_TRUE(QueryAs<IDEWCSServer>(coverage.get()));
    EXPECT_EQ(S_OK, QueryAs<IDEService>(coverage.get())->get_ServiceType(text.put()));
    EXPECT_EQ(L"WCS", text.str());

    // The tile service declares no size: it has no raster information.
    ASSERT_EQ(S_OK, Parse(Path(L"\\tiles.wmts\\Streets"), name));
    // Three inputs are turned down alike: a name without raster information, no name at all, and
    // an object that is not a name.
    EXPECT_FALSE(Element(name.get(), E_INVALIDARG));
    EXPECT_FALSE(Element(nullptr, E_INVALIDARG));
    ComPtr<IPropertySet> unrelated;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, unrelated));
    EXPECT_FALSE(Element(unrelated.get(), E_INVALIDARG));
}

TEST(WebServiceKindTest, ReadsTheKindFromTheDescriptionOnly)
{
    // The root element decides: 1 for a coverage, 2 for a map and 3 for a tile service. 0 stands
    // for what cannot be used: a text with a document type declaration, an unknown root, or an
    // element that is never closed.
    EXPECT_EQ(1, cloudlink::WebServiceKindOf(kCoverages));
    EXPECT_EQ(2, cloudlink::WebServiceKindOf(kMap));
    EXPECT_EQ(3, cloudlink::WebServiceKindOf(kTiles));
    EXPECT_EQ(0, cloudlink::WebServiceKindOf("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><GDAL_WMS/>"));
    EXPECT_EQ(0, cloudlink::WebServiceKindOf("<Other/>"));
    EXPECT_EQ(0, cloudlink::WebServiceKindOf("<GDAL_WMS>"));
}

} // namespace
