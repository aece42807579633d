// The data elements a workspace of the geodatabase core lists itself: a
// face every workspace answers, made as a tear-off that holds the
// workspace. Its own element and the element of a table or feature class
// inside it come from the platform's filler; a raster of a raster folder
// gives its raster element.
#include "elemfound/IWorkspaceDataElements.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/RasterElements.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceFaces.h"

#include <string>

namespace platform::elemfound {
namespace {

HRESULT NewFiller(ComPtr<IDataElementBuilder>& filler)
{
    return CoCreateInstance(CLSID_DataElementBuilder, nullptr, CLSCTX_INPROC_SERVER, IDataElementBuilder::iid,
                            filler.put_void());
}

class WorkspaceDataElements final : public PlatformObject<IWorkspaceDataElements> {
public:
    explicit WorkspaceDataElements(IWorkspace* workspace) : workspace_(workspace) {}

    // Every other interface, IUnknown included, is the workspace's.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        if (riid == IWorkspaceDataElements::iid)
            return PlatformObject::QueryInterface(riid, ppv);
        return workspace_->QueryInterface(riid, ppv);
    }

    HRESULT GetWorkspaceElement(IDEBrowseOptions* options, IDataElement** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        ComPtr<IDataElementBuilder> filler;
        RETURN_IF_FAILED(NewFiller(filler));
        return filler->CreateDataElement(workspace_.get(), options, element);
    }

    HRESULT GetDataElements(IUnknown* source, IDEBrowseOptions* options, IDataElement** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        RETURN_HR_IF_NULL(E_POINTER, source);
        return kavo::Boundary([&]() -> HRESULT {
            // A raster's name is not opened here: its raster element reads
            // the file the name names in the workspace's folder.
            if (const auto datasetName = QueryAs<IDatasetName>(source)) {
                LONG type = 0;
                if (SUCCEEDED(datasetName->get_Type(&type)) && type == kavoDTRasterDataset) {
                    BString name;
                    RETURN_IF_FAILED(datasetName->get_Name(name.put()));
                    return RasterElementInFolder(name.view(), element);
                }
            }
            ComPtr<IUnknown> opened(source);
            if (!QueryAs<IDataset>(source)) {
                const auto name = QueryAs<IName>(source);
                RETURN_HR_IF_NULL(E_INVALIDARG, name);
                RETURN_IF_FAILED(name->Open(opened.put()));
                RETURN_HR_IF_NULL(E_FAIL, opened);
            }
            if (!QueryAs<ITable>(opened.get())) {
                const auto dataset = QueryAs<IDataset>(opened.get());
                RETURN_HR_IF_NULL(E_INVALIDARG, dataset);
                BString name;
                RETURN_IF_FAILED(dataset->get_Name(name.put()));
                return RasterElementInFolder(name.view(), element);
            }
            ComPtr<IDataElementBuilder> filler;
            RETURN_IF_FAILED(NewFiller(filler));
            return filler->CreateDataElement(opened.get(), options, element);
        });
    }

private:
    ~WorkspaceDataElements() override = default;

    HRESULT RasterElementInFolder(std::wstring_view name, IDataElement** element)
    {
        BString folder;
        RETURN_IF_FAILED(workspace_->get_PathName(folder.put()));
        return ::elemfound::CreateRasterElement(folder.str() + L"/" + std::wstring(name), element);
    }
    ComPtr<IWorkspace> workspace_;
};

HRESULT MakeFace(IWorkspace* workspace, void** face)
{
    *face = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, workspace);
    return kavo::Boundary([&] {
        *face = static_cast<IWorkspaceDataElements*>(new WorkspaceDataElements(workspace));
        return S_OK;
    });
}

const bool g_registered = SUCCEEDED(storefound::RegisterWorkspaceFace(IWorkspaceDataElements::iid, &MakeFace));

} // namespace
} // namespace platform::elemfound
