// What the platform's other stand-ins may ask of this core's tables beyond
// their interfaces.
#pragma once

#include "com/types.h"

struct IUnknown;

namespace storefound {

// Whether the table's data source reports a fast spatial filter (a spatial
// index over its shapes). E_INVALIDARG for an object that is no table of
// this core, STOREFOUND_E_WRONG_THREAD off the thread that opened it.
HRESULT HasSpatialIndex(IUnknown* table, bool& hasIndex) noexcept;

} // namespace storefound
