// The extent and spatial reference a copy of one of the platform's elements
// holds: a copy shares the objects its source held until it makes its own.
#pragma once

#include "com/unknown.h"

struct IDataElement;

namespace platform::elemfound {

// Makes the element's own copies of the extent and spatial reference it
// still shares with the element it was copied from, without making the
// ones it holds as a box and a definition; S_OK when it shares none.
// E_NOINTERFACE for an element of another library, whose objects the
// caller compares itself.
HRESULT OwnGeoCopies(IDataElement* element);

} // namespace platform::elemfound
