#include "framework/FrameworkClasses.h"

#include "framework/GPDataTypeFactory.h"

namespace kavo {

ClassMaker GPDataTypeFactoryClass() noexcept { return SingletonClass<GPDataTypeFactory>(); }

} // namespace kavo
