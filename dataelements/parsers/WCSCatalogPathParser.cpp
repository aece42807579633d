/*
 * Resolves catalog paths that run through a .wcs, .wms or .wmts connection file, and builds the
 * data elements for such services. FindServiceConnectionFile walks up the path to a connection
 * file that exists and returns what lay below it as the layer path. CanParse asks only whether
 * that succeeds, while Parse goes on to make a coverage, map or tile connection from the file, in
 * that order, and applies the layer path to it. GetDataElements takes a name of one of these kinds
 * and fills an element, including raster information obtained by opening the service.
 */
#include "dataelements/parsers/WCSCatalogPathParser.h"

#include "dataelements/parsers/ServiceParsing.h"

#include "server/StringTable.h"

#include "cloudlink/RasterServiceInfo.h"
#include "cloudlink/WebServiceConnections.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/ServiceElements.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "toolrunner/GeoprocessingEnvironment.h"

#include <cwctype>

namespace kavo {
namespace {

constexpr UINT kGisServers = 4092;

// The connection extensions, in the order the finders try them.
constexpr std::wstring_view kExtensions[] = {L".wcs", L".wms", L".wmts"};

enum class ServiceKind { Coverage, Map, Tile };

struct ServiceKindRow {
    ServiceKind kind;
    const CLSID* elementClass;
    std::wstring_view typeText;
};

constexpr ServiceKindRow kKinds[] = {
    {ServiceKind::Coverage, &CLSID_DEWCSServer, L"WCS"},
    {ServiceKind::Map, &CLSID_DEWMSServer, L"WMS"},
    {ServiceKind::Tile, &CLSID_DEWMTSServer, L"WMTS"},
};

// Each kind has a row, so the fallback only gives the function a result on its last path. A kind
// added without a row would be treated as Coverage.
const ServiceKindRow& RowOf(ServiceKind kind) noexcept
{
    for (const ServiceKindRow& row : kKinds)
        if (row.kind == kind)
            return row;
    return kKinds[0];
}

std::wstring_view Trimmed(std::wstring_view text) noexcept
{
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The path with the extension of its last part set to extension.
std::wstring WithExtension(const std::wstring& path, std::wstring_view extension)
{
    const GPCatalogPath catalog(path);
    const std::wstring current = catalog.GetExtension(true);
    // The extension is cut off by length, so it must be counted with its dot, as the new one
    // carries its own: "city.wcs" loses 4 characters and becomes "city.wms". A path without an
    // extension just gains one.
    std::wstring result = path.substr(0, path.size() - current.size());
    result += extension;
    return result;
}

// The changed set is put back on the name, so the layer takes effect even where the getter hands
// out a copy.
HRESULT LayerNameProperty(IWebConnectionName* name, std::wstring_view layerName)
{
    ComPtr<IPropertySet> properties;
    RETURN_IF_FAILED(name->get_ConnectionProperties(properties.put()));
    RETURN_HR_IF(E_FAIL, !properties);
    RETURN_IF_FAILED(SetProperty(properties.get(), L"LAYERNAME", Variant::FromString(layerName).get()));
    return name->put_ConnectionProperties(properties.get());
}

// The tile layer whose title is the layer name gives its identifier; the
// last such layer counts.
std::wstring TileDisplayName(IName* name, const std::wstring& layerName)
{
    // Starts from the layer name, so a service that cannot be opened or has no matching title
    // still yields that name. A layer titled "Roads" with identifier "rd1" turns "roads" into
    // "rd1".
    std::wstring display = layerName;
    ComPtr<IUnknown> opened;
    if (FAILED(name->Open(opened.put())))
        return display;
    const auto tiles = opened.query<ITileConnection>();
    LONG count = 0;
    if (!tiles || FAILED(tiles->get_LayerCount(&count)))
        return display;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<ITileLayerEntry> entry;
        BString identifier, title;
        if (FAILED(tiles->get_Layer(i, entry.put())) || !entry || FAILED(entry->get_Identifier(identifier.put())) ||
            FAILED(entry->get_Title(title.put())))
            continue;
        if (EqualsNoCase(title.view(), layerName))
            display = identifier.str();
    }
    return display;
}

// The coverage of the container whose "container/coverage" is the layer
// path; only usable entries count.
HRESULT FindCoverage(ICoverageConnection* connection, std::wstring_view layerPath, IName** name)
{
    ComPtr<ICoverageContainer> container;
    RETURN_IF_FAILED(connection->GetCoverages(0, container.put()));
    RETURN_HR_IF(E_FAIL, !container);
    BString containerName;
    LONG count = 0;
    RETURN_IF_FAILED(container->get_Name(containerName.put()));
    RETURN_IF_FAILED(container->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<ICoverageEntry> entry;
        if (FAILED(container->get_Entry(i, entry.put())) || !entry)
            continue;
        const auto state = entry.query<ICoverageEntryState>();
        VARIANT_BOOL usable = VARIANT_FALSE;
        if (!state || FAILED(state->get_Usable(&usable)) || usable != VARIANT_TRUE)
            continue;
        BString entryName;
        if (FAILED(entry->get_Name(entryName.put())) || entryName.view().empty() || containerName.view().empty())
            continue;
        if (EqualsNoCase(containerName.str() + L"/" + entryName.str(), layerPath))
            return entry->get_FullName(name);
    }
    return E_FAIL;
}

// The element's own face, where its raster information goes.
ComPtr<IDEServiceRaster> RasterFaceOf(ServiceKind kind, IDataElement* element)
{
    // Each case goes through the interface of its own kind instead of asking for IDEServiceRaster
    // directly. The tile case leaves the switch for the final return, so the function has a result
    // on every path.
    switch (kind) {
    case ServiceKind::Coverage:
        return ComPtr<IDEServiceRaster>(QueryAs<IDEWCSServer>(element).get());
    case ServiceKind::Map:
        return ComPtr<IDEServiceRaster>(QueryAs<IDEWMSServer>(element).get());
    case ServiceKind::Tile:
        break;
    }
    return ComPtr<IDEServiceRaster>(QueryAs<IDEWMTSServer>(element).get());
}

// Opens the service as a raster and copies its information onto the element. The results of the
// open calls are dropped; a failure there leaves info empty and comes out as E_INVALIDARG.
HRESULT FillRasterInfo(ServiceKind kind, IName* name, IDataElement* element)
{
    const auto own = RasterFaceOf(kind, element);
    ComPtr<IUnknown> opener;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_RasterServiceOpener, opener));
    ComPtr<IUnknown> raster;
    if (kind == ServiceKind::Map) {
        ComPtr<IPropertySet> size;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, size));
        RETURN_HR_IF(E_FAIL, !size);
        RETURN_IF_FAILED(SetProperty(size.get(), L"ROWS", Variant::FromI4(100).get()));
        RETURN_IF_FAILED(SetProperty(size.get(), L"COLS", Variant::FromI4(100).get()));
        if (const auto maps = opener.query<IMapServiceRasterOpener>())
            (void)maps->OpenMapService(name, 0, size.get(), raster.put());
    } else if (kind == ServiceKind::Coverage) {
        if (const auto coverages = opener.query<IRasterServiceOpener>())
            (void)coverages->OpenCoverage(name, raster.put());
    } else if (const auto tiles = opener.query<ITileServiceRasterOpener>()) {
        (void)tiles->OpenTileService(name, 0, 0, raster.put());
    }
    ComPtr<IUnknown> info;
    if (const auto holder = raster.query<IRasterInfoHolder>())
        (void)holder->get_RasterInfo(info.put());
    RETURN_HR_IF(E_INVALIDARG, !info);

    RETURN_HR_IF(E_FAIL, !own);
    return CopyRasterInformation(info.get(), own.get());
}

} // namespace

// Tests each ancestor of the path, with its extension replaced, for an existing file, collecting
// the dropped parts as it climbs. For "C:\gis\city.wms\Layers\Roads" and .wms it first tries
// "C:\gis\city.wms\Layers.wms", then "C:\gis\city.wms", with "Layers/Roads" collected. The path's
// last part is dropped before the first test, so a path that ends at the connection file is not
// matched by that file. On false the outputs may still hold values from the walk.
bool FindServiceConnectionFile(std::wstring_view path, std::wstring_view extension, std::wstring& connectionFile,
                               std::wstring& layerPath)
{
    layerPath.clear();
    std::wstring current(path);
    bool found = false;
    while (!current.empty() && !EqualsNoCase(current, GPCatalogPath(current).GetPath(true))) {
        const GPCatalogPath catalog(current);
        std::wstring last = catalog.GetFile();
        std::wstring parent = catalog.GetPath(false);
        // Every step drops a part, so the walk ends within one step per
        // separator.
        if (parent.size() >= current.size())
            break;
        current = std::move(parent);
        connectionFile = WithExtension(current, extension);
        layerPath = layerPath.empty() ? last : last + L"/" + layerPath;
        if (GPCatalogPath(connectionFile).Exists()) {
            found = true;
            break;
        }
    }
    // A .wcs path keeps the collected text with "/" between its parts, the form FindCoverage
    // compares with.
    if (!found || extension == L".wcs")
        return found;

    // Map and tile services take the layer path from the path's own text.
    std::size_t at = FindNoCase(path, connectionFile);
    std::size_t length = connectionFile.size();
    bool withoutExtension = false;
    // The file is missing from the text when the path left out the extension or wrote another. For
    // "C:\gis\city\Layers\Roads" the file "C:\gis\city.wms" is looked up again without its
    // extension, which gives at 0 and length 11.
    if (at == std::wstring::npos) {
        const std::size_t extensionAt = FindNoCase(connectionFile, extension);
        if (extensionAt != std::wstring::npos) {
            at = FindNoCase(path, std::wstring_view(connectionFile).substr(0, extensionAt));
            length = extensionAt;
            withoutExtension = true;
        }
    }
    if (at == std::wstring::npos)
        return true;
    // The 1 skips the separator after the file; the limit keeps substr from throwing when nothing
    // follows. With "C:\gis\city.wms" at 0 and 15 characters long, rest starts at 16 and is
    // "Layers\Roads".
    const std::size_t start = std::min(at + length + 1, path.size());
    std::wstring_view rest = path.substr(start);
    // A match without the extension keeps just the last part, "Roads" for the path above. With no
    // backslash, npos + 1 wraps to 0 and rest stays whole.
    if (withoutExtension)
        rest = rest.substr(rest.find_last_of(L'\\') + 1);
    layerPath = std::wstring(rest);
    return true;
}

// Reduces a layer path to a name: what follows "Layers/" beyond the first part, or else the last
// part. "City/Layers/Group/Roads" gives "Group/Roads", "City/Group/Roads" gives "Roads", and text
// without "/" comes back untrimmed.
std::wstring LayerNameOf(std::wstring_view layerPath)
{
    const std::size_t slash = layerPath.find(L'/');
    if (slash == std::wstring_view::npos)
        return std::wstring(layerPath);
    const std::wstring_view after = layerPath.substr(slash + 1);
    constexpr std::wstring_view kLayers = L"Layers/";
    const std::size_t layers = FindNoCase(after, kLayers);
    if (layers != std::wstring::npos)
        return std::wstring(Trimmed(after.substr(layers + kLayers.size())));
    return std::wstring(Trimmed(layerPath.substr(layerPath.find_last_of(L'/') + 1)));
}

// The revert setting is read once here, so a later change does not reach an existing parser.
WCSCatalogPathParser::WCSCatalogPathParser(IUnknown* outer) noexcept
    : CatalogPathParser(outer), revertParsing_(GeoprocessingUtil::GetRevertParsing())
{
}

HRESULT WCSCatalogPathParser::CanParse(BSTR path, VARIANT_BOOL* accepted)
{
    RETURN_IF_NULL_OUT(accepted);
    *accepted = VARIANT_FALSE;
    return Boundary([&] {
        const std::wstring_view text = BstrView(path);
        bool named = false;
        for (std::wstring_view extension : kExtensions)
            named = named || text.find(extension) != std::wstring_view::npos;
        // This text test spares ordinary paths the file lookups below. The revert setting bypasses
        // it, so a path that leaves out the extension can still be accepted if the file exists.
        if (!revertParsing_ && !named)
            return S_OK;
        std::wstring file, layer;
        for (std::wstring_view extension : kExtensions) {
            if (FindServiceConnectionFile(text, extension, file, layer)) {
                *accepted = VARIANT_TRUE;
                break;
            }
        }
        return S_OK;
    });
}

// Takes the first extension whose file is found, then tries the connection makers in turn whatever
// that extension was: coverage, map, tile. A map or tile connection is itself the result, with the
// layer stored in its properties; a coverage connection is searched for the coverage that the
// layer path names.
HRESULT WCSCatalogPathParser::Parse(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const std::wstring_view text = BstrView(path);
        std::wstring file, layer;
        for (std::wstring_view extension : kExtensions)
            if (FindServiceConnectionFile(text, extension, file, layer))
                break;
        if (layer.empty())
            return E_INVALIDARG;
        const BString fileText(file);

        ComPtr<IName> candidate;
        HRESULT status = S_OK;
        ComPtr<IUnknown> object;
        ComPtr<IWCSConnectionMaker> coverages;
        // A maker that fails or cannot be created only leaves object empty, which passes the file
        // on to the next kind.
        if (SUCCEEDED(OxCreateInstance(CLSID_WCSConnectionMaker, coverages)) && coverages)
            (void)coverages->MakeConnectionName(fileText.get(), object.put());
        if (object) {
            status = object.query_to<IName>(candidate.put());
        } else {
            ComPtr<IWMSConnectionMaker> maps;
            BString url;
            if (SUCCEEDED(OxCreateInstance(CLSID_WMSConnectionMaker, maps)) && maps)
                (void)maps->MakeConnectionName(fileText.get(), url.put(), object.put());
            if (const auto map = object.query<IWMSConnectionName>()) {
                RETURN_IF_FAILED(LayerNameProperty(map.get(), LayerNameOf(layer)));
                if (FAILED(object.query_to<IName>(candidate.put())))
                    object.reset();
            } else {
                object.reset();
            }
        }
        if (!candidate) {
            ComPtr<IWMTSConnectionMaker> tiles;
            BString url;
            object.reset();
            if (SUCCEEDED(OxCreateInstance(CLSID_WMTSConnectionMaker, tiles)) && tiles)
                (void)tiles->MakeConnectionName(fileText.get(), url.put(), object.put());
            const auto tile = object.query<IWMTSConnectionName>();
            const auto tileName = object.query<IName>();
            // S_FALSE counts as success for SUCCEEDED, so callers must also test *name, which is
            // null here.
            if (!tile || !tileName)
                return S_FALSE;
            // Backslashes become "/" first, since LayerNameOf splits only at "/": "Layers\Roads"
            // turns into "Layers/Roads" and then "Roads".
            const std::wstring layerName = LayerNameOf(Replaced(layer, L'\\', L'/'));
            RETURN_IF_FAILED(LayerNameProperty(tile.get(), TileDisplayName(tileName.get(), layerName)));
            RETURN_IF_FAILED(object.query_to<IName>(candidate.put()));
        }

        if (candidate.query<IWMSConnectionName>() || candidate.query<IWMTSConnectionName>()) {
            *name = candidate.detach();
            return S_OK;
        }
        if (const auto connection = candidate.query<ICoverageConnection>())
            return FindCoverage(connection.get(), layer, name);
        return status;
    });
}

// Accepts a coverage name, through its connection, or a tile or map connection name; tile goes
// before coverage and coverage before map. The browse options are not used. The element is handed
// over only after the raster information has been copied, so a service whose information cannot be
// read gives an error and no element.
HRESULT WCSCatalogPathParser::GetDataElements(IUnknown* name, IDEBrowseOptions*, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return Boundary([&]() -> HRESULT {
        ComPtr<IName> coverageConnection;
        if (const auto coverage = QueryAs<ICoverageName>(name))
            (void)coverage->get_CoverageConnectionName(coverageConnection.put());
        const auto tile = QueryAs<IWMTSConnectionName>(name);
        const auto map = QueryAs<IWMSConnectionName>(name);
        if (!coverageConnection && !tile && !map)
            return E_INVALIDARG;

        ServiceKind kind = ServiceKind::Map;
        ComPtr<IWebConnectionName> chosen;
        if (tile) {
            kind = ServiceKind::Tile;
            chosen = ComPtr<IWebConnectionName>(tile.get());
        } else if (coverageConnection) {
            kind = ServiceKind::Coverage;
            chosen = ComPtr<IWebConnectionName>(coverageConnection.query<ICoverageConnection>().get());
        } else {
            chosen = ComPtr<IWebConnectionName>(map.get());
        }
        RETURN_HR_IF(E_INVALIDARG, !chosen);
        ComPtr<IPropertySet> properties;
        (void)chosen->get_ConnectionProperties(properties.put());
        RETURN_HR_IF(E_INVALIDARG, !properties);
        const std::wstring url = TextProperty(properties.get(), L"URL");

        const ServiceKindRow& row = RowOf(kind);
        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(OxCreateInstance(*row.elementClass, made));
        RETURN_HR_IF(E_FAIL, !made);
        const auto chosenName = chosen.query<IName>();
        RETURN_HR_IF(E_INVALIDARG, !chosenName);
        if (kind == ServiceKind::Map) {
            const auto own = made.query<IDEWMSServer>();
            RETURN_HR_IF(E_FAIL, !own);
            RETURN_IF_FAILED(own->putref_FullName(chosenName.get()));
        }
        GPCatalogPath catalogPath(LoadResourceString(kGisServers));
        // The catalog path is the resource text with the service URL appended, not the path of the
        // connection file.
        catalogPath.AppendFile(url);
        RETURN_IF_FAILED(made->put_CatalogPath(BString(catalogPath.str()).get()));
        RETURN_IF_FAILED(made->put_FullPropsRetrieved(VARIANT_FALSE));
        RETURN_IF_FAILED(made->put_ChildrenExpanded(VARIANT_TRUE));
        RETURN_IF_FAILED(made->put_MetadataRetrieved(VARIANT_FALSE));
        const auto service = made.query<IDEService>();
        RETURN_HR_IF(E_FAIL, !service);
        RETURN_IF_FAILED(service->put_ServiceType(BString(row.typeText).get()));
        if (!url.empty())
            RETURN_IF_FAILED(service->put_URL(BString(url).get()));
        RETURN_IF_FAILED(FillRasterInfo(kind, chosenName.get(), made.get()));
        *element = made.detach();
        return S_OK;
    });
}

} // namespace kavo
