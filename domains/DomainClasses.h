// The creatable classes of the domains, as the class table reads them: one
// maker per class, defined in DomainClassMakers.cpp.
#pragma once

#include "server/ClassMaker.h"

namespace kavo {

ClassMaker GPCodedValueDomainClass() noexcept;
ClassMaker GPCodedValueDomainPropertyClass() noexcept;
ClassMaker GPRangeDomainClass() noexcept;
ClassMaker GPCompositeDomainClass() noexcept;
ClassMaker GPNumericDomainClass() noexcept;

} // namespace kavo
