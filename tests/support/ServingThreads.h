// A main and two more document-model threads that serve for the life of the
// object; each lets its thread's utilities objects go before it ends.
#pragma once

#include "viewfound/RepositorySync.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kavo::testing {

class ServingThreads {
public:
    ServingThreads();
    ~ServingThreads();
    ServingThreads(const ServingThreads&) = delete;
    ServingThreads& operator=(const ServingThreads&) = delete;

    // The thread that serves as the main one.
    std::thread::id Main() const { return main_; }

private:
    std::mutex lock_;
    std::condition_variable started_;
    std::vector<RepositorySync::ServingScope*> scopes_;
    std::thread::id main_;
    std::vector<std::thread> threads_;
};

} // namespace kavo::testing
