// The data elements below a container element: its own children, else the
// items a workspace's item catalog relates to it.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementArray.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceItems.h"

#include <string>
#include <string_view>

namespace kavo {
namespace {

// The relation kind that leads from a catalog item to the items it holds.
constexpr LONG kHeldItemsRelation = 3;

// Adds the element's children that are data elements, in order; false when
// it has none.
HRESULT AddOwnChildren(IDataElement* element, IDataElementArray* children, bool& added)
{
    added = false;
    ComPtr<IArray> own;
    LONG count = 0;
    if (FAILED(element->get_Children(own.put())) || !own || FAILED(own->get_Count(&count)) || count < 1)
        return S_OK;
    added = true;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        RETURN_IF_FAILED(own->get_Element(i, child.put()));
        if (auto asElement = child.query<IDataElement>())
            RETURN_IF_FAILED(children->Add(asElement.get()));
    }
    return S_OK;
}

// Adds the items that the item catalog of the workspace at the path's
// grandparent relates to the path, in the catalog's order; E_UNEXPECTED
// when that workspace has no catalog face.
HRESULT AddCatalogChildren(IGPUtilities4* utilities, std::wstring_view path, IDataElementArray* children)
{
    // The workspace at the grandparent names the path "\PARENT\NAME", of
    // the parent's last component and the path's.
    const GPCatalogPath full(path);
    const GPCatalogPath parent(full.GetPath(false));
    const std::wstring relativeName = L"\\" + parent.GetFile() + L"\\" + full.GetFile();
    ComPtr<IDataset> workspace;
    RETURN_IF_FAILED(utilities->GetWorkspaceFromPath(BString(parent.GetPath(false)).get(), workspace.put()));
    const auto flag = workspace.query<IWorkspaceItemCatalogFlag>();
    RETURN_HR_IF(E_UNEXPECTED, !workspace.query<IWorkspace>() || !flag);
    VARIANT_BOOL keeps = VARIANT_FALSE;
    RETURN_IF_FAILED(flag->get_KeepsItemCatalog(&keeps));
    if (keeps == VARIANT_FALSE)
        return S_OK;
    const auto catalog = workspace.query<IWorkspaceItemCatalog>();
    RETURN_HR_IF_NULL(E_UNEXPECTED, catalog);
    ComPtr<IUnknown> item;
    RETURN_IF_FAILED(catalog->GetItemByRelativeName(BString(relativeName).get(), item.put()));
    ComPtr<IEnumWorkspaceItem> related;
    RETURN_IF_FAILED(catalog->GetRelatedItems(item.get(), kHeldItemsRelation, related.put()));
    while (related) {
        ComPtr<IUnknown> next;
        const HRESULT status = related->Next(next.put());
        RETURN_IF_FAILED(status);
        if (status != S_OK || !next)
            break;
        if (auto asElement = next.query<IDataElement>())
            RETURN_IF_FAILED(children->Add(asElement.get()));
    }
    return S_OK;
}

} // namespace

HRESULT GPUtilities::GetChildDataElements(IDataElement* element, IDataElementArray** children)
{
    RETURN_HR_IF(E_POINTER, !children);
    *children = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, element);
    return Boundary([&]() -> HRESULT {
        ComPtr<IDataElementArray> found;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DataElementArray, found));
        RETURN_HR_IF_NULL(E_FAIL, found);
        bool added = false;
        RETURN_IF_FAILED(AddOwnChildren(element, found.get(), added));
        BString path;
        if (!added && SUCCEEDED(element->get_CatalogPath(path.put())) && path.view().size() >= 2)
            RETURN_IF_FAILED(AddCatalogChildren(this, path.view(), found.get()));
        *children = found.detach();
        return S_OK;
    });
}

} // namespace kavo
