// The foundation library's locale: the locale the values read their
// separators and texts from.
#pragma once

#include "oxbase/KAVOLocale.h"

#include "com/types.h"

namespace KAVOLocale {

// The user's default locale identifier (GetUserDefaultLCID); tests set it
// with SetUserDefaultLocaleForTests (com/locale.h).
LCID GetLocale();

} // namespace KAVOLocale
