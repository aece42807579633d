// The utilities object of a host command that works on the open project
// (--project): the thread's object set to the project's repository.
#pragma once

#include "com/com_ptr.h"

#include <cstdio>

struct IGPUtilitiesImpl;

namespace host {

// Null after saying on err that the command needs a project, or that the
// utilities object cannot be had.
ComPtr<IGPUtilitiesImpl> ProjectUtilities(const char* command, std::FILE* err);

} // namespace host
