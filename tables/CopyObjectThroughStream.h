// A deep copy of an object that persists itself to a stream, for objects
// without a copy of their own.
#pragma once

#include "com/unknown.h"

namespace kavo {

// Saves the source (marking it clean) into a new memory stream and loads a
// new object of the source's class back from it, as IUnknown. E_INVALIDARG
// for a null source or one without IPersistStream (copy untouched then);
// else the first failing step's status, with none in copy.
HRESULT CopyObjectThroughStream(IUnknown* source, IUnknown** copy);

} // namespace kavo
