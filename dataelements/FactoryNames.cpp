// Workspaces opened through the factories for the names search: reused from
// the workspace cache where the factory's workspaces are costly to open,
// and the dataset name each factory looks up.
#include "dataelements/DEUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "toolrunner/StandardizeCatalogPath.h"

namespace kavo {
namespace {

constexpr GUID kShapefileFactory = MakeGuid("{A06ADB96-D95C-11D1-AA81-00C04FA33A15}");
// The factories whose workspaces always go through the workspace cache.
constexpr GUID kCachedFactories[] = {
    MakeGuid("{5297187B-FD2B-4A5F-8991-EB3F6F1CA502}"),
    MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}"),
};
constexpr LONG kRemoteDatabaseType = 2;

// The path lower-cased, then in its standard form.
std::wstring CacheKey(std::wstring_view path)
{
    BString in(FoldedText(path)), out;
    if (FAILED(GeoprocessingUtil::StandardizeCatalogPath(in.get(), out.put(), true)))
        return std::wstring(in.view());
    return std::wstring(out.view());
}

} // namespace

HRESULT DEUtilities::OpenWorkspaceThroughFactory(IWorkspaceFactory* factory, std::wstring_view path,
                                                 IWorkspace** workspace)
{
    RETURN_HR_IF(E_POINTER, !factory || !workspace);
    *workspace = nullptr;
    return Boundary([&]() -> HRESULT {
        BString text(path);
        LONG type = -1;
        factory->get_WorkspaceType(&type);
        bool cached = type == kRemoteDatabaseType;
        for (const GUID& clsid : kCachedFactories)
            cached = cached || FactoryHasClass(factory, clsid);
        if (!cached)
            return factory->OpenFromFile(text.get(), 0, workspace);

        const std::wstring key = CacheKey(path);
        if (const ComPtr<IUnknown>* found = openWorkspaceCache_.Find(key); found && *found)
            if (auto opened = found->query<IWorkspace>())
                return opened.copy_to(workspace);
        const HRESULT hr = factory->OpenFromFile(text.get(), 0, workspace);
        if (SUCCEEDED(hr) && *workspace && !Answers(*workspace, IID_UncachedWorkspace) && !runningInVyn_)
            openWorkspaceCache_.Set(key, ComPtr<IUnknown>(*workspace));
        return hr;
    });
}

std::wstring DEUtilities::GetDatasetNameForFactory(IWorkspaceFactory* factory, std::wstring_view name)
{
    if (!factory || !FactoryHasClass(factory, kShapefileFactory))
        return std::wstring(name);
    const std::wstring extension = GPCatalogPath(name).GetExtension(false);
    for (const wchar_t* dropped : {L"shp", L"dbf", L"nd"})
        if (EqualsNoCase(extension, dropped))
            return FileSystemPath(name).GetBaseName();
    return std::wstring(name);
}

} // namespace kavo
