// The creatable classes of the lists and tables, as the class table reads
// them: one maker per class, defined in TableClassMakers.cpp; and the class
// identifiers that other folders create.
#pragma once

#include "com/guid.h"
#include "server/ClassMaker.h"

namespace kavo {

// The table view's classes, which the field mapping creates too.
inline constexpr CLSID CLSID_GPTableView = MakeGuid("{CF0816ED-A6A0-4AC1-B8F1-192B3291A853}");
inline constexpr CLSID CLSID_GPTableViewType = MakeGuid("{BEB0C568-681A-49B7-A104-99CF284501F4}");

ClassMaker GPMultiValueTypeNameClass() noexcept;
ClassMaker GPMultiValueClass() noexcept;
ClassMaker GPMultiValueTypeClass() noexcept;
ClassMaker GPValueTableTypeNameClass() noexcept;
ClassMaker GPValueTableTypeNamePropertyClass() noexcept;
ClassMaker GPValueTableClass() noexcept;
ClassMaker GPValueTableTypeClass() noexcept;
ClassMaker GPSubtypeTableClass() noexcept;
ClassMaker GPSubtypeTableTypeClass() noexcept;
ClassMaker GPTableViewClass() noexcept;
ClassMaker GPTableViewTypeClass() noexcept;
ClassMaker GPPairwiseWeightsTableClass() noexcept;
ClassMaker GPPairwiseWeightsTableTypeClass() noexcept;
ClassMaker GPRecordSetClass() noexcept;
ClassMaker GPRecordSetTypeClass() noexcept;
ClassMaker GPFeatureRecordSetLayerClass() noexcept;
ClassMaker GPFeatureRecordSetLayerTypeClass() noexcept;
ClassMaker GPReportTypeClass() noexcept;
ClassMaker GPReportClass() noexcept;
ClassMaker GPKeyValueClass() noexcept;
ClassMaker GPKeyValueTypeClass() noexcept;
ClassMaker GPKeyValuePairClass() noexcept;
ClassMaker GPKeyValueTypeNameClass() noexcept;
ClassMaker GPKeyValueTypeNamePairClass() noexcept;
ClassMaker GPGraphDataTableTypeNameClass() noexcept;
ClassMaker GPGraphDataTableTypeClass() noexcept;
ClassMaker GPGraphDataTableClass() noexcept;
ClassMaker GPGraphTypeClass() noexcept;
ClassMaker GPGraphClass() noexcept;

} // namespace kavo
