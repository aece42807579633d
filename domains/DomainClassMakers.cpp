#include "domains/DomainClasses.h"

#include "domains/GPCodedValueDomain.h"

namespace kavo {

ClassMaker GPCodedValueDomainClass() noexcept { return PlainClass<GPCodedValueDomain>(); }
ClassMaker GPCodedValueDomainPropertyClass() noexcept { return PlainClass<GPCodedValueDomainProperty>(); }

} // namespace kavo
