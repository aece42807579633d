// The catalog path of a server connection name: its connection file, its
// project path, the hosting server, the connection text of a connection
// that opens, or the connection file of "GIS Servers" that names the same
// server.
#include "dataelements/ConnectionTexts.h"
#include "dataelements/DEUtilities.h"

#include "cloudlink/ServerConnections.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/BString.h"
#include "oxbase/DirectoryCursor.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"

#include <optional>
#include <string>

namespace kavo {
namespace {

constexpr UINT kGisServers = 4092;
constexpr LONG kOpenedConnection = 1;
constexpr LONG kHostingServer = 3;
constexpr wchar_t kHostedServices[] = L"My Hosted Services";

// The text of a property; none when the set lacks it or it is no text.
std::optional<std::wstring> TextOf(IPropertySet* properties, const wchar_t* key)
{
    Variant value;
    if (!properties || FAILED(properties->GetProperty(BString(key).get(), value.put())) || value.vt() != VT_BSTR)
        return std::nullopt;
    return std::wstring(BstrView(value.get().bstrVal));
}

LONG ConnectionTypeOf(IUnknown* name)
{
    LONG type = 0;
    const auto typed = QueryAs<IRudServerConnectionName3>(name);
    if (!typed || FAILED(typed->get_ConnectionType(&type)))
        return 0;
    return type;
}

// Who a connection reaches: the machine when it names one, else the
// address; the user and the manager's address beside.
struct ServerHost {
    bool machineBased = false;
    std::optional<std::wstring> host, user, managerUrl;
};

ServerHost HostOf(IPropertySet* properties)
{
    ServerHost read;
    read.host = TextOf(properties, L"MACHINE");
    read.machineBased = read.host.has_value();
    if (!read.machineBased)
        read.host = TextOf(properties, L"URL");
    read.user = TextOf(properties, L"USER");
    read.managerUrl = TextOf(properties, L"MANAGERURL");
    return read;
}

bool SameText(const std::optional<std::wstring>& a, const std::optional<std::wstring>& b)
{
    return a && b && EqualsNoCase(*a, *b);
}

// Whether a connection file's entry reaches the server the connection
// does: by the same kind of host, and by the user (address-based) or the
// manager's address (machine-based) when the connection names one.
bool EntryMatches(IPropertySet* entry, const ServerHost& wanted, std::wstring& name)
{
    const auto entryName = TextOf(entry, L"NAME");
    if (!entryName)
        return false;
    Variant held;
    if (FAILED(entry->GetProperty(BString(L"CONNECTION").get(), held.put())) || held.vt() != VT_UNKNOWN)
        return false;
    const auto connection = QueryAs<IRudServerConnectionName>(held.get().punkVal);
    ComPtr<IPropertySet> properties;
    if (!connection || FAILED(connection->get_ConnectionProperties(properties.put())) || !properties)
        return false;
    const ServerHost found = HostOf(properties.get());
    if (!found.host || found.machineBased != wanted.machineBased || !SameText(found.host, wanted.host))
        return false;
    const auto& mine = wanted.machineBased ? wanted.managerUrl : wanted.user;
    const auto& theirs = wanted.machineBased ? found.managerUrl : found.user;
    if (mine && !mine->empty() && !SameText(mine, theirs))
        return false;
    name = *entryName;
    return true;
}

} // namespace

HRESULT DEUtilities::GetCatalogPathOfServerConnectionName(IUnknown* name, BSTR* path)
{
    RETURN_HR_IF(E_POINTER, !name || !path);
    *path = nullptr;
    return Boundary([&]() -> HRESULT {
        const auto connection = QueryAs<IRudServerConnectionName>(name);
        ComPtr<IPropertySet> properties;
        if (connection)
            (void)connection->get_ConnectionProperties(properties.put());
        RETURN_HR_IF(E_INVALIDARG, !properties);
        // A connection read from a file is known by the file's path without
        // its extension; one kept in a project by its project path.
        if (const auto file = TextOf(properties.get(), L"ConnectionFile")) {
            const GPCatalogPath whole(*file);
            GPCatalogPath result(whole.GetPath(false));
            const std::wstring extension = whole.GetExtension(true), leaf = whole.GetFile();
            result.AppendFile(std::wstring_view(leaf).substr(0, leaf.size() - extension.size()));
            return CopyToBstr(result.str(), path);
        }
        if (const auto project = TextOf(properties.get(), L"CIMPATH"))
            return CopyToBstr(*project, path);
        if (ConnectionTypeOf(name) == kHostingServer)
            return CopyToBstr(kHostedServices, path);

        const ServerHost wanted = HostOf(properties.get());
        RETURN_HR_IF(E_FAIL, !wanted.host || wanted.host->empty());

        // A connection that opens is known by its connection text, which a
        // catalog path holds without its secrets; else by its host.
        if (IsOpenableServerConnection(name)) {
            BString text;
            if (const auto texts = QueryAs<IRudServerConnectionName2>(name);
                texts && SUCCEEDED(texts->get_ConnectionString(text.put())) &&
                ServiceUtilities::IsValidConnectionString(text.get()))
                return CopyToBstr(WithoutSecrets(text.view()), path);
            BString nameText;
            if (const auto asName = QueryAs<IName>(name);
                asName && SUCCEEDED(asName->get_NameString(nameText.put())) && !nameText.empty())
                return CopyToBstr(*wanted.host, path);
            return E_FAIL;
        }

        // Otherwise the connection files of "GIS Servers" are searched for
        // one that reaches the same server.
        const std::wstring& root = RootText(kGisServers);
        const std::wstring folder = ResolveCatalogPath(root);
        ComPtr<IServerConnectionEntryReader> reader;
        if (FAILED(OxCreateInstance(CLSID_ServerConnectionUtility, reader)) || !reader)
            return E_FAIL;
        DirectoryCursor entries(folder, L"*.rud");
        for (std::wstring file; entries.Next(file);) {
            ComPtr<IPropertySet> entry;
            std::wstring entryName;
            if (FAILED(reader->ReadConnectionEntry(BString(FileSystemPath(folder).AppendFile(file)).get(),
                                                   entry.put())) ||
                !entry || !EntryMatches(entry.get(), wanted, entryName))
                continue;
            GPCatalogPath result(root);
            if (!entryName.empty())
                result.AppendFile(entryName);
            return CopyToBstr(result.str(), path);
        }
        return E_FAIL;
    });
}

bool DEUtilities::IsOpenableServerConnection(IUnknown* name)
{
    if (!name || ConnectionTypeOf(name) != kOpenedConnection)
        return false;
    const auto asName = QueryAs<IName>(name);
    ComPtr<IUnknown> opened;
    return asName && SUCCEEDED(asName->Open(opened.put())) && Answers(opened.get(), IServerConnectionLookup::iid);
}

} // namespace kavo
