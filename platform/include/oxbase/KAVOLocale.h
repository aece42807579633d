// The foundation library's locale services.
#pragma once

#include "com/loader.h"

namespace KAVOLocale {

// The localized resource module of module, or null when there is none. This
// platform has no localized modules, so the answer is always null.
HMODULE LoadLocalizedRes(HMODULE module);

} // namespace KAVOLocale
