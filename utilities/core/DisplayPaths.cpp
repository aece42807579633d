// Display paths of the data behind map members and data layers.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "viewfound/MapEngine.h"

namespace kavo {
namespace {

// Walks the layer containers below object, building each one's path from
// the prefix. Nothing along the walk selects a result, so every container
// answers S_FALSE and the walk ends having written nothing.
HRESULT WalkDisplayContainers(BSTR text, const std::wstring& prefix, IUnknown* object, int depth)
{
    auto container = QueryAs<IMELayerContainer>(object);
    // Containers nest as deep as the project that holds them; the walk
    // stops where a hostile one would recurse without end.
    if (!container || depth > 64)
        return S_FALSE;
    std::wstring path = prefix;
    if (!prefix.empty()) {
        BString name;
        if (auto dataset = QueryAs<IDataset>(object))
            (void)dataset->get_Name(name.put());
        path.append(L"\\").append(name.view());
    }
    LONG count = 0;
    if (FAILED(container->get_LayerCount(&count)))
        return S_FALSE;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        if (FAILED(container->get_Layer(i, child.put())) || !QueryAs<IMELayerContainer>(child.get()) ||
            !QueryAs<IDataset>(child.get()))
            continue;
        if (WalkDisplayContainers(text, path, child.get(), depth + 1) == S_OK)
            return S_OK;
    }
    return S_FALSE;
}

} // namespace

HRESULT GPUtilities::GetDisplayInfoForPaths(BSTR text, BSTR prefix, IUnknown* object, IUnknown** result,
                                            IUnknown** second)
{
    CLEAR_OUT_OR_RETURN(result);
    if (second)
        *second = nullptr;
    RETURN_HR_IF(S_FALSE, !object);
    return Boundary([&] {
        return WalkDisplayContainers(text, std::wstring(BString(prefix, SysStringLen(prefix)).view()), object, 0);
    });
}

} // namespace kavo
