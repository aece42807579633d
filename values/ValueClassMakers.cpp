#include "values/ValueClasses.h"

#include "values/GPBoolean.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPParseString.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"

namespace kavo {

ClassMaker GPBooleanClass() noexcept { return PlainClass<GPBoolean>(); }
ClassMaker GPBooleanTypeClass() noexcept { return PlainClass<GPBooleanType>(); }
ClassMaker GPLongClass() noexcept { return PlainClass<GPLong>(); }
ClassMaker GPLongTypeClass() noexcept { return PlainClass<GPLongType>(); }
ClassMaker GPDoubleClass() noexcept { return PlainClass<GPDouble>(); }
ClassMaker GPDoubleTypeClass() noexcept { return PlainClass<GPDoubleType>(); }
ClassMaker GPStringClass() noexcept { return PlainClass<GPString>(); }
ClassMaker GPStringTypeClass() noexcept { return PlainClass<GPStringType>(); }
ClassMaker GPStringHiddenClass() noexcept { return PlainClass<GPStringHidden>(); }
ClassMaker GPStringHiddenTypeClass() noexcept { return PlainClass<GPStringHiddenType>(); }
ClassMaker GPParseStringClass() noexcept { return PlainClass<GPParseString>(); }

} // namespace kavo
