// The creatable classes of the data element subsystem, as the class table
// reads them: one maker per class, defined in DataElementClassMakers.cpp.
#pragma once

#include "server/ClassMaker.h"

namespace kavo {

ClassMaker DataElementDomainClass() noexcept;
ClassMaker DETypeClass() noexcept;
ClassMaker COMDEDatasetTypeClass() noexcept;
ClassMaker COMDEGeoDatasetTypeClass() noexcept;
ClassMaker DEUtilitiesClass() noexcept;

} // namespace kavo
