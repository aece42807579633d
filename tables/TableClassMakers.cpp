#include "tables/TableClasses.h"

#include "tables/GPPairwiseWeightsTable.h"

namespace kavo {

ClassMaker GPPairwiseWeightsTableClass() noexcept { return PlainClass<GPPairwiseWeightsTable>(); }
ClassMaker GPPairwiseWeightsTableTypeClass() noexcept { return PlainClass<GPPairwiseWeightsTableType>(); }

} // namespace kavo
