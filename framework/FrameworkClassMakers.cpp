/*
 * Ties each maker that the class table calls to the type that implements it, so the implementation
 * headers are needed here and not by code that includes only FrameworkClasses.h. The data type
 * factory goes through SingletonClass and the other nine classes through PlainClass. A new
 * creatable class needs both its declaration in that header and its definition here.
 */
#include "framework/FrameworkClasses.h"

#include "framework/GPCompositeDataType.h"
#include "framework/GPDataTypeFactory.h"
#include "framework/GPDistributedWorker.h"
#include "framework/GPEnvironment.h"
#include "framework/GPFunctionName.h"
#include "framework/GPParameter.h"

namespace kavo {

ClassMaker GPDataTypeFactoryClass() noexcept { return SingletonClass<GPDataTypeFactory>(); }
ClassMaker GPParameterClass() noexcept { return PlainClass<GPParameter>(); }
ClassMaker GPEnvironmentClass() noexcept { return PlainClass<GPEnvironment>(); }
ClassMaker GPFunctionNameClass() noexcept { return PlainClass<GPFunctionName>(); }
ClassMaker GPDistributedWorkerArgumentsClass() noexcept { return PlainClass<GPDistributedWorkerArguments>(); }
ClassMaker GPDistributedWorkerArgumentsTypeClass() noexcept { return PlainClass<GPDistributedWorkerArgumentsType>(); }
ClassMaker GPDistributedWorkerResultClass() noexcept { return PlainClass<GPDistributedWorkerResult>(); }
ClassMaker GPDistributedWorkerResultTypeClass() noexcept { return PlainClass<GPDistributedWorkerResultType>(); }
ClassMaker GPCompositeDataTypeNameClass() noexcept { return PlainClass<GPCompositeDataTypeName>(); }
ClassMaker GPCompositeDataTypeClass() noexcept { return PlainClass<GPCompositeDataType>(); }

} // namespace kavo
