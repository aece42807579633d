#include "domains/DomainClasses.h"

#include "domains/GPCodedValueDomain.h"
#include "domains/GPRouteMeasureEventProperties.h"

namespace kavo {

ClassMaker GPCodedValueDomainClass() noexcept { return PlainClass<GPCodedValueDomain>(); }
ClassMaker GPCodedValueDomainPropertyClass() noexcept { return PlainClass<GPCodedValueDomainProperty>(); }
ClassMaker GPRouteMeasureEventPropertiesClass() noexcept { return PlainClass<GPRouteMeasureEventProperties>(); }
ClassMaker GPRouteMeasureEventPropertiesTypeClass() noexcept
{
    return PlainClass<GPRouteMeasureEventPropertiesType>();
}

} // namespace kavo
