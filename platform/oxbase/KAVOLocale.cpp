/*
 * LoadLocalizedRes ignores the module it is given and answers null, so callers get no separate
 * resource module.
 */
#include "oxbase/KAVOLocale.h"

namespace KAVOLocale {

HMODULE LoadLocalizedRes(HMODULE)
{
    return nullptr;
}

} // namespace KAVOLocale
