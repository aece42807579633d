// A copy of a spatial reference, made through its IClone.
#pragma once

#include "geometry/ISpatialReference.h"

namespace kavo {

// The out-argument is set to null first. A null source gives S_OK and null;
// a source without IClone E_NOINTERFACE; a failing Clone its status; a null
// clone E_FAIL; otherwise the status of asking the clone for
// ISpatialReference.
HRESULT CloneSpatialReference(ISpatialReference* source, ISpatialReference** copy);

} // namespace kavo
