// The creatable classes of the tool framework, as the class table reads
// them: one maker per class, defined in FrameworkClassMakers.cpp, and the
// component categories they are registered in.
#pragma once

#include "server/ClassMaker.h"
#include "elemfound/IGPDataTypeFactory.h"

namespace kavo {

ClassMaker GPDataTypeFactoryClass() noexcept;
ClassMaker GPParameterClass() noexcept;
ClassMaker GPEnvironmentClass() noexcept;
ClassMaker GPFunctionNameClass() noexcept;
ClassMaker GPDistributedWorkerArgumentsClass() noexcept;
ClassMaker GPDistributedWorkerArgumentsTypeClass() noexcept;
ClassMaker GPDistributedWorkerResultClass() noexcept;
ClassMaker GPDistributedWorkerResultTypeClass() noexcept;
ClassMaker GPCompositeDataTypeNameClass() noexcept;
ClassMaker GPCompositeDataTypeClass() noexcept;

} // namespace kavo
