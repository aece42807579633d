/*
 * Runs work items on chosen threads and keeps a table of repositories by index. A thread that
 * builds a ServingScope gets a queue in a shared registry, and Serve empties that queue on the
 * thread. InternalExecuteMain and InternalExecuteAll post to such queues through RunOn, which
 * blocks until the item has run and works off the caller's own queue meanwhile. One mutex guards
 * the queues, and it is released while an item runs, so items may post further items. The
 * repository table has its own lock.
 */
#include "viewfound/RepositorySync.h"

#include "com/errors.h"
#include "com/com_ptr.h"
#include "com/sync.h"
#include "com/unknown.h"
#include "docmodel/ProjectRepository.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace RepositorySync {

// One posted item and what became of it.
struct Task {
    WorkItem* item = nullptr;
    HRESULT result = S_OK;
    std::exception_ptr error;
    // Set under the registry lock after result and error are written. The Task lives on the
    // poster's stack in RunOn, so it must not be touched once this is true and the lock is free.
    bool done = false;
};

struct Server {
    std::thread::id thread;
    DWORD threadId = 0;
    bool main = false;
    bool stop = false;
    std::deque<Task*> queue;
};

namespace {

// Every serving thread, the main thread first. One lock and one condition
// for all: waits are short and the threads few.
struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    // Holds plain pointers; each Server belongs to its ServingScope. A main server sits at the
    // front, so testing front()->main is enough to know whether one exists.
    std::vector<Server*> servers;
    // Items being run on a serving thread.
    int running = 0;
};

// The repositories registered by index.
struct Pool {
    std::mutex lock;
    std::map<LONG, ComPtr<IUnknown>> repositories;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

Server* FindServer(const Registry& registry, std::thread::id thread)
{
    for (Server* server : registry.servers)
        if (server->thread == thread)
            return server;
    return nullptr;
}

// Catches everything, so a throwing item cannot end the serving loop and its poster still gets
// woken. RunOn rethrows the exception on the posting thread.
void RunTask(Task& task)
{
    try {
        task.result = (*task.item)();
    } catch (...) {
        task.error = std::current_exception();
    }
}

// Runs the first task queued for server, the lock held on entry and exit.
void RunNext(Registry& registry, Server& server, std::unique_lock<std::mutex>& held)
{
    Task* task = server.queue.front();
    server.queue.pop_front();
    // Counted before the lock is released; otherwise WaitForIdle could see an empty queue and
    // nothing running while the item is under way.
    ++registry.running;
    held.unlock();
    RunTask(*task);
    held.lock();
    --registry.running;
    task->done = true;
    registry.changed.notify_all();
}

// Runs the item on target's thread (inline when that is the caller) and
// waits, serving the caller's own queue meanwhile. S_OK without running when
// target no longer serves.
HRESULT RunOn(Server* target, WorkItem& item)
{
    Registry& registry = TheRegistry();
    std::unique_lock held(registry.lock);
    // Compares addresses without dereferencing target, since its scope may have ended after the
    // caller looked it up.
    if (std::find(registry.servers.begin(), registry.servers.end(), target) == registry.servers.end())
        return S_OK;
    Task task;
    task.item = &item;
    if (target->thread == std::this_thread::get_id()) {
        held.unlock();
        RunTask(task);
    } else {
        target->queue.push_back(&task);
        registry.changed.notify_all();
        // Null for a caller that serves no queue, which then just waits. Serving threads must run
        // their own tasks here: if A posts to B while B posts to A, each would otherwise wait for
        // the other forever.
        Server* self = FindServer(registry, std::this_thread::get_id());
        while (!task.done) {
            if (self && !self->queue.empty())
                RunNext(registry, *self, held);
            else
                registry.changed.wait(held);
        }
    }
    if (task.error)
        std::rethrow_exception(task.error);
    return task.result;
}

Server* MainServer()
{
    Registry& registry = TheRegistry();
    std::lock_guard held(registry.lock);
    return !registry.servers.empty() && registry.servers.front()->main ? registry.servers.front() : nullptr;
}

} // namespace

HRESULT InternalExecuteMain(WorkItem& item, bool)
{
    if (Server* main = MainServer())
        return RunOn(main, item);
    return item();
}

HRESULT InternalExecuteAll(WorkItem& item, bool)
{
    // Works on a copy because RunOn takes the same non-recursive lock. Servers run the item one
    // after another, and a failure does not stop the rest: S_OK, E_FAIL, E_NOTIMPL gives E_FAIL.
    std::vector<Server*> servers;
    {
        Registry& registry = TheRegistry();
        std::lock_guard held(registry.lock);
        servers = registry.servers;
    }
    if (servers.empty())
        return item();
    HRESULT first = S_OK;
    for (Server* server : servers) {
        const HRESULT hr = RunOn(server, item);
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}

// Without a main server every thread counts as main, which matches InternalExecuteMain running the
// item on its caller.
bool IsMainThread()
{
    Registry& registry = TheRegistry();
    std::lock_guard held(registry.lock);
    if (registry.servers.empty() || !registry.servers.front()->main)
        return true;
    return registry.servers.front()->thread == std::this_thread::get_id();
}

DWORD GetMainThreadId()
{
    Registry& registry = TheRegistry();
    std::lock_guard held(registry.lock);
    if (registry.servers.empty() || !registry.servers.front()->main)
        return 0;
    return registry.servers.front()->threadId;
}

bool IsCIMThread()
{
    // Asked before the lock is taken, as IsMainThread locks the same mutex.
    if (IsMainThread())
        return true;
    Registry& registry = TheRegistry();
    std::lock_guard held(registry.lock);
    return FindServer(registry, std::this_thread::get_id()) != nullptr;
}

LONG GetCIMPoolSize()
{
    Registry& registry = TheRegistry();
    std::lock_guard held(registry.lock);
    const bool mainServes = !registry.servers.empty() && registry.servers.front()->main;
    // A missing main server is still counted: two workers alone give 3, as do a main server and
    // two workers.
    return static_cast<LONG>(registry.servers.size()) + (mainServes ? 0 : 1);
}

HRESULT GetRepository(LONG identifier, IUnknown** repository)
{
    CLEAR_OUT_OR_RETURN(repository);
    {
        Pool& pool = ThePool();
        std::lock_guard held(pool.lock);
        if (auto found = pool.repositories.find(identifier); found != pool.repositories.end())
            return found->second.copy_to(repository);
    }
    // The one project of the host, opened on the main document-model thread,
    // or one the project opener holds.
    ComPtr<IVirtualCIMRepository> project;
    const HRESULT found = identifier == kMainCIMThreadID ? docmodel::GetHostProject(project.put())
                                                         : docmodel::GetOpenedProject(identifier, project.put());
    // Compares with S_OK, so other success codes such as S_FALSE also end as E_FAIL.
    RETURN_HR_IF(E_FAIL, found != S_OK || !project);
    return QueryTo<IUnknown>(project, repository);
}

void RegisterRepository(LONG identifier, IUnknown* repository)
{
    // Declared before the lock guard and so destroyed after it: the old repository's final Release
    // runs with the pool unlocked.
    ComPtr<IUnknown> dropped;
    Pool& pool = ThePool();
    std::lock_guard held(pool.lock);
    auto found = pool.repositories.find(identifier);
    if (found != pool.repositories.end()) {
        dropped = std::move(found->second);
        pool.repositories.erase(found);
    }
    if (repository)
        pool.repositories.emplace(identifier, ComPtr<IUnknown>(repository));
}

bool WaitForIdle(DWORD milliseconds)
{
    Registry& registry = TheRegistry();
    std::unique_lock held(registry.lock);
    return registry.changed.wait_for(held, std::chrono::milliseconds(milliseconds), [&] {
        return registry.running == 0 &&
               std::all_of(registry.servers.begin(), registry.servers.end(),
                           [](const Server* server) { return server->queue.empty(); });
    });
}

ServingScope::ServingScope(Role role) : server_(new Server)
{
    server_->thread = std::this_thread::get_id();
    server_->threadId = GetCurrentThreadId();
    server_->main = role == Role::Main;
    Registry& registry = TheRegistry();
    std::lock_guard held(registry.lock);
    const bool mainServes = !registry.servers.empty() && registry.servers.front()->main;
    if (FindServer(registry, server_->thread) || (server_->main && mainServes)) {
        // The destructor does not run when a constructor throws, so the Server is freed here.
        delete server_;
        throw std::logic_error("the thread cannot serve in that role");
    }
    if (server_->main) {
        registry.servers.insert(registry.servers.begin(), server_);
    } else
        registry.servers.push_back(server_);
}

ServingScope::~ServingScope()
{
    Registry& registry = TheRegistry();
    std::unique_lock held(registry.lock);
    // Leaves the registry first so that RunOn accepts no more tasks, then runs those still queued,
    // whose posters are waiting for them.
    std::erase(registry.servers, server_);
    while (!server_->queue.empty())
        RunNext(registry, *server_, held);
    held.unlock();
    delete server_;
}

void ServingScope::Serve()
{
    Registry& registry = TheRegistry();
    std::unique_lock held(registry.lock);
    // Stop is tested before the queue, so tasks may remain queued on return; a later Serve or the
    // destructor runs them.
    while (!server_->stop) {
        if (!server_->queue.empty())
            RunNext(registry, *server_, held);
        else
            registry.changed.wait(held);
    }
    server_->stop = false;
}

void ServingScope::Stop()
{
    Registry& registry = TheRegistry();
    std::lock_guard held(registry.lock);
    server_->stop = true;
    registry.changed.notify_all();
}

} // namespace RepositorySync
