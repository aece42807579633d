/*
 * Ties each maker function to a concrete type by instantiating PlainClass with it, so the class
 * definitions are needed here while the header gets by with ClassMaker alone. The functions take
 * no arguments, keep no state of their own and can be called in any order. A further class needs
 * its include and definition here and its declaration in the header.
 */
#include "fields/FieldClasses.h"

#include "fields/GPContainerSchema.h"
#include "fields/GPFeatureSchema.h"
#include "fields/GPFieldInfo.h"
#include "fields/GPFieldInfoDomain.h"
#include "fields/GPFieldInfoProperty.h"
#include "fields/GPFieldMap.h"
#include "fields/GPFieldMapping.h"
#include "fields/GPFieldMappingType.h"
#include "fields/GPTableSchema.h"

namespace kavo {

ClassMaker GPFieldInfoClass() noexcept { return PlainClass<GPFieldInfo>(); }
ClassMaker GPFieldInfoTypeClass() noexcept { return PlainClass<GPFieldInfoType>(); }
ClassMaker GPFieldInfoPropertyClass() noexcept { return PlainClass<GPFieldInfoProperty>(); }
ClassMaker GPFieldInfoDomainClass() noexcept { return PlainClass<GPFieldInfoDomain>(); }
ClassMaker GPFieldMappingClass() noexcept { return PlainClass<GPFieldMapping>(); }
ClassMaker GPFieldMappingTypeClass() noexcept { return PlainClass<GPFieldMappingType>(); }
ClassMaker GPFieldMapClass() noexcept { return PlainClass<GPFieldMap>(); }
ClassMaker GPFeatureSchemaClass() noexcept { return PlainClass<GPFeatureSchema>(); }
ClassMaker GPTableSchemaClass() noexcept { return PlainClass<GPTableSchema>(); }
ClassMaker GPContainerSchemaClass() noexcept { return PlainClass<GPContainerSchema>(); }

} // namespace kavo
