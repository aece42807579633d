#include "toolrunner/LayerConnections.h"

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/LayerMapHelper.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/Tavrin.h"

#include <array>
#include <string_view>

namespace GeoprocessingUtil {

HRESULT GetDataConnectionFromDataElement(IUnknown* element, IUnknown** connection)
{
    CLEAR_OUT_OR_RETURN(connection);
    auto definition = QueryAs<ICIMLayerDefinition>(element);
    if (!definition)
        return S_FALSE;
    ComPtr<ICIMDataConnection> held;
    if (FAILED(definition->get_DataConnection(held.put())) || !held)
        return S_FALSE;
    *connection = held.detach();
    return S_OK;
}

namespace {

HRESULT FullNameOf(IUnknown* object, IName** name)
{
    auto dataset = QueryAs<IDataset>(object);
    if (!dataset || FAILED(dataset->get_FullName(name)) || !*name)
        return S_FALSE;
    return S_OK;
}

} // namespace

HRESULT GetDataLayerDatasetName(IUnknown* layer, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    if (!layer)
        return S_FALSE;
    if (FullNameOf(layer, name) == S_OK)
        return S_OK;
    if (auto feature = QueryAs<ICIMFeatureLayer>(layer)) {
        ComPtr<IUnknown> featureClass;
        if (SUCCEEDED(feature->get_FeatureClass(featureClass.put())) && FullNameOf(featureClass.get(), name) == S_OK)
            return S_OK;
    }
    ComPtr<ICIMDefinition> definition;
    if (FAILED(GetMapMemberDefinition(layer, definition.put())) || !definition)
        return S_FALSE;
    ComPtr<IUnknown> held;
    if (GetDataConnectionFromDataElement(definition.get(), held.put()) != S_OK)
        return S_FALSE;
    auto connection = QueryAs<ICIMDataConnection>(held.get());
    BString type, companion, workspace, dataset, parent;
    RETURN_HR_IF(
        S_FALSE,
        !connection ||
            FAILED(Tavrin::GetWorkspaceFactoryTypeFromDataConnection(connection.get(), type.put(), companion.put())) ||
            FAILED(Tavrin::GetWorkspaceConnectionFromDataConnection(connection.get(), workspace.put())) ||
            FAILED(connection->get_Dataset(dataset.put())));
    (void)Tavrin::GetParentDatasetNameFromDataConnection(connection.get(), parent.put());
    return LayerMapHelperClass::GetNameObjectFromWorkspaceAndDataset(type.get(), workspace.get(), dataset.get(),
                                                                     companion.get(), parent.get(), name, true, false);
}

bool IsSqliteWorkspace(IUnknown* dataset) noexcept
{
    auto asDataset = QueryAs<IDataset>(dataset);
    if (!asDataset)
        return false;
    ComPtr<IWorkspace> workspace;
    if (FAILED(asDataset->get_Workspace(workspace.put())) || !workspace)
        return false;
    BString path;
    if (FAILED(workspace->get_PathName(path.put())))
        return false;
    constexpr std::array<std::wstring_view, 3> kExtensions{L".gpkg", L".sqlite", L".geodatabase"};
    const std::wstring_view text = path.view();
    for (const std::wstring_view extension : kExtensions)
        if (text.size() >= extension.size() &&
            kavo::EqualsNoCase(text.substr(text.size() - extension.size()), extension))
            return true;
    return false;
}

} // namespace GeoprocessingUtil
