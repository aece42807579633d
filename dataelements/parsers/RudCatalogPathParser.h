// The parser of paths through server connection files (".rud"), of server
// connection strings and of geoprocessing service addresses: the
// connection itself or a service of the server, optionally in a folder
// ("C:\conns\server.rud\Transport\Roads.MapServer"), and the data elements
// of the connection (with its services as children) and of a service.
#pragma once

#include "dataelements/parsers/CatalogPathParser.h"

#include <string>
#include <string_view>

struct IServerObjectName;

namespace kavo {

inline constexpr CLSID CLSID_RudCatalogPathParser = MakeGuid("{57169266-9686-4C3A-800B-6A094B4A856F}");

// What a server connection path names.
struct ServerConnectionPath {
    // Empty for a connection string or a service address.
    std::wstring connectionFile;
    // The service's name, "Folder/Name" in a folder; empty for the
    // connection itself.
    std::wstring servicePath;
    // The path's extension without its point ("MapServer").
    std::wstring serviceType;
    // The path names the connection rather than a service.
    bool isConnection = false;
};

// Whether the path is recognised, and what it names.
bool SplitServerConnectionPath(std::wstring_view path, ServerConnectionPath& parts);

class RudCatalogPathParser final : public CatalogPathParser<RudCatalogPathParser> {
public:
    static constexpr ClassIdentity Identity{&CLSID_RudCatalogPathParser, L"RudCatalogPathParser"};
    explicit RudCatalogPathParser(IUnknown* outer) noexcept;

    // IParseNameString
    HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) override;
    HRESULT Parse(BSTR path, IName** name) override;
    // IWorkspaceDataElements
    HRESULT GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element) override;

    // The element of a service of a server connection; the options are not
    // read.
    static HRESULT BuildServiceDataElement(IServerObjectName* name, IDEBrowseOptions* options, IDataElement** element);
    // The connection file of the service's connection; empty when its
    // properties hold none.
    static HRESULT GetServiceConnectionFile(IServerObjectName* name, std::wstring& path);

private:
    ~RudCatalogPathParser() override = default;

    HRESULT ParseSplit(const std::wstring& path, const ServerConnectionPath& parts, IName** name);
    HRESULT ConnectionElement(IUnknown* name, IDEBrowseOptions* options, IDataElement** element);

    const bool revertParsing_;
};

} // namespace kavo
