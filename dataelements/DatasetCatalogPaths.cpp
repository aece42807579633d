// The data element utilities' share of the layer support: the catalog path
// of an opened dataset, and the properties a TIN element takes of its TIN.
#include "dataelements/DEUtilities.h"

#include "com/errors.h"
#include "elemfound/LayerElements.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/TableCapabilities.h"

#include <string>

namespace kavo {

HRESULT DEUtilities::CopyDataElementProperties(IUnknown* source, IUnknown* target)
{
    RETURN_HR_IF(E_POINTER, !source || !target);
    // A TIN element keeps no properties of its TIN on this platform beyond
    // what the element builder fills; any other target is left alone.
    return Answers(target, IDETin::iid) ? S_OK : S_FALSE;
}

HRESULT DEUtilities::GetCatalogPathFromDataset(IUnknown* object, BSTR* path)
{
    RETURN_HR_IF(E_POINTER, !object || !path);
    *path = nullptr;
    return Boundary([&]() -> HRESULT {
        auto dataset = QueryAs<IDataset>(object);
        RETURN_HR_IF_NULL(E_FAIL, dataset);
        BString name;
        RETURN_FAIL_IF_FAILED(dataset->get_Name(name.put()));
        // A file of a folder is named by its file, extension included, so
        // that the path opens it again.
        std::wstring last;
        if (FAILED(storefound::FileNameOfTable(object, last)) || last.empty())
            last = std::wstring(name.view());
        ComPtr<IWorkspace> workspace;
        BString folder;
        if (SUCCEEDED(dataset->get_Workspace(workspace.put())) && workspace)
            workspace->get_PathName(folder.put());
        std::wstring text = folder.view().empty() ? last : std::wstring(folder.view()) + L"/" + last;
        RETURN_HR_IF(E_FAIL, text.empty());
        *path = BString(text).detach();
        return S_OK;
    });
}

} // namespace kavo
