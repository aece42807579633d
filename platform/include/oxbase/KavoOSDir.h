// The foundation library's folders of the operating system.
#pragma once

#include "com/types.h"

#include <string>

namespace KavoOSDir {

// The folder for a user's temporary data: the process's private folder
// (mode 0700, made on first use under the system's temporary directory),
// never the shared temporary directory itself.
HRESULT GetTempPathW(std::wstring& folder);

} // namespace KavoOSDir
