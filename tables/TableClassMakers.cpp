#include "tables/TableClasses.h"

#include "tables/GPMultiValue.h"
#include "tables/GPMultiValueTypeName.h"
#include "tables/GPReport.h"
#include "tables/GPTableSchema.h"

namespace kavo {

ClassMaker GPMultiValueTypeNameClass() noexcept { return PlainClass<GPMultiValueTypeName>(); }
ClassMaker GPMultiValueClass() noexcept { return PlainClass<GPMultiValue>(); }
ClassMaker GPMultiValueTypeClass() noexcept { return PlainClass<GPMultiValueType>(); }
ClassMaker GPTableSchemaClass() noexcept { return PlainClass<GPTableSchema>(); }
ClassMaker GPReportTypeClass() noexcept { return PlainClass<GPReportType>(); }
ClassMaker GPReportClass() noexcept { return PlainClass<GPReport>(); }

} // namespace kavo
