/*
 * Instantiates the plain class maker for four server classes, so code that includes only the
 * declarations needs none of the class definitions behind them.
 */
#include "server/ServerClasses.h"

#include "server/ComEnum.h"
#include "server/EnumBSTR.h"
#include "server/GPBackgroundObject.h"

namespace kavo {

ClassMaker GPBackgroundObjectClass() noexcept { return PlainClass<GPBackgroundObject>(); }
ClassMaker ComEnumBSTRClass() noexcept { return PlainClass<ComEnumBSTR>(); }
ClassMaker EnumGPNameClass() noexcept { return PlainClass<EnumGPName>(); }
ClassMaker EnumGPEnvironmentClass() noexcept { return PlainClass<EnumGPEnvironment>(); }

} // namespace kavo
