#include "tables/TableClasses.h"

#include "tables/GPMultiValue.h"
#include "tables/GPMultiValueTypeName.h"
#include "tables/GPPairwiseWeightsTable.h"
#include "tables/GPRecordSet.h"
#include "tables/GPReport.h"
#include "tables/GPTableSchema.h"

namespace kavo {

ClassMaker GPMultiValueTypeNameClass() noexcept { return PlainClass<GPMultiValueTypeName>(); }
ClassMaker GPMultiValueClass() noexcept { return PlainClass<GPMultiValue>(); }
ClassMaker GPMultiValueTypeClass() noexcept { return PlainClass<GPMultiValueType>(); }
ClassMaker GPPairwiseWeightsTableClass() noexcept { return PlainClass<GPPairwiseWeightsTable>(); }
ClassMaker GPPairwiseWeightsTableTypeClass() noexcept { return PlainClass<GPPairwiseWeightsTableType>(); }
ClassMaker GPRecordSetClass() noexcept { return PlainClass<GPRecordSet>(); }
ClassMaker GPRecordSetTypeClass() noexcept { return PlainClass<GPRecordSetType>(); }
ClassMaker GPTableSchemaClass() noexcept { return PlainClass<GPTableSchema>(); }
ClassMaker GPReportTypeClass() noexcept { return PlainClass<GPReportType>(); }
ClassMaker GPReportClass() noexcept { return PlainClass<GPReport>(); }

} // namespace kavo
