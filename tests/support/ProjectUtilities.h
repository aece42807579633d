// The classes the thread's utilities object works with over the host's
// project, installed for a test: the settings key, the value classes, the
// data type factory, the data element utilities, the repository wrapper and
// the utilities object itself.
#pragma once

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

private:
    ScopedUtilitiesSettings settings_;
    ScopedValueClasses values_;
    ScopedClass factory_;
    ScopedClass dataElements_;
    ScopedClass wrapper_;
    ScopedClass utilities_;
};

} // namespace kavo::testing
