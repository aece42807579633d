/*
 * Binds each creatable class of the utilities core to its maker, through either SingletonClass or
 * PlainClass. The class headers are included only here, so code that reads the makers through
 * UtilitiesClasses.h does not depend on the implementations.
 */
#include "utilities/core/UtilitiesClasses.h"

#include "utilities/core/GPCIMRepository.h"
#include "utilities/core/GPFeatureSolutions.h"
#include "utilities/core/GPKnowledgeGraphUtilities.h"
#include "utilities/core/GPStaticLibsWrapper.h"
#include "utilities/core/GPUtilities.h"

namespace kavo {

ClassMaker GPUtilitiesClass() noexcept { return SingletonClass<GPUtilities>(); }
ClassMaker GPCIMRepositoryClass() noexcept { return PlainClass<GPCIMRepository>(); }
ClassMaker GPStaticLibsWrapperClass() noexcept { return SingletonClass<GPStaticLibsWrapper>(); }
ClassMaker GPFeatureSolutionsClass() noexcept { return PlainClass<GPFeatureSolutions>(); }
ClassMaker GPFeatureSolutionsResultClass() noexcept { return PlainClass<GPFeatureSolutionsResult>(); }
ClassMaker GPKnowledgeGraphUtilitiesClass() noexcept { return SingletonClass<GPKnowledgeGraphUtilities>(); }

} // namespace kavo
