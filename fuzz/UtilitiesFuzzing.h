// The utilities object and its data element utilities for targets that
// drive the utilities object alone: both per-thread singletons, registered
// with the platform once.
#pragma once

#include "dataelements/DEUtilities.h"
#include "server/ClassFactory.h"
#include "utilities/core/GPUtilities.h"

#include "com/activation.h"

namespace utilitiesfuzzing {

inline void InstallUtilitiesClasses()
{
    static const bool installed = [] {
        IClassFactory* elements = new kavo::SingletonClassFactory<kavo::DEUtilities>();
        IClassFactory* utilities = new kavo::SingletonClassFactory<kavo::GPUtilities>();
        CoRegisterPlatformClass(CLSID_DEUtilities, elements);
        CoRegisterPlatformClass(CLSID_GPUtilities, utilities);
        elements->Release();
        utilities->Release();
        return true;
    }();
    (void)installed;
}

} // namespace utilitiesfuzzing
