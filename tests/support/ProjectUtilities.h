// The classes the thread's utilities object works with over the host's
// project, installed for a test: the settings key, the value classes, the
// data type factory, the data element utilities, the repository wrapper and
// the utilities object itself.
#pragma once

#include "oxbase/ArrayObject.h"
#include "oxbase/StringArrayObject.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueClasses.h"
#include "utilities/core/GPUtilities.h"

namespace kavo::testing {

class ProjectUtilitiesClasses {
public:
    ProjectUtilitiesClasses();
    ProjectUtilitiesClasses(const ProjectUtilitiesClasses&) = delete;
    ProjectUtilitiesClasses& operator=(const ProjectUtilitiesClasses&) = delete;

    // The calling thread's utilities object.
    static ComPtr<GPUtilities> Object();
    // The same, with the context path and name of a map.
    static ComPtr<GPUtilities> ObjectOfMap(const wchar_t* path, const wchar_t* name);

private:
    ScopedUtilitiesSettings settings_;
    ScopedValueClasses values_;
    ScopedClass factory_;
    ScopedClass dataElements_;
    ScopedClass wrapper_;
    ScopedClass utilities_;
};

// The context map's members as the object collects them over the
// repository, which stands in for its current repository during the call.
struct ContextMapMembers {
    HRESULT status = E_FAIL;
    ComPtr<IArray> members;
    ComPtr<IStringArray> contexts;
    ComPtr<IStringArray> paths;
};
ContextMapMembers CollectOver(GPUtilities* object, IUnknown* repository);

} // namespace kavo::testing
