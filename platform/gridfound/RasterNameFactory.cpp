/*
 * Turns a file path into a raster dataset name object without looking at the disk. Both create
 * methods take the same route: the path is split at its last separator, the folder goes into a new
 * workspace name, and the file part goes into a new dataset name that refers to that workspace
 * name. Web addresses, and paths without both a separator and a file part, are refused before any
 * object is created.
 */
#include "gridfound/RasterNameFactory.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/files.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"

#include <string>

namespace {

class RasterNameFactory final : public platform::PlatformObject<IRasterNameFactory> {
public:
    HRESULT CreateRasterDatasetName(BSTR path, IName** name) override { return MakeName(path, name); }
    HRESULT CreateRasterName(BSTR path, IName** name) override { return MakeName(path, name); }

private:
    static HRESULT MakeName(BSTR path, IName** name)
    {
        CLEAR_OUT_OR_RETURN(name);
        const std::wstring_view text = BstrView(path);
        RETURN_HR_IF(E_INVALIDARG, text.empty() || PathIsURLW(path) || kavo::StartsWithNoCase(text, L"http:") ||
                                       kavo::StartsWithNoCase(text, L"https:"));
        const std::size_t separator = text.find_last_of(L"\\/");
        RETURN_HR_IF(E_INVALIDARG, separator == std::wstring_view::npos || separator + 1 == text.size());
        return kavo::Boundary([&]() -> HRESULT {
            // The separator is dropped from the folder unless it is the first character:
            // "/data/a.tif" gives "/data" and "a.tif", while "/a.tif" gives "/" and "a.tif", not
            // an empty folder.
            const std::wstring folder(text.substr(0, separator == 0 ? 1 : separator));
            const std::wstring file(text.substr(separator + 1));
            ComPtr<IWorkspaceName> workspace;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_WorkspaceName, workspace));
            RETURN_IF_FAILED(workspace->put_PathName(BString(folder).get()));
            RETURN_IF_FAILED(
                workspace->put_WorkspaceFactoryProgID(BString(L"kavoDataSourcesRaster.RasterWorkspaceFactory").get()));
            ComPtr<IName> made;
            // Held locally until the last property is set, so a failure on the way releases the
            // half-built name and the caller's pointer stays null.
            RETURN_IF_FAILED(OxCreateInstance(CLSID_RasterDatasetName, made));
            auto dataset = made.query<IDatasetName>();
            RETURN_HR_IF_NULL(E_FAIL, dataset);
            RETURN_IF_FAILED(dataset->put_Name(BString(file).get()));
            RETURN_IF_FAILED(dataset->put_Category(BString(L"Raster Dataset").get()));
            RETURN_IF_FAILED(dataset->putref_WorkspaceName(workspace.get()));
            *name = made.detach();
            return S_OK;
        });
    }
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterNameFactory, &platform::CreatePlatformObject<RasterNameFactory>));

} // namespace
