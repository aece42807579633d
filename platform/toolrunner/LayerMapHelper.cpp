/*
 * Finds a map by name and answers questions about it. OpenMap searches the host's project first,
 * then a project file named in the text, and keeps the result in map_. The getters read from map_
 * and return E_UNEXPECTED while it is empty; CloseMap empties it.
 */
#include "toolrunner/LayerMapHelper.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/BString.h"

#include <string>

namespace {

// The map of that name among the project's maps, or none.
ComPtr<ICIMProjectItem> MapNamed(IVirtualCIMRepository* project, std::wstring_view name)
{
    // A null project counts as one without maps, so callers can pass a failed query straight in.
    ComPtr<IEnumCIMProjectItem> maps;
    if (!project || FAILED(project->GetItems(kCIMItemKindMap, maps.put())) || !maps)
        return {};
    for (;;) {
        ComPtr<ICIMProjectItem> item;
        // A failing Next ends the search just as the end of the list does. If two maps share a
        // name, the first wins.
        if (maps->Next(item.put()) != S_OK || !item)
            return {};
        BString itemName;
        if (SUCCEEDED(item->get_Name(itemName.put())) && kavo::EqualsNoCase(itemName.view(), name))
            return item;
    }
}

bool IsProjectFilePath(std::wstring_view path)
{
    // Text that ends in a separator is refused even when the extension fits.
    const std::wstring extension = GPCatalogPath(path).GetExtension(true);
    return !extension.empty() && kavo::EqualsNoCase(extension, kProjectFileExtension) && !path.ends_with(L'\\') &&
           !path.ends_with(L'/');
}

} // namespace

HRESULT LayerMapHelperClass::OpenMap(BSTR text)
{
    // Dropped before the search, so a failed OpenMap doesn't leave the previous map in use.
    map_.reset();
    return kavo::Boundary([&]() -> HRESULT {
        // SysStringLen gives 0 for a null BSTR, so null text is looked up as an empty name.
        const std::wstring_view asked(text ? text : L"", SysStringLen(text));
        ComPtr<IVirtualCIMRepository> host;
        if (SUCCEEDED(docmodel::GetHostProject(host.put())) && host) {
            map_ = MapNamed(host.get(), asked);
            if (map_)
                return S_OK;
        }
        // No host map has the whole text as its name, so it is now read as a project file's path
        // followed by a map name.
        const GPCatalogPath path(asked);
        const std::wstring project = path.GetPath(false);
        // S_FALSE says that the text names no map; failures to open the project come back as
        // errors.
        if (!IsProjectFilePath(project) || path.GetFile().empty())
            return S_FALSE;
        ComPtr<ICIMProjectRepository> repository;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_CIMRepository, nullptr, CLSCTX_INPROC_SERVER,
                                          ICIMProjectRepository::iid, repository.put_void()));
        RETURN_IF_FAILED(repository->OpenProject(BString(project).get(), 0));
        map_ = MapNamed(repository.query<IVirtualCIMRepository>().get(), path.GetFile());
        return map_ ? S_OK : S_FALSE;
    });
}

HRESULT LayerMapHelperClass::GetMapType(kavoCIMMapType* type)
{
    RETURN_IF_NULL_OUT(type);
    RETURN_HR_IF(E_UNEXPECTED, !map_);
    // Read into a local first, so the caller's value changes only on success.
    LONG read = 0;
    RETURN_IF_FAILED(map_->get_MapType(&read));
    *type = static_cast<kavoCIMMapType>(read);
    return S_OK;
}

HRESULT LayerMapHelperClass::GetMapViewingMode(kavoCIMMapViewingMode* mode)
{
    RETURN_IF_NULL_OUT(mode);
    RETURN_HR_IF(E_UNEXPECTED, !map_);
    LONG read = 0;
    RETURN_IF_FAILED(map_->get_ViewingMode(&read));
    *mode = static_cast<kavoCIMMapViewingMode>(read);
    return S_OK;
}

HRESULT LayerMapHelperClass::CloseMap(kavoTerrixVersion)
{
    // Succeeds without an open map too, and the version argument has no effect.
    map_.reset();
    return S_OK;
}
