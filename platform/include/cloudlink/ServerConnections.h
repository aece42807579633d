// The server client's connections as the path parsers reach them: server
// connection names, server object names, the connection utility object and
// what an opened server connection answers. Nothing here connects: an
// opened connection answers from its ".rud" file's catalogue (below) and
// from the installation's portal settings.
//
// The ".rud" file form (UTF-8 XML, at most kMaxConnectionFileBytes, no
// document type or entity declarations):
//
//     <ServerConnection>
//       <Properties>
//         <Property name="URL">https://host/server</Property>
//         <Property name="CONNECTIONTYPE" type="long">1</Property>
//       </Properties>
//       <Catalog taskServices="true">
//         <Service name="Roads" type="MapServer" url="https://..." text="..."/>
//         <Folder name="Transport">
//           <Service name="Transport/Roads" type="MapServer" url="..."/>
//         </Folder>
//       </Catalog>
//     </ServerConnection>
//
// The connection properties read from a file also hold "ConnectionFile",
// the file's own path. A catalogue with taskServices="false" is passed over
// by the task services' folder search.
//
// Slots (0-2 are IUnknown's):
//
// | interface                    | slot | operation                            |
// |------------------------------|------|--------------------------------------|
// | IRudServerConnectionName     | 3-4  | put/get_ConnectionProperties         |
// | IRudServerConnectionName2    | 6, 7 | get/put_ConnectionString             |
// | IRudServerConnectionName3    | 12   | get_ConnectionType                   |
// | IServerObjectName            | 3-10 | name, type, URL, connection name     |
// | IServerObjectName3           | 3-13 | the same, and the description (12-13)|
// | IEnumServerObjectName        | 3-4  | Next, Reset                          |
// | IEnumRudServerConnectionName | 3-4  | Reset, Next                          |
// | IServerConnectionUtility     | 4, 8 | OpenPortal, GetServerConnectionNames |
// | IServerConnectionServices    | 13   | GetServiceURLOfName                  |
// | IServerConnectionFileReader  | 5    | ReadConnectionFile                   |
// | IServerConnectionEntryReader | 7    | ReadConnectionEntry                  |
// | IServerConnection            | 5-6  | get_ServerObjectNames, get_FullName  |
// | IServerConnectionFolders     | 8    | GetFolderServerObjectNames           |
// | IServerConnectionLookup      | 16   | GetServiceURL                        |
// | IServerFolderCatalog         | 3, 5 | get_PassedOver, get_Folders          |
// | IEnumServerFolder            | 3-4  | Next, Reset                          |
// | IServerFolder                | 3,5,7| get_Name, get_ServerConnectionName,  |
// |                              |      | get_Services                         |
// | IEnumServerService           | 3-4  | Next, Reset                          |
// | IServerService               | 3-9  | name, type, description, URL         |
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

#include <cstddef>
#include <string>

struct IName;
struct IPropertySet;

inline constexpr CLSID CLSID_RudServerConnectionName = MakeGuid("{CBA35C3F-EDEF-408F-8B51-510784C78EB9}");
inline constexpr CLSID CLSID_ServerObjectName = MakeGuid("{6C22971C-D450-4B4D-9422-EE96A40FACC5}");
inline constexpr CLSID CLSID_ServerConnectionUtility = MakeGuid("{7932A86E-F371-4C64-AB84-9E83DDA2581B}");

// The largest connection file read.
inline constexpr std::size_t kMaxConnectionFileBytes = 1u << 20;
// The portal settings: "Servers" lists the portal's ".rud" files, one a line
// (or separated by ";"); "DefaultPortal" and "SignedInPortal" are the
// portals' addresses and "FederatedServers" the JSON array of their
// federated servers (objects with a "url").
inline constexpr wchar_t kPortalSettingsKey[] = L"Software\\KAVO\\Veltraxis\\Portal";

struct IRudServerConnectionName : IUnknown {
    static constexpr IID iid = MakeGuid("{298CCE6A-4D86-40EE-8F4A-BEBC419B9A4D}");
    virtual HRESULT put_ConnectionProperties(IPropertySet* properties) = 0;
    // The properties given, none (S_FALSE) before any.
    virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;

protected:
    ~IRudServerConnectionName() = default;
};

struct IRudServerConnectionName2 : IUnknown {
    static constexpr IID iid = MakeGuid("{C65DC76B-B454-4B35-83EC-E9082B57A56F}");
    VELTRAXIS_RESERVED_SLOT(RudName2_3)
    VELTRAXIS_RESERVED_SLOT(RudName2_4)
    VELTRAXIS_RESERVED_SLOT(RudName2_5)
    // The connection properties' text values as a connection string
    // ("KEY=value" pairs separated by ";", in the properties' order); empty
    // before any properties.
    virtual HRESULT get_ConnectionString(BSTR* text) = 0;
    // A connection string of "KEY=value" pairs separated by ";": the pairs
    // become the connection properties. E_INVALIDARG for a text without a
    // pair.
    virtual HRESULT put_ConnectionString(BSTR text) = 0;

protected:
    ~IRudServerConnectionName2() = default;
};

// The server connection name's type face: slot 12 gives its
// "CONNECTIONTYPE" property as a number (1 a server reached as an opened
// connection, 2 an address, 3 the hosting server), 0 when it has none.
struct IRudServerConnectionName3 : IUnknown {
    static constexpr IID iid = MakeGuid("{9FE30BFC-AA29-4763-BCC4-D9C1256427EA}");
    VELTRAXIS_RESERVED_SLOT(RudName3_3)
    VELTRAXIS_RESERVED_SLOT(RudName3_4)
    VELTRAXIS_RESERVED_SLOT(RudName3_5)
    VELTRAXIS_RESERVED_SLOT(RudName3_6)
    VELTRAXIS_RESERVED_SLOT(RudName3_7)
    VELTRAXIS_RESERVED_SLOT(RudName3_8)
    VELTRAXIS_RESERVED_SLOT(RudName3_9)
    VELTRAXIS_RESERVED_SLOT(RudName3_10)
    VELTRAXIS_RESERVED_SLOT(RudName3_11)
    virtual HRESULT get_ConnectionType(LONG* type) = 0;

protected:
    ~IRudServerConnectionName3() = default;
};

struct IServerObjectName : IUnknown {
    static constexpr IID iid = MakeGuid("{436BD37C-FE61-4A2E-9D74-1AE6FC8D654D}");
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Type(BSTR type) = 0;
    virtual HRESULT get_Type(BSTR* type) = 0;
    virtual HRESULT put_URL(BSTR url) = 0;
    virtual HRESULT get_URL(BSTR* url) = 0;
    // The connection the service belongs to; none gives S_FALSE.
    virtual HRESULT get_ServerConnectionName(IRudServerConnectionName** name) = 0;
    virtual HRESULT putref_ServerConnectionName(IRudServerConnectionName* name) = 0;

protected:
    ~IServerObjectName() = default;
};

// The server object name's second face: the first face's slots and the
// service's description.
struct IServerObjectName3 : IUnknown {
    static constexpr IID iid = MakeGuid("{2F311F9A-50F9-45D4-9553-D781A08445E8}");
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Type(BSTR type) = 0;
    virtual HRESULT get_Type(BSTR* type) = 0;
    virtual HRESULT put_URL(BSTR url) = 0;
    virtual HRESULT get_URL(BSTR* url) = 0;
    virtual HRESULT get_ServerConnectionName(IRudServerConnectionName** name) = 0;
    virtual HRESULT putref_ServerConnectionName(IRudServerConnectionName* name) = 0;
    VELTRAXIS_RESERVED_SLOT(ServerObjectName3_11)
    virtual HRESULT get_Description(BSTR* text) = 0;
    virtual HRESULT put_Description(BSTR text) = 0;

protected:
    ~IServerObjectName3() = default;
};

struct IEnumServerObjectName : IUnknown {
    static constexpr IID iid = MakeGuid("{0786E789-DD72-5089-B19E-CFFA2C028913}");
    // S_OK with the next name; S_FALSE and none at the end.
    virtual HRESULT Next(IServerObjectName** name) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumServerObjectName() = default;
};

struct IEnumRudServerConnectionName : IUnknown {
    static constexpr IID iid = MakeGuid("{CCB8D132-08A0-5F6E-8BA4-A68707D0EEB6}");
    virtual HRESULT Reset() = 0;
    // S_OK with the next name; S_FALSE and none at the end.
    virtual HRESULT Next(IRudServerConnectionName** name) = 0;

protected:
    ~IEnumRudServerConnectionName() = default;
};

struct IServerConnectionUtility : IUnknown {
    static constexpr IID iid = MakeGuid("{02D56C6D-9134-42C7-B6B0-6804A125B7A9}");
    VELTRAXIS_RESERVED_SLOT(ConnectionUtility3)
    // Makes the portal of the address the one the utility answers for; the
    // object given only holds it. E_INVALIDARG for an empty address, E_FAIL
    // for one that is neither the default nor the signed-in portal (nor an
    // address under one).
    virtual HRESULT OpenPortal(BSTR portal, LONG flags, IUnknown** opened) = 0;
    VELTRAXIS_RESERVED_SLOT(ConnectionUtility5)
    VELTRAXIS_RESERVED_SLOT(ConnectionUtility6)
    VELTRAXIS_RESERVED_SLOT(ConnectionUtility7)
    // The server connection names of the ".rud" files the portal settings
    // list (files that do not read are left out).
    virtual HRESULT GetServerConnectionNames(LONG flags, IEnumRudServerConnectionName** names) = 0;

protected:
    ~IServerConnectionUtility() = default;
};

struct IServerConnectionFileReader : IUnknown {
    static constexpr IID iid = MakeGuid("{0264CA94-B0EB-435F-9D3A-5FCC5DA0FBAE}");
    VELTRAXIS_RESERVED_SLOT(ConnectionFileReader3)
    VELTRAXIS_RESERVED_SLOT(ConnectionFileReader4)
    // A new property set of the ".rud" file's connection properties, with
    // "ConnectionFile" the path. The reading file's status (a missing or
    // oversized file), E_INVALIDARG for a file of another form.
    virtual HRESULT ReadConnectionFile(BSTR path, IPropertySet** properties) = 0;

protected:
    ~IServerConnectionFileReader() = default;
};

// The connection utility's second reader: a ".rud" file as a catalogue
// entry, a new property set of "NAME" (the file's base name) and
// "CONNECTION" (a new server connection name of the file's connection
// properties), with the statuses of ReadConnectionFile.
struct IServerConnectionEntryReader : IUnknown {
    static constexpr IID iid = MakeGuid("{AAC92EA3-3911-42E2-B9D7-4D6B42E0206D}");
    VELTRAXIS_RESERVED_SLOT(ConnectionEntryReader3)
    VELTRAXIS_RESERVED_SLOT(ConnectionEntryReader4)
    VELTRAXIS_RESERVED_SLOT(ConnectionEntryReader5)
    VELTRAXIS_RESERVED_SLOT(ConnectionEntryReader6)
    virtual HRESULT ReadConnectionEntry(BSTR path, IPropertySet** entry) = 0;

protected:
    ~IServerConnectionEntryReader() = default;
};

// An opened server connection.
struct IServerConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{657F65FD-9795-40B4-B1CE-E235EF08614C}");
    VELTRAXIS_RESERVED_SLOT(ServerConnection3)
    VELTRAXIS_RESERVED_SLOT(ServerConnection4)
    // The services of the server's root.
    virtual HRESULT get_ServerObjectNames(IEnumServerObjectName** names) = 0;
    // The name the connection was opened from.
    virtual HRESULT get_FullName(IName** name) = 0;

protected:
    ~IServerConnection() = default;
};

struct IServerConnectionFolders : IUnknown {
    static constexpr IID iid = MakeGuid("{6921C52D-0D14-4D2C-8A80-A7873C1306EA}");
    VELTRAXIS_RESERVED_SLOT(ServerConnectionFolders3)
    VELTRAXIS_RESERVED_SLOT(ServerConnectionFolders4)
    VELTRAXIS_RESERVED_SLOT(ServerConnectionFolders5)
    VELTRAXIS_RESERVED_SLOT(ServerConnectionFolders6)
    VELTRAXIS_RESERVED_SLOT(ServerConnectionFolders7)
    // The services of a folder (the folder's name compared ignoring case);
    // an empty enumeration for a folder the server does not have.
    virtual HRESULT GetFolderServerObjectNames(BSTR folder, IEnumServerObjectName** names) = 0;

protected:
    ~IServerConnectionFolders() = default;
};

struct IServerConnectionLookup : IUnknown {
    static constexpr IID iid = MakeGuid("{1E59333D-6228-53DE-8B71-60514F890C76}");
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup3)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup4)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup5)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup6)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup7)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup8)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup9)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup10)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup11)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup12)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup13)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup14)
    VELTRAXIS_RESERVED_SLOT(ConnectionLookup15)
    // The URL of the catalogue's service of that path ("Folder/Name") and
    // type, both compared ignoring case: S_OK with it, S_FALSE and none when
    // the catalogue lists no such service.
    virtual HRESULT GetServiceURL(LONG flags, BSTR servicePath, BSTR serviceType, LONG options, BSTR* url) = 0;

protected:
    ~IServerConnectionLookup() = default;
};

// An opened connection's services by server object name.
struct IServerConnectionServices : IUnknown {
    static constexpr IID iid = MakeGuid("{B291FD85-B247-4AB0-85D0-2244688936FD}");
    VELTRAXIS_RESERVED_SLOT(ConnectionServices3)
    VELTRAXIS_RESERVED_SLOT(ConnectionServices4)
    VELTRAXIS_RESERVED_SLOT(ConnectionServices5)
    VELTRAXIS_RESERVED_SLOT(ConnectionServices6)
    VELTRAXIS_RESERVED_SLOT(ConnectionServices7)
    VELTRAXIS_RESERVED_SLOT(ConnectionServices8)
    VELTRAXIS_RESERVED_SLOT(ConnectionServices9)
    VELTRAXIS_RESERVED_SLOT(ConnectionServices10)
    VELTRAXIS_RESERVED_SLOT(ConnectionServices11)
    VELTRAXIS_RESERVED_SLOT(ConnectionServices12)
    // The URL of the catalogue's service of the name's name and type (both
    // compared ignoring case); E_FAIL when the catalogue lists none.
    virtual HRESULT GetServiceURLOfName(LONG flags, IServerObjectName* name, BSTR* url) = 0;

protected:
    ~IServerConnectionServices() = default;
};

struct IServerService : IUnknown {
    static constexpr IID iid = MakeGuid("{76DA99EA-C9E0-5E4A-BDAF-9E469C6C1B5A}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    VELTRAXIS_RESERVED_SLOT(ServerService4)
    virtual HRESULT get_Type(BSTR* type) = 0;
    VELTRAXIS_RESERVED_SLOT(ServerService6)
    virtual HRESULT get_Description(BSTR* text) = 0;
    VELTRAXIS_RESERVED_SLOT(ServerService8)
    virtual HRESULT get_URL(BSTR* url) = 0;

protected:
    ~IServerService() = default;
};

struct IEnumServerService : IUnknown {
    static constexpr IID iid = MakeGuid("{A064BBA1-E419-52D0-8416-5D5B3B18DB12}");
    virtual HRESULT Next(IServerService** service) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumServerService() = default;
};

struct IServerFolder : IUnknown {
    static constexpr IID iid = MakeGuid("{E6D0166F-880F-5F29-8951-B25D435FDA57}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    VELTRAXIS_RESERVED_SLOT(ServerFolder4)
    // The connection under which the folder's services are reached.
    virtual HRESULT get_ServerConnectionName(IRudServerConnectionName** name) = 0;
    VELTRAXIS_RESERVED_SLOT(ServerFolder6)
    virtual HRESULT get_Services(IEnumServerService** services) = 0;

protected:
    ~IServerFolder() = default;
};

struct IEnumServerFolder : IUnknown {
    static constexpr IID iid = MakeGuid("{B4F9241A-9CB7-5818-B43A-74FEE91142DB}");
    virtual HRESULT Next(IServerFolder** folder) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumServerFolder() = default;
};

struct IServerFolderCatalog : IUnknown {
    static constexpr IID iid = MakeGuid("{7F9E05D4-265E-449A-838C-74A591BE6285}");
    // VARIANT_TRUE when the catalogue holds no task services.
    virtual HRESULT get_PassedOver(VARIANT_BOOL* passedOver) = 0;
    VELTRAXIS_RESERVED_SLOT(ServerFolderCatalog4)
    virtual HRESULT get_Folders(IEnumServerFolder** folders) = 0;

protected:
    ~IServerFolderCatalog() = default;
};

// Answered by an opened connection object (never by a name).
VELTRAXIS_MARKER_INTERFACE(IServerConnectionObject, "{7C25FB69-EAC4-433C-B08C-7AE39E83FFBD}")

namespace ServiceUtilities {

// Whether the text is a server connection string: "KEY=value" pairs
// separated by ";" with a non-empty "URL" or "MACHINE" among the keys.
bool IsValidConnectionString(const wchar_t* text) noexcept;

// Whether the text names the portal's hosting server: "My Hosted
// Services", "MY_HOSTED_SERVICES" or "HOSTING_SERVER", ignoring case.
bool IsHostingServerString(const wchar_t* text) noexcept;
// Whether the path ends in ".rud", ignoring case (text only).
bool PathIsRudFile(const wchar_t* path) noexcept;

// The JSON array text of the federated servers of the signed-in portal
// ("SignedInPortal"), from the portal settings; nothing is fetched. "[]"
// and S_FALSE when no portal is signed in or none are listed.
HRESULT GetFederatedServers(const wchar_t* user, IUnknown* credentials, IUnknown* options, BSTR* text);
// The same for the portal of the address, when it is the default or the
// signed-in portal or an address under one (compared ignoring case); "[]"
// and S_FALSE for another.
HRESULT GetFederatedServers2(const wchar_t* portal, IUnknown* credentials, IUnknown* options, BSTR* text);
// The portal settings' default portal address; empty when none is set.
std::wstring DefaultPortalAddress();

} // namespace ServiceUtilities

namespace GPServerUtil {

// The server connection name of the portal's server (the ".rud" files of
// the portal settings' "Servers") whose "URL" is the address, compared
// ignoring case and a closing "/", or whose connection file is the path,
// compared ignoring case: S_OK with it, S_FALSE and none when no server has
// that address or file. Nothing is fetched.
HRESULT GetRudServerConnectionName(const wchar_t* address, IUnknown** connectionName);

} // namespace GPServerUtil
