// The layers of the host's open project and their layer values, made by
// the thread's data type factory.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "veltraxis/IGPLayerSupport.h"
#include "viewfound/MapEngine.h"
#include "viewfound/ProjectLayers.h"
#include "viewfound/Tavrin.h"

#include <string>
#include <vector>

namespace kavo {

// A missing factory and a failed creation are both answered with S_OK and a null *layer, so the
// status alone does not tell whether there is a value. Callers have to test the pointer, as
// QueryMapMemberFromPath does.
HRESULT GPUtilities::GetLayerValues(IUnknown* member, IGPLayer** layer)
{
    CLEAR_OUT_OR_RETURN(layer);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPLayerSupport> support;
        if (FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, support)) || !support)
            return S_OK;
        // The cast is not checked here: a member without an IDataset face reaches CreateLayerValue
        // as null.
        auto dataset = QueryAs<IDataset>(member);
        ComPtr<IGPLayer> value;
        if (FAILED(support->CreateLayerValue(dataset.get(), value.put())))
            return S_OK;
        *layer = value.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::GetLayerValuesEx(IUnknown* member, LONG, IGPLayer** layer)
{
    return GetLayerValues(member, layer);
}

// Looks through the project's maps in the order MapNamesOfProject lists them and stops at the
// first layer that matches. Finding nothing is S_OK with *member null.
HRESULT GPUtilities::GetMapMemberFromPath(BSTR path, IDataset** member)
{
    CLEAR_OUT_OR_RETURN(member);
    return Boundary([&]() -> HRESULT {
        // SysStringLen is 0 for a null BSTR, so a null path becomes an empty view and ends at the
        // test below.
        const std::wstring_view wanted(path ? path : L"", SysStringLen(path));
        ComPtr<IVirtualCIMRepository> project;
        if (wanted.empty() || FAILED(docmodel::GetHostProject(project.put())) || !project)
            return S_OK;
        auto opened = QueryAs<ICIMProjectRepository>(project.get());
        BString projectPath;
        if (!opened || FAILED(opened->get_Path(projectPath.put())) || projectPath.view().empty())
            return S_OK;
        std::vector<std::wstring> maps;
        viewfound::MapNamesOfProject(projectPath.view(), maps);
        for (const std::wstring& map : maps) {
            std::vector<ComPtr<IDataset>> layers;
            // A map whose layers cannot be read is passed over, so the maps after it are still
            // searched.
            if (FAILED(viewfound::MapLayersOfProject(projectPath.view(), map, layers)))
                continue;
            if (auto found = viewfound::FindMapLayer(layers, wanted)) {
                *member = found.detach();
                return S_OK;
            }
        }
        return S_OK;
    });
}

// Joins the two lookups above and turns their "S_OK but null" answers into S_FALSE. The middle
// argument is not used.
HRESULT GPUtilities::QueryMapMemberFromPath(BSTR path, IUnknown*, IGPLayer** layer)
{
    CLEAR_OUT_OR_RETURN(layer);
    ComPtr<IDataset> member;
    RETURN_IF_FAILED(GetMapMemberFromPath(path, member.put()));
    if (!member)
        return S_FALSE;
    RETURN_IF_FAILED(GetLayerValues(member.get(), layer));
    return *layer ? S_OK : S_FALSE;
}

// Goes from layer to definition to display table to data source. A step that yields nothing ends
// in S_FALSE, and so does a display table without the asked interface.
HRESULT GPUtilities::GetLayerValueDatasetEx(IUnknown* member, ILayerDataSource** source)
{
    CLEAR_OUT_OR_RETURN(source);
    auto mapLayer = QueryAs<IMELayer>(member);
    ComPtr<ICIMDefinition> definition;
    if (!mapLayer || FAILED(mapLayer->get_Definition(definition.put())) || !definition)
        return S_FALSE;
    ComPtr<ICIMDisplayTableDefinition> displayTable;
    // Compared with S_OK rather than tested with FAILED, so that S_FALSE also counts as no display
    // table.
    if (Tavrin::GetDisplayTableFromLayer(definition.get(), displayTable.put()) != S_OK || !displayTable)
        return S_FALSE;
    return SUCCEEDED(QueryTo<ILayerDataSource>(displayTable, source)) ? S_OK : S_FALSE;
}

} // namespace kavo
