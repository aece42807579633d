#include "fields/FieldClasses.h"

#include "fields/GPFieldInfo.h"
#include "fields/GPFieldInfoDomain.h"
#include "fields/GPFieldInfoProperty.h"

namespace kavo {

ClassMaker GPFieldInfoClass() noexcept { return PlainClass<GPFieldInfo>(); }
ClassMaker GPFieldInfoTypeClass() noexcept { return PlainClass<GPFieldInfoType>(); }
ClassMaker GPFieldInfoPropertyClass() noexcept { return PlainClass<GPFieldInfoProperty>(); }
ClassMaker GPFieldInfoDomainClass() noexcept { return PlainClass<GPFieldInfoDomain>(); }

} // namespace kavo
