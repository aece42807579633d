// The raster core's error chain: the texts of the failures of one thread's
// raster calls, newest last, written to that thread's error information.
#pragma once

#include "com/unknown.h"

namespace RasterUtil {

// Adds the text (and, when given, the path after ": ") to the calling
// thread's chain and sets the thread's error information to the chain,
// with the source and the interface's identifier; answers the status.
HRESULT ChainError(HRESULT status, REFGUID iid, const wchar_t* source, const wchar_t* text, const wchar_t* path);
// Empties the calling thread's chain and clears its error information.
void ClearErrors();

} // namespace RasterUtil
