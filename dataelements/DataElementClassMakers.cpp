#include "dataelements/DataElementClasses.h"

#include "dataelements/DataElementDomain.h"

namespace kavo {

ClassMaker DataElementDomainClass() noexcept { return PlainClass<DataElementDomain>(); }

} // namespace kavo
