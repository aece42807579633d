#include "framework/FrameworkClasses.h"

#include "framework/GPCompositeDataType.h"
#include "framework/GPDataTypeFactory.h"
#include "framework/GPEnvironment.h"
#include "framework/GPParameter.h"

namespace kavo {

ClassMaker GPDataTypeFactoryClass() noexcept { return SingletonClass<GPDataTypeFactory>(); }
ClassMaker GPParameterClass() noexcept { return PlainClass<GPParameter>(); }
ClassMaker GPEnvironmentClass() noexcept { return PlainClass<GPEnvironment>(); }
ClassMaker GPCompositeDataTypeNameClass() noexcept { return PlainClass<GPCompositeDataTypeName>(); }
ClassMaker GPCompositeDataTypeClass() noexcept { return PlainClass<GPCompositeDataType>(); }

} // namespace kavo
