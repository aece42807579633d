/*
 * Turns a catalog path below the task services root into a name object, and such a name into a
 * data element. CanParse tests only the text of a path; Parse splits it, finds the folder among
 * the server connections and, when the path ends with a service-type extension, matches the
 * service by rebuilding each candidate's path and comparing. GetDataElements goes the other way,
 * from a connection or service name to an element flagged with its path. All three build on root_,
 * which is loaded once in the constructor and never changes.
 */
#include "dataelements/parsers/TaskServicesCatalogPathParser.h"

#include "dataelements/parsers/ServiceParsing.h"

#include "server/StringTable.h"

#include "cloudlink/ServerConnections.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/ServiceElements.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"

#include <vector>

namespace kavo {
namespace {

// The service-type extensions, in the order they are tested.
constexpr std::wstring_view kServiceExtensions[] = {
    L".MapServer",  L".GlobeServer",  L".GeocodeServer", L".GPServer",  L".GeometryServer",
    L".ImageServer", L".GeoDataServer", L".SearchServer", L".NAServer", L".WCSServer",
    L".WMSServer",  L".FeatureServer", L".KmlServer",    L".WFSServer",
};

struct ElementClassRow {
    std::wstring_view type;
    const CLSID* elementClass;
};

// The data element classes by service type; types not listed have none.
constexpr ElementClassRow kElementClasses[] = {
    {L"MapServer", &CLSID_DEMapServer},       {L"NAServer", &CLSID_DEMapServer},
    {L"WCSServer", &CLSID_DEMapServer},       {L"WMSServer", &CLSID_DEMapServer},
    {L"FeatureServer", &CLSID_DEMapServer},   {L"KmlServer", &CLSID_DEMapServer},
    {L"WFSServer", &CLSID_DEMapServer},       {L"ImageServer", &CLSID_DEImageServer},
    {L"GlobeServer", &CLSID_DEGlobeServer},   {L"GPServer", &CLSID_DEGPServer},
    {L"GeoDataServer", &CLSID_DEGeodataServer}, {L"GeocodeServer", &CLSID_DEGeocodeServer},
    {L"GeometryServer", &CLSID_DEGeometryServer},
};

// Scans the table without regard to case. The type comes without its dot, so "mapserver" finds the
// map server class, while "SearchServer", which has an extension above but no row, gives null.
// Callers must test for null before creating an element.
const CLSID* ElementClassOf(std::wstring_view type) noexcept
{
    for (const ElementClassRow& row : kElementClasses)
        if (EqualsNoCase(row.type, type))
            return row.elementClass;
    return nullptr;
}

// root\folder\name.type
std::wstring ServicePathText(std::wstring_view root, std::wstring_view folder, std::wstring_view name,
                             std::wstring_view type)
{
    std::wstring text(root);
    text += L'\\';
    text += folder;
    text += L'\\';
    text += name;
    text += L'.';
    text += type;
    return text;
}

// The names search hands paths on with "/" between their parts; the
// services' paths are compared in their "\" form.
std::wstring WithBackslashes(std::wstring_view path) { return Replaced(path, L'/', L'\\'); }

// Cuts the path at every backslash and keeps empty parts: "a\b" gives two parts, "a\" gives "a"
// and an empty one, and an empty path gives one empty part. The parts are views into path, so its
// text must outlive them.
std::vector<std::wstring_view> SplitAtBackslash(std::wstring_view path)
{
    std::vector<std::wstring_view> parts;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = path.find(L'\\', at);
        parts.push_back(path.substr(at, end == std::wstring_view::npos ? std::wstring_view::npos : end - at));
        if (end == std::wstring_view::npos)
            return parts;
        at = end + 1;
    }
}

// Runs a BSTR getter through a member pointer and copies the result into text. On failure text
// keeps its former value, so callers go by the HRESULT.
template <class Face>
HRESULT ReadText(Face* object, HRESULT (Face::*read)(BSTR*), std::wstring& text)
{
    BString held;
    RETURN_IF_FAILED((object->*read)(held.put()));
    text = held.str();
    return S_OK;
}

// The folder of that name among the folders of the portal's servers: the
// last server that holds one wins.
HRESULT FindFolder(std::wstring_view folderName, ComPtr<IServerFolder>& found)
{
    ComPtr<IServerConnectionUtility> utility;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerConnectionUtility, utility));
    RETURN_HR_IF(E_FAIL, !utility);
    ComPtr<IEnumRudServerConnectionName> servers;
    RETURN_IF_FAILED(utility->GetServerConnectionNames(0, servers.put()));
    RETURN_HR_IF(E_FAIL, !servers);
    RETURN_IF_FAILED(servers->Reset());
    for (ComPtr<IRudServerConnectionName> server; SUCCEEDED(servers->Next(server.put())) && server;) {
        // Failure to open a server ends the whole search, while a server without a folder catalog,
        // or one marked as passed over, is merely skipped.
        const auto serverName = server.query<IName>();
        RETURN_HR_IF(E_FAIL, !serverName);
        ComPtr<IUnknown> opened;
        RETURN_IF_FAILED(serverName->Open(opened.put()));
        const auto catalog = opened.query<IServerFolderCatalog>();
        VARIANT_BOOL passedOver = VARIANT_FALSE;
        if (!catalog || FAILED(catalog->get_PassedOver(&passedOver)) || passedOver == VARIANT_TRUE)
            continue;
        ComPtr<IEnumServerFolder> folders;
        if (FAILED(catalog->get_Folders(folders.put())) || !folders)
            continue;
        (void)folders->Reset();
        for (ComPtr<IServerFolder> folder; SUCCEEDED(folders->Next(folder.put())) && folder;) {
            std::wstring name;
            if (SUCCEEDED(ReadText(folder.get(), &IServerFolder::get_Name, name)) && EqualsNoCase(name, folderName)) {
                // The break leaves only the inner loop; the remaining servers are still searched
                // and may replace the folder found here.
                found = folder;
                break;
            }
        }
    }
    return found ? S_OK : E_FAIL;
}

} // namespace

bool EndsWithExtension(std::wstring_view text, std::wstring_view extension)
{
    // The guard keeps the subtraction below from wrapping. With an extension one character longer
    // than the text it would give npos, the very value of a failed search, and the test would
    // pass.
    if (extension.size() > text.size())
        return false;
    return FindNoCase(text, extension) == text.size() - extension.size();
}

bool EndsWithServiceExtension(std::wstring_view path)
{
    for (std::wstring_view extension : kServiceExtensions)
        if (EndsWithExtension(path, extension))
            return true;
    return false;
}

TaskServicesCatalogPathParser::TaskServicesCatalogPathParser(IUnknown* outer)
    : CatalogPathParser(outer), root_(LoadResourceString(kTaskServicesRoot))
{
}

HRESULT TaskServicesCatalogPathParser::CanParse(BSTR path, VARIANT_BOOL* accepted)
{
    RETURN_IF_NULL_OUT(accepted);
    *accepted = VARIANT_FALSE;
    if (BstrView(path).empty())
        return E_INVALIDARG;
    return Boundary([&] {
        const std::wstring text = WithBackslashes(BstrView(path));
        // Paths that contain the root's Geocoding folder are declined, although .GeocodeServer is
        // among the extensions. The test is on text, so a folder name that merely starts with
        // Geocoding is declined as well.
        const std::wstring geocoding = root_ + L"\\Geocoding";
        if (StartsWithNoCase(text, root_) && !ContainsNoCase(text, geocoding))
            *accepted = VARIANT_TRUE;
        return S_OK;
    });
}

// Gives the connection name of the folder's server for a path without a service extension, and a
// newly filled service name for a path with one. In "Quillon Services\Transport\Roads.MapServer"
// part 1, "Transport", picks the folder, and the extension sends the code on to the services.
HRESULT TaskServicesCatalogPathParser::Parse(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const std::wstring text = WithBackslashes(BstrView(path));
        if (text.empty() || !StartsWithNoCase(text, root_) || text.find(root_) == std::wstring::npos)
            return E_INVALIDARG;
        const std::vector<std::wstring_view> parts = SplitAtBackslash(text);
        if (parts.size() < 2)
            return E_FAIL;
        ComPtr<IServerFolder> folder;
        RETURN_IF_FAILED(FindFolder(parts[1], folder));
        ComPtr<IRudServerConnectionName> connection;
        (void)folder->get_ServerConnectionName(connection.put());
        RETURN_HR_IF(E_FAIL, !connection);
        // Parts below the folder are ignored here: without a service extension, a longer path
        // gives the same connection name as the folder alone.
        if (!EndsWithServiceExtension(text))
            return connection.query_to<IName>(name);

        std::wstring folderName;
        RETURN_IF_FAILED(ReadText(folder.get(), &IServerFolder::get_Name, folderName));
        ComPtr<IEnumServerService> services;
        RETURN_IF_FAILED(folder->get_Services(services.put()));
        RETURN_HR_IF(E_FAIL, !services);
        RETURN_IF_FAILED(services->Reset());
        ComPtr<IServerService> found;
        // Both strings live outside the loop because they are used after it: the break leaves them
        // holding the matching service's own name and type, with any "/" still in the name.
        std::wstring serviceName, serviceType;
        for (ComPtr<IServerService> next; services->Next(next.put()) == S_OK && next;) {
            RETURN_IF_FAILED(ReadText(next.get(), &IServerService::get_Name, serviceName));
            RETURN_IF_FAILED(ReadText(next.get(), &IServerService::get_Type, serviceType));
            const std::size_t slash = serviceName.find(L'/');
            const std::wstring shown = slash != std::wstring::npos && slash > 0 ? Replaced(serviceName, L'/', L'\\')
                                                                                 : serviceName;
            // A service "Transit/Roads" of type "MapServer" in folder "Transport" is rebuilt as
            // the root followed by "\Transport\Transit\Roads.MapServer", so a name with "/" in it
            // matches a path in backslash form. The whole path must agree, apart from case.
            if (EqualsNoCase(WithBackslashes(ServicePathText(root_, folderName, shown, serviceType)), text)) {
                found = next;
                break;
            }
        }
        RETURN_HR_IF(E_FAIL, !found);
        std::wstring url, details;
        RETURN_IF_FAILED(ReadText(found.get(), &IServerService::get_URL, url));
        RETURN_IF_FAILED(ReadText(found.get(), &IServerService::get_Description, details));
        ComPtr<IServerObjectName3> service;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerObjectName, service));
        RETURN_HR_IF(E_FAIL, !service);
        RETURN_IF_FAILED(service->putref_ServerConnectionName(connection.get()));
        RETURN_IF_FAILED(service->put_Name(BString(serviceName).get()));
        RETURN_IF_FAILED(service->put_Type(BString(serviceType).get()));
        RETURN_IF_FAILED(service->put_URL(BString(url).get()));
        RETURN_IF_FAILED(service->put_Description(BString(details).get()));
        return service.query_to<IName>(name);
    });
}

// Serves two kinds of name: a server connection yields the element of the root, a service name the
// element for its service type. Some paths return S_OK with the element still null, so callers
// must test the element as well as the result.
HRESULT TaskServicesCatalogPathParser::GetDataElements(IUnknown* name, IDEBrowseOptions* options,
                                                       IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return Boundary([&]() -> HRESULT {
        if (!name)
            return E_INVALIDARG;
        const auto connection = QueryAs<IRudServerConnectionName>(name);
        const auto service = QueryAs<IServerObjectName>(name);
        if (!connection && !service)
            return E_INVALIDARG;
        BrowseRequest request;
        RETURN_IF_FAILED(ReadBrowseOptions(options, request));
        if (request.kind != 0)
            return E_INVALIDARG;

        if (connection) {
            ComPtr<IDataElement> made;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_DEServerConnection, made));
            RETURN_HR_IF(E_FAIL, !made);
            RETURN_IF_FAILED(FlagElement(made.get(), root_));
            *element = made.detach();
            return S_OK;
        }

        std::wstring type, serviceName, connectionText;
        RETURN_IF_FAILED(ReadText(service.get(), &IServerObjectName::get_Type, type));
        ComPtr<IRudServerConnectionName> owner;
        (void)service->get_ServerConnectionName(owner.put());
        const auto ownerName = owner.query<IName>();
        RETURN_HR_IF(E_FAIL, !ownerName);
        RETURN_IF_FAILED(ReadText(ownerName.get(), &IName::get_NameString, connectionText));
        RETURN_IF_FAILED(ReadText(service.get(), &IServerObjectName::get_Name, serviceName));
        const std::wstring path = ServicePathText(root_, connectionText, Replaced(serviceName, L'/', L'\\'), type);

        // From here on, a type without a class, a class that cannot be created or an object
        // without the element interface counts as no element, not as an error.
        const CLSID* elementClass = ElementClassOf(type);
        if (!elementClass)
            return S_OK;
        ComPtr<IUnknown> madeObject;
        if (FAILED(OxCreateInstance(*elementClass, madeObject)) || !madeObject)
            return S_OK;
        const auto made = madeObject.query<IDataElement>();
        if (!made)
            return S_OK;
        RETURN_IF_FAILED(FlagElement(made.get(), path));
        *element = ComPtr<IDataElement>(made).detach();
        return S_OK;
    });
}

} // namespace kavo
