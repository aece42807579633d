/*
 * The locale is the user's default, asked for anew on each call.
 */
#include "oxbase/Locale.h"

#include "com/locale.h"

namespace KAVOLocale {

LCID GetLocale()
{
    return GetUserDefaultLCID();
}

} // namespace KAVOLocale
