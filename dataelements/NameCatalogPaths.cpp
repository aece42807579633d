// The catalog path of a name object: file names by their path, workspace
// names by their kind text, path and connection, dataset names under their
// workspace's path with their container and, for shapefile folders, the
// extension their data has.
#include "dataelements/ConnectionTexts.h"
#include "dataelements/DEUtilities.h"

#include "com/casefold.h"
#include "cloudlink/ServerConnections.h"
#include "cloudlink/WebServiceConnections.h"
#include "com/errors.h"
#include "elemfound/GPCatalogPath.h"
#include "gridfound/RasterPaths.h"
#include "oxbase/BString.h"
#include "oxbase/PropertySet.h"
#include "com/variant_convert.h"
#include "oxbase/Variant.h"
#include "storefound/ContainerNames.h"
#include "storefound/FileName.h"
#include "storefound/LocatorNames.h"
#include "storefound/INames.h"

#include <array>
#include <cwctype>
#include <string>

namespace kavo {
namespace {

// These are matched against the codes get_Type returns on a workspace or dataset name. The callers
// use -1 for a type that could not be read, so no constant here may take that value.
constexpr LONG kRemoteDatabaseWorkspace = 2;
constexpr LONG kLocalDatabaseWorkspace = 1;
constexpr LONG kFileSystemWorkspace = 0;
constexpr LONG kRasterDatasetType = 12;
constexpr LONG kNetworkDatasetType = 19;

// The memory workspaces, by the start of their kind text.
struct MemoryKind {
    std::wstring_view start;
    // Views a string literal, so MemoryPathOf can return it by value without keeping the table row
    // or the kind text alive.
    std::wstring_view path;
};
constexpr std::array<MemoryKind, 3> kMemoryKinds = {{
    {L"GPInMemoryWorkspace:", L"in_memory"},
    {L"InMemoryDB GPVynMemoryWorkspace", L"memory"},
    {L"GPArrowTableWorkspace", L"arrow_table"},
}};

// The connection name of a memory workspace's name ("in_memory"), by the
// start of its kind text; empty for any other workspace.
std::wstring_view MemoryPathOf(IWorkspaceName* name)
{
    BString kind;
    // A kind text that cannot be read counts as "not a memory workspace", so callers go on to the
    // ordinary path rules instead of failing.
    if (FAILED(name->get_Category(kind.put())) || kind.empty())
        return {};
    // The comparison is by prefix and case-sensitive, so the kind text may carry anything after
    // the listed start. substr clips at the end of a shorter text, which then simply fails to
    // match.
    for (const MemoryKind& memory : kMemoryKinds)
        if (kind.view().substr(0, memory.start.size()) == memory.start)
            return memory.path;
    return {};
}

// The property's text; false when the set lacks it or it is no text.
bool TextProperty(IPropertySet* properties, const wchar_t* key, std::wstring& text)
{
    // On false, text keeps its earlier value. GetCatalogPathOfWorkspaceName relies on this when it
    // tries one key after another into the same string.
    Variant value;
    if (!properties || FAILED(properties->GetProperty(BString(key).get(), value.put())) || value.vt() != VT_BSTR)
        return false;
    text = std::wstring(BstrView(value.get().bstrVal));
    return true;
}

// Presence is looser here than in TextProperty: a value of any type counts, for example a date or
// a number, and only VT_EMPTY is treated as absent.
bool HasProperty(IPropertySet* properties, const wchar_t* key)
{
    Variant value;
    return properties && SUCCEEDED(properties->GetProperty(BString(key).get(), value.put())) &&
           value.vt() != VT_EMPTY;
}

// The name of the feature dataset a dataset name lies in, by its dataset
// type code: each kind gives it through its own face.
template <class I>
HRESULT ContainerThrough(IUnknown* name, ComPtr<IDatasetName>& container)
{
    const auto contained = QueryAs<I>(name);
    RETURN_HR_IF(E_NOINTERFACE, !contained);
    return contained->get_FeatureDatasetName(container.put());
}

// The container arrives as a plain object and is queried for its dataset face afterwards. If it
// lacks that face the result is still S_OK with a null container, so callers must test the pointer
// as well as the HRESULT.
HRESULT ContainerAsObject(IUnknown* name, ComPtr<IDatasetName>& container)
{
    const auto contained = QueryAs<IContainedDatasetName>(name);
    RETURN_HR_IF(E_NOINTERFACE, !contained);
    ComPtr<IUnknown> object;
    RETURN_IF_FAILED(contained->get_Container(object.put()));
    container = QueryAs<IDatasetName>(object.get());
    return S_OK;
}

struct ContainerRow {
    LONG datasetType;
    // Holds either an instantiation of ContainerThrough or ContainerAsObject. A new dataset kind
    // therefore needs only a table row, provided its name interface has get_FeatureDatasetName.
    HRESULT (*container)(IUnknown* name, ComPtr<IDatasetName>& container);
};
constexpr ContainerRow kContainers[] = {
    {5, &ContainerThrough<IFeatureClassName>},      {7, &ContainerThrough<IGeometricNetworkName>},
    {8, &ContainerThrough<ITopologyName>},          {11, &ContainerThrough<IRelationshipClassName>},
    {18, &ContainerAsObject},                       {19, &ContainerThrough<INetworkDatasetName>},
    {20, &ContainerThrough<ITerrainName>},          {22, &ContainerThrough<ICadastralFabricName>},
    {33, &ContainerThrough<IUtilityNetworkName>},   {38, &ContainerThrough<IParcelFabricName>},
    {43, &ContainerThrough<ITraceNetworkName>},
};

// A type without a row, such as raster (12) or an unread type (-1), gives S_FALSE. SUCCEEDED
// accepts that value, so the null container is what tells the caller there is nothing to add.
HRESULT ContainerOfDatasetName(IUnknown* name, LONG datasetType, ComPtr<IDatasetName>& container)
{
    for (const ContainerRow& row : kContainers)
        if (row.datasetType == datasetType)
            return row.container(name, container);
    return S_FALSE;
}

} // namespace

// A mosaic dataset's catalog item "AMD_<name>_CAT\RASTER.OBJECTID=<n>" is
// named without the marks the catalog table's name carries.
std::wstring DEUtilities::WithoutCatalogMarks(const std::wstring& name)
{
    const std::size_t separator = name.find(L'\\');
    if (separator == std::wstring::npos)
        return name;
    const std::wstring_view first = std::wstring_view(name).substr(0, separator);
    const std::wstring_view second = std::wstring_view(name).substr(separator + 1);
    // This finds the first "_cat", which must also be the last four characters of the part before
    // the separator. In "AMD_Roads_CAT" it is at 9 and the length is 13, so 13 - 4 matches. A name
    // with an earlier "_cat" is returned unchanged.
    const std::size_t mark = FoldedText(first).find(L"_cat");
    if (!StartsWithNoCase(second, L"RASTER.OBJECTID") || !StartsWithNoCase(first, L"AMD_") || first.size() < 4 ||
        mark != first.size() - 4 || !EnsurePathMapper())
        return name;
    // The marks come off in two passes, the second working on the result of the first:
    // "AMD_Roads_CAT\RASTER.OBJECTID=3" becomes "Roads_CAT\RASTER.OBJECTID=3" and then
    // "Roads\RASTER.OBJECTID=3". If either pass fails the full original is returned, never a
    // half-stripped name.
    BString once, twice;
    if (FAILED(pathMapperFace()->ReplaceTextNoCase(BString(name).get(), BString(L"AMD_").get(), BString(L"").get(),
                                                   once.put())) ||
        FAILED(pathMapperFace()->ReplaceTextNoCase(once.get(), BString(L"_CAT").get(), BString(L"").get(),
                                                   twice.put())))
        return name;
    return twice.str();
}

// Asks the name for one interface after another and hands it to the builder for the first one it
// answers. The order decides the result for an object that supports several of them, so a new test
// has to be placed with care.
HRESULT DEUtilities::GetCatalogPathFromName(IUnknown* given, BSTR* path)
{
    RETURN_HR_IF(E_POINTER, !given || !path);
    *path = nullptr;
    return Boundary([&]() -> HRESULT {
        // A proxy's path is that of the name it stands for.
        ComPtr<IUnknown> held(given);
        // Only one level of proxy is opened; the name found inside is not tested for being a proxy
        // again. held owns that inner name for as long as the raw pointer below is used.
        if (const auto proxy = QueryAs<INameProxy>(given)) {
            held.reset();
            RETURN_HR_IF(E_FAIL, FAILED(proxy->get_Name(held.put())) || !held);
        }
        IUnknown* name = held.get();
        if (const auto locator = QueryAs<ILocatorName>(name))
            return GetCatalogPathOfLocatorName(locator.get(), path);
        if (Answers(name, IID_RudServerConnectionName))
            return GetCatalogPathOfServerConnectionName(name, path);
        if (const auto service = QueryAs<IServerObjectName>(name))
            return GetCatalogPathOfServerObjectName(service.get(), path);
        if (const auto coverage = QueryAs<ICoverageName>(name))
            return GetCatalogPathOfCoverageName(coverage.get(), path);
        if (const auto mapLayer = QueryAs<IWMSConnectionName>(name))
            return GetCatalogPathOfServiceLayerName(mapLayer.get(), IMapServiceConnection::iid, path);
        if (const auto tileLayer = QueryAs<IWMTSConnectionName>(name))
            return GetCatalogPathOfServiceLayerName(tileLayer.get(), ITileConnection::iid, path);
        if (const auto file = QueryAs<IFileName>(name))
            return file->get_Path(path);
        if (const auto workspace = QueryAs<IWorkspaceName>(name))
            return GetCatalogPathOfWorkspaceName(workspace.get(), path);
        if (const auto dataset = QueryAs<IDatasetName>(name))
            return GetCatalogPathOfDatasetName(dataset.get(), path);
        *path = BString(L"").detach();
        // This failure comes with an allocated empty string that the caller has to free, whereas a
        // proxy that yields no name leaves the path null.
        return E_FAIL;
    });
}

// The connection's catalog path with the service's name and its type as
// the extension ("C:\conns\server\Roads.MapServer").
HRESULT DEUtilities::GetCatalogPathOfServerObjectName(IServerObjectName* name, BSTR* path)
{
    ComPtr<IRudServerConnectionName> connection;
    RETURN_IF_FAILED(name->get_ServerConnectionName(connection.put()));
    // The call can succeed without giving a connection. No catalog path can be built then, so this
    // is turned into a failure.
    RETURN_HR_IF(E_FAIL, !connection);
    BString connectionPath, service, type;
    RETURN_IF_FAILED(GetCatalogPathOfServerConnectionName(connection.get(), connectionPath.put()));
    RETURN_IF_FAILED(name->get_Name(service.put()));
    RETURN_IF_FAILED(name->get_Type(type.put()));
    GPCatalogPath joined(connectionPath.view());
    joined.AppendFile(service.view());
    // The type is added as text after the join, because it is a suffix of the last step and not a
    // step of its own.
    return CopyToBstr(joined.str() + L"." + type.str(), path);
}

// The first source that applies wins: the memory name, then the stored path name, then the
// connection properties according to the workspace type. A workspace of another type without a
// path name gives an empty string and S_OK, so success does not promise a non-empty path.
HRESULT DEUtilities::GetCatalogPathOfWorkspaceName(IWorkspaceName* name, BSTR* path)
{
    RETURN_HR_IF(E_POINTER, !name || !path);
    *path = nullptr;
    return Boundary([&]() -> HRESULT {
        if (const std::wstring_view memory = MemoryPathOf(name); !memory.empty()) {
            *path = BString(memory).detach();
            return S_OK;
        }
        BString pathName;
        RETURN_IF_FAILED(name->get_PathName(pathName.put()));
        // An unreadable type is not an error. With -1 none of the type branches apply, and a
        // stored path name is still returned as it is.
        LONG type = -1;
        if (FAILED(name->get_Type(&type)))
            type = -1;
        ComPtr<IPropertySet> properties;
        std::wstring result;
        if (!pathName.empty()) {
            result = pathName.str();
            // Only remote databases reached through a connection file get the suffix. With VERSION
            // set to "edits", "C:\conns\prod.wex" becomes "C:\conns\prod.wex (VERSION:edits)",
            // which keeps two versions opened through one file apart.
            if (type == kRemoteDatabaseWorkspace && FoldedText(result).find(L".wex") != std::wstring::npos &&
                SUCCEEDED(name->get_ConnectionProperties(properties.put()))) {
                // A connection to a version or a moment in history names it.
                const wchar_t* key = L"HISTORICAL_TIMESTAMP";
                // VERSION takes precedence over HISTORICAL_NAME. The timestamp key is the fallback
                // and is not tested for presence.
                for (const wchar_t* candidate : {L"VERSION", L"HISTORICAL_NAME"})
                    if (HasProperty(properties.get(), candidate)) {
                        key = candidate;
                        break;
                    }
                std::wstring value;
                // The value may be stored as something other than text, so it is converted to a
                // string here, where TextProperty would reject it.
                Variant read, asText;
                if (SUCCEEDED(properties->GetProperty(BString(key).get(), read.put())) &&
                    SUCCEEDED(VariantChangeType(asText.put(), &read.get(), 0, VT_BSTR)) && asText.vt() == VT_BSTR)
                    value = BstrView(asText.get().bstrVal);
                result += L" (" + std::wstring(key) + L":" + value + L")";
            }
        } else if (type == kLocalDatabaseWorkspace) {
            if (SUCCEEDED(name->get_ConnectionProperties(properties.put())))
                TextProperty(properties.get(), L"DATABASE", result);
        } else if (type == kRemoteDatabaseWorkspace) {
            // "machine" is read only when "url" gives no text, so a set holding both is named by
            // its url.
            if (SUCCEEDED(name->get_ConnectionProperties(properties.put())) &&
                !TextProperty(properties.get(), L"url", result))
                TextProperty(properties.get(), L"machine", result);
            // Reached with an empty result when the properties could not be read, or when neither
            // key gave any text. Only in this last resort does a failure reach the caller.
            if (result.empty())
                RETURN_IF_FAILED(WorkspaceConnectionPathOfName(name, result));
        }
        *path = BString(result).detach();
        return S_OK;
    });
}

// Builds the path as workspace, optional container, then dataset name. Several cases return before
// the final join: no workspace, a memory workspace, a raster addressed by itself, and a raster
// carrying its own path. The adjustments to the dataset name must come before it is appended, and
// the shapefile extension after.
HRESULT DEUtilities::GetCatalogPathOfDatasetName(IDatasetName* name, BSTR* path)
{
    RETURN_HR_IF(E_POINTER, !name || !path);
    *path = nullptr;
    return Boundary([&]() -> HRESULT {
        BString text;
        ComPtr<IWorkspaceName> workspaceName;
        RETURN_IF_FAILED(name->get_Name(text.put()));
        RETURN_IF_FAILED(name->get_WorkspaceName(workspaceName.put()));
        std::wstring dataset = text.str();
        // Without a workspace there is nothing to put in front, so the bare dataset name is the
        // whole path.
        if (!workspaceName) {
            *path = BString(dataset).detach();
            return S_OK;
        }
        BString workspacePath;
        RETURN_IF_FAILED(GetCatalogPathOfWorkspaceName(workspaceName.get(), workspacePath.put()));
        // A memory workspace holds no containers: its datasets are its
        // connection name, "\" and their name ("in_memory\roads").
        if (!MemoryPathOf(workspaceName.get()).empty())
            return CopyToBstr(workspacePath.str() + L"\\" + dataset, path);
        ComPtr<IWorkspaceFactory> factory;
        // The factory only serves to recognise feature services and shapefile folders. Failing to
        // get it skips those two rules and does not fail the call.
        if (FAILED(workspaceName->get_WorkspaceFactory(factory.put())))
            factory.reset();
        const bool featureService = factory && FactoryHasClass(factory.get(), CLSID_FeatureServiceWorkspaceFactory);
        LONG workspaceType = -1, datasetType = -1;
        if (FAILED(workspaceName->get_Type(&workspaceType)))
            workspaceType = -1;
        if (FAILED(name->get_Type(&datasetType)))
            datasetType = -1;

        GPCatalogPath result(workspacePath.view());
        ComPtr<IDatasetName> container;
        BString containerName;
        // The container is optional: a failed lookup, a null container or an empty name just
        // leaves that step out. A feature class "roads" in "Transport" gets "Transport" as the
        // step between workspace and dataset.
        if (SUCCEEDED(ContainerOfDatasetName(name, datasetType, container)) && container &&
            SUCCEEDED(container->get_Name(containerName.put())) && !containerName.empty())
            result.AppendFile(containerName.view());
        if (datasetType == kRasterDatasetType) {
            std::wstring trimmed = dataset;
            // Leading spaces are dropped only for the two tests below; the name returned keeps
            // them. For a name of spaces alone the search gives npos, and erase then clears the
            // whole copy.
            trimmed.erase(0, trimmed.find_first_not_of(L' '));
            if (gridfound::IsDatasetURL(trimmed) || gridfound::IsSubDataset(trimmed)) {
                *path = BString(dataset).detach();
                return S_OK;
            }
            // A raster name may carry its own catalog path.
            ComPtr<IPropertySet> rasterProperties;
            if (const auto described = QueryAs<IRasterDatasetNameProperties>(name);
                described && SUCCEEDED(described->get_Properties(rasterProperties.put()))) {
                Variant own;
                // An absent, non-text or empty value falls through to the path built from the
                // workspace. A usable one replaces that path entirely, container included.
                if (SUCCEEDED(rasterProperties->GetProperty(BString(L"CatalogPath").get(), own.put())) &&
                    own.vt() == VT_BSTR && SysStringLen(own.get().bstrVal) > 0)
                    return CopyToBstr(BstrView(own.get().bstrVal), path);
            }
            dataset = WithoutCatalogMarks(dataset);
        }
        // A feature service layer "L3" is its layer number.
        if (featureService && !dataset.empty() && FoldCase(dataset[0]) == L'l') {
            // Collects the digits after the letter. For "L12" end stops at 3, and substr(1, 2)
            // gives "12".
            std::size_t end = 1;
            while (end < dataset.size() && std::iswdigit(dataset[end]))
                ++end;
            dataset = dataset.substr(1, end - 1);
        }
        result.AppendFile(dataset);
        std::wstring finished = result.str();
        // A service layer "L" alone names an empty last part.
        if (featureService && dataset.empty())
            finished += L'/';
        // Both conditions are needed, since other factories can also serve file system workspaces
        // and their datasets must not be given a shapefile extension.
        if (workspaceType == kFileSystemWorkspace && factory &&
            FactoryHasClass(factory.get(), CLSID_ShapefileWorkspaceFactory))
            finished = WithShapefileExtension(finished, datasetType);
        *path = BString(finished).detach();
        return S_OK;
    });
}

// Replaces an extension already there instead of adding a second one: "roads.dbf" as a feature
// class loses its four-character ".dbf" and becomes "roads.shp", while "roads" just gains ".shp".
std::wstring DEUtilities::WithShapefileExtension(const std::wstring& path, LONG datasetType)
{
    // Every type other than feature class and network dataset is treated as a table, including -1
    // for a type that could not be read.
    const wchar_t* extension = datasetType == kavoDTFeatureClass    ? L".shp"
                               : datasetType == kNetworkDatasetType ? L".ND"
                                                                    : L".dbf";
    const std::wstring current = GPCatalogPath(path).GetExtension(true);
    return path.substr(0, path.size() - current.size()) + extension;
}

} // namespace kavo
