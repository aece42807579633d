// A deep copy of any object that persists itself to a stream: the object's
// own Save into a memory stream, and a new object of its class loaded back
// from it. Shared by the values that hold objects without a copy of their
// own (layer descriptions, edit templates) and by the utilities object.
#pragma once

#include "com/unknown.h"

namespace kavo {

// E_INVALIDARG, copy untouched, for a null source or one that answers
// neither IPersistStream nor the foundation's stream persistence face;
// otherwise the copy is cleared first and the status of the memory stream,
// the save or the load is the result. The source's changed mark stays as
// it was: copying is not saving.
HRESULT CopyObjectThroughStream(IUnknown* source, IUnknown** copy);

} // namespace kavo
