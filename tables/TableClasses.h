// The creatable classes of the lists and tables, as the class table reads
// them: one maker per class, defined in TableClassMakers.cpp.
#pragma once

#include "server/ClassMaker.h"

namespace kavo {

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
ClassMaker GPReportTypeClass() noexcept;
ClassMaker GPReportClass() noexcept;
ClassMaker GPKeyValueClass() noexcept;
ClassMaker GPKeyValueTypeClass() noexcept;
ClassMaker GPKeyValuePairClass() noexcept;
ClassMaker GPKeyValueTypeNameClass() noexcept;
ClassMaker GPKeyValueTypeNamePairClass() noexcept;

} // namespace kavo
