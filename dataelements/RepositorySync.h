// The library's hand-over of work to the document-model threads: every
// piece of code that must run on the main thread, or on each document-model
// thread, wraps it in a work item and passes it here. The call returns when
// the item has run; values it wrote through captured references can be read.
#pragma once

#include "viewfound/RepositorySync.h"

namespace RepositorySync {

// Runs the item on the main thread and answers its status unchanged. The
// item, with everything it captured, is destroyed before the call returns,
// also when the run throws (the exception goes on to the caller).
HRESULT ExecuteMain(WorkItem item);
// The same, once on each document-model thread; the first failure, else
// S_OK. An item that must not act on the calling thread captures that
// thread's identifier and answers S_OK there.
HRESULT ExecuteAll(WorkItem item);

} // namespace RepositorySync
