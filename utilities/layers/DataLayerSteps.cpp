// The data layer steps that have nothing to act on yet: no data layers are
// made on this platform, so there are none to clean up, and the refresh of
// the layers of outputs only clears the data layer option as it starts.
#include "utilities/core/GPUtilities.h"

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

} // namespace kavo
