#include "domains/DomainClasses.h"

#include "domains/GPCodedValueDomain.h"
#include "domains/GPFieldDomain.h"
#include "domains/GPFileDomain.h"

namespace kavo {

ClassMaker GPCodedValueDomainClass() noexcept { return PlainClass<GPCodedValueDomain>(); }
ClassMaker GPCodedValueDomainPropertyClass() noexcept { return PlainClass<GPCodedValueDomainProperty>(); }
ClassMaker GPFileDomainClass() noexcept { return PlainClass<GPFileDomain>(); }
ClassMaker GPFieldDomainClass() noexcept { return PlainClass<GPFieldDomain>(); }
ClassMaker GPFieldChoiceListClass() noexcept { return PlainClass<GPFieldChoiceList>(); }

} // namespace kavo
