/*
 * Runs three threads that each open a serving scope, list its address under the lock and serve
 * until the destructor stops them. The constructor returns only once all three are listed, so the
 * members can be read without the lock afterwards.
 */
#include "support/ServingThreads.h"

#include "support/UtilitiesObjectFixture.h"

namespace kavo::testing {

ServingThreads::ServingThreads()
{
    for (RepositorySync::Role role :
         {RepositorySync::Role::Main, RepositorySync::Role::DocumentModel, RepositorySync::Role::DocumentModel})
        threads_.emplace_back([this, role] {
            {
                RepositorySync::ServingScope scope(role);
                {
                    std::lock_guard held(lock_);
                    scopes_.push_back(&scope);
                    if (role == RepositorySync::Role::Main)
                        main_ = std::this_thread::get_id();
                }
                started_.notify_all();
                scope.Serve();
            }
            ReleaseThreadUtilities();
        });
    std::unique_lock held(lock_);
    // The count is tested under the lock, so a notification sent before the wait begins is not
    // missed.
    started_.wait(held, [&] { return scopes_.size() == 3; });
}

ServingThreads::~ServingThreads()
{
    for (RepositorySync::ServingScope* scope : scopes_)
        scope->Stop();
    for (std::thread& thread : threads_)
        thread.join();
}

} // namespace kavo::testing
