// The catalog path of a name object, read from the name without opening
// what it names.
#include "dataelements/DEUtilities.h"

#include "com/errors.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/BString.h"
#include "storefound/INames.h"
#include "storefound/StorefoundTypes.h"

#include <string>
#include <string_view>

namespace kavo {
namespace {

constexpr std::wstring_view kShapefileCategory = L"Shapefiles";

} // namespace

// A workspace name gives its path; a dataset name its workspace's path
// with the dataset's name appended; a feature class inside a feature
// dataset has that dataset's name between the two. Any other name gives an
// empty text and S_FALSE.
HRESULT DEUtilities::GetCatalogPathFromName(IUnknown* name, BSTR* path)
{
    RETURN_HR_IF(E_POINTER, !name || !path);
    *path = nullptr;
    return Boundary([&]() -> HRESULT {
        if (auto workspace = QueryAs<IWorkspaceName>(name))
            return workspace->get_PathName(path);
        auto dataset = QueryAs<IDatasetName>(name);
        if (!dataset) {
            *path = BString(L"").detach();
            return S_FALSE;
        }
        ComPtr<IWorkspaceName> workspace;
        BString folder;
        BString own;
        RETURN_IF_FAILED(dataset->get_Name(own.put()));
        if (SUCCEEDED(dataset->get_WorkspaceName(workspace.put())) && workspace)
            RETURN_IF_FAILED(workspace->get_PathName(folder.put()));
        GPCatalogPath catalogPath(folder.view());
        if (auto feature = QueryAs<IFeatureClassName>(name)) {
            ComPtr<IDatasetName> container;
            BString containerName;
            if (SUCCEEDED(feature->get_FeatureDatasetName(container.put())) && container &&
                SUCCEEDED(container->get_Name(containerName.put())) && !containerName.empty())
                catalogPath.AppendFile(containerName.view());
        }
        // A shapefile or dBASE table of a folder is named by its file.
        std::wstring file(own.view());
        BString category;
        LONG type = 0;
        if (workspace && SUCCEEDED(workspace->get_Category(category.put())) && category.view() == kShapefileCategory &&
            file.find(L'.') == std::wstring::npos && SUCCEEDED(dataset->get_Type(&type)))
            file += type == kavoDTTable ? L".dbf" : L".shp";
        catalogPath.AppendFile(file);
        *path = BString(catalogPath.str()).detach();
        return S_OK;
    });
}

} // namespace kavo
