/*
 * Forwards the utilities object's chart load and save calls to the free functions of GraphStore,
 * and answers a graph request from a file with null and S_FALSE.
 */
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "utilities/core/GraphStore.h"

namespace kavo {

HRESULT GPUtilities::CreateGraphFromFile(BSTR, IGPGraph** graph)
{
    CLEAR_OUT_OR_RETURN(graph);
    return S_FALSE;
}

HRESULT GPUtilities::LoadGraph(VARIANT serialized, IUnknown** graphObject)
{
    return LoadGraphObject(serialized, graphObject);
}

HRESULT GPUtilities::SaveGraph(IUnknown* graphObject, VARIANT* serialized)
{
    return SaveGraphObject(graphObject, serialized);
}

} // namespace kavo
