// The mapping core library's repository synchronisation: work handed to the
// main document-model thread or to every document-model thread, run there
// while the caller waits.
//
// A thread becomes the main thread or one more document-model thread for the
// life of a ServingScope, and runs the work posted to it while it serves
// (Serve) or while it waits for work it posted elsewhere, so that two serving
// threads that post to each other do not deadlock. With no main thread
// serving, work for the main thread runs on the caller, which then counts as
// the main thread.
#pragma once

#include "com/types.h"

#include <functional>

struct IUnknown;

namespace RepositorySync {

// A work item: no arguments, a status back.
using WorkItem = std::function<HRESULT()>;

// Runs the item on the main thread and answers its status. An exception of
// the item reaches the caller. wait is always true here: the call returns
// when the item has run.
HRESULT InternalExecuteMain(WorkItem& item, bool wait);
// Runs the item once on each document-model thread (the main thread first,
// then the others in the order they began to serve; on the caller itself
// when it is one of them, or when none serves) and answers the first failure,
// else S_OK.
HRESULT InternalExecuteAll(WorkItem& item, bool wait);

// Whether the calling thread is the main thread (true for every thread while
// no main thread serves).
bool IsMainThread();
// The thread identifier of the thread that serves as the main thread, 0
// while none does.
DWORD GetMainThreadId();
// Whether the calling thread is a document-model thread: the main thread or
// one that serves as another document-model thread.
bool IsCIMThread();
// The number of document-model threads: those that serve, at least 1 (the
// main thread, which the caller stands in for while none serves).
LONG GetCIMPoolSize();
// The repository of an index of the pool: one the host or a test
// registered under it, else the host's open project for kMainCIMThreadID,
// else a project the project opener holds under it; E_FAIL and none for
// any other (E_POINTER for a null out).
HRESULT GetRepository(LONG identifier, IUnknown** repository);
// Registers a repository under an index of the pool, replacing an earlier
// one; null removes the entry.
void RegisterRepository(LONG identifier, IUnknown* repository);
// Waits until no document-model thread has work waiting or running, at most
// the milliseconds given; true when they became idle.
bool WaitForIdle(DWORD milliseconds);

enum class Role { Main, DocumentModel };

class ServingScope {
public:
    // Makes the calling thread the main thread (a second main thread is
    // refused with std::logic_error) or one more document-model thread.
    explicit ServingScope(Role role);
    // Stops serving; work still posted to the thread runs first.
    ~ServingScope();
    ServingScope(const ServingScope&) = delete;
    ServingScope& operator=(const ServingScope&) = delete;

    // Runs posted work until Stop is called (from any thread).
    void Serve();
    void Stop();

private:
    struct Server* server_;
};

} // namespace RepositorySync
