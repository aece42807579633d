// The creatable classes of the component server itself, as the class table
// reads them: one maker per class, defined in ServerClassMakers.cpp.
#pragma once

#include "server/ClassMaker.h"

namespace kavo {

ClassMaker GPBackgroundObjectClass() noexcept;
ClassMaker ComEnumBSTRClass() noexcept;
ClassMaker EnumGPNameClass() noexcept;
ClassMaker EnumGPEnvironmentClass() noexcept;

} // namespace kavo
