// The creatable classes of the utilities core, as the class table reads
// them: one maker per class, defined in UtilitiesClassMakers.cpp.
#pragma once

#include "server/ClassMaker.h"

namespace kavo {

ClassMaker GPUtilitiesClass() noexcept;
ClassMaker GPCIMRepositoryClass() noexcept;
ClassMaker GPStaticLibsWrapperClass() noexcept;
ClassMaker GPKnowledgeGraphUtilitiesClass() noexcept;
ClassMaker GPFeatureSolutionsClass() noexcept;
ClassMaker GPFeatureSolutionsResultClass() noexcept;

} // namespace kavo
