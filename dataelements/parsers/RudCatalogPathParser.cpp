/*
 * Resolves paths that lead through a ".rud" connection file, or that are themselves a connection
 * string or a geoprocessing service address, into connection and service names, and describes
 * those names as data elements. SplitServerConnectionPath reads the text for both CanParse and
 * Parse. ParseSplit then builds the connection name and, for a service, opens the connection,
 * tries a lookup by URL and falls back to walking the listed services. GetDataElements sends a
 * connection name to ConnectionElement and a service name to BuildServiceDataElement; the children
 * of a connection take the same way through a second parser object.
 */
#include "dataelements/parsers/RudCatalogPathParser.h"

#include "dataelements/parsers/ServiceParsing.h"

#include "cloudlink/RasterServiceInfo.h"
#include "cloudlink/ServerConnections.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/ServiceElements.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "toolrunner/GeoprocessingEnvironment.h"
#include "veltraxis/IDEUtilities.h"

#include <filesystem>
#include <system_error>

namespace kavo {
namespace {

constexpr std::wstring_view kConnectionExtension = L".rud";
constexpr std::wstring_view kGPServer = L"GPServer";

// The service types the split knows.
constexpr std::wstring_view kKnownServiceTypes[] = {L"GeoDataServer", L"ImageServer", L"MapServer", L"GPServer",
                                                    L"GlobeServer"};
// The types a service URL is looked up for before the catalogue is walked.
constexpr std::wstring_view kLookupServiceTypes[] = {L"MapServer", L"ImageServer", L"GPServer", L"GlobeServer",
                                                     L"GeodataServer"};

// ownFace is the interface an element of the class has to answer; BuildServiceDataElement asks for
// it as soon as the element is made.
struct ServiceElementRow {
    std::wstring_view type;
    const CLSID* elementClass;
    const IID* ownFace;
};

// The service data element classes by type; the last row serves any other
// type.
constexpr ServiceElementRow kServiceElements[] = {
    {L"ImageServer", &CLSID_DEImageServer, &IDEImageServer::iid},
    {L"MapServer", &CLSID_DEMapServer, &IDEMapServer::iid},
    {L"GPServer", &CLSID_DEGPServer, &IDEGPServer::iid},
    {L"GlobeServer", &CLSID_DEGlobeServer, &IDEGlobeServer::iid},
    {{}, &CLSID_DEGeodataServer, &IDEGeodataServer::iid},
};

template <std::size_t N>
bool IsOneOf(std::wstring_view type, const std::wstring_view (&types)[N]) noexcept
{
    for (std::wstring_view known : types)
        if (EqualsNoCase(type, known))
            return true;
    return false;
}

// The empty type in the last row matches everything, so that row has to stay last: one placed
// after it would never be reached.
const ServiceElementRow& ServiceElementOf(std::wstring_view type) noexcept
{
    for (const ServiceElementRow& row : kServiceElements)
        if (row.type.empty() || EqualsNoCase(row.type, type))
            return row;
    return kServiceElements[std::size(kServiceElements) - 1];
}

// The extension of the path's last part, exactly ".rud".
bool HasConnectionExtension(std::wstring_view path)
{
    return GPCatalogPath(path).GetExtension(true) == kConnectionExtension;
}

// The path itself when it has the connection extension, else with it.
std::wstring ConnectionForm(std::wstring_view path)
{
    std::wstring form(path);
    if (!HasConnectionExtension(path))
        form += kConnectionExtension;
    return form;
}

// The extension may be left out: "C:\gis\srv" counts when "C:\gis\srv.rud" exists. The empty path
// is ruled out first, since ConnectionForm would turn it into a bare ".rud".
bool ConnectionFileExists(std::wstring_view path)
{
    return !path.empty() && GPCatalogPath(ConnectionForm(path)).Exists();
}

// The error_code form of is_directory makes a path that cannot be examined count as no folder
// instead of throwing.
bool IsExistingFolder(std::wstring_view path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(platform::SystemPathFromWide(path), error);
}

// The image service's information, filled into its element before the
// common steps.
HRESULT FillImageService(IServerObjectName* name, IDataElement* element)
{
    const auto own = QueryAs<IDEImageServer>(element);
    RETURN_HR_IF(E_FAIL, !own);
    ComPtr<IUnknown> info;
    BString text, clientXADef;
    ComPtr<IImageServiceLayerInit> layer;
    const auto serviceName = QueryAs<IName>(name);
    // Only S_OK from InitFromName counts. With another result info stays null, and the check below
    // ends the call with E_INVALIDARG.
    if (SUCCEEDED(OxCreateInstance(CLSID_ImageServiceLayer, layer)) && serviceName &&
        layer->InitFromName(serviceName.get()) == S_OK) {
        if (const auto layerInfo = layer.query<IImageServiceLayerInfo>()) {
            (void)layerInfo->get_ServiceInfo(info.put());
            if (const auto texts = info.query<IImageServiceInfoText>()) {
                (void)texts->get_InfoDescription(text.put());
                (void)texts->GetInfoProperty(BString(L"ClientXADef").get(), clientXADef.put());
            }
            if (const auto source = info.query<IImageServiceInfoSource>()) {
                // The raster information behind the service information takes its place as the
                // source of the copy. The two texts are read before this because they come from
                // the service information. A holder that gives nothing leaves info null, which
                // also ends in E_INVALIDARG.
                ComPtr<IUnknown> sourceObject, replaced;
                (void)source->get_InfoSource(sourceObject.put());
                if (const auto holder = sourceObject.query<IRasterInfoHolder>()) {
                    (void)holder->get_RasterInfo(replaced.put());
                    info = std::move(replaced);
                }
            }
        }
    }
    RETURN_HR_IF(E_INVALIDARG, !info);
    RETURN_IF_FAILED(CopyRasterInformation(info.get(), own.get()));
    // The description decides for both texts: when it is empty, neither is written.
    if (!text.view().empty()) {
        RETURN_IF_FAILED(own->put_Description(text.get()));
        RETURN_IF_FAILED(own->put_ClientXADef(clientXADef.get()));
    }
    return S_OK;
}

// The first service of the enumeration whose name and non-empty type match.
HRESULT FindInEnumeration(IEnumServerObjectName* names, std::wstring_view path, std::wstring_view type, IName** name)
{
    RETURN_IF_FAILED(names->Reset());
    // The walk ends at the first result other than S_OK. A service whose name or type cannot be
    // read is passed over, so it does not hide the ones after it.
    for (ComPtr<IServerObjectName> next; names->Next(next.put()) == S_OK && next;) {
        std::wstring nextName, nextType;
        if (FAILED(ReadText(next.get(), &IServerObjectName::get_Name, nextName)) ||
            FAILED(ReadText(next.get(), &IServerObjectName::get_Type, nextType)))
            continue;
        // The whole service path is compared, folder included: "Base/Roads" matches only a service
        // listed under that full name, letter case aside.
        if (EqualsNoCase(nextName, path) && !nextType.empty() && EqualsNoCase(nextType, type))
            return QueryTo<IName>(next, name);
    }
    return E_FAIL;
}

} // namespace

// Tries the readings in a fixed order and stops at the first that fits: connection string,
// connection file, service directly below a file, geoprocessing address, service one folder down.
// With the file "C:\gis\srv.rud", the path "C:\gis\srv.rud\Roads.MapServer" gives the service path
// "Roads" and the type "MapServer", and "C:\gis\srv.rud\Base\Roads.MapServer" gives "Base/Roads".
// A service two folders down is not found this way. When the result is false, parts is left empty.
bool SplitServerConnectionPath(std::wstring_view path, ServerConnectionPath& parts)
{
    parts = ServerConnectionPath{};
    const std::wstring text(path);
    if (ServiceUtilities::IsValidConnectionString(text.c_str())) {
        parts.isConnection = true;
        return true;
    }
    if (ConnectionFileExists(path)) {
        parts.connectionFile = ConnectionForm(path);
        parts.isConnection = true;
        return true;
    }
    const GPCatalogPath whole(path);
    const std::wstring type = whole.GetExtension(false);
    // A path without an extension may still name a service, and ParseSplit settles its type later.
    // An extension that is not a known type ends the search before the file system is asked about
    // the parents.
    if (!type.empty() && !IsOneOf(type, kKnownServiceTypes))
        return false;
    parts.serviceType = type;
    const std::wstring parent = whole.GetPath(false);
    const std::wstring base = whole.GetBaseName();
    if (ConnectionFileExists(parent)) {
        parts.connectionFile = ConnectionForm(parent);
        parts.servicePath = base;
        return true;
    }
    // This search minds letter case, unlike the type test above, and finds the word anywhere in
    // the path. It comes after the parent test so that a GPServer service directly below a
    // connection file is read as a service and not as an address.
    if (path.find(kGPServer) != std::wstring_view::npos) {
        parts.isConnection = true;
        return true;
    }
    const GPCatalogPath parentPath(parent);
    const std::wstring grandparent = parentPath.GetPath(false);
    if (ConnectionFileExists(grandparent)) {
        parts.connectionFile = ConnectionForm(grandparent);
        // The folder and the service are joined with "/" whatever separator the path used, because
        // ParseSplit looks for that character to find the folder.
        parts.servicePath = parentPath.GetBaseName() + L"/" + base;
        return true;
    }
    // Takes back the service type stored above, so a failed split leaves nothing behind.
    parts = ServerConnectionPath{};
    return false;
}

// The revert setting is read once, here; CanParse uses this stored value and does not ask again.
RudCatalogPathParser::RudCatalogPathParser(IUnknown* outer) noexcept
    : CatalogPathParser(outer), revertParsing_(GeoprocessingUtil::GetRevertParsing())
{
}

HRESULT RudCatalogPathParser::CanParse(BSTR path, VARIANT_BOOL* accepted)
{
    RETURN_IF_NULL_OUT(accepted);
    *accepted = VARIANT_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IDEUtilitiesImpl> utilities;
        RETURN_IF_FAILED(ThreadDEUtilities(utilities));
        BString root;
        // The root that the utilities return for the path is what gets judged, whereas Parse
        // splits the full text.
        RETURN_IF_FAILED(utilities->GetConnectionFileRoot(path, root.put()));
        // A root that is an existing folder is declined with S_OK, accepted staying false, before
        // the split can take it for a connection. With revertParsing_ set this test is skipped and
        // the split alone decides.
        if (!revertParsing_ && IsExistingFolder(root.view()))
            return S_OK;
        ServerConnectionPath parts;
        *accepted = SplitServerConnectionPath(root.view(), parts) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT RudCatalogPathParser::Parse(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const std::wstring text(BstrView(path));
        ServerConnectionPath parts;
        if (!SplitServerConnectionPath(text, parts))
            return E_FAIL;
        // Without a connection to return or a service to look for, ParseSplit would have nothing
        // to resolve.
        if (!parts.isConnection && parts.servicePath.empty())
            return E_INVALIDARG;
        // When there is no connection file, the text itself serves as the address or connection
        // string, so it must not be empty.
        if (parts.connectionFile.empty() && text.empty())
            return E_INVALIDARG;
        return ParseSplit(text, parts, name);
    });
}

// Fills the connection name from one of three sources, in this order: the properties read from the
// connection file, a property set with the whole path as its URL, or the path as a connection
// string. The result is either that name itself or, for a service path, the name of a service
// reached by opening it.
HRESULT RudCatalogPathParser::ParseSplit(const std::wstring& path, const ServerConnectionPath& parts, IName** name)
{
    ComPtr<IRudServerConnectionName> connectionName;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_RudServerConnectionName, connectionName));
    if (!parts.connectionFile.empty()) {
        ComPtr<IServerConnectionFileReader> reader;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerConnectionUtility, reader));
        ComPtr<IPropertySet> properties;
        RETURN_IF_FAILED(reader->ReadConnectionFile(BString(parts.connectionFile).get(), properties.put()));
        RETURN_IF_FAILED(connectionName->put_ConnectionProperties(properties.get()));
    } else if (path.find(kGPServer) != std::wstring::npos) {
        // A geoprocessing service address stands for its own connection.
        ComPtr<IPropertySet> properties;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, properties));
        RETURN_IF_FAILED(SetProperty(properties.get(), L"URL", Variant::FromString(path).get()));
        RETURN_IF_FAILED(SetProperty(properties.get(), L"CONNECTIONTYPE", Variant::FromI4(2).get()));
        RETURN_IF_FAILED(connectionName->put_ConnectionProperties(properties.get()));
    } else if (const auto strings = connectionName.query<IRudServerConnectionName2>()) {
        (void)strings->put_ConnectionString(BString(path).get());
    }

    ComPtr<IName> connection;
    RETURN_IF_FAILED(connectionName.query_to<IName>(connection.put()));
    // A connection path ends here with nothing opened; only a service path needs the live
    // connection below.
    if (parts.isConnection) {
        *name = connection.detach();
        return S_OK;
    }

    ComPtr<IUnknown> openedObject;
    RETURN_IF_FAILED(connection->Open(openedObject.put()));
    const auto opened = openedObject.query<IServerConnection>();
    RETURN_HR_IF(E_FAIL, !opened);

    BString servicePath(parts.servicePath), serviceType(parts.serviceType);
    const auto lookup = opened.query<IServerConnectionLookup>();
    // The lookup by URL is a shortcut, and a miss is no error: without a URL, without the opened
    // connection's name or with a service that does not open, control falls through to the walk. A
    // failure while setting the fields of the service name does end the call. A path without a
    // service type skips this block, as the empty type is not in the list.
    if (IsOneOf(parts.serviceType, kLookupServiceTypes) && lookup) {
        BString url;
        if (lookup->GetServiceURL(0, servicePath.get(), serviceType.get(), 0, url.put()) == S_OK) {
            ComPtr<IServerObjectName> service;
            ComPtr<IName> openedName;
            ComPtr<IRudServerConnectionName> openedConnection;
            if (SUCCEEDED(OxCreateInstance(CLSID_ServerObjectName, service)) &&
                SUCCEEDED(opened->get_FullName(openedName.put())) &&
                (openedConnection = openedName.query<IRudServerConnectionName>())) {
                RETURN_IF_FAILED(service->putref_ServerConnectionName(openedConnection.get()));
                RETURN_IF_FAILED(service->put_URL(url.get()));
                RETURN_IF_FAILED(service->put_Name(servicePath.get()));
                RETURN_IF_FAILED(service->put_Type(serviceType.get()));
                const auto serviceAsName = service.query<IName>();
                ComPtr<IUnknown> serviceObject;
                // Opening serves as proof that the address answers. The opened object is dropped
                // and the name is returned.
                if (serviceAsName && SUCCEEDED(serviceAsName->Open(serviceObject.put())))
                    return QueryTo<IName>(service, name);
            }
        }
    }

    // The catalogue's walk: a folder's services when the path has a folder,
    // else the root's.
    ComPtr<IEnumServerObjectName> names;
    // For "Base/Roads" the folder is "Base" and only its services are listed; for "Roads" the
    // root's services are.
    const std::size_t slash = parts.servicePath.find(L'/');
    if (slash != std::wstring::npos && slash > 0) {
        const auto folders = opened.query<IServerConnectionFolders>();
        RETURN_HR_IF(E_FAIL, !folders);
        RETURN_IF_FAILED(folders->GetFolderServerObjectNames(BString(parts.servicePath.substr(0, slash)).get(),
                                                             names.put()));
    } else {
        RETURN_IF_FAILED(opened->get_ServerObjectNames(names.put()));
    }
    RETURN_HR_IF(E_FAIL, !names);
    // FindInEnumeration needs a type to match, so a path without one is taken to mean a
    // GeoDataServer. The default is set after the lookup, which such a path has skipped.
    const std::wstring type = parts.serviceType.empty() ? std::wstring(L"GeoDataServer") : parts.serviceType;
    return FindInEnumeration(names.get(), parts.servicePath, type, name);
}

HRESULT RudCatalogPathParser::GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return Boundary([&]() -> HRESULT {
        // These two connection interfaces are tested before the name interfaces, so an object that
        // answers one of them is refused even if it answers a name interface as well.
        if (!name || QueryAs<IServerConnectionObject>(name) || QueryAs<IServerConnection>(name))
            return E_INVALIDARG;
        if (QueryAs<IRudServerConnectionName>(name))
            return ConnectionElement(name, options, element);
        if (const auto service = QueryAs<IServerObjectName>(name))
            return BuildServiceDataElement(service.get(), options, element);
        return E_INVALIDARG;
    });
}

// Describes a connection by its file path and name string, and its services as children when the
// options ask for them. A child that cannot be described fails the whole call. The element is
// handed out only after its last step, so a failure leaves the caller with null.
HRESULT RudCatalogPathParser::ConnectionElement(IUnknown* name, IDEBrowseOptions* options, IDataElement** element)
{
    const auto connectionName = QueryAs<IRudServerConnectionName>(name);
    ComPtr<IPropertySet> properties;
    (void)connectionName->get_ConnectionProperties(properties.put());
    // The getter's result is not looked at; a missing property set is what ends the call.
    RETURN_HR_IF(E_INVALIDARG, !properties);
    const std::wstring connectionFile = TextProperty(properties.get(), L"ConnectionFile");
    const auto nameFace = QueryAs<IName>(name);
    BString nameString;
    if (nameFace)
        (void)nameFace->get_NameString(nameString.put());

    BrowseRequest request;
    RETURN_IF_FAILED(ReadBrowseOptions(options, request));
    const LONG kind = request.kind;
    const VARIANT_BOOL full = request.full, metadata = request.metadata;

    ComPtr<IDataElement> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DEServerConnection, made));
    RETURN_IF_FAILED(made->put_CatalogPath(BString(GPCatalogPath(connectionFile).str()).get()));
    RETURN_IF_FAILED(made->put_Name(nameString.get()));
    RETURN_IF_FAILED(made->put_FullPropsRetrieved(full));
    RETURN_IF_FAILED(made->put_MetadataRetrieved(metadata));
    // Kind 0 asks for no children, so the element is finished without opening the connection.
    if (kind == 0) {
        RETURN_IF_FAILED(made->put_ChildrenExpanded(VARIANT_FALSE));
        *element = made.detach();
        return S_OK;
    }

    // The children, each one level deep unless every level was asked for.
    ComPtr<IDEBrowseOptions> childOptions;
    // A fresh options object carries the caller's two flags down, so the caller's own object stays
    // as it was. Kind 2 passes level 2 on to the children; other nonzero kinds pass 0.
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DERetrievalOptions, childOptions));
    RETURN_IF_FAILED(childOptions->put_RetrieveFullProperties(full));
    RETURN_IF_FAILED(childOptions->put_RetrieveMetadata(metadata));
    RETURN_IF_FAILED(childOptions->put_ExpandLevel(kind == 2 ? 2 : 0));
    // The name interface is required only from here on, where the connection has to be opened.
    // Without children, a missing one just leaves the name string empty.
    RETURN_HR_IF(E_FAIL, !nameFace);
    ComPtr<IUnknown> openedObject;
    RETURN_IF_FAILED(nameFace->Open(openedObject.put()));
    const auto opened = openedObject.query<IServerConnection>();
    RETURN_HR_IF(E_FAIL, !opened);
    ComPtr<IArray> children;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, children));
    ComPtr<IEnumServerObjectName> names;
    RETURN_IF_FAILED(opened->get_ServerObjectNames(names.put()));
    RETURN_HR_IF(E_FAIL, !names);
    RETURN_IF_FAILED(names->Reset());
    ComPtr<IWorkspaceDataElements> childParser;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_RudCatalogPathParser, childParser));
    for (ComPtr<IServerObjectName> next; names->Next(next.put()) == S_OK && next;) {
        ComPtr<IDataElement> child;
        RETURN_IF_FAILED(childParser->GetDataElements(next.get(), childOptions.get(), child.put()));
        RETURN_HR_IF(E_FAIL, !child);
        RETURN_IF_FAILED(children->Add(child.get()));
    }
    LONG count = 0;
    RETURN_IF_FAILED(children->get_Count(&count));
    // With no services the array is not attached, yet the element is still marked as expanded,
    // which tells a connection without children from one whose children were not asked for.
    if (count > 0)
        RETURN_IF_FAILED(made->putref_Children(children.get()));
    RETURN_IF_FAILED(made->put_ChildrenExpanded(VARIANT_TRUE));
    *element = made.detach();
    return S_OK;
}

// Follows the service name to its connection name and from there to the "ConnectionFile" text of
// its properties. A missing connection name or property set gives E_INVALIDARG. An empty text is
// still S_OK, and BuildServiceDataElement then forms the catalog path from the service alone.
HRESULT RudCatalogPathParser::GetServiceConnectionFile(IServerObjectName* name, std::wstring& path)
{
    path.clear();
    ComPtr<IRudServerConnectionName> connection;
    (void)name->get_ServerConnectionName(connection.put());
    RETURN_HR_IF(E_INVALIDARG, !connection);
    ComPtr<IPropertySet> properties;
    (void)connection->get_ConnectionProperties(properties.put());
    RETURN_HR_IF(E_INVALIDARG, !properties);
    path = TextProperty(properties.get(), L"ConnectionFile");
    return S_OK;
}

// The options are not used, so the retrieval flags written here are the same for each request.
// Type and name are required because the catalog path is built from both; the URL may be missing.
HRESULT RudCatalogPathParser::BuildServiceDataElement(IServerObjectName* name, IDEBrowseOptions*,
                                                      IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return Boundary([&]() -> HRESULT {
        RETURN_HR_IF(E_INVALIDARG, !name);
        std::wstring type, serviceName, url;
        RETURN_IF_FAILED(ReadText(name, &IServerObjectName::get_Type, type));
        RETURN_IF_FAILED(ReadText(name, &IServerObjectName::get_Name, serviceName));
        RETURN_HR_IF(E_INVALIDARG, type.empty() || serviceName.empty());
        (void)ReadText(name, &IServerObjectName::get_URL, url);
        std::wstring connectionFile;
        RETURN_IF_FAILED(GetServiceConnectionFile(name, connectionFile));

        const ServiceElementRow& row = ServiceElementOf(type);
        ComPtr<IUnknown> madeObject;
        RETURN_IF_FAILED(OxCreateInstance(*row.elementClass, madeObject));
        ComPtr<IUnknown> own;
        // This query is a check: own is not used afterwards, but a class that does not answer its
        // type's interface ends the call here with the query's error.
        RETURN_IF_FAILED(madeObject->QueryInterface(*row.ownFace, own.put_void()));
        const auto made = madeObject.query<IDataElement>();
        RETURN_HR_IF(E_NOINTERFACE, !made);
        // An image service's element depends on information read from the service itself, so a
        // service that gives none yields no element.
        if (EqualsNoCase(type, L"ImageServer"))
            RETURN_IF_FAILED(FillImageService(name, made.get()));

        // The connection file, the service's name as a path below it and
        // its type as the extension.
        std::wstring catalogPath = connectionFile;
        // "C:\gis\srv.rud", "Base/Roads" and "MapServer" give
        // "C:\gis\srv.rud\Base\Roads.MapServer", the form SplitServerConnectionPath reads. The
        // empty test has to come first, because back() must not be called on an empty string.
        if (!catalogPath.empty() && catalogPath.back() != L'\\' && catalogPath.back() != L'/')
            catalogPath += L'\\';
        catalogPath += Replaced(serviceName, L'/', L'\\') + L"." + type;
        RETURN_IF_FAILED(made->put_CatalogPath(BString(catalogPath).get()));
        RETURN_IF_FAILED(made->put_Name(BString(serviceName).get()));
        RETURN_IF_FAILED(made->put_FullPropsRetrieved(VARIANT_FALSE));
        RETURN_IF_FAILED(made->put_ChildrenExpanded(VARIANT_TRUE));
        RETURN_IF_FAILED(made->put_MetadataRetrieved(VARIANT_FALSE));
        // An element that does not answer IDEService is still returned, only without its type and
        // URL.
        if (const auto service = made.query<IDEService>()) {
            RETURN_IF_FAILED(service->put_ServiceType(BString(type).get()));
            if (!url.empty())
                RETURN_IF_FAILED(service->put_URL(BString(url).get()));
        }
        *element = ComPtr<IDataElement>(made).detach();
        return S_OK;
    });
}

} // namespace kavo
