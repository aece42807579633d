#include "support/ProjectUtilities.h"

#include "dataelements/DEUtilities.h"
#include "framework/GPDataTypeFactory.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "utilities/core/GPCIMRepository.h"

#include <gtest/gtest.h>

namespace kavo::testing {

ProjectUtilitiesClasses::ProjectUtilitiesClasses()
    : factory_(CLSID_GPDataTypeFactory, new SingletonClassFactory<GPDataTypeFactory>()),
      dataElements_(CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()),
      wrapper_(CLSID_GPCIMRepository, ScopedClass::Plain<GPCIMRepository>()),
      utilities_(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>())
{
}

ComPtr<GPUtilities> ProjectUtilitiesClasses::Object()
{
    ComPtr<IGPUtilitiesImpl> face;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, face));
    return ComPtr<GPUtilities>(dynamic_cast<GPUtilities*>(face.get()));
}

} // namespace kavo::testing
