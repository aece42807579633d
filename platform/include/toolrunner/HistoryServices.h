// The framework services of the open project that the host registers
// (recordwork/LocatorServices.h, host/AppHost.h):
//
// - the history service (kHistoryServiceId): a history file's result and
//   ticks, read by the history file reader; a result's new history file,
//   "<GPHistory><ticks>N</ticks><name>...</name></GPHistory>", written only
//   into the "GPHistory" folder beside the open project's file, under a
//   fresh identifier, created exclusively (nothing is replaced, no link
//   followed). It also takes the locator files added for a repository.
// - the locator service (kLocatorServiceId): the locator element of a path
//   whose ".loc" file exists; lists of locators are taken and not kept.
// - the project service (IGPProjectService): an item added to the project
//   of a repository index.
// - the document service (IGPDocumentService): data added to the host's
//   map, each named by a fresh reference text "CIMPATH=map/member<n>.json".
#pragma once

#include "com/unknown.h"

namespace toolrunner {

void RegisterProjectServices();
void UnregisterProjectServices();
// A new document service of its own, for a caller that registers it for a
// scope.
HRESULT CreateDocumentService(IUnknown** service);

} // namespace toolrunner
