#include "dataelements/DataElementClasses.h"

#include "dataelements/DEUtilities.h"
#include "dataelements/DataElementDomain.h"

namespace kavo {

ClassMaker DataElementDomainClass() noexcept { return PlainClass<DataElementDomain>(); }
ClassMaker DEUtilitiesClass() noexcept { return SingletonClass<DEUtilities>(); }

} // namespace kavo
