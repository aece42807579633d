// The classes the layer support fuzz targets install for the whole run:
// the layer classes and the per-thread objects that make layer values of
// map layers (the field info, the data element utilities, the utilities
// object and the data type factory).
#pragma once

#include "ClassRegistration.h"
#include "LayerFuzzing.h"

#include "com/activation.h"
#include "dataelements/DEUtilities.h"
#include "fields/GPFieldInfo.h"
#include "framework/GPDataTypeFactory.h"
#include "server/ClassFactory.h"
#include "utilities/core/GPUtilities.h"

namespace layerfuzzing {

inline void InstallLayerSupportClasses()
{
    static const bool installed = [] {
        InstallLayerClasses();
        fuzztarget::RegisterClasses({
            {&CLSID_GPFieldInfo, new kavo::ClassFactory<kavo::GPFieldInfo>()},
            {&CLSID_DEUtilities, new kavo::SingletonClassFactory<kavo::DEUtilities>()},
            {&CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>()},
            {&CLSID_GPDataTypeFactory, new kavo::SingletonClassFactory<kavo::GPDataTypeFactory>()},
        });
        return true;
    }();
    (void)installed;
}

} // namespace layerfuzzing
