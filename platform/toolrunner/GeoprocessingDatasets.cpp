/*
 * Lists the names of a workspace's table datasets by walking the enumerator the workspace hands
 * out. Results go into a vector the caller owns, which is emptied before anything else happens. A
 * failure partway leaves the names read so far in it.
 */
#include "toolrunner/GeoprocessingDatasets.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "storefound/INames.h"

namespace GeoprocessingUtil {

HRESULT GetAllDatasetNames(IWorkspace* workspace, std::vector<std::wstring>& names)
{
    names.clear();
    RETURN_IF_NULL_OUT(workspace);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IEnumDatasetName> datasets;
        RETURN_IF_FAILED(workspace->get_DatasetNames(kavoDTTable, datasets.put()));
        // A null enumerator means an empty list, not an error.
        while (datasets) {
            ComPtr<IDatasetName> name;
            const HRESULT next = datasets->Next(name.put());
            RETURN_IF_FAILED(next);
            // S_FALSE is a success code, so it passes the failure check above and needs its own
            // test to end the loop.
            if (next == S_FALSE || !name)
                break;
            BString text;
            RETURN_IF_FAILED(name->get_Name(text.put()));
            names.emplace_back(text.view());
        }
        return S_OK;
    });
}

HRESULT RefreshWorkspaceExtensionCache(IWorkspace* workspace, LONG, const wchar_t*, const wchar_t*)
{
    RETURN_IF_NULL_OUT(workspace);
    return S_OK;
}

} // namespace GeoprocessingUtil
