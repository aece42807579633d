// Layer data connections and service paths: the data-layer records the
// clean-up reads, whether a value is backed by a service, and the datasets
// and name objects of service addresses and server connection files, made
// without connecting anywhere.
#include "utilities/core/GPUtilities.h"

#include "cloudlink/RasterServiceInfo.h"
#include "com/casefold.h"
#include "com/errorinfo.h"
#include "com/errors.h"
#include "com/files.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "docmodel/ServiceConnections.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/ServiceElements.h"
#include "gridfound/RasterCompression.h"
#include "gridfound/RasterSettings.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/EditProbes.h"
#include "storefound/ITable.h"
#include "storefound/NameValue.h"
#include "storefound/WorkspaceVersioning.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/LayerConnections.h"
#include "toolrunner/StandardizeCatalogPath.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "viewfound/MapEngine.h"
#include "viewfound/ServiceConnections.h"
#include "viewfound/Tavrin.h"

#include <array>
#include <cwctype>
#include <string>
#include <string_view>

namespace kavo {
namespace {

constexpr std::wstring_view kHttp = L"http://";
constexpr std::wstring_view kHttps = L"https://";
constexpr std::wstring_view kRest = L"/rest";
// The leading point is part of the value: WithConnectionExtension appends it as it stands and
// skips the first character to compare it with what ExtensionOf returns.
constexpr std::wstring_view kConnectionFileExtension = L".rud";
// Data the layer data test never traces.
constexpr std::wstring_view kParquetExtension = L".parquet";

// The service kinds a path below a connection file may end in.
constexpr std::array<std::wstring_view, 6> kServiceExtensions = {
    L"GeoDataServer", L"ImageServer", L"MapServer", L"GPServer", L"SceneServer", L"GlobeServer",
};

// An object that says a value is edited through its service.
constexpr IID kServiceEditingIid = MakeGuid("{C34C6EE5-A130-48E7-8B1A-11D20BAB23D9}");

// Looks at the very start of the text only, in either letter case, so a leading blank makes the
// answer false.
bool IsWebAddress(std::wstring_view text) noexcept
{
    return StartsWithNoCase(text, kHttp) || StartsWithNoCase(text, kHttps);
}

// Drops "/rest" where "/rest/" stands after the first character; the "/"
// that follows stays.
void DropRestSegment(std::wstring& text)
{
    const std::size_t at = text.find(L"/rest/");
    if (at != std::wstring::npos && at > 0)
        text.erase(at, kRest.size());
}

// The result is a view into the caller's text, so it is valid only as long as that text is. A text
// of blanks gives an empty view.
std::wstring_view Trimmed(std::wstring_view text) noexcept
{
    while (!text.empty() && std::iswspace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsSeparator(wchar_t c) noexcept { return c == L'\\' || c == L'/'; }

// The path without its last component; empty when it has one only.
std::wstring_view ParentOf(std::wstring_view path) noexcept
{
    // Trailing separators go first, so that "C:\c\srv\" is treated as "C:\c\srv" and its parent is
    // "C:", "\", "c" and not the same folder again.
    while (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    std::size_t at = path.size();
    while (at > 0 && !IsSeparator(path[at - 1]))
        --at;
    if (at == 0)
        return {};
    path = path.substr(0, at);
    // The cut above keeps the separator at the end; it is taken off here, but one character always
    // stays, so the parent of "\srv" is "\" and not an empty path, which callers read as having no
    // parent.
    while (path.size() > 1 && IsSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// The last component and its name without the extension.
std::wstring_view LastComponent(std::wstring_view path) noexcept
{
    while (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    std::size_t at = path.size();
    while (at > 0 && !IsSeparator(path[at - 1]))
        --at;
    return path.substr(at);
}

// Cuts at the last point only, so "Roads.v2.MapServer" gives "Roads.v2". A component without a
// point comes back whole.
std::wstring_view BaseName(std::wstring_view path) noexcept
{
    const std::wstring_view last = LastComponent(path);
    const std::size_t point = last.rfind(L'.');
    return point == std::wstring_view::npos ? last : last.substr(0, point);
}

// The extension of the last component without its point; empty without.
std::wstring_view ExtensionOf(std::wstring_view path) noexcept
{
    const std::wstring_view last = LastComponent(path);
    const std::size_t point = last.rfind(L'.');
    return point == std::wstring_view::npos ? std::wstring_view() : last.substr(point + 1);
}

// The extension is added to what is there and never replaces another one: "Roads.MapServer"
// becomes "Roads.MapServer.rud", while "srv.RUD" stays as it is because case is ignored.
std::wstring WithConnectionExtension(std::wstring_view path)
{
    std::wstring file(path);
    if (!EqualsNoCase(ExtensionOf(path), kConnectionFileExtension.substr(1)))
        file += kConnectionFileExtension;
    return file;
}

// A folder of that name does not count, and a failed attribute query of whatever cause reads as no
// file.
bool FileExists(const std::wstring& path) noexcept
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::wstring& path) noexcept
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The extension is expected without its point, as ExtensionOf returns it; an empty one matches
// nothing.
bool IsServiceExtension(std::wstring_view extension) noexcept
{
    for (const std::wstring_view known : kServiceExtensions)
        if (EqualsNoCase(extension, known))
            return true;
    return false;
}

// Creates the connection and fills in all four of its properties, stopping at the first failure.
// The connection may by then already be set but only partly filled, so callers must go by the
// result and not by the pointer.
HRESULT NewServiceConnection(std::wstring_view address, std::wstring_view type, std::wstring_view name,
                             ICIMProjectServerConnection* server, ComPtr<ICIMRudServiceConnection>& connection)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMRudServiceConnection, connection));
    RETURN_HR_IF_NULL(E_FAIL, connection);
    RETURN_IF_FAILED(connection->put_URL(BString(address).get()));
    RETURN_IF_FAILED(connection->put_ServiceType(BString(type).get()));
    RETURN_IF_FAILED(connection->put_ServiceName(BString(name).get()));
    return connection->putref_ServerConnection(server);
}

// A scene service address split at "/services/" into the server's address
// (up to and including it) and the service's name: the service connection
// of the address, through a new server connection of the server.
HRESULT SceneServiceConnection(const std::wstring& text, ComPtr<ICIMRudServiceConnection>& connection)
{
    std::wstring_view address = Trimmed(text);
    address = address.substr(0, FindNoCase(address, L"/SceneServer"));
    constexpr std::wstring_view kServices = L"/services/";
    const std::size_t at = FindNoCase(address, kServices);
    RETURN_HR_IF(E_FAIL, at == std::wstring_view::npos);
    const std::wstring_view server = address.substr(0, at + kServices.size());
    std::wstring_view name = address.substr(at + kServices.size());
    // One extra slash after "/services/" is tolerated, so that the name does not begin with a
    // slash.
    if (!name.empty() && name.front() == L'/')
        name.remove_prefix(1);
    RETURN_HR_IF(E_FAIL, server.empty() || name.empty());

    ComPtr<ICIMProjectServerConnection> serverConnection;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMProjectServerConnection, serverConnection));
    RETURN_HR_IF_NULL(E_FAIL, serverConnection);
    auto settings = serverConnection.query<ICIMServerConnectionSettings>();
    RETURN_HR_IF_NULL(E_FAIL, settings);
    RETURN_IF_FAILED(settings->put_URL(BString(server).get()));
    RETURN_IF_FAILED(settings->put_FirstNumber(-1));
    RETURN_IF_FAILED(settings->put_SecondNumber(-1));
    RETURN_IF_FAILED(settings->put_FirstText(BString(L"").get()));
    RETURN_IF_FAILED(settings->put_SecondText(BString(L"").get()));
    // The connection gets the whole address, with "/SceneServer" and whatever follows it; only the
    // server address and the name are cut out of it.
    return NewServiceConnection(text, L"SceneServer", name, serverConnection.get(), connection);
}

// The connection file of a path and the service it names inside: the path
// itself with ".rud", else for a service path the parent's file (the
// service is the path's base name) or the grandparent's (the parent's base
// name, "/" and the path's). The service type is the path's extension
// when the file is a parent's or grandparent's, else empty.
bool FindConnectionFile(std::wstring_view path, std::wstring& file, std::wstring& service, std::wstring& type)
{
    // The path's own file is tried before its extension is looked at, so a path that is itself a
    // ".rud" file is found here, with service and type left empty. That emptiness is how
    // ResolveServicePath tells this case from the other two.
    file = WithConnectionExtension(path);
    if (FileExists(file))
        return true;
    const std::wstring_view extension = ExtensionOf(path);
    // Only a path ending in a known service kind may look further up; otherwise a ".rud" file that
    // happens to stand beside an ordinary folder would be taken for its server.
    if (!IsServiceExtension(extension))
        return false;
    const std::wstring_view parent = ParentOf(path);
    if (parent.empty())
        return false;
    // From here on type and file are written before the outcome is known, so their values mean
    // something only when the result is true.
    type = std::wstring(extension);
    // The parent may carry the extension already: "C:\c\srv.rud\Roads.MapServer" finds
    // "C:\c\srv.rud" with the service "Roads".
    file = WithConnectionExtension(parent);
    if (FileExists(file)) {
        service = std::wstring(BaseName(path));
        return true;
    }
    const std::wstring_view grandparent = ParentOf(parent);
    if (grandparent.empty())
        return false;
    file = WithConnectionExtension(grandparent);
    if (!FileExists(file))
        return false;
    // The parent is a folder on the server here: "C:\c\srv\City\Roads.MapServer" with a file
    // "C:\c\srv.rud" gives the service "City/Roads" of type "MapServer". The slash is the one used
    // in addresses, whatever separator the path has.
    service = std::wstring(BaseName(parent)) + L"/" + std::wstring(BaseName(path));
    return true;
}

// Holds the raster settings at 0 and -1 while an image service layer is
// made and gives them their earlier values back when it goes, on every
// path out. Without a settings object nothing is held.
class HeldRasterSettings {
public:
    HeldRasterSettings()
    {
        // Both earlier values are read before either is changed. If one can't be read, the object
        // is dropped, since the destructor would otherwise write back a value that was never the
        // earlier one.
        if (FAILED(OxCreateInstance(CLSID_RasterSettings, settings_)) || !settings_ ||
            FAILED(settings_->get_Number(&number_)) || FAILED(settings_->get_Flag(&flag_))) {
            settings_ = nullptr;
            return;
        }
        (void)settings_->put_Number(0);
        (void)settings_->put_Flag(VARIANT_TRUE);
    }
    ~HeldRasterSettings()
    {
        if (!settings_)
            return;
        (void)settings_->put_Number(number_);
        (void)settings_->put_Flag(flag_);
    }
    // A copy would write the earlier values back when it goes, while the first holder still counts
    // on the held ones.
    HeldRasterSettings(const HeldRasterSettings&) = delete;
    HeldRasterSettings& operator=(const HeldRasterSettings&) = delete;

private:
    ComPtr<IRasterSettings> settings_;
    LONG number_ = 0;
    VARIANT_BOOL flag_ = VARIANT_FALSE;
};

} // namespace

// Does no work with its three inputs: it clears both results and fails. Both pointers are checked
// before either is written, so with E_POINTER neither result has been touched.
HRESULT GPUtilities::ReservedArrayCall(IUnknown*, IUnknown*, IUnknown*, IUnknown** first, IUnknown** second)
{
    RETURN_HR_IF(E_POINTER, !first || !second);
    *first = nullptr;
    *second = nullptr;
    return E_FAIL;
}

// Adds a record with the flag 0. The second list comes last in the argument order, after the third
// object.
HRESULT GPUtilities::AddObjectToArray(IUnknown* dataLayer, IArray* first, IUnknown* third, IArray* second)
{
    return AddToObjectArray(dataLayer, first, third, second, 0);
}

// Adds one record spread over parallel lists: the layer, a copy of the first list, the third
// object, a copy of the second list and a flag each go to the end of their own list. The entries
// at one index belong together, so a change here must add to every one of them, even when there is
// nothing to store.
HRESULT GPUtilities::AddToObjectArray(IUnknown* dataLayer, IArray* first, IUnknown* third, IArray* second,
                                      SHORT flag)
{
    RETURN_HR_IF(E_POINTER, !dataLayer || !first);
    auto& arrays = state_.arrays;
    auto flags = state_.numberList.query<ILongArray>();
    // All the lists are checked before anything is added, so a missing one can't leave a record
    // half written.
    for (int i = UtilitiesState::kDataLayerArrays; i < UtilitiesState::kArrayCount; ++i)
        RETURN_HR_IF_NULL(E_FAIL, arrays[i]);
    RETURN_HR_IF_NULL(E_FAIL, flags);
    return Boundary([&]() -> HRESULT {
        // Only the list is copied, not its elements: the record shares the objects with the
        // caller, but a later addition to or removal from the caller's list doesn't change the
        // record.
        const auto copyOf = [](IArray* list, ComPtr<IArray>& copy) -> HRESULT {
            RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, copy));
            RETURN_HR_IF_NULL(E_FAIL, copy);
            LONG count = 0;
            RETURN_IF_FAILED(list->get_Count(&count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> element;
                RETURN_IF_FAILED(list->get_Element(i, element.put()));
                RETURN_IF_FAILED(copy->Add(element.get()));
            }
            return S_OK;
        };
        ComPtr<IArray> firstCopy;
        RETURN_IF_FAILED(copyOf(first, firstCopy));
        // Stays null without a second list. The null is still added below, which keeps the indexes
        // of the lists in step.
        ComPtr<IArray> secondCopy;
        if (second)
            RETURN_IF_FAILED(copyOf(second, secondCopy));
        // Both copies are complete by now, so a failure while copying has left the lists as they
        // were.
        const int at = UtilitiesState::kDataLayerArrays;
        RETURN_IF_FAILED(arrays[at]->Add(dataLayer));
        RETURN_IF_FAILED(arrays[at + 1]->Add(firstCopy.get()));
        RETURN_IF_FAILED(arrays[at + 2]->Add(third));
        RETURN_IF_FAILED(arrays[at + 3]->Add(secondCopy.get()));
        // Any flag other than 0 is stored as 1, so VARIANT_TRUE, which is -1, becomes 1 as well.
        return flags->Add(flag != 0 ? 1 : 0);
    });
}

// Asks the value itself first, which is the cheap test, and traces it to its service dataset only
// when it doesn't answer. Outside the host side the answer is false without a look at the value.
bool GPUtilities::IsLayerValueEditable(IUnknown* value)
{
    if (!facts_.hostSide || !value)
        return false;
    if (AnswersInterface(value, kServiceEditingIid))
        return true;
    if (!QueryAs<IGPValue>(value))
        return false;
    ComPtr<IDataset> dataset;
    if (FAILED(GetServiceDataPath(value, dataset.put()))) {
        // A failed trace is just the answer "no" here, so the thread's error information is
        // cleared; otherwise a later caller could report an error that was never its own.
        SetErrorInfo(0, nullptr);
        return false;
    }
    return AnswersInterface(dataset.get(), kServiceEditingIid);
}

// Hands out an object and not an address: the compression interface of the dataset behind a raster
// value whose text is a web address. S_FALSE with a null result means the value isn't of that
// kind, which callers must tell apart from a failure.
HRESULT GPUtilities::GetServiceURLOfValue(IUnknown* value, IUnknown** rasterDataset)
{
    CLEAR_OUT_OR_RETURN(rasterDataset);
    RETURN_HR_IF_NULL(E_INVALIDARG, value);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackGPValue(value, unpacked.put()));
    if (!unpacked || (!QueryAs<IDERasterDataset>(unpacked.get()) && !QueryAs<IDEImageServer>(unpacked.get())))
        return S_FALSE;
    BString text;
    if (FAILED(unpacked->GetAsText(text.put())) || !IsWebAddress(text.view()))
        return S_FALSE;
    ComPtr<IDataset> dataset;
    const HRESULT status = GetServiceDataConnection(text.get(), dataset.put());
    // An S_FALSE from GetServiceDataConnection passes through unchanged, so the missing dataset
    // doesn't turn into an error.
    if (FAILED(status) || !dataset)
        return status;
    return dataset->QueryInterface(IRasterCompression::iid, reinterpret_cast<void**>(rasterDataset));
}

HRESULT GPUtilities::GetServiceDataConnection(BSTR address, IDataset** dataset)
{
    CLEAR_OUT_OR_RETURN(dataset);
    // Plain "http://" addresses are never opened. An "https://" address of
    // a map or image service would be opened by that service's opener,
    // which reaches no service from here: no address gives a dataset.
    (void)address;
    // SUCCEEDED is true for S_FALSE, so callers have to test the dataset as well as the result.
    return S_FALSE;
}

// Builds a service connection from a web address or from a connection file on disk, then has the
// map engine's helper make the name object for it. Both routes only fill in the connection;
// whichever fails to do so ends in the one E_FAIL check after them.
HRESULT GPUtilities::ResolveServicePath(BSTR text, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    RETURN_HR_IF_NULL(E_INVALIDARG, text);
    RETURN_HR_IF(E_FAIL, !ContainsNoCase(BstrView(text), L"/SceneServer"));
    return Boundary([&]() -> HRESULT {
        std::wstring path(BstrView(text));
        DropRestSegment(path);

        ComPtr<ICIMRudServiceConnection> connection;
        if (IsWebAddress(path)) {
            RETURN_IF_FAILED(SceneServiceConnection(path, connection));
        } else if (facts_.revertParsing || !DirectoryExists(path)) {
            std::wstring file, service, type;
            if (FindConnectionFile(path, file, service, type)) {
                ComPtr<ICIMProjectServerConnection> server;
                LONG kind = -1;
                // Only a server connection of kind 0 is used. Starting kind at -1 keeps a value
                // that was never filled in from passing as 0.
                if (SUCCEEDED(Tavrin::GetCIMServerConnection(BString(file).get(), server.put())) && server &&
                    SUCCEEDED(server->get_ConnectionType(&kind)) && kind == 0) {
                    BString serverAddress;
                    RETURN_IF_FAILED(server->get_URL(serverAddress.put()));
                    // A file named by the path itself names no service: its
                    // server's address is the address.
                    std::wstring address(serverAddress.view());
                    if (!type.empty())
                        address += L"/" + service + L"/" + type;
                    RETURN_IF_FAILED(NewServiceConnection(address, L"ImageServer", service, server.get(), connection));
                }
            }
        }
        RETURN_HR_IF_NULL(E_FAIL, connection);

        ComPtr<IUnknown> object;
        RETURN_IF_FAILED(
            Tavrin::GetNamedServerObject(connection.get(), nullptr, nullptr, nullptr, nullptr, nullptr, object.put()));
        auto found = object.query<IName>();
        RETURN_HR_IF_NULL(E_FAIL, found);
        *name = found.detach();
        return S_OK;
    });
}

bool GPUtilities::NormalizedImageServiceAddress(std::wstring_view text, std::wstring& address)
{
    while (!text.empty() && std::iswspace(text.front()))
        text.remove_prefix(1);
    if (!StartsWithNoCase(text, L"http"))
        return false;
    const std::size_t at = FindNoCase(text, L"/ImageServer");
    if (at == std::wstring_view::npos || at < 8)
        return false;
    address = std::wstring(text);
    DropRestSegment(address);
    return true;
}

HRESULT GPUtilities::GetImageServiceDataElement(IUnknown* value, IUnknown** dataLayer)
{
    CLEAR_OUT_OR_RETURN(dataLayer);
    ComPtr<IName> name;
    // The result is dropped because the name alone decides: without one the call fails with
    // E_FAIL, whatever the cause was.
    if (value)
        (void)GetServerConnectionName(value, name.put());
    RETURN_HR_IF_NULL(E_FAIL, name);
    ComPtr<IImageServiceLayerInfo> info;
    {
        // The block limits how long the settings are held. They must be in place before the layer
        // is initialised, and because the layer is declared after them it is released first, then
        // the earlier values return. Only info, with its own reference, outlives the block.
        const HeldRasterSettings held;
        ComPtr<IImageServiceLayerInit> layer;
        if (SUCCEEDED(OxCreateInstance(CLSID_ImageServiceLayer, layer)) && layer &&
            layer->InitFromName(name.get()) == S_OK)
            info = layer.query<IImageServiceLayerInfo>();
    }
    RETURN_HR_IF_NULL(E_FAIL, info);
    *dataLayer = info.query<IUnknown>().detach();
    return S_OK;
}

// Makes an image service layer straight from the value's address text, where
// GetImageServiceDataElement goes through a name object. S_OK doesn't promise a layer: the result
// stays null when the layer can't be created or lacks the info interface, so callers must test it.
HRESULT GPUtilities::NormalizeImageServiceURL(IUnknown* value, IUnknown** dataLayer)
{
    CLEAR_OUT_OR_RETURN(dataLayer);
    auto gpValue = QueryAs<IGPValue>(value);
    BString text;
    if (gpValue)
        RETURN_IF_FAILED(gpValue->GetAsText(text.put()));
    // A value that gives no text, either because it isn't a geoprocessing value or because its
    // text is empty, fails here before the settings are touched.
    RETURN_HR_IF(E_FAIL, text.view().empty());
    return Boundary([&]() -> HRESULT {
        std::wstring address;
        RETURN_HR_IF(E_FAIL, !NormalizedImageServiceAddress(text.view(), address));
        const HeldRasterSettings held;
        ComPtr<IImageServiceLayerInit> layer;
        if (FAILED(OxCreateInstance(CLSID_ImageServiceLayer, layer)) || !layer)
            return S_OK;
        RETURN_IF_FAILED(layer->put_ServiceURL(BString(address).get()));
        if (auto info = layer.query<IImageServiceLayerInfo>())
            *dataLayer = info.query<IUnknown>().detach();
        return S_OK;
    });
}

// The data behind a layer or table value, map member, dataset, data
// element or definition, traced to the object whose flag tells whether its
// data comes through a connection of its own.
bool GPUtilities::GetLayerDataConnection(IUnknown* value)
{
    if (!value)
        return false;
    // The answer leaves the lambda through this variable and its result is dropped, so every early
    // return or failure below reads as false.
    bool flagged = false;
    (void)Boundary([&]() -> HRESULT {
        ComPtr<ICIMDefinition> definition;
        // Layers and table views have their own lookup; other values are tried as map members and,
        // failing that, as being a definition themselves.
        if (QueryAs<IGPLayer>(value) || QueryAs<IGPTableView>(value))
            definition = DefinitionOfLayerOrTableView(value);
        else if (FAILED(GetMapMemberDefinition(value, definition.put())) || !definition)
            definition = QueryAs<ICIMDefinition>(value);
        if (definition && QueryAs<ICIMDetachedDefinition>(definition.get()))
            return S_OK;

        ComPtr<IDataset> dataset = QueryAs<IDataset>(value);
        BString text;
        // Without a dataset or definition the text stays empty for now and is taken from the
        // value's own text further down.
        if (dataset || definition)
            (void)GetDatasetDisplayName(value, text.put());

        ComPtr<ICIMDataConnection> connection;
        if (definition) {
            ComPtr<ICIMDisplayTableDefinition> displayTable;
            ComPtr<IUnknown> found;
            if (Tavrin::GetDisplayTableFromLayer(definition.get(), displayTable.put()) == S_OK && displayTable &&
                SUCCEEDED(GeoprocessingUtil::GetDataConnectionFromDataElement(displayTable.get(), found.put())))
                connection = QueryAs<ICIMDataConnection>(found.get());
            // The display table's connection may lead to a base table with a connection of its
            // own. That one replaces it only when it is a different object; otherwise the first is
            // kept.
            ComPtr<ICIMDataConnection> base;
            if (connection && SUCCEEDED(Tavrin::GetBaseTableDataConnection(connection.get(), base.put())) && base &&
                base.get() != connection.get())
                connection = base;
        }

        if (auto element = QueryAs<IDataElement>(value)) {
            BString path;
            (void)element->get_CatalogPath(path.put());
            if (EndsWithNoCase(path.view(), kParquetExtension))
                return S_OK;
            ComPtr<IDataset> served;
            if (FAILED(GetServiceDataPath(value, served.put())))
                SetErrorInfo(0, nullptr);
            // The served table's connection takes precedence over the one from the definition, but
            // the served dataset only fills in when the value wasn't a dataset itself.
            if (served) {
                ComPtr<ICIMDataConnection> ofServed;
                if (auto table = QueryAs<ITable>(served.get());
                    table && SUCCEEDED(Tavrin::GetDataConnectionFromTable(table.get(), ofServed.put())) && ofServed)
                    connection = ofServed;
                if (!dataset)
                    dataset = served;
            }
        }
        const auto nameValue = QueryAs<INameValue>(value);
        if (!dataset && !connection && !nameValue)
            return S_OK;

        // The data: the dataset the connection opens, else the value's own.
        ComPtr<IDataset> data;
        if (connection) {
            ComPtr<IUnknown> opened;
            if (SUCCEEDED(Tavrin::GetDatasetFromDataConnection(connection.get(), opened.put())))
                data = QueryAs<IDataset>(opened.get());
            else
                SetErrorInfo(0, nullptr);
        }
        // A connection that doesn't open isn't the end of the trace: the value's own or served
        // dataset is used instead, and may be null too.
        if (!data)
            data = dataset;

        if (text.empty())
            if (auto gpValue = QueryAs<IGPValue>(value))
                (void)gpValue->GetAsText(text.put());
        // For a name value its path text, or its name text when there is no path, replaces
        // whatever text was found before, even if the new text is empty.
        if (nameValue) {
            BString named;
            if (FAILED(nameValue->get_PathText(named.put())) || named.empty())
                (void)nameValue->get_NameText(named.put());
            text = std::move(named);
        }
        if (text.empty())
            return S_OK;
        BString standard;
        RETURN_IF_FAILED(GeoprocessingUtil::StandardizeCatalogPath(text.get(), standard.put(), false));

        VARIANT_BOOL flag = VARIANT_FALSE;
        // A name value is judged by opening it and asking whether its workspace is being edited;
        // everything else by the connection flag of its data. The two flags share one variable,
        // which stays false when the object lacks the interface.
        if (nameValue) {
            ComPtr<IUnknown> opened;
            auto name = QueryAs<IName>(value);
            if (!name || FAILED(name->Open(opened.put()))) {
                SetErrorInfo(0, nullptr);
                return S_OK;
            }
            if (auto state = QueryAs<IWorkspaceEditState>(opened.get()))
                (void)state->IsBeingEdited(&flag);
        } else {
            // With no dataset found, the workspace of the standardized path stands in for it. This
            // is the last source tried, and if it fails too the flag keeps its initial false.
            if (!data && FAILED(GetWorkspaceFromPath(standard.get(), data.put())))
                SetErrorInfo(0, nullptr);
            if (auto source = QueryAs<IDataConnectionFlag>(data.get()))
                (void)source->get_ConnectionFlag(&flag);
        }
        // The comparison is with VARIANT_TRUE itself, so only -1 counts as set and a 1 would not.
        flagged = flag == VARIANT_TRUE;
        return S_OK;
    });
    return flagged;
}

} // namespace kavo
