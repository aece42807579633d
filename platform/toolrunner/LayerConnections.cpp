/*
 * Looks up what lies behind an object through the interfaces it supports: the data connection of a
 * layer definition, and whether a dataset's workspace path has one of three database file
 * extensions. An object of another kind is no error for either; the answer is then S_FALSE or
 * false.
 */
#include "toolrunner/LayerConnections.h"

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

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
    // A failing getter also ends as S_FALSE. SUCCEEDED accepts that value, so callers must compare
    // with S_OK or test the pointer.
    if (FAILED(definition->get_DataConnection(held.put())) || !held)
        return S_FALSE;
    *connection = held.detach();
    return S_OK;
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
    // Only the path's ending counts, so "DATA.GPKG" matches without the file being opened. The
    // size test keeps the subtraction from wrapping on short paths.
    for (const std::wstring_view extension : kExtensions)
        if (text.size() >= extension.size() &&
            kavo::EqualsNoCase(text.substr(text.size() - extension.size()), extension))
            return true;
    return false;
}

} // namespace GeoprocessingUtil
