// The creatable classes of the field mapping, field info and schema
// subsystem, as the class table reads them: one maker per class, defined in
// FieldClassMakers.cpp.
#pragma once

#include "server/ClassMaker.h"

namespace kavo {

ClassMaker GPFieldInfoClass() noexcept;
ClassMaker GPFieldInfoTypeClass() noexcept;
ClassMaker GPFieldInfoPropertyClass() noexcept;
ClassMaker GPFieldInfoDomainClass() noexcept;
ClassMaker GPFieldMappingClass() noexcept;
ClassMaker GPFieldMappingTypeClass() noexcept;
ClassMaker GPFieldMapClass() noexcept;
ClassMaker GPFeatureSchemaClass() noexcept;
ClassMaker GPTableSchemaClass() noexcept;
ClassMaker GPContainerSchemaClass() noexcept;

} // namespace kavo
