#include "domains/DomainClasses.h"

#include "domains/GPCodedValueDomain.h"
#include "domains/GPCompositeDomain.h"
#include "domains/GPNumericDomain.h"
#include "domains/GPRangeDomain.h"

namespace kavo {

ClassMaker GPCodedValueDomainClass() noexcept { return PlainClass<GPCodedValueDomain>(); }
ClassMaker GPCodedValueDomainPropertyClass() noexcept { return PlainClass<GPCodedValueDomainProperty>(); }
ClassMaker GPRangeDomainClass() noexcept { return PlainClass<GPRangeDomain>(); }
ClassMaker GPCompositeDomainClass() noexcept { return PlainClass<GPCompositeDomain>(); }
ClassMaker GPNumericDomainClass() noexcept { return PlainClass<GPNumericDomain>(); }

} // namespace kavo
