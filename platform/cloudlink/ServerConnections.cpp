/*
 * Turns ".rud" connection files into COM name objects that open into a catalogue of services. The
 * same parser serves two moments: first a file's properties go into a property set together with
 * its path, and later, when the connection name is opened, the catalogue is read from that path.
 * The opened connection hands out service names that refer back to the connection name, so a
 * service name can open the connection again and look itself up there. Which portal is known and
 * which connection files are listed comes from registry settings of the current user. The
 * functions at the end check connection strings and find a listed connection by address or file.
 */
#include "cloudlink/ServerConnections.h"

#include "cloudlink/ConnectionXml.h"
#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/casefold.h"
#include "com/registry.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

namespace {

using cloudlink::AttributeText;
using cloudlink::Tree;
using cloudlink::WideText;

// One service as the catalogue lists it. The order of the fields matters, because ReadService
// fills them by position from the attributes name, type, url and text.
struct ServiceEntry {
    std::wstring name, type, url, text;
};

// A named group of services, one level deep: ReadRud takes the Service elements directly inside a
// Folder, so a folder nested in another folder is not read.
struct FolderEntry {
    std::wstring name;
    std::vector<ServiceEntry> services;
};

// What a ".rud" file's catalogue lists.
struct Catalogue {
    // Starts as true, so a connection without a file, or a file without a Catalog element, answers
    // get_PassedOver with VARIANT_FALSE.
    bool taskServices = true;
    std::vector<ServiceEntry> root;
    std::vector<FolderEntry> folders;
};

ServiceEntry ReadService(const Tree& node)
{
    return {AttributeText(node, "name"), AttributeText(node, "type"), AttributeText(node, "url"),
            AttributeText(node, "text")};
}

// Either output may be null, and that part of the file is then left alone: ReadConnectionFile asks
// for the properties, RudServerConnectionName::Open for the catalogue. Items are added as they are
// read, so after a failure an output may hold part of the file and has to be dropped.
HRESULT ReadRud(std::wstring_view path, std::vector<std::pair<std::wstring, Variant>>* properties, Catalogue* catalogue)
{
    Tree tree;
    RETURN_IF_FAILED(cloudlink::ReadConnectionXml(path, tree));
    const auto top = tree.get_child_optional("ServerConnection");
    if (!top)
        return E_INVALIDARG;
    if (properties) {
        if (const auto list = top->get_child_optional("Properties")) {
            for (const auto& [tag, node] : *list) {
                if (tag != "Property")
                    continue;
                const std::wstring name = AttributeText(node, "name");
                if (name.empty())
                    continue;
                const std::wstring text = WideText(node.data());
                // A value starts as text and is converted only when its type is "long": the text 3
                // then becomes a VT_I4 of 3. Text that will not convert fails the whole read, so a
                // number declared in the file does not reach the property set as a string.
                Variant value = Variant::FromString(text);
                if (AttributeText(node, "type") == L"long" && FAILED(value.ChangeType(VT_I4, true)))
                    return E_INVALIDARG;
                properties->emplace_back(name, std::move(value));
            }
        }
    }
    if (catalogue) {
        if (const auto list = top->get_child_optional("Catalog")) {
            // Only the exact text "false" switches this off; "False" or "0" leave it on.
            catalogue->taskServices = AttributeText(*list, "taskServices") != L"false";
            for (const auto& [tag, node] : *list) {
                if (tag == "Service") {
                    catalogue->root.push_back(ReadService(node));
                } else if (tag == "Folder") {
                    FolderEntry folder{AttributeText(node, "name"), {}};
                    for (const auto& [innerTag, inner] : node)
                        if (innerTag == "Service")
                            folder.services.push_back(ReadService(inner));
                    catalogue->folders.push_back(std::move(folder));
                }
            }
        }
    }
    return S_OK;
}

// A success code that comes without an object is turned into E_FAIL, so callers need not test the
// pointer after checking the result.
HRESULT NewPropertySet(ComPtr<IPropertySet>& set)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, set));
    return set ? S_OK : E_FAIL;
}

// Takes a value of whatever type the Variant holds, not just text; ReadConnectionFile passes VT_I4
// values through here as well.
HRESULT SetText(IPropertySet* set, std::wstring_view name, const Variant& value)
{
    BString key(name);
    return set->SetProperty(key.get(), value.get());
}

// A null set, a property that cannot be fetched and a value that is not a string all give an empty
// string, so callers need a single test. Numbers are not converted: a property held as VT_I4 3
// reads as empty.
std::wstring TextProperty(IPropertySet* set, std::wstring_view name)
{
    if (!set)
        return {};
    BString key(name);
    Variant value;
    if (FAILED(set->GetProperty(key.get(), value.put())) || value.vt() != VT_BSTR)
        return {};
    return std::wstring(BstrView(value.get().bstrVal));
}

// An enumeration over a list of objects, in the order of the list.
template <class Face, class Item>
class ListEnum final : public platform::PlatformObject<Face> {
public:
    explicit ListEnum(std::vector<ComPtr<Item>> items) : items_(std::move(items)) {}

    // The ComPtr is copied before detach, so the list keeps its reference and the caller gets one
    // to release. The position moves only when an item is given out; at the end each further call
    // returns S_FALSE until Reset.
    HRESULT Next(Item** item) override
    {
        CLEAR_OUT_OR_RETURN(item);
        if (at_ >= items_.size())
            return S_FALSE;
        *item = ComPtr<Item>(items_[at_++]).detach();
        return S_OK;
    }
    HRESULT Reset() override
    {
        at_ = 0;
        return S_OK;
    }

private:
    ~ListEnum() override = default;
    std::vector<ComPtr<Item>> items_;
    std::size_t at_ = 0;
};

// attach takes over the reference that a new object starts with. Item is deduced from the list, so
// callers name just the enumerator interface.
template <class Face, class Item>
ComPtr<Face> MakeEnum(std::vector<ComPtr<Item>> items)
{
    return ComPtr<Face>::attach(new ListEnum<Face, Item>(std::move(items)));
}

// A service's name as text fields plus the name of its connection. It can be created empty by
// class id and filled through the put methods, or come filled from ServerConnection::Names. It
// holds the connection's name and not the opened connection, so it can still be opened after that
// connection is released.
class ServerObjectName final
    : public platform::PlatformObject<IServerObjectName, IServerObjectName3, IName> {
public:
    HRESULT put_Name(BSTR name) override { return Put(name_, name); }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT put_Type(BSTR type) override { return Put(type_, type); }
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(type_, type); }
    HRESULT put_URL(BSTR url) override { return Put(url_, url); }
    HRESULT get_URL(BSTR* url) override { return CopyToBstr(url_, url); }
    HRESULT get_ServerConnectionName(IRudServerConnectionName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        *name = ComPtr<IRudServerConnectionName>(connection_).detach();
        return *name ? S_OK : S_FALSE;
    }
    HRESULT putref_ServerConnectionName(IRudServerConnectionName* name) override
    {
        connection_ = ComPtr<IRudServerConnectionName>(name);
        return S_OK;
    }
    HRESULT get_Description(BSTR* text) override { return CopyToBstr(text_, text); }
    HRESULT put_Description(BSTR text) override { return Put(text_, text); }

    // IName: the service's name; it opens into its connection when the
    // connection's catalogue lists the service.
    HRESULT put_NameString(BSTR text) override { return Put(name_, text); }
    HRESULT get_NameString(BSTR* text) override { return CopyToBstr(name_, text); }
    HRESULT Open(IUnknown** object) override;

private:
    ~ServerObjectName() override = default;

    // Shared by the put methods. The text is copied into the field, so the caller keeps its BSTR.
    // The copy allocates and can throw, which is why it runs inside kavo::Boundary.
    static HRESULT Put(std::wstring& field, BSTR text)
    {
        return kavo::Boundary([&] {
            field = std::wstring(BstrView(text));
            return S_OK;
        });
    }

    std::wstring name_, type_, url_, text_;
    ComPtr<IRudServerConnectionName> connection_;
};

class ServiceObject final : public platform::PlatformObject<IServerService> {
public:
    explicit ServiceObject(ServiceEntry entry) : entry_(std::move(entry)) {}
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(entry_.name, name); }
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(entry_.type, type); }
    HRESULT get_Description(BSTR* text) override { return CopyToBstr(entry_.text, text); }
    HRESULT get_URL(BSTR* url) override { return CopyToBstr(entry_.url, url); }

private:
    ~ServiceObject() override = default;
    ServiceEntry entry_;
};

// Owns a copy of the folder and a reference to the connection's name, so it does not depend on the
// ServerConnection that made it.
class FolderObject final : public platform::PlatformObject<IServerFolder> {
public:
    FolderObject(FolderEntry folder, ComPtr<IRudServerConnectionName> connection)
        : folder_(std::move(folder)), connection_(std::move(connection))
    {
    }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(folder_.name, name); }
    HRESULT get_ServerConnectionName(IRudServerConnectionName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        *name = ComPtr<IRudServerConnectionName>(connection_).detach();
        return *name ? S_OK : S_FALSE;
    }
    HRESULT get_Services(IEnumServerService** services) override
    {
        CLEAR_OUT_OR_RETURN(services);
        return kavo::Boundary([&] {
            std::vector<ComPtr<IServerService>> items;
            for (const ServiceEntry& entry : folder_.services)
                items.push_back(ComPtr<IServerService>::attach(new ServiceObject(entry)));
            *services = MakeEnum<IEnumServerService>(std::move(items)).detach();
            return S_OK;
        });
    }

private:
    ~FolderObject() override = default;
    FolderEntry folder_;
    ComPtr<IRudServerConnectionName> connection_;
};

// An opened server connection: the catalogue of its ".rud" file (none for a
// connection made from a connection string or an address).
class ServerConnection final
    : public platform::PlatformObject<IServerConnection, IServerConnectionFolders, IServerConnectionLookup,
                                      IServerConnectionServices, IServerFolderCatalog, IServerConnectionObject> {
public:
    // Both members are set here and no method changes them afterwards. The pointers that Find
    // returns into catalogue_ rely on this, and they are good only while the connection lives.
    ServerConnection(ComPtr<IRudServerConnectionName> name, Catalogue catalogue)
        : name_(std::move(name)), catalogue_(std::move(catalogue))
    {
    }

    HRESULT get_ServerObjectNames(IEnumServerObjectName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        return kavo::Boundary([&] { return Names(catalogue_.root, names); });
    }
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return name_ ? QueryTo<IName>(name_, name) : E_FAIL;
    }
    // The first folder whose name matches, ignoring case, is used. An unknown folder gives an
    // empty enumeration and S_OK, the same answer as a folder without services.
    HRESULT GetFolderServerObjectNames(BSTR folder, IEnumServerObjectName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        return kavo::Boundary([&] {
            for (const FolderEntry& entry : catalogue_.folders)
                if (kavo::EqualsNoCase(entry.name, BstrView(folder)))
                    return Names(entry.services, names);
            return Names({}, names);
        });
    }
    // A service that is not listed gives S_FALSE, which is a success code, so callers must compare
    // with S_OK. The two LONG arguments have no effect.
    HRESULT GetServiceURL(LONG, BSTR servicePath, BSTR serviceType, LONG, BSTR* url) override
    {
        CLEAR_OUT_OR_RETURN(url);
        const ServiceEntry* found = Find(BstrView(servicePath), BstrView(serviceType));
        if (!found)
            return S_FALSE;
        return CopyToBstr(found->url, url);
    }
    // Asks the object for its name and type and searches by those, so it need not come from this
    // connection. An unlisted service is E_FAIL here, not S_FALSE.
    HRESULT GetServiceURLOfName(LONG, IServerObjectName* name, BSTR* url) override
    {
        CLEAR_OUT_OR_RETURN(url);
        RETURN_HR_IF_NULL(E_INVALIDARG, name);
        BString path, type;
        RETURN_IF_FAILED(name->get_Name(path.put()));
        RETURN_IF_FAILED(name->get_Type(type.put()));
        const ServiceEntry* found = Find(path.view(), type.view());
        if (!found)
            return E_FAIL;
        return CopyToBstr(found->url, url);
    }
    HRESULT get_PassedOver(VARIANT_BOOL* passedOver) override
    {
        RETURN_IF_NULL_OUT(passedOver);
        *passedOver = catalogue_.taskServices ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_Folders(IEnumServerFolder** folders) override
    {
        CLEAR_OUT_OR_RETURN(folders);
        return kavo::Boundary([&] {
            std::vector<ComPtr<IServerFolder>> items;
            for (const FolderEntry& entry : catalogue_.folders)
                items.push_back(ComPtr<IServerFolder>::attach(new FolderObject(entry, name_)));
            *folders = MakeEnum<IEnumServerFolder>(std::move(items)).detach();
            return S_OK;
        });
    }

    // The service of the catalogue at the path ("Folder/Name" or "Name")
    // with the type, both compared ignoring case.
    const ServiceEntry* Find(std::wstring_view path, std::wstring_view type) const noexcept
    {
        // The whole path is compared with the entry's own name, for root and folder entries alike.
        // The type has to match too, so two services that share a name are told apart by type.
        const auto match = [&](const ServiceEntry& entry) {
            return kavo::EqualsNoCase(entry.name, path) && kavo::EqualsNoCase(entry.type, type);
        };
        // The root is searched first, then the folders in file order; where several entries match,
        // the first one found wins.
        for (const ServiceEntry& entry : catalogue_.root)
            if (match(entry))
                return &entry;
        for (const FolderEntry& folder : catalogue_.folders)
            for (const ServiceEntry& entry : folder.services)
                if (match(entry))
                    return &entry;
        return nullptr;
    }

private:
    ~ServerConnection() override = default;

    // Makes a name object for each entry, in file order, and ties it to this connection's name so
    // that it can be opened later on its own.
    HRESULT Names(const std::vector<ServiceEntry>& services, IEnumServerObjectName** names) const
    {
        std::vector<ComPtr<IServerObjectName>> items;
        for (const ServiceEntry& entry : services) {
            auto made = ComPtr<ServerObjectName>::attach(new ServerObjectName);
            BString name(entry.name), type(entry.type), url(entry.url), text(entry.text);
            made->put_Name(name.get());
            made->put_Type(type.get());
            made->put_URL(url.get());
            made->put_Description(text.get());
            made->putref_ServerConnectionName(name_.get());
            items.push_back(ComPtr<IServerObjectName>(static_cast<IServerObjectName*>(made.get())));
        }
        *names = MakeEnum<IEnumServerObjectName>(std::move(items)).detach();
        return S_OK;
    }

    // The connection holds its name, but the name does not hold the connections it opened, so the
    // two form no reference cycle.
    ComPtr<IRudServerConnectionName> name_;
    Catalogue catalogue_;
};

// A server connection described wholly by a property set, which is either handed in or parsed from
// a connection string. The other methods work out their answers from that set on each call. A new
// object has no set yet, and Open then fails with E_FAIL.
class RudServerConnectionName final
    : public platform::PlatformObject<IRudServerConnectionName, IRudServerConnectionName2, IRudServerConnectionName3,
                                      IName> {
public:
    // Keeps the caller's set itself and not a copy, so later changes to that set are seen here.
    // Null removes the properties.
    HRESULT put_ConnectionProperties(IPropertySet* properties) override
    {
        properties_ = ComPtr<IPropertySet>(properties);
        return S_OK;
    }
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        CLEAR_OUT_OR_RETURN(properties);
        *properties = ComPtr<IPropertySet>(properties_).detach();
        return *properties ? S_OK : S_FALSE;
    }
    // Joins the properties as key=value pairs in the order of the keys. Empty values and values
    // that are not strings are left out: with URL "host", CONNECTIONTYPE as a number and USER "x",
    // the result is "URL=host;USER=x", given the keys in that order. Without properties the text
    // is empty.
    HRESULT get_ConnectionString(BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring joined;
            std::vector<std::wstring> keys;
            if (properties_)
                RETURN_IF_FAILED(GetPropertySetKeys(properties_.get(), keys));
            for (const std::wstring& key : keys) {
                const std::wstring value = TextProperty(properties_.get(), key);
                if (value.empty())
                    continue;
                if (!joined.empty())
                    joined += L';';
                joined += key + L"=" + value;
            }
            return CopyToBstr(joined, text);
        });
    }
    // Gives 0 when there are no properties, or the value is missing or will not convert. The
    // conversion matters after put_ConnectionString, which stores text: "CONNECTIONTYPE=2" is held
    // as a string and reported as 2.
    HRESULT get_ConnectionType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 0;
        Variant value;
        if (properties_ && SUCCEEDED(properties_->GetProperty(BString(L"CONNECTIONTYPE").get(), value.put())) &&
            SUCCEEDED(value.ChangeType(VT_I4, true)))
            *type = value.get().lVal;
        return S_OK;
    }
    // The new set is filled completely before it replaces properties_, so a rejected string or a
    // failed store leaves the earlier properties in place.
    HRESULT put_ConnectionString(BSTR text) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            if (!ServiceUtilities::IsValidConnectionString(text))
                return E_INVALIDARG;
            ComPtr<IPropertySet> set;
            RETURN_IF_FAILED(NewPropertySet(set));
            const std::wstring_view all = BstrView(text);
            // For "URL=a;MACHINE=b", which has 15 characters, the first pair ends at 5 and the
            // second runs from 6 to 15. Then at becomes 16 and the loop ends; the added 1 is what
            // carries it past the size after the last pair.
            for (std::size_t at = 0; at <= all.size();) {
                const std::size_t end = std::min(all.find(L';', at), all.size());
                const std::wstring_view pair = all.substr(at, end - at);
                const std::size_t equals = pair.find(L'=');
                // The check above has refused pairs without a key, so what gets skipped here is
                // the empty text around semicolons. The first "=" splits the pair, and a value may
                // contain more of them.
                if (equals != std::wstring_view::npos && equals > 0)
                    RETURN_IF_FAILED(SetText(set.get(), pair.substr(0, equals),
                                             Variant::FromString(pair.substr(equals + 1))));
                at = end + 1;
            }
            properties_ = std::move(set);
            return S_OK;
        });
    }

    // IName: the connection file's base name, else its address.
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override
    {
        return kavo::Boundary([&] {
            std::wstring name = TextProperty(properties_.get(), L"ConnectionFile");
            if (!name.empty()) {
                // Without a separator find_last_of gives npos, and adding 1 wraps to 0, which
                // keeps the whole text. Only the last extension is cut, so "conn\gis.prod.rud"
                // becomes "gis.prod".
                name = name.substr(name.find_last_of(L"\\/") + 1);
                name = name.substr(0, name.rfind(L'.'));
            } else {
                name = TextProperty(properties_.get(), L"URL");
                if (name.empty())
                    name = TextProperty(properties_.get(), L"MACHINE");
            }
            return CopyToBstr(name, text);
        });
    }
    // Reads the catalogue anew at each call, so an opened connection shows the file as it was at
    // that moment. A file that can no longer be read makes the open fail, even though the
    // properties are still held.
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_HR_IF(E_FAIL, !properties_);
            Catalogue catalogue;
            const std::wstring file = TextProperty(properties_.get(), L"ConnectionFile");
            if (!file.empty())
                RETURN_IF_FAILED(ReadRud(file, nullptr, &catalogue));
            // This object already belongs to its callers, so it is wrapped with a reference of its
            // own, while the new ServerConnection is attached because its first reference is held
            // here.
            auto self = ComPtr<IRudServerConnectionName>(static_cast<IRudServerConnectionName*>(this));
            auto made = ComPtr<IServerConnection>::attach(new ServerConnection(std::move(self), std::move(catalogue)));
            return QueryTo<IUnknown>(made, object);
        });
    }

private:
    ~RudServerConnectionName() override = default;
    ComPtr<IPropertySet> properties_;
};

// Opens the connection through its IName and then looks this service up in it by name and type.
// What the caller gets is the opened connection, not an object for the service; the lookup only
// makes sure that the service is listed.
HRESULT ServerObjectName::Open(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return kavo::Boundary([&]() -> HRESULT {
        const auto connectionName = QueryAs<IName>(connection_.get());
        RETURN_HR_IF(E_FAIL, !connectionName);
        ComPtr<IUnknown> opened;
        RETURN_IF_FAILED(connectionName->Open(opened.put()));
        const auto lookup = opened.query<IServerConnectionLookup>();
        RETURN_HR_IF(E_FAIL, !lookup);
        BString path(name_), type(type_), url;
        // An unlisted service comes back as S_FALSE, which SUCCEEDED would accept, so the test is
        // against S_OK. The address itself is not used.
        if (lookup->GetServiceURL(0, path.get(), type.get(), 0, url.put()) != S_OK)
            return E_FAIL;
        *object = opened.detach();
        return S_OK;
    });
}

// The server list of the portal settings: one ".rud" path a line or
// separated by ";".
std::vector<std::wstring> PortalServerFiles()
{
    std::wstring listed;
    if (!RegistryReadString(HKEY_CURRENT_USER, kPortalSettingsKey, L"Servers", listed))
        return {};
    std::vector<std::wstring> files;
    std::size_t at = 0;
    // Empty pieces are dropped, so a carriage return followed by a line feed acts as one break:
    // "a.rud;b.rud", a line break and "c.rud" give three paths. Blanks are not trimmed and stay
    // part of a path.
    while (at <= listed.size()) {
        const std::size_t end = std::min(listed.find_first_of(L";\n\r", at), listed.size());
        if (end > at)
            files.emplace_back(listed.substr(at, end - at));
        at = end + 1;
    }
    return files;
}

std::wstring PortalSetting(const wchar_t* name)
{
    std::wstring value;
    if (!RegistryReadString(HKEY_CURRENT_USER, kPortalSettingsKey, name, value))
        return {};
    return value;
}

// Whether the address is the portal's or one under it, ignoring case and a
// closing "/".
bool SamePortal(std::wstring_view address, std::wstring_view portal)
{
    while (!portal.empty() && portal.back() == L'/')
        portal.remove_suffix(1);
    // An empty portal, as an unset setting gives, has to be refused first; otherwise an empty
    // address, or one that begins with "/", would match it.
    if (portal.empty() || address.size() < portal.size() ||
        !kavo::EqualsNoCase(address.substr(0, portal.size()), portal))
        return false;
    // The character after the prefix decides. For the portal "host/portal", 11 characters long,
    // "HOST/Portal/home" matches because a "/" stands at index 11, while "host/portal2" does not.
    // Comparing the sizes first keeps the index inside the address.
    return address.size() == portal.size() || address[portal.size()] == L'/';
}

bool KnownPortal(std::wstring_view address)
{
    return SamePortal(address, PortalSetting(L"DefaultPortal")) ||
           SamePortal(address, PortalSetting(L"SignedInPortal"));
}

// The caller gets text in both cases: the stored list with S_OK, or "[]" with S_FALSE when the
// portal is not known or the setting is empty. For an unknown portal the setting is not read.
HRESULT FederatedServersText(bool known, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return kavo::Boundary([&] {
        std::wstring listed = known ? PortalSetting(L"FederatedServers") : std::wstring();
        const HRESULT status = listed.empty() ? S_FALSE : S_OK;
        if (listed.empty())
            listed = L"[]";
        const HRESULT copied = CopyToBstr(listed, text);
        return FAILED(copied) ? copied : status;
    });
}

// Keeps no state of its own, so one object can serve repeated calls and OpenPortal can hand out
// the object itself.
class ServerConnectionUtility final
    : public platform::PlatformObject<IServerConnectionUtility, IServerConnectionFileReader,
                                      IServerConnectionEntryReader> {
public:
    // Describes a file by two properties: NAME, its base name, and CONNECTION, its connection name
    // object. Going through ReadConnectionFile gives that object its ConnectionFile path, so it
    // can be opened later.
    HRESULT ReadConnectionEntry(BSTR path, IPropertySet** entry) override
    {
        CLEAR_OUT_OR_RETURN(entry);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IPropertySet> properties;
            RETURN_IF_FAILED(ReadConnectionFile(path, properties.put()));
            auto connection = ComPtr<IRudServerConnectionName>::attach(
                static_cast<IRudServerConnectionName*>(new RudServerConnectionName));
            RETURN_IF_FAILED(connection->put_ConnectionProperties(properties.get()));
            std::wstring name(BstrView(path));
            name = name.substr(name.find_last_of(L"\\/") + 1);
            name = name.substr(0, name.rfind(L'.'));
            ComPtr<IPropertySet> set;
            RETURN_IF_FAILED(NewPropertySet(set));
            RETURN_IF_FAILED(SetText(set.get(), L"NAME", Variant::FromString(name)));
            // held borrows the pointer without a reference of its own, and connection keeps the
            // object alive during the call. It must not be cleared with VariantClear, which would
            // release a reference that was not added.
            VARIANT held;
            VariantInit(&held);
            held.vt = VT_UNKNOWN;
            held.punkVal = connection.query<IUnknown>().get();
            RETURN_IF_FAILED(set->SetProperty(BString(L"CONNECTION").get(), held));
            *entry = set.detach();
            return S_OK;
        });
    }
    HRESULT OpenPortal(BSTR portal, LONG, IUnknown** opened) override
    {
        CLEAR_OUT_OR_RETURN(opened);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_HR_IF(E_INVALIDARG, BstrView(portal).empty());
            RETURN_HR_IF(E_FAIL, !KnownPortal(BstrView(portal)));
            AddRef();
            *opened = static_cast<IServerConnectionUtility*>(this);
            return S_OK;
        });
    }
    // Gives one name for each listed file, in list order. A file that cannot be read is skipped,
    // so one bad entry does not hide the others, and a path listed twice appears twice.
    HRESULT GetServerConnectionNames(LONG, IEnumRudServerConnectionName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        return kavo::Boundary([&] {
            std::vector<ComPtr<IRudServerConnectionName>> items;
            for (const std::wstring& file : PortalServerFiles()) {
                ComPtr<IPropertySet> properties;
                BString path(file);
                if (FAILED(ReadConnectionFile(path.get(), properties.put())))
                    continue;
                auto made = ComPtr<IRudServerConnectionName>::attach(
                    static_cast<IRudServerConnectionName*>(new RudServerConnectionName));
                made->put_ConnectionProperties(properties.get());
                items.push_back(std::move(made));
            }
            *names = MakeEnum<IEnumRudServerConnectionName>(std::move(items)).detach();
            return S_OK;
        });
    }
    HRESULT ReadConnectionFile(BSTR path, IPropertySet** properties) override
    {
        CLEAR_OUT_OR_RETURN(properties);
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<std::pair<std::wstring, Variant>> read;
            RETURN_IF_FAILED(ReadRud(BstrView(path), &read, nullptr));
            ComPtr<IPropertySet> set;
            RETURN_IF_FAILED(NewPropertySet(set));
            for (const auto& [name, value] : read)
                RETURN_IF_FAILED(SetText(set.get(), name, value));
            // The connection name depends on this path: Open reads the catalogue from it,
            // get_NameString takes its base name and GetRudServerConnectionName compares it.
            // Without it the connection would open with an empty catalogue.
            RETURN_IF_FAILED(SetText(set.get(), L"ConnectionFile", Variant::FromString(BstrView(path))));
            *properties = set.detach();
            return S_OK;
        });
    }

private:
    ~ServerConnectionUtility() override = default;
};

// The registration runs during static initialisation. The chain stops at the first failure, which
// leaves the classes after it unregistered.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RudServerConnectionName,
                                         &platform::CreatePlatformObject<RudServerConnectionName>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_ServerObjectName, &platform::CreatePlatformObject<ServerObjectName>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_ServerConnectionUtility,
                                         &platform::CreatePlatformObject<ServerConnectionUtility>));

} // namespace

namespace ServiceUtilities {

HRESULT GetFederatedServers(const wchar_t*, IUnknown*, IUnknown*, BSTR* text)
{
    bool signedIn = false;
    // An exception here counts as not signed in, so the caller gets "[]" with S_FALSE.
    try {
        signedIn = !PortalSetting(L"SignedInPortal").empty();
    } catch (...) {
    }
    return FederatedServersText(signedIn, text);
}

HRESULT GetFederatedServers2(const wchar_t* portal, IUnknown*, IUnknown*, BSTR* text)
{
    bool known = false;
    try {
        known = portal && KnownPortal(portal);
    } catch (...) {
    }
    return FederatedServersText(known, text);
}

std::wstring DefaultPortalAddress()
{
    try {
        return PortalSetting(L"DefaultPortal");
    } catch (...) {
        return {};
    }
}

// One malformed pair rejects the whole text, and at least one URL or MACHINE needs a value.
// "URL=host;" is valid, since the empty piece at the end is ignored; "URL=", "USER=x" and
// "URL=host;junk" are not.
bool IsValidConnectionString(const wchar_t* text) noexcept
{
    if (!text)
        return false;
    const std::wstring_view all(text);
    bool named = false;
    for (std::size_t at = 0; at <= all.size();) {
        const std::size_t end = std::min(all.find(L';', at), all.size());
        const std::wstring_view pair = all.substr(at, end - at);
        // Moved on before the continue below, which would otherwise meet the same empty piece
        // forever.
        at = end + 1;
        if (pair.empty())
            continue;
        const std::size_t equals = pair.find(L'=');
        if (equals == std::wstring_view::npos || equals == 0)
            return false;
        const std::wstring_view key = pair.substr(0, equals);
        if ((kavo::EqualsNoCase(key, L"URL") || kavo::EqualsNoCase(key, L"MACHINE")) && equals + 1 < pair.size())
            named = true;
    }
    return named;
}

bool IsHostingServerString(const wchar_t* text) noexcept
{
    const std::wstring_view view = text ? std::wstring_view(text) : std::wstring_view();
    for (std::wstring_view keyword : {L"My Hosted Services", L"MY_HOSTED_SERVICES", L"HOSTING_SERVER"})
        if (kavo::EqualsNoCase(view, keyword))
            return true;
    return false;
}

bool PathIsRudFile(const wchar_t* path) noexcept
{
    const std::wstring_view view = path ? std::wstring_view(path) : std::wstring_view();
    constexpr std::wstring_view extension = L".rud";
    // The text must be longer than the 4 characters of the extension, so "a.RUD" passes and ".rud"
    // alone does not. The size test also keeps the subtraction from wrapping.
    return view.size() > extension.size() && kavo::EqualsNoCase(view.substr(view.size() - extension.size()), extension);
}

} // namespace ServiceUtilities

namespace GPServerUtil {

// Searches the listed connections in order and returns the first whose address or file path
// matches, ignoring case. S_FALSE means that none did, or that the address was null, empty or
// nothing but slashes.
HRESULT GetRudServerConnectionName(const wchar_t* address, IUnknown** connectionName)
{
    CLEAR_OUT_OR_RETURN(connectionName);
    return kavo::Boundary([&]() -> HRESULT {
        const auto trimmed = [](std::wstring_view text) {
            while (!text.empty() && text.back() == L'/')
                text.remove_suffix(1);
            return text;
        };
        const std::wstring_view wanted = trimmed(address ? std::wstring_view(address) : std::wstring_view());
        if (wanted.empty())
            return S_FALSE;
        ComPtr<IServerConnectionUtility> utility;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerConnectionUtility, utility));
        RETURN_HR_IF(E_FAIL, !utility);
        ComPtr<IEnumRudServerConnectionName> servers;
        RETURN_IF_FAILED(utility->GetServerConnectionNames(0, servers.put()));
        RETURN_HR_IF(E_FAIL, !servers);
        RETURN_IF_FAILED(servers->Reset());
        for (ComPtr<IRudServerConnectionName> server; servers->Next(server.put()) == S_OK && server;) {
            ComPtr<IPropertySet> properties;
            if (FAILED(server->get_ConnectionProperties(properties.put())) || !properties)
                continue;
            // A server is named by its address or by its connection file.
            const std::wstring url = TextProperty(properties.get(), L"URL");
            const std::wstring file = TextProperty(properties.get(), L"ConnectionFile");
            if ((!url.empty() && kavo::EqualsNoCase(trimmed(url), wanted)) ||
                (!file.empty() && kavo::EqualsNoCase(file, wanted))) {
                *connectionName = server.detach();
                return S_OK;
            }
        }
        return S_FALSE;
    });
}

} // namespace GPServerUtil
