// The utilities object and its data element utilities for targets that
// drive the utilities object alone: both per-thread singletons, registered
// with the platform once.
#pragma once

#include "ClassRegistration.h"
#include "dataelements/DEUtilities.h"
#include "server/ClassFactory.h"
#include "utilities/core/GPUtilities.h"

#include "com/activation.h"

namespace utilitiesfuzzing {

inline void InstallUtilitiesClasses()
{
    static const bool installed = [] {
        fuzztarget::RegisterClasses({{&CLSID_DEUtilities, new kavo::SingletonClassFactory<kavo::DEUtilities>()},
                                     {&CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>()}});
        return true;
    }();
    (void)installed;
}

} // namespace utilitiesfuzzing
