// The stored form of a chart, as the utilities object's graph service keeps
// it in a graph data table's metadata: the chart saved in the foundation
// object form, without its series' data, as bytes in a VARIANT.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

namespace kavo {

// The stored form of the chart: every series' data set aside, the chart
// copied through a memory stream, the data given back (the chart is left as
// it was), the copy cleared of its data ("CLEAR_DATA") and saved. A null
// graph, or one that is no chart, stores nothing and answers S_FALSE;
// E_POINTER for a null out.
HRESULT SaveGraphObject(IUnknown* graph, VARIANT* stored);

// The chart read back from a stored form; only the two chart classes are
// read. E_POINTER for a null out; a VARIANT that holds no bytes gives
// E_INVALIDARG; a load failure is passed on.
HRESULT LoadGraphObject(const VARIANT& stored, IUnknown** graph);

} // namespace kavo
