#include "fields/FieldClasses.h"

#include "fields/GPContainerSchema.h"
#include "fields/GPFeatureSchema.h"
#include "fields/GPFieldInfo.h"
#include "fields/GPFieldInfoDomain.h"
#include "fields/GPFieldInfoProperty.h"

namespace kavo {

ClassMaker GPFieldInfoClass() noexcept { return PlainClass<GPFieldInfo>(); }
ClassMaker GPFieldInfoTypeClass() noexcept { return PlainClass<GPFieldInfoType>(); }
ClassMaker GPFieldInfoPropertyClass() noexcept { return PlainClass<GPFieldInfoProperty>(); }
ClassMaker GPFieldInfoDomainClass() noexcept { return PlainClass<GPFieldInfoDomain>(); }
ClassMaker GPFeatureSchemaClass() noexcept { return PlainClass<GPFeatureSchema>(); }
ClassMaker GPContainerSchemaClass() noexcept { return PlainClass<GPContainerSchema>(); }

} // namespace kavo
