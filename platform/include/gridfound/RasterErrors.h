// The raster core's error chain: the failures of one thread's raster
// calls, oldest first, written to that thread's error information.
#pragma once

#include "com/unknown.h"

#include <string>
#include <vector>

namespace RasterUtil {

// One link of the thread's raster error chain.
struct ChainedError {
    HRESULT status;
    GUID source;
    std::wstring text;
};

// Adds a link to the calling thread's chain, its text (and, when given,
// the path after ": "), and sets the thread's error information to the
// chain's texts, one per line, with the source name; answers the status.
HRESULT ChainError(HRESULT status, REFGUID iid, const wchar_t* source, const wchar_t* text, const wchar_t* path);
// The same without a source name or path.
HRESULT ChainError(HRESULT status, REFGUID source, const wchar_t* text);
// Empties the calling thread's chain and clears its error information.
void ClearErrors() noexcept;
// The calling thread's chain, oldest first.
std::vector<ChainedError> ChainedErrors();

} // namespace RasterUtil
