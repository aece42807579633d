// The parser of paths to a layer of a web coverage, map or tile service
// through the service's connection file (".wcs", ".wms", ".wmts"):
// "C:\conns\roads.wms\Layers\Streets" gives the map service's connection
// name with "LAYERNAME" Streets, "C:\conns\elev.wcs\Terrain\DEM" the
// coverage's name; and the data elements of such names.
#pragma once

#include "dataelements/parsers/CatalogPathParser.h"

#include <string>
#include <string_view>

namespace kavo {

inline constexpr CLSID CLSID_WCSCatalogPathParser = MakeGuid("{E195A699-7C96-4B48-B4C7-63D3B43C3155}");

// Walks up the path for a connection file of the extension: whether one
// exists, and (also when none does) the last candidate and the layer path
// below it. Each step drops one part of the path.
bool FindServiceConnectionFile(std::wstring_view path, std::wstring_view extension, std::wstring& connectionFile,
                               std::wstring& layerPath);

// The layer name of a layer path: a path without "/" as it is; else the text
// after "Layers/" in what follows the first "/", or else the last part,
// either trimmed.
std::wstring LayerNameOf(std::wstring_view layerPath);

class WCSCatalogPathParser final : public CatalogPathParser<WCSCatalogPathParser> {
public:
    static constexpr ClassIdentity Identity{&CLSID_WCSCatalogPathParser, L"WCSCatalogPathParser"};
    explicit WCSCatalogPathParser(IUnknown* outer) noexcept;

    // IParseNameString
    HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) override;
    HRESULT Parse(BSTR path, IName** name) override;
    // IWorkspaceDataElements
    HRESULT GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element) override;

private:
    ~WCSCatalogPathParser() override = default;

    const bool revertParsing_;
};

} // namespace kavo
