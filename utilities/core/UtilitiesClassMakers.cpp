#include "utilities/core/UtilitiesClasses.h"

#include "utilities/core/GPUtilities.h"

namespace kavo {

ClassMaker GPUtilitiesClass() noexcept { return SingletonClass<GPUtilities>(); }

} // namespace kavo
