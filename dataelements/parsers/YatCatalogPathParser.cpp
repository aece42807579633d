/*
 * Turns portal and server addresses and keyword paths into connection or service names, and such
 * names into data elements. Parse passes the text to ParseText, which tries its sources in order:
 * the federated servers of a portal address, then a connection known for the address, then the
 * first server connection of the default portal. With that last one, an address must match the
 * connection's own URL, a bare keyword gives the first usable federated server, and a longer
 * keyword path goes on to ServiceOfKeyword. GetDataElements works separately, on names instead of
 * text.
 */
#include "dataelements/parsers/YatCatalogPathParser.h"

#include "dataelements/parsers/ServiceParsing.h"

#include "cloudlink/ServerConnections.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/ServiceElements.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/JSONObject.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "veltraxis/IDEUtilities.h"

namespace kavo {
namespace {

constexpr std::wstring_view kHttp = L"http:";
constexpr std::wstring_view kHttps = L"https:";

bool IsAddress(std::wstring_view path) { return StartsWithNoCase(path, kHttp) || StartsWithNoCase(path, kHttps); }

// Finds a keyword anywhere in the path, in its exact case, whereas CanParse wants it at the start.
bool ContainsKeyword(std::wstring_view path)
{
    for (std::wstring_view keyword : YatCatalogPathParser::kKeywords)
        if (path.find(keyword) != std::wstring_view::npos)
            return true;
    return false;
}

// The connection name the server utilities give for an address, as a name.
HRESULT ConnectionNameOf(std::wstring_view address, ComPtr<IUnknown>& connection)
{
    connection.reset();
    BString held(address);
    (void)GPServerUtil::GetRudServerConnectionName(held.get(), connection.put());
    // S_OK even when the lookup failed: a null connection is the sign that the address gave none,
    // so callers test the pointer.
    return S_OK;
}

// The connection name of the first federated server in the JSON text whose
// "url" gives one.
HRESULT FirstFederatedServer(BSTR text, IName** name)
{
    ComPtr<IJSONArray> servers;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_JSONListObject, servers));
    RETURN_HR_IF(E_FAIL, !servers);
    if (FAILED(servers->ParseString(text)))
        return E_FAIL;
    LONG count = 0;
    RETURN_IF_FAILED(servers->get_Count(&count));
    const BString urlMember(L"url");
    for (LONG i = 0; i < count; ++i) {
        Variant element;
        // Entries that are not JSON objects, or have no "url" text, are passed over and do not
        // fail the whole list.
        if (FAILED(servers->get_Element(i, element.put())) || element.get().vt != VT_UNKNOWN)
            continue;
        const auto server = QueryAs<IJSONObject>(element.get().punkVal);
        if (!server)
            continue;
        BString url;
        VARIANT_BOOL found = VARIANT_FALSE;
        if (FAILED(server->TryGetValueAsString(urlMember.get(), url.put(), &found)) || found != VARIANT_TRUE ||
            url.view().empty())
            continue;
        ComPtr<IUnknown> connection;
        RETURN_IF_FAILED(ConnectionNameOf(url.view(), connection));
        // A server whose address gives no connection name moves the search on to the next one.
        if (connection)
            return QueryTo<IName>(connection, name);
    }
    return E_FAIL;
}

// What follows the first ":" of a location, with "/" for "\".
std::wstring AfterScheme(std::wstring_view text)
{
    const std::size_t colon = text.find(L':');
    return Replaced(colon == std::wstring_view::npos ? text : text.substr(colon + 1), L'\\', L'/');
}

// The connection's "URL" split into its path and file parts and joined
// again.
std::wstring ConnectionURL(IRudServerConnectionName* connection)
{
    ComPtr<IPropertySet> properties;
    (void)connection->get_ConnectionProperties(properties.put());
    if (!properties)
        return {};
    const std::wstring url = TextProperty(properties.get(), L"URL");
    const GPCatalogPath whole(url);
    const std::wstring folder = whole.GetPath(false), file = whole.GetFile();
    // Without a folder part there is nothing to join: the file part is used, or the URL unchanged
    // if that is empty too.
    if (folder.empty())
        return file.empty() ? url : file;
    if (file.empty())
        return url;
    GPCatalogPath joined(folder);
    joined.AppendFile(file);
    return joined.str();
}

} // namespace

HRESULT YatCatalogPathParser::CanParse(BSTR path, VARIANT_BOOL* accepted)
{
    RETURN_IF_NULL_OUT(accepted);
    *accepted = VARIANT_FALSE;
    const std::wstring_view text = BstrView(path);
    // An empty path is an error and not a plain refusal, though accepted is already set to
    // VARIANT_FALSE.
    if (text.empty())
        return E_INVALIDARG;
    bool taken = IsAddress(text);
    // Addresses match in any case, keywords just as they are spelled in kKeywords.
    for (std::wstring_view keyword : kKeywords)
        taken = taken || text.starts_with(keyword);
    *accepted = taken ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT YatCatalogPathParser::Parse(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&] { return ParseText(std::wstring(BstrView(path)), name); });
}

HRESULT YatCatalogPathParser::ParseText(const std::wstring& path, IName** name)
{
    RETURN_HR_IF(E_INVALIDARG, path.empty());
    const bool keywordPath = ContainsKeyword(path);
    // These tests look anywhere in the path, so more is let through here than CanParse accepts,
    // such as an address that follows other text.
    RETURN_HR_IF(E_INVALIDARG, !keywordPath && !ContainsNoCase(path, kHttp) && !ContainsNoCase(path, kHttps));

    std::wstring address = Replaced(path, L'\\', L'/');
    // The closing "/" must be in place before the two searches below: it lets an address ending in
    // "/rest" or "/portal" match them.
    if (IsAddress(path) && address.rfind(L'/') != address.size() - 1)
        address += L'/';
    if (const std::size_t rest = FindNoCase(address, L"/rest/"); rest != std::wstring::npos)
        address.resize(rest + 1);

    // An address with this part is settled here, found or not; the later sources are not tried for
    // it.
    if (ContainsNoCase(address, L"/portal/")) {
        BString servers;
        (void)ServiceUtilities::GetFederatedServers2(address.c_str(), nullptr, nullptr, servers.put());
        return FirstFederatedServer(servers.get(), name);
    }

    ComPtr<IUnknown> found;
    RETURN_IF_FAILED(ConnectionNameOf(address, found));
    if (found)
        return QueryTo<IName>(found, name);

    // The first of the portal's server connections.
    ComPtr<IServerConnectionUtility> utility;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerConnectionUtility, utility));
    RETURN_HR_IF(E_FAIL, !utility);
    {
        // The portal object itself is not used afterwards, but a portal that cannot be opened ends
        // the parse before its connections are asked for.
        ComPtr<IUnknown> portal;
        BString portalAddress(ServiceUtilities::DefaultPortalAddress());
        RETURN_IF_FAILED(utility->OpenPortal(portalAddress.get(), 0, portal.put()));
    }
    ComPtr<IEnumRudServerConnectionName> connections;
    RETURN_IF_FAILED(utility->GetServerConnectionNames(0, connections.put()));
    RETURN_HR_IF(E_FAIL, !connections);
    RETURN_IF_FAILED(connections->Reset());
    ComPtr<IRudServerConnectionName> connection;
    // One call is enough, as nothing but the first connection is used; an empty list ends in
    // E_FAIL.
    if (FAILED(connections->Next(connection.put())) || !connection)
        return E_FAIL;

    if (!keywordPath) {
        // The address names the portal's first server itself, or nothing:
        // an address that matched no connection is not taken for a service
        // of another server.
        const std::wstring server = AfterScheme(ConnectionURL(connection.get())), given = AfterScheme(path);
        // The scheme is left out on both sides. The given side comes from the path as passed in,
        // not from address, so a closing "/" or a "/rest/" part counts in the comparison.
        if (!server.empty() && !given.empty() && EqualsNoCase(server, given))
            return QueryTo<IName>(connection, name);
        return E_FAIL;
    }

    for (std::wstring_view keyword : kKeywords) {
        // A keyword alone names a server and not a service, so the federated server list answers
        // it.
        if (EqualsNoCase(path, keyword)) {
            BString servers;
            (void)ServiceUtilities::GetFederatedServers(nullptr, nullptr, nullptr, servers.put());
            return FirstFederatedServer(servers.get(), name);
        }
    }
    return ServiceOfKeyword(path, connection.get(), name);
}

// A service under a keyword ("My Hosted Services\Roads.MapServer") of the
// portal's first server connection.
HRESULT YatCatalogPathParser::ServiceOfKeyword(const std::wstring& path, IRudServerConnectionName* connection,
                                               IName** name)
{
    const auto connectionName = QueryAs<IName>(connection);
    RETURN_HR_IF(E_FAIL, !connectionName);
    ComPtr<IUnknown> opened;
    (void)connectionName->Open(opened.put());
    // The result of Open is ignored because this test covers its failure: without an opened server
    // connection there is nothing to ask for the service's URL below.
    RETURN_HR_IF(E_FAIL, !opened || !opened.query<IServerConnection>());

    // HOSTING_SERVER is the fallback when the path starts with none of the others, which is why it
    // is missing from the candidates.
    std::wstring_view keyword = kKeywords[2];
    for (std::wstring_view candidate : {kKeywords[0], kKeywords[1], kKeywords[3]}) {
        if (StartsWithNoCase(path, candidate)) {
            keyword = candidate;
            break;
        }
    }
    // Skips the keyword and one separator. In "My Hosted Services\Roads.MapServer" the keyword has
    // 18 characters, so the remainder starts at 19 and splits at its first point into "Roads" and
    // "MapServer". For a path no longer than the keyword, min keeps substr from throwing and the
    // remainder is empty.
    const std::wstring_view remainder = std::wstring_view(path).substr(std::min(path.size(), keyword.size() + 1));
    const std::size_t point = remainder.find(L'.');
    const BString serviceName(remainder.substr(0, point));
    // Without a point the whole remainder is the name and the type stays empty.
    const BString serviceType(point == std::wstring_view::npos ? std::wstring_view() : remainder.substr(point + 1));

    ComPtr<IServerObjectName> service;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerObjectName, service));
    RETURN_HR_IF(E_FAIL, !service);
    RETURN_IF_FAILED(service->put_Name(serviceName.get()));
    RETURN_IF_FAILED(service->put_Type(serviceType.get()));
    RETURN_IF_FAILED(service->putref_ServerConnectionName(connection));

    const auto services = opened.query<IServerConnectionServices>();
    RETURN_HR_IF(E_FAIL, !services);
    BString url;
    // Name, type and connection are set before this call, since the URL is looked up by the
    // service name and then stored in it.
    RETURN_IF_FAILED(services->GetServiceURLOfName(2, service.get(), url.put()));
    RETURN_IF_FAILED(service->put_URL(url.get()));
    return QueryTo<IName>(service, name);
}

HRESULT YatCatalogPathParser::GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    RETURN_HR_IF(E_INVALIDARG, !name);
    return Boundary([&]() -> HRESULT {
        const auto connection = QueryAs<IRudServerConnectionName>(name);
        const auto service = QueryAs<IServerObjectName>(name);
        // A name that answers both interfaces is treated as a connection, as the service branch
        // below runs just without one.
        RETURN_HR_IF(E_INVALIDARG, !connection && !service);
        BrowseRequest request;
        RETURN_IF_FAILED(ReadBrowseOptions(options, request));
        RETURN_HR_IF(E_INVALIDARG, request.kind != 0);

        // These defaults fit a connection, which gets the first keyword as its catalog path; a
        // service replaces both.
        const CLSID* elementClass = &CLSID_DEServerConnection;
        BString catalogPath(kKeywords[0]);
        if (!connection) {
            BString type;
            RETURN_IF_FAILED(service->get_Type(type.put()));
            // A service of another type has no element here: the call succeeds and element stays
            // null.
            if (EqualsNoCase(type.view(), L"MapServer"))
                elementClass = &CLSID_DEMapServer;
            else if (EqualsNoCase(type.view(), L"ImageServer"))
                elementClass = &CLSID_DEImageServer;
            else
                return S_OK;
            ComPtr<IDEUtilitiesImpl> utilities;
            RETURN_IF_FAILED(ThreadDEUtilities(utilities));
            RETURN_IF_FAILED(utilities->GetCatalogPathFromName(name, catalogPath.put()));
        }
        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(OxCreateInstance(*elementClass, made));
        RETURN_HR_IF(E_FAIL, !made);
        // The element is handed out only after this has succeeded, so a failure leaves the caller
        // without a half-prepared one.
        RETURN_IF_FAILED(FlagElement(made.get(), catalogPath.view()));
        *element = made.detach();
        return S_OK;
    });
}

} // namespace kavo
