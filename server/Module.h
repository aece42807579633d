// The module's process-wide state: its handle and resource module handle
// (kept by DllMain), and the static objects that start-up builds in a fixed
// order and unload destroys in reverse: the constant texts and empty
// containers that domain and table classes use, the class table, the route
// event kinds and the class-object index.
#pragma once

#include "com/loader.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"
#include "server/BaseArray.h"
#include "server/ClassTableLookup.h"
#include "server/CoclassTable.h"

#include <map>
#include <span>
#include <string>

namespace kavo {

// The library's own module handle, stored at process attach; null before.
HMODULE ModuleHandle() noexcept;
// The module localized texts are loaded from: the localized resource module,
// or the library itself when there is none; null before process attach.
HMODULE ResourceModuleHandle() noexcept;

// The library's class table and the index over it.
CoclassTable& LibraryClassTable() noexcept;
ClassTableLookup& LibraryClassTableLookup() noexcept;

// The data-store catalog layer kind, "kavoDataStoreCatalogLayer".
const String& DataStoreCatalogLayerKind() noexcept;
// The file domain's extension map; empty until its first user fills it.
std::map<std::wstring, std::wstring>& FileExtensionMap() noexcept;
// The text forms of the travel-mode unit kinds 0 (other), 1 (time) and
// 2 (distance), indexed by kind.
std::span<const String, 3> TravelModeUnitKinds() noexcept;
// The pairwise weights table type's two integer lists; empty at start-up.
BaseArray<LONG>& PairwiseWeightsFirstList() noexcept;
BaseArray<LONG>& PairwiseWeightsSecondList() noexcept;
// The route event kinds, "Line" and "Point".
const BString& RouteEventKindLine() noexcept;
const BString& RouteEventKindPoint() noexcept;

} // namespace kavo
