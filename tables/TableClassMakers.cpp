#include "tables/TableClasses.h"

#include "tables/GPMultiValue.h"
#include "tables/GPMultiValueTypeName.h"
#include "tables/GPPairwiseWeightsTable.h"
#include "tables/GPRecordSet.h"

namespace kavo {

ClassMaker GPMultiValueTypeNameClass() noexcept { return PlainClass<GPMultiValueTypeName>(); }
ClassMaker GPMultiValueClass() noexcept { return PlainClass<GPMultiValue>(); }
ClassMaker GPMultiValueTypeClass() noexcept { return PlainClass<GPMultiValueType>(); }
ClassMaker GPPairwiseWeightsTableClass() noexcept { return PlainClass<GPPairwiseWeightsTable>(); }
ClassMaker GPPairwiseWeightsTableTypeClass() noexcept { return PlainClass<GPPairwiseWeightsTableType>(); }
ClassMaker GPRecordSetClass() noexcept { return PlainClass<GPRecordSet>(); }
ClassMaker GPRecordSetTypeClass() noexcept { return PlainClass<GPRecordSetType>(); }

} // namespace kavo
