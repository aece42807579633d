// The one name object of a catalog path for a data type: the names search
// with relative paths tried against the current workspace, the application
// repository's folder and the fallback workspaces; the name behind a data
// element; and the small value checks beside them.
#include "dataelements/ConnectionTexts.h"
#include "dataelements/DEUtilities.h"

#include "cloudlink/ServerConnections.h"
#include "cloudlink/WebServiceConnections.h"
#include "com/casefold.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/files.h"
#include "docmodel/DataConnection.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/ServiceElements.h"
#include "gridfound/RasterPaths.h"
#include "gridfound/StaticFunctions.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPServerUtil.h"
#include "toolrunner/ParseCatalogPath.h"
#include "viewfound/Tavrin.h"

#include <algorithm>
#include <string>

namespace kavo {
namespace {

// The service object name of a service element's address: a connection to
// the address's server (an address-based one, type 2) and the service on it.
// An image service keeps its whole address, other services the server's.
HRESULT ServiceNameOfAddress(const BString& address, IName** name)
{
    BString service, type, server;
    RETURN_HR_IF(E_FAIL, FAILED(GPServerUtil::GetInfoFromServiceURL(address.get(), service.put(), type.put(),
                                                                      server.put())));
    ComPtr<IPropertySet> properties;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, properties));
    RETURN_IF_FAILED(properties->SetProperty(BString(L"URL").get(), Variant::FromString(server.view()).get()));
    RETURN_IF_FAILED(properties->SetProperty(BString(L"CONNECTIONTYPE").get(), Variant::FromI4(2).get()));
    ComPtr<IRudServerConnectionName> connection;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_RudServerConnectionName, connection));
    RETURN_HR_IF(E_FAIL, FAILED(connection->put_ConnectionProperties(properties.get())));
    ComPtr<IServerObjectName> object;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ServerObjectName, object));
    RETURN_IF_FAILED(object->put_URL(EqualsNoCase(type.view(), L"ImageServer") ? address.get() : server.get()));
    RETURN_IF_FAILED(object->put_Name(service.get()));
    RETURN_IF_FAILED(object->put_Type(type.get()));
    RETURN_IF_FAILED(object->putref_ServerConnectionName(connection.get()));
    return QueryTo<IName>(object, name);
}

// A web map or tile service connection name that holds only the address
// as its "URL".
template <class Face>
HRESULT WebServiceNameOfAddress(const CLSID& clsid, std::wstring_view address, IName** name)
{
    ComPtr<IPropertySetNamed> properties;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, properties));
    RETURN_HR_IF_NULL(E_FAIL, properties);
    RETURN_IF_FAILED(properties->SetNamedValue(BString(L"URL").get(), Variant::FromString(address).get()));
    ComPtr<Face> made;
    RETURN_IF_FAILED(OxCreateInstance(clsid, made));
    RETURN_HR_IF_NULL(E_FAIL, made);
    RETURN_IF_FAILED(made->put_ConnectionProperties(properties.query<IPropertySet>().get()));
    return QueryTo<IName>(made, name);
}

// The service type of a service address; empty when the address does not
// split into service, type and server.
std::wstring ServiceTypeOf(std::wstring_view address)
{
    BString service, type, server;
    if (FAILED(GPServerUtil::GetInfoFromServiceURL(BString(address).get(), service.put(), type.put(), server.put())))
        return {};
    return type.str();
}

// The full name of a dataset object.
HRESULT FullNameOf(IUnknown* object, ComPtr<IName>& name)
{
    const auto dataset = QueryAs<IDataset>(object);
    RETURN_HR_IF_NULL(E_FAIL, dataset);
    RETURN_IF_FAILED(dataset->get_FullName(name.put()));
    RETURN_HR_IF_NULL(E_FAIL, name);
    return S_OK;
}

// The full name of the workspace a factory of that class opens at the
// text, or of the item inside it when one is named.
HRESULT NameInOpenedWorkspace(const CLSID& factoryClass, std::wstring_view text, std::wstring_view item,
                              ComPtr<IName>& name)
{
    ComPtr<IWorkspaceFactory> factory;
    RETURN_IF_FAILED(OxCreateInstance(factoryClass, factory));
    RETURN_HR_IF_NULL(E_FAIL, factory);
    ComPtr<IWorkspace> workspace;
    RETURN_IF_FAILED(factory->OpenFromFile(BString(text).get(), 0, workspace.put()));
    RETURN_HR_IF_NULL(E_FAIL, workspace);
    if (item.empty())
        return FullNameOf(workspace.get(), name);
    const auto datasets = workspace.query<IFeatureWorkspace>();
    RETURN_HR_IF_NULL(E_FAIL, datasets);
    ComPtr<ITable> found;
    RETURN_IF_FAILED(datasets->OpenTable(BString(item).get(), found.put()));
    return FullNameOf(found.get(), name);
}

// The first dataset name of a parquet file, read in the factory's plug-in
// mode.
HRESULT FirstNameOfParquetFile(std::wstring_view path, ComPtr<IName>& name)
{
    ComPtr<IUnknown> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ParquetWorkspaceFactory, made));
    const auto factory = made.query<IWorkspaceFactory>();
    RETURN_HR_IF_NULL(E_FAIL, factory);
    if (const auto options = made.query<IParquetFactoryOptions>())
        (void)options->put_Mode(BString(L"usePluginMode").get());
    ComPtr<IWorkspace> workspace;
    RETURN_IF_FAILED(factory->OpenFromFile(BString(path).get(), 0, workspace.put()));
    RETURN_HR_IF_NULL(E_FAIL, workspace);
    ComPtr<IEnumDatasetName> names;
    RETURN_IF_FAILED(workspace->get_DatasetNames(1, names.put()));
    RETURN_HR_IF_NULL(E_FAIL, names);
    RETURN_IF_FAILED(names->Reset());
    ComPtr<IDatasetName> first;
    RETURN_HR_IF(E_FAIL, names->Next(first.put()) != S_OK || !first);
    return QueryTo<IName>(first, name.put());
}

// The full name of the image service object of an image service address.
HRESULT NameOfImageService(std::wstring_view address, ComPtr<IName>& name)
{
    ComPtr<IImageServiceOpener> opener;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ImageServiceOpener, opener));
    RETURN_HR_IF_NULL(E_FAIL, opener);
    ComPtr<IUnknown> service;
    RETURN_IF_FAILED(opener->OpenImageService(BString(address).get(), service.put()));
    const auto element = QueryAs<IDataElementImpl>(service.get());
    RETURN_HR_IF_NULL(E_FAIL, element);
    RETURN_IF_FAILED(element->get_FullName(name.put()));
    RETURN_HR_IF_NULL(E_FAIL, name);
    return S_OK;
}

// The full name of the map service object of a map service address.
HRESULT NameOfMapService(std::wstring_view address, ComPtr<IName>& name)
{
    ComPtr<IMapServiceRasterOpener> opener;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_RasterServiceOpener, opener));
    RETURN_HR_IF_NULL(E_FAIL, opener);
    ComPtr<IUnknown> service;
    RETURN_IF_FAILED(
        opener->OpenServerObject(BString(address).get(), BString(L"Map Service").get(), 0, service.put()));
    return FullNameOf(service.get(), name);
}

// The name a feature or image service address stands for: a feature
// service's workspace, an image service, or the web map service
// connection of a longer image service address. The data type decides on
// the feature and image services' names; the web map connection is taken
// as it is. S_FALSE with no name for any other address.
template <class Accepts>
HRESULT NameOfFeatureOrImageService(std::wstring_view address, Accepts accepts, ComPtr<IName>& name)
{
    if (EndsWithNoCase(address, L"/FeatureServer")) {
        if (SUCCEEDED(NameInOpenedWorkspace(CLSID_FeatureServiceWorkspaceFactory, address, {}, name)) &&
            accepts(name.get()))
            return S_OK;
        name.reset();
    }
    if (ContainsNoCase(address, L"/ImageServer")) {
        if (EndsWithNoCase(address, L"/ImageServer")) {
            if (SUCCEEDED(NameOfImageService(address, name)) && accepts(name.get()))
                return S_OK;
            name.reset();
        } else if (StartsWithNoCase(ServiceTypeOf(address), L"WMSServer") &&
                   SUCCEEDED(WebServiceNameOfAddress<IWMSConnectionName>(CLSID_WMSConnectionName, address,
                                                                          name.put())) &&
                   name) {
            return S_OK;
        }
    }
    return S_FALSE;
}

// The name a web map, web map tile or map service address stands for, by
// the service type of the address. The data type decides on the map
// service's name only. S_FALSE with no name for any other address.
template <class Accepts>
HRESULT NameOfWebOrMapService(std::wstring_view address, Accepts accepts, ComPtr<IName>& name)
{
    const std::wstring type = ServiceTypeOf(address);
    if (StartsWithNoCase(type, L"WMTS"))
        return WebServiceNameOfAddress<IWMTSConnectionName>(CLSID_WMTSConnectionName, address, name.put());
    if (StartsWithNoCase(type, L"WMSServer"))
        return WebServiceNameOfAddress<IWMSConnectionName>(CLSID_WMSConnectionName, address, name.put());
    if (StartsWithNoCase(type, L"MapServer")) {
        if (SUCCEEDED(NameOfMapService(address, name)) && accepts(name.get()))
            return S_OK;
        name.reset();
    }
    return S_FALSE;
}

constexpr std::wstring_view kKnowledgeGraphService = L"/KnowledgeGraphServer";
constexpr std::wstring_view kKnowledgeGraphServiceBackslash = L"\\KnowledgeGraphServer";

// The workspace text and the item of a knowledge graph address: the
// address itself when the service ends it; else the item is what follows
// the service's own separator, when that is the path's last one. False
// when anything else lies between the service and the last separator.
bool SplitKnowledgeGraphAddress(std::wstring_view path, std::wstring_view resolved, std::size_t at,
                                std::wstring& workspace, std::wstring& item)
{
    const std::size_t end = at + kKnowledgeGraphService.size();
    if (end == path.size()) {
        workspace = std::wstring(resolved);
    } else {
        std::size_t last = path.rfind(L'\\');
        if (last == std::wstring_view::npos)
            last = path.rfind(L'/');
        if (last != end)
            return false;
        item = std::wstring(path.substr(end + 1));
        workspace = std::wstring(path.substr(0, end));
    }
    std::replace(workspace.begin(), workspace.end(), L'\\', L'/');
    return true;
}

} // namespace

HRESULT DEUtilities::GetNameFromPath(BSTR path, IGPDataType* type, IName** name)
{
    lastNamePath_.clear();
    const std::wstring_view text = BstrView(path);
    if (text.empty())
        return S_FALSE;
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const ComPtr<IGPDataType> heldType(type);
        const std::wstring resolved = ResolveCatalogPath(std::wstring(text));
        const auto accepts = [&](IName* candidate) {
            VARIANT_BOOL accepted = VARIANT_FALSE;
            return candidate && SUCCEEDED(DataTypeAcceptsName(candidate, type, &accepted)) &&
                   accepted == VARIANT_TRUE;
        };

        // A name of the knowledge graph or general search: a shapefile
        // folder's dataset keeps the extension of its data in the path
        // recorded for it, unless the path mapper maps that path.
        const auto record = [&](ComPtr<IName>& found, HRESULT status) {
            std::wstring working(text);
            VARIANT_BOOL mapped = VARIANT_FALSE;
            if (EnsurePathMapper() && pathMapperFace())
                (void)pathMapperFace()->IsMappedPath(BString(working).get(), dataElementCache_.get(), &mapped);
            if (const auto dataset = found.query<IDatasetName>(); dataset && mapped != VARIANT_TRUE) {
                ComPtr<IWorkspaceName> workspaceName;
                ComPtr<IWorkspaceFactory> factory;
                LONG workspaceType = -1, datasetType = -1;
                if (SUCCEEDED(dataset->get_WorkspaceName(workspaceName.put())) && workspaceName &&
                    SUCCEEDED(workspaceName->get_Type(&workspaceType)) && workspaceType == 0 &&
                    SUCCEEDED(workspaceName->get_WorkspaceFactory(factory.put())) && factory &&
                    FactoryHasClass(factory.get(), CLSID_ShapefileWorkspaceFactory) &&
                    SUCCEEDED(dataset->get_Type(&datasetType)))
                    working = WithShapefileExtension(working, datasetType);
            }
            lastNamePath_ = std::move(working);
            *name = found.detach();
            return SUCCEEDED(status) ? status : S_OK;
        };

        // A document-model workspace connection names its workspace when
        // the data type accepts it; the path recorded for it holds no
        // secret of the connection.
        if (const std::size_t at = resolved.find(kWorkspaceConnectionPrefix); at != std::wstring::npos) {
            ComPtr<IName> connected;
            if (SUCCEEDED(NameOfWorkspaceConnectionText(
                    std::wstring_view(resolved).substr(at + kWorkspaceConnectionPrefix.size()), connected.put())) &&
                accepts(connected.get())) {
                lastNamePath_ = WorkspaceConnectionPathWithoutSecrets(text);
                *name = connected.detach();
                return S_OK;
            }
        }

        // A document-model data connection names its dataset, whatever the
        // data type asks.
        if (const std::size_t at = resolved.find(kDataConnectionPrefix); at != std::wstring::npos) {
            ComPtr<IName> connected;
            if (SUCCEEDED(NameOfDataConnectionText(
                    std::wstring_view(resolved).substr(at + kDataConnectionPrefix.size()), connected.put())) &&
                connected) {
                lastNamePath_ = std::wstring(text);
                *name = connected.detach();
                return S_OK;
            }
        }

        // A parquet file names its first dataset, unless the data type
        // asks for a file as such.
        bool fileOnly = false, folderOnly = false;
        GeoprocessingUtil::IsDEFileTypeOnly(type, fileOnly, folderOnly);
        if (!fileOnly && ContainsNoCase(resolved, L".parquet")) {
            ComPtr<IName> first;
            if (SUCCEEDED(FirstNameOfParquetFile(resolved, first))) {
                lastNamePath_ = std::wstring(text);
                *name = first.detach();
                return S_OK;
            }
        }

        // Service addresses name their services; the objects of feature,
        // image and map services would connect, so only a host or a test
        // that provides their classes finds those. A raster address (by its
        // text; outside cloud storage) names its raster dataset between the
        // image and the map services.
        const bool address = StartsWithNoCase(resolved, L"http://") || StartsWithNoCase(resolved, L"https://");
        const auto take = [&](ComPtr<IName>& taken) {
            lastNamePath_ = std::wstring(text);
            *name = taken.detach();
            return S_OK;
        };
        ComPtr<IName> service;
        if (address && NameOfFeatureOrImageService(resolved, accepts, service) == S_OK && service)
            return take(service);
        if (gridfound::IsDatasetURL(resolved) && gridfound::IsRasterDataset(resolved.c_str(), 0) &&
            !ContainsNoCase(resolved, L".acs")) {
            ComPtr<IName> raster;
            (void)CreateRasterDatasetName(BString(resolved).get(), raster.put());
            if (accepts(raster.get()))
                return take(raster);
        }
        if (address && NameOfWebOrMapService(resolved, accepts, service) == S_OK && service)
            return take(service);

        // A knowledge graph address names its workspace or an item in it,
        // or nothing; nothing else is tried for it.
        ComPtr<IName> found;
        if (StartsWithNoCase(text, L"http:") || StartsWithNoCase(text, L"https:")) {
            std::size_t at = FindNoCase(text, kKnowledgeGraphService);
            if (at == std::wstring_view::npos)
                at = FindNoCase(text, kKnowledgeGraphServiceBackslash);
            if (at != std::wstring_view::npos) {
                std::wstring workspace, item;
                RETURN_HR_IF(E_FAIL, !SplitKnowledgeGraphAddress(text, resolved, at, workspace, item));
                RETURN_HR_IF(E_FAIL, FAILED(NameInOpenedWorkspace(CLSID_KnowledgeGraphWorkspaceFactory, workspace,
                                                                  item, found)) ||
                                         !accepts(found.get()));
                return record(found, S_OK);
            }
        }

        BString in(text);
        HRESULT status = GetNameFromPathForType(in.get(), nullptr, type, found.put());
        if (!found) {
            ComPtr<IName> workspace;
            if (SUCCEEDED(GetWorkspaceName(in.get(), workspace.put())) && workspace)
                return status;
        }
        // Relative paths: the current workspace, the application
        // repository's folder, then the fallback workspaces.
        std::wstring repositoryFolder;
        if (!found)
            if (IGPUtilitiesImpl* link = UtilitiesLink()) {
                BString repository;
                if (SUCCEEDED(link->GetAppRepositoryPath(repository.put())) && !repository.empty())
                    repositoryFolder = GPCatalogPath(repository.view()).GetPath(false);
            }
        for (const std::wstring* base :
             {&currentWorkspace_, &repositoryFolder, &fallbackWorkspaceA_, &fallbackWorkspaceB_, &fallbackWorkspaceC_}) {
            if (found)
                break;
            if (base->empty())
                continue;
            status = GetNameFromPathForType(BString(*base + L"\\" + std::wstring(text)).get(), nullptr, type,
                                            found.put());
        }
        // Raster stores: a cloud or enterprise database store's data path
        // names its raster; any other store path that differs from the
        // path is searched, except at a cloud storage location that is no
        // raster dataset. Such a location would name its file or folder,
        // but no cloud file or folder is seen here, so it names nothing.
        if (!found) {
            const std::wstring store = RasterUtil::GetRasterStoreDataPath(text);
            if (StartsWithNoCase(store, L"/cloudStores/") || StartsWithNoCase(store, L"/enterpriseDatabases/"))
                status = CreateRasterDatasetName(BString(store).get(), found.put());
            else if (!(RasterUtil::IsCloudStorage(resolved.c_str()) &&
                       !gridfound::IsRasterDataset(resolved.c_str(), 0)) &&
                     !store.empty() && !EqualsNoCase(store, text))
                status = GetNameFromPathForType(BString(store).get(), nullptr, type, found.put());
        }
        if (!found)
            return status;
        return record(found, status);
    });
}

HRESULT DEUtilities::GetNameOfDataElement(IDataElement* element, IName** name)
{
    RETURN_HR_IF(E_FAIL, !element || !name);
    *name = nullptr;
    const auto impl = QueryAs<IDataElementImpl>(element);
    RETURN_HR_IF_NULL(E_FAIL, impl);
    return Boundary([&]() -> HRESULT {
        BString path;
        element->get_CatalogPath(path.put());
        if (ContainsNoCase(path.view(), L".dbconn"))
            return S_FALSE;
        ComPtr<IName> full;
        if (SUCCEEDED(impl->get_FullName(full.put())) && full)
            return full.copy_to(name);

        ComPtr<IName> parent;
        RETURN_HR_IF(E_FAIL, FAILED(impl->get_FullParentName(parent.put())) || !parent);
        auto workspaceName = parent.query<IWorkspaceName>();
        if (const auto parentDataset = parent.query<IDatasetName>()) {
            workspaceName.reset();
            parentDataset->get_WorkspaceName(workspaceName.put());
        }
        const auto workspaceAsName = workspaceName.query<IName>();
        RETURN_HR_IF_NULL(E_FAIL, workspaceAsName);

        GeoprocessingUtil::CatalogPathParts parts;
        if (GeoprocessingUtil::ParseCatalogPath(path.view(), parts) != 0)
            return S_FALSE;
        ComPtr<IUnknown> opened;
        workspaceAsName->Open(opened.put());
        const auto workspace = opened.query<IWorkspace>();
        if (!workspace)
            return S_FALSE;
        std::wstring table = parts.datasetName;
        ComPtr<IWorkspaceFactory> factory;
        if (SUCCEEDED(workspaceName->get_WorkspaceFactory(factory.put())) && factory &&
            FactoryHasClass(factory.get(), CLSID_ShapefileWorkspaceFactory)) {
            const std::wstring extension = GPCatalogPath(table).GetExtension(false);
            if (EqualsNoCase(extension, L"shp") || EqualsNoCase(extension, L"dbf") || EqualsNoCase(extension, L"nd"))
                table = GPCatalogPath(table).GetBaseName();
        }
        ComPtr<IArray> candidates;
        if (FAILED(ResolveTablePath(workspace.get(), 1, BString(parts.third).get(), BString(table).get(),
                                    candidates.put())) ||
            !candidates)
            return S_FALSE;
        ComPtr<IGPDataType> type;
        if (const auto value = QueryAs<IGPValue>(element))
            value->get_DataType(type.put());
        LONG count = 0;
        candidates->get_Count(&count);
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> item;
            candidates->get_Element(index, item.put());
            const auto candidate = item.query<IName>();
            VARIANT_BOOL accepted = VARIANT_FALSE;
            if (!candidate || FAILED(DataTypeAcceptsName(candidate.get(), type.get(), &accepted)) ||
                accepted != VARIANT_TRUE)
                continue;
            impl->putref_FullName(candidate.get());
            return candidate.copy_to(name);
        }
        return S_FALSE;
    });
}

HRESULT DEUtilities::GetServerConnectionName(IDataElement* element, IName** name)
{
    RETURN_HR_IF(E_POINTER, !element || !name);
    *name = nullptr;
    return Boundary([&]() -> HRESULT {
        ComPtr<IName> found;
        if (SUCCEEDED(GetNameOfDataElement(element, found.put())) && found)
            return found.copy_to(name);
        // An element with a service address names the portal's server of
        // that address, or of its catalog path when that is an address, the
        // hosting server or a server connection file.
        if (const auto addressed = QueryAs<IDEServiceAddress>(element)) {
            BString address;
            (void)addressed->get_ServiceURL(address.put());
            std::wstring text = address.str();
            if (text.empty()) {
                BString catalogPath;
                (void)element->get_CatalogPath(catalogPath.put());
                if (ServiceUtilities::IsHostingServerString(catalogPath.get()))
                    text = L"My Hosted Services";
                else if (PathIsURLW(catalogPath.get()) || ServiceUtilities::PathIsRudFile(catalogPath.get()))
                    text = catalogPath.str();
            }
            ComPtr<IUnknown> connection;
            (void)GPServerUtil::GetRudServerConnectionName(text.c_str(), connection.put());
            RETURN_HR_IF_NULL(E_FAIL, connection);
            return QueryTo<IName>(connection, name);
        }
        BString path;
        if (SUCCEEDED(element->get_CatalogPath(path.put())) && !path.empty()) {
            ComPtr<IGPDataType> type;
            if (const auto value = QueryAs<IGPValue>(element))
                value->get_DataType(type.put());
            const HRESULT status = GetNameFromPath(path.get(), type.get(), found.put());
            if (status >= 0 && found)
                return found.copy_to(name);
        }
        // A service element names its service by its address, else by its
        // catalog path.
        if (const auto service = QueryAs<IDEService>(element)) {
            BString address;
            if (FAILED(service->get_URL(address.put())) || address.empty())
                address = std::move(path);
            return ServiceNameOfAddress(address, name);
        }
        return E_FAIL;
    });
}

HRESULT DEUtilities::GetDataElementOfGPValue(IDataElement* element, IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    // The typeless element of a path gives no object: nothing is handed out.
    return element ? S_OK : S_FALSE;
}

HRESULT DEUtilities::CheckDataElementPair(IGPValue* first, IGPValue* second)
{
    RETURN_HR_IF(E_POINTER, !first || !second);
    BString a, b;
    first->GetAsText(a.put());
    second->GetAsText(b.put());
    return S_OK;
}

} // namespace kavo
