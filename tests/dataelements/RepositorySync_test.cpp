// Work handed to the main thread and to every document-model thread: run
// there while the caller waits, results read through captured references,
// captures destroyed once, and no deadlock between two serving threads.
#include "dataelements/RepositorySync.h"

#include "com/errors.h"
#include "com/sync.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Threads that serve as the main thread and as further document-model
// threads for the life of the object.
class ServingThreads {
public:
    explicit ServingThreads(int documentModelThreads)
    {
        Start(RepositorySync::Role::Main);
        for (int i = 0; i < documentModelThreads; ++i)
            Start(RepositorySync::Role::DocumentModel);
    }
    ~ServingThreads()
    {
        for (auto* scope : scopes_)
            scope->Stop();
        for (std::thread& thread : threads_)
            thread.join();
    }
    const std::vector<DWORD>& ids() const { return ids_; }

private:
    void Start(RepositorySync::Role role)
    {
        threads_.emplace_back([this, role] {
            RepositorySync::ServingScope scope(role);
            {
                std::lock_guard held(lock_);
                scopes_.push_back(&scope);
                ids_.push_back(GetCurrentThreadId());
            }
            changed_.notify_all();
            scope.Serve();
        });
        std::unique_lock held(lock_);
        changed_.wait(held, [&] { return scopes_.size() == threads_.size(); });
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<RepositorySync::ServingScope*> scopes_;
    std::vector<DWORD> ids_;
    std::vector<std::thread> threads_;
};

// Counts its destructions, moves included only when the moved-from copy
// still owned the count.
struct Captured {
    explicit Captured(int* count) : count_(count) {}
    Captured(const Captured& other) : count_(other.count_) {}
    Captured(Captured&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
    ~Captured()
    {
        if (count_)
            ++*count_;
    }
    int* count_;
};

TEST(RepositorySyncTest, ExecuteMainRunsOnTheMainThreadAndHandsBackWhatTheItemWrote)
{
    ServingThreads threads(0);
    std::wstring text;
    DWORD ranOn = 0;
    EXPECT_EQ(S_OK, RepositorySync::ExecuteMain([&] {
        text = L"C:\\Projects\\a.aprx";
        ranOn = GetCurrentThreadId();
        return RepositorySync::IsMainThread() ? S_OK : E_UNEXPECTED;
    }));
    EXPECT_EQ(L"C:\\Projects\\a.aprx", text);
    EXPECT_EQ(threads.ids().front(), ranOn);
    EXPECT_FALSE(RepositorySync::IsMainThread());
    EXPECT_FALSE(RepositorySync::IsCIMThread());
    EXPECT_EQ(1, RepositorySync::GetCIMPoolSize());
}

TEST(RepositorySyncTest, AFailingItemIsAnsweredAndItsCapturesAreDestroyedOnceBeforeTheReturn)
{
    ServingThreads threads(0);
    int destroyed = 0;
    {
        Captured captured(&destroyed);
        EXPECT_EQ(E_FAIL, RepositorySync::ExecuteMain([held = std::move(captured)] { return E_FAIL; }));
        EXPECT_EQ(1, destroyed);
    }
    EXPECT_EQ(1, destroyed);
}

TEST(RepositorySyncTest, ExecuteAllReachesEveryDocumentModelThreadAndSkipsTheCallerWhenAsked)
{
    ServingThreads threads(2);
    EXPECT_EQ(3, RepositorySync::GetCIMPoolSize());
    std::mutex lock;
    std::multiset<DWORD> acted;
    // Asked from the main thread, whose own run returns at once.
    HRESULT all = E_UNEXPECTED;
    EXPECT_EQ(S_OK, RepositorySync::ExecuteMain([&] {
        const DWORD caller = GetCurrentThreadId();
        all = RepositorySync::ExecuteAll([&, caller] {
            if (GetCurrentThreadId() == caller)
                return S_OK;
            std::lock_guard held(lock);
            acted.insert(GetCurrentThreadId());
            return RepositorySync::IsCIMThread() ? S_OK : E_UNEXPECTED;
        });
        return S_OK;
    }));
    EXPECT_EQ(S_OK, all);
    EXPECT_EQ((std::multiset<DWORD>{threads.ids()[1], threads.ids()[2]}), acted);

    // The first failure is the answer.
    int runs = 0;
    EXPECT_EQ(E_ACCESSDENIED, RepositorySync::ExecuteAll([&] {
        ++runs;
        return runs == 2 ? E_ACCESSDENIED : runs == 3 ? E_FAIL : S_OK;
    }));
    EXPECT_EQ(3, runs);
}

TEST(RepositorySyncTest, TwoServingThreadsThatWaitForEachOtherKeepServing)
{
    ServingThreads threads(1);
    // The main thread waits for the other thread, which waits for the main
    // thread.
    DWORD innermost = 0;
    EXPECT_EQ(S_OK, RepositorySync::ExecuteMain([&] {
        const DWORD main = GetCurrentThreadId();
        return RepositorySync::ExecuteAll([&, main] {
            if (GetCurrentThreadId() == main)
                return S_OK;
            return RepositorySync::ExecuteMain([&] {
                innermost = GetCurrentThreadId();
                return S_OK;
            });
        });
    }));
    EXPECT_EQ(threads.ids().front(), innermost);
}

TEST(RepositorySyncTest, WithoutServingThreadsWorkRunsOnTheCaller)
{
    EXPECT_TRUE(RepositorySync::IsMainThread());
    EXPECT_TRUE(RepositorySync::IsCIMThread());
    EXPECT_EQ(1, RepositorySync::GetCIMPoolSize());
    const DWORD caller = GetCurrentThreadId();
    DWORD main = 0, all = 0;
    EXPECT_EQ(S_FALSE, RepositorySync::ExecuteMain([&] {
        main = GetCurrentThreadId();
        return S_FALSE;
    }));
    EXPECT_EQ(S_OK, RepositorySync::ExecuteAll([&] {
        all = GetCurrentThreadId();
        return S_OK;
    }));
    EXPECT_EQ(caller, main);
    EXPECT_EQ(caller, all);
    IUnknown* repository = reinterpret_cast<IUnknown*>(&main);
    EXPECT_EQ(E_FAIL, RepositorySync::GetRepository(0, &repository));
    EXPECT_EQ(nullptr, repository);
    // An exception of the item reaches the caller, the item emptied first.
    EXPECT_THROW(RepositorySync::ExecuteMain([]() -> HRESULT { throw std::runtime_error("x"); }), std::runtime_error);
    // A second main thread is refused.
    ServingThreads threads(0);
    EXPECT_THROW(RepositorySync::ServingScope second{RepositorySync::Role::Main}, std::logic_error);
}

} // namespace
