// The data layer steps that have nothing to act on yet: no data layers are
// made on this platform, so there are none to clean up, disconnect or put
// back, no standalone table of a map to find, and the refresh of the layers
// of outputs only clears the data layer option as it starts.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"

namespace kavo {

HRESULT GPUtilities::CleanUpDataLayers(LONG)
{
    return S_OK;
}

HRESULT GPUtilities::RefreshLayersOfOutputs(IUnknown*, LONG, IArray*, IStringArray*)
{
    options_.dataLayerOption = false;
    return S_OK;
}

HRESULT GPUtilities::DisconnectDataLayerEx(IUnknown*, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, LONG*,
                                           IArray** definitions, IStringArray** mapPaths)
{
    if (definitions)
        *definitions = nullptr;
    if (mapPaths)
        *mapPaths = nullptr;
    return S_OK;
}

HRESULT GPUtilities::ReleaseDataLayer(IUnknown*, VARIANT_BOOL, VARIANT_BOOL, LONG, IArray*, IStringArray*)
{
    return S_OK;
}

HRESULT GPUtilities::GetTableDisplayInfo(BSTR, IDataset** member, IUnknown** tableView)
{
    if (member)
        *member = nullptr;
    if (tableView)
        *tableView = nullptr;
    return E_FAIL;
}

} // namespace kavo
