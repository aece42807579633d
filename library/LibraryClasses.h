// The library's class table: the rows of every subsystem's creatable
// classes, read from the subsystems' makers.
#pragma once

#include "server/CoclassTable.h"

#include <span>

namespace kavo {

// The descriptions of the library's classes, in table order, made from the
// classes' makers on the first call.
std::span<const CoclassDescription> LibraryClassDescriptions() noexcept;

} // namespace kavo
