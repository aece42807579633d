/*
 * Registers the classes behind the utilities object and hands tests the concrete object. Object
 * and ObjectOfMap create it through CLSID_GPUtilities, which a living ProjectUtilitiesClasses
 * provides; CollectOver then runs on such an object.
 */
#include "support/ProjectUtilities.h"

#include "dataelements/DEUtilities.h"
#include "framework/GPDataTypeFactory.h"
#include "oxbase/BString.h"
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
    // The cast reaches members outside the interface, such as State(); it gives null if creation
    // failed or another class is registered.
    return ComPtr<GPUtilities>(dynamic_cast<GPUtilities*>(face.get()));
}

ComPtr<GPUtilities> ProjectUtilitiesClasses::ObjectOfMap(const wchar_t* path, const wchar_t* name)
{
    auto object = Object();
    EXPECT_EQ(S_OK, object->put_ContextPath(BString(path).get()));
    EXPECT_EQ(S_OK, object->put_ContextName(BString(name).get()));
    return object;
}

ContextMapMembers CollectOver(GPUtilities* object, IUnknown* repository)
{
    ContextMapMembers collected;
    // This reference keeps the earlier repository alive while another takes its place. The status
    // is returned unasserted, so that tests can expect failures.
    const ComPtr<IUnknown> saved = object->State().currentRepository;
    object->State().currentRepository = ComPtr<IUnknown>(repository);
    collected.status =
        object->CollectContextMapMembers(collected.members.put(), collected.contexts.put(), collected.paths.put());
    object->State().currentRepository = saved;
    return collected;
}

} // namespace kavo::testing
