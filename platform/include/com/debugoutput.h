// The debug output channel. Lines written to it are kept in one capture per
// process, which tests read and empty.
#pragma once

#include "com/types.h"

#include <string>

extern "C" {

// Appends the text to the process's debug output; a null text writes nothing.
void OutputDebugStringW(LPCWSTR text);

} // extern "C"

namespace platform {

// Everything written since the capture was last taken, and an empty capture
// afterwards.
std::wstring TakeDebugOutput();

} // namespace platform
