#include "tables/TableClasses.h"

#include "tables/GPMultiValue.h"
#include "tables/GPMultiValueTypeName.h"

namespace kavo {

ClassMaker GPMultiValueTypeNameClass() noexcept { return PlainClass<GPMultiValueTypeName>(); }
ClassMaker GPMultiValueClass() noexcept { return PlainClass<GPMultiValue>(); }
ClassMaker GPMultiValueTypeClass() noexcept { return PlainClass<GPMultiValueType>(); }

} // namespace kavo
