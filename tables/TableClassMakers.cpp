/*
 * Gives out one ClassMaker for each table-like class of the toolset: multivalues, value tables,
 * record sets, reports, key values and graphs, with their data types and type names. Each function
 * takes no arguments and passes its class as the template argument to PlainClass, returning the
 * result unchanged. The functions keep no state here and don't call each other, so they can be
 * called in any order. The concrete class headers are included here, so a caller needs only the
 * function and ClassMaker.
 */
#include "tables/TableClasses.h"

#include "tables/GPFeatureRecordSetLayer.h"
#include "tables/GPGraph.h"
#include "tables/GPGraphDataTable.h"
#include "tables/GPKeyValue.h"
#include "tables/GPKeyValueTypeName.h"
#include "tables/GPMultiValue.h"
#include "tables/GPMultiValueTypeName.h"
#include "tables/GPPairwiseWeightsTable.h"
#include "tables/GPRecordSet.h"
#include "tables/GPReport.h"
#include "tables/GPSubtypeTable.h"
#include "tables/GPTableView.h"
#include "tables/GPValueTable.h"
#include "tables/GPValueTableTypeName.h"

namespace kavo {

// All these functions return the same ClassMaker type, so the compiler can't notice a wrong
// template argument: the class between the angle brackets must be matched to the function name by
// hand.
ClassMaker GPMultiValueTypeNameClass() noexcept { return PlainClass<GPMultiValueTypeName>(); }
ClassMaker GPMultiValueClass() noexcept { return PlainClass<GPMultiValue>(); }
ClassMaker GPMultiValueTypeClass() noexcept { return PlainClass<GPMultiValueType>(); }
ClassMaker GPValueTableTypeNameClass() noexcept { return PlainClass<GPValueTableTypeName>(); }
// The property class has a maker of its own, apart from the type name's.
ClassMaker GPValueTableTypeNamePropertyClass() noexcept { return PlainClass<GPValueTableTypeNameProperty>(); }
ClassMaker GPValueTableClass() noexcept { return PlainClass<GPValueTable>(); }
ClassMaker GPValueTableTypeClass() noexcept { return PlainClass<GPValueTableType>(); }
ClassMaker GPSubtypeTableClass() noexcept { return PlainClass<GPSubtypeTable>(); }
ClassMaker GPSubtypeTableTypeClass() noexcept { return PlainClass<GPSubtypeTableType>(); }
ClassMaker GPTableViewClass() noexcept { return PlainClass<GPTableView>(); }
ClassMaker GPTableViewTypeClass() noexcept { return PlainClass<GPTableViewType>(); }
ClassMaker GPPairwiseWeightsTableClass() noexcept { return PlainClass<GPPairwiseWeightsTable>(); }
ClassMaker GPPairwiseWeightsTableTypeClass() noexcept { return PlainClass<GPPairwiseWeightsTableType>(); }
ClassMaker GPRecordSetClass() noexcept { return PlainClass<GPRecordSet>(); }
ClassMaker GPRecordSetTypeClass() noexcept { return PlainClass<GPRecordSetType>(); }
ClassMaker GPFeatureRecordSetLayerClass() noexcept { return PlainClass<GPFeatureRecordSetLayer>(); }
ClassMaker GPFeatureRecordSetLayerTypeClass() noexcept { return PlainClass<GPFeatureRecordSetLayerType>(); }
ClassMaker GPReportTypeClass() noexcept { return PlainClass<GPReportType>(); }
ClassMaker GPReportClass() noexcept { return PlainClass<GPReport>(); }
ClassMaker GPKeyValueClass() noexcept { return PlainClass<GPKeyValue>(); }
ClassMaker GPKeyValueTypeClass() noexcept { return PlainClass<GPKeyValueType>(); }
// Four close names follow one another here: GPKeyValuePairClass must give GPKeyValuePair, while
// GPKeyValueTypeNamePairClass gives GPKeyValueTypeNamePair.
ClassMaker GPKeyValuePairClass() noexcept { return PlainClass<GPKeyValuePair>(); }
ClassMaker GPKeyValueTypeNameClass() noexcept { return PlainClass<GPKeyValueTypeName>(); }
ClassMaker GPKeyValueTypeNamePairClass() noexcept { return PlainClass<GPKeyValueTypeNamePair>(); }
ClassMaker GPGraphDataTableTypeNameClass() noexcept { return PlainClass<GPGraphDataTableTypeName>(); }
ClassMaker GPGraphDataTableTypeClass() noexcept { return PlainClass<GPGraphDataTableType>(); }
ClassMaker GPGraphDataTableClass() noexcept { return PlainClass<GPGraphDataTable>(); }
ClassMaker GPGraphTypeClass() noexcept { return PlainClass<GPGraphType>(); }
// As in the functions above, noexcept means an exception leaving PlainClass would end the process
// instead of reaching the caller.
ClassMaker GPGraphClass() noexcept { return PlainClass<GPGraph>(); }

} // namespace kavo
