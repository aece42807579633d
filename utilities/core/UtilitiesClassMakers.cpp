#include "utilities/core/UtilitiesClasses.h"

#include "utilities/core/GPKnowledgeGraphUtilities.h"
#include "utilities/core/GPUtilities.h"

namespace kavo {

ClassMaker GPUtilitiesClass() noexcept { return SingletonClass<GPUtilities>(); }
ClassMaker GPKnowledgeGraphUtilitiesClass() noexcept { return SingletonClass<GPKnowledgeGraphUtilities>(); }

} // namespace kavo
