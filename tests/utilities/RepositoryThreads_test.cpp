// Repository threads: the index coding, the repository path and thread
// repository tables, the maps collected per index, and thread capsules run
// on a main and two more document-model threads.
#include "com/PlatformObject.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/LongArray.h"
#include "oxbase/StringArrayObject.h"
#include "support/ServingThreads.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IThreadCapsule.h"
#include "dataelements/RepositorySync.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Shared by the capsule, which reports it as its path, and the repositories, which compare against
// it. The two must stay equal or no repository would have anything for the capsule.
constexpr wchar_t kCapsulePath[] = L"CIMPATH=map/roads.json";

// A repository of the pool: its path, and a definition at the capsule's
// path when it holds one.
class Repository final : public platform::PlatformObject<ICIMProjectRepository, ICIMRepository> {
public:
    Repository(std::wstring path, bool holds) : path_(std::move(path)), holds_(holds) {}
    HRESULT OpenProject(BSTR, LONG) override { return E_NOTIMPL; }
    HRESULT get_Path(BSTR* path) override { return CopyToBstr(path_, path); }
    // The output is cleared first, so the S_FALSE answer leaves the caller with null and not with
    // an old pointer.
    HRESULT GetDefinitionSet(BSTR path, IUnknown** definition) override
    {
        *definition = nullptr;
        // The match is exact, including case.
        if (!holds_ || BstrView(path) != kCapsulePath)
            return S_FALSE;
        // The repository hands itself out as the definition. The caller gets a counted reference
        // to release, like one on a separate object.
        return QueryInterface(IUnknown::iid, reinterpret_cast<void**>(definition));
    }

private:
    // A private destructor keeps instances off the stack. They end through their reference count.
    ~Repository() override = default;
    std::wstring path_;
    bool holds_;
};

// One run of the capsule: the thread, the repository, the command.
struct CapsuleRun {
    std::thread::id thread;
    // Kept for comparing identities, without a reference. It stays meaningful because the
    // fixture's pool holds the repositories for the whole test.
    IUnknown* repository;
    std::wstring command;
    SHORT state;
    SHORT flag;
};

class Capsule final : public platform::PlatformObject<IThreadCapsule> {
public:
    // Called from several threads at once, so the list is changed under the lock. The order of the
    // records is the order in which the threads got the lock.
    HRESULT Run(IUnknown* repository, BSTR command, SHORT state, SHORT flag) override
    {
        std::lock_guard held(lock_);
        // The command is copied into the record, which therefore does not depend on how long the
        // caller's BSTR lives.
        runs_.push_back({std::this_thread::get_id(), repository, std::wstring(BstrView(command)), state, flag});
        return S_OK;
    }
    HRESULT get_Path(BSTR* path) override { return CopyToBstr(kCapsulePath, path); }
    // Hands over the runs recorded so far and leaves the list empty, so each check sees just the
    // runs made since the previous call.
    std::vector<CapsuleRun> Take()
    {
        std::lock_guard held(lock_);
        return std::exchange(runs_, {});
    }

private:
    ~Capsule() override = default;
    std::mutex lock_;
    std::vector<CapsuleRun> runs_;
};

class RepositoryThreadsTest : public UtilitiesObjectTest {
protected:
    // Registers three repositories under the indexes 0 to 2. The first two hold a definition at
    // the capsule's path and the third does not, which lets the tests tell an index that is
    // visited from one where the capsule runs.
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        for (LONG index = 0; index < 3; ++index) {
            // attach takes over the pointer from new without adding a reference, so the pool
            // becomes the owner.
            pool_.push_back(ComPtr<ICIMRepository>::attach(
                new Repository(L"/p/project" + std::to_wstring(index) + L".vmnd", index < 2)));
            RepositorySync::RegisterRepository(index, pool_.back().get());
        }
    }
    // The registrations are made outside any object of the fixture, so they have to be taken back
    // here. Otherwise the next test would start with repositories of this one.
    void TearDown() override
    {
        for (LONG index = 0; index < 3; ++index)
            RepositorySync::RegisterRepository(index, nullptr);
    }
    // Gives the plain pointer used for comparisons. The pool keeps the reference.
    IUnknown* Pool(std::size_t index) const { return pool_[index].get(); }

    std::vector<ComPtr<ICIMRepository>> pool_;
};

// Checks the result code and the repository of one table entry and returns its path for the caller
// to compare. Pass null as the repository when the entry is expected to have none.
std::wstring PathOfID(GPUtilities* object, LONG index, HRESULT expected, IUnknown* repository)
{
    BString path;
    ComPtr<IUnknown> held;
    EXPECT_EQ(expected, object->GetRepositoryPathOfID(index, path.put(), held.put()));
    // An object with several interfaces can be reached through different IUnknown pointers. Asking
    // both sides for IUnknown gives the one pointer that stands for its identity.
    EXPECT_EQ(QueryAs<IUnknown>(repository).get(), held.get());
    return std::wstring(path.view());
}

TEST_F(RepositoryThreadsTest, EncodedIndexesBecomeCurrentWhileNoRepositoryIsSet)
{
    auto object = Object();
    // The coding is index = -value - 2, so -2 stands for 0, -3 for 1 and -4 for 2. The value -1
    // stays free to mean no index.
    EXPECT_EQ(S_OK, object->SetRepositoryByIndex(-2));
    EXPECT_EQ(0, object->CurrentRepositoryIndex());
    // The path was not given in this test. It comes from the repository SetUp registered under
    // that index.
    EXPECT_EQ(L"/p/project0.vmnd", PathOfID(object.get(), 0, S_OK, Pool(0)));
    // A plain index registers without changing the current one.
    EXPECT_EQ(S_OK, object->SetRepositoryByIndex(1));
    EXPECT_EQ(0, object->CurrentRepositoryIndex());
    EXPECT_EQ(L"/p/project1.vmnd", PathOfID(object.get(), 1, S_OK, Pool(1)));
    EXPECT_EQ(S_OK, object->SetRepositoryByIndex(-4));
    EXPECT_EQ(2, object->CurrentRepositoryIndex());
    // With a repository id set, nothing becomes current.
    EXPECT_EQ(S_OK, object->SetRepository(nullptr, 5));
    EXPECT_EQ(S_OK, object->SetRepositoryByIndex(-3));
    // Without the id, -3 would have made index 1 current. The index stays at 2 from the call
    // before.
    EXPECT_EQ(2, object->CurrentRepositoryIndex());
}

TEST_F(RepositoryThreadsTest, RegisteredPathsComeFromTheRepositoryOrItsIndex)
{
    auto object = Object();
    BString path;
    ComPtr<IUnknown> held;
    EXPECT_EQ(E_POINTER, object->GetRepositoryPathOfID(0, nullptr, held.put()));
    // Index 7 was not registered, which is an answer and not an error: S_FALSE, an empty path and
    // no repository.
    EXPECT_EQ(L"", PathOfID(object.get(), 7, S_FALSE, nullptr));
    // Index -1 only reads the path.
    EXPECT_EQ(S_OK, object->RegisterRepositoryPath(-1, BString(L"/q/none.vmnd").get(), nullptr));
    // The call above succeeded, yet it left no entry behind under -1.
    EXPECT_EQ(L"", PathOfID(object.get(), -1, S_FALSE, nullptr));
    // A repository's own path wins over the one given; a given path stands
    // when the repository has no path face; no path reads the index's.
    EXPECT_EQ(S_OK, object->RegisterRepositoryPath(4, BString(L"/q/given.vmnd").get(), Pool(1)));
    // Both values come from the repository. The "/q/given.vmnd" passed along with it is gone.
    EXPECT_EQ(L"/p/project1.vmnd", PathOfID(object.get(), 4, S_OK, Pool(1)));
    EXPECT_EQ(S_OK, object->RegisterRepositoryPath(4, BString(L"/q/given.vmnd").get(), nullptr));
    // Registering index 4 again replaces the whole entry: the path changes and the repository of
    // the first registration is dropped.
    EXPECT_EQ(L"/q/given.vmnd", PathOfID(object.get(), 4, S_OK, nullptr));
    EXPECT_EQ(S_OK, object->RegisterRepositoryPath(2, nullptr, nullptr));
    // The path is read from the repository registered under index 2, but the entry does not take
    // that repository over, so null is expected for it.
    EXPECT_EQ(L"/p/project2.vmnd", PathOfID(object.get(), 2, S_OK, nullptr));
    // A level-0 reset empties the table.
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(0));
    EXPECT_EQ(L"", PathOfID(object.get(), 4, S_FALSE, nullptr));
}

TEST_F(RepositoryThreadsTest, TheIndexTablesHashTheIndexByFnv1a)
{
    RepositoryIndexHash hash;
    EXPECT_EQ(static_cast<std::size_t>(0x4D25767F9DCE13F5ull), hash(0));
    // The low bytes of 0x0201 differ, so this value also pins the order in which the bytes are
    // hashed. Index 0 cannot show that, as its bytes are all equal.
    EXPECT_EQ(static_cast<std::size_t>(0xBE7DC077516854BAull), hash(0x0201));
}

std::tuple<HRESULT, std::vector<LONG>, std::vector<std::wstring>, std::vector<IUnknown*>> ThreadNames(GPUtilities* object,
                                                                                                      LONG index)
{
    // Three parallel arrays: position i in each describes the same entry. They are unpacked into
    // plain vectors so that the tests can compare whole lists.
    ComPtr<ILongArray> numbers;
    ComPtr<IStringArray> names;
    ComPtr<IArray> repositories;
    const HRESULT hr = object->GetRepositoryThreadNames(index, numbers.put(), names.put(), repositories.put());
    std::vector<LONG> indexes;
    std::vector<std::wstring> texts;
    std::vector<IUnknown*> objects;
    LONG count = 0;
    // When nothing is collected the arrays stay null and the vectors empty. Only the numbers are
    // tested here, so the loop relies on the three arrays arriving together.
    if (numbers && SUCCEEDED(numbers->get_Count(&count)))
        for (LONG i = 0; i < count; ++i) {
            LONG n = 0;
            BString text;
            ComPtr<IUnknown> element;
            numbers->get_Element(i, &n);
            names->get_Element(i, text.put());
            repositories->get_Element(i, element.put());
            indexes.push_back(n);
            texts.emplace_back(text.view());
            // The reference in element ends with this round of the loop. The raw pointer is for
            // comparison and relies on the fixture's pool to keep the object alive.
            objects.push_back(element.get());
        }
    // States the rule the loop relies on: S_OK comes with all three arrays, and any other result
    // lacks at least one.
    EXPECT_EQ(hr == S_OK, numbers && names && repositories);
    return {hr, indexes, texts, objects};
}

TEST_F(RepositoryThreadsTest, ThreadRepositoriesAreCollectedPerIndexWithTheVirtualOneLast)
{
    auto object = Object();
    EXPECT_EQ(S_FALSE, std::get<0>(ThreadNames(object.get(), -1)));
    // Index -1 is accepted without an error, but nothing is stored, as the next query shows.
    EXPECT_EQ(S_OK, object->RegisterThreadRepository(-1, Pool(0), BString(L"none").get()));
    EXPECT_EQ(S_FALSE, std::get<0>(ThreadNames(object.get(), -1)));
    EXPECT_EQ(S_OK, object->RegisterThreadRepository(1, Pool(1), BString(L"first").get()));
    // The second registration for index 1 adds no second entry: the full list further down has
    // three, for index 1, index 2 and the virtual repository.
    EXPECT_EQ(S_OK, object->RegisterThreadRepository(1, Pool(1), BString(L"Map 1").get()));
    EXPECT_EQ(S_OK, object->RegisterThreadRepository(2, Pool(2), BString(L"Map 2").get()));

    auto [hr, indexes, names, objects] = ThreadNames(object.get(), 2);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(std::vector<LONG>{2}, indexes);
    EXPECT_EQ(std::vector<std::wstring>{L"Map 2"}, names);
    EXPECT_EQ(std::vector<IUnknown*>{Pool(2)}, objects);
    // An index without an entry answers S_FALSE, the same as an empty table.
    EXPECT_EQ(S_FALSE, std::get<0>(ThreadNames(object.get(), 3)));

    // The virtual repository comes last, under index -1.
    EXPECT_EQ(S_OK, object->SetVirtualRepository(Pool(0), BString(L"Virtual").get()));
    // As a query, -1 asks for the entries of all indexes. The assignment goes into the names bound
    // above, so from here on they describe the full list.
    std::tie(hr, indexes, names, objects) = ThreadNames(object.get(), -1);
    // Fatal, because the next lines read position 2.
    ASSERT_EQ(3u, indexes.size());
    EXPECT_EQ(-1, indexes[2]);
    EXPECT_EQ(L"Virtual", names[2]);
    EXPECT_EQ(Pool(0), objects[2]);
    std::vector<RepositoryMapRecord> records;
    EXPECT_TRUE(object->CollectMaps(-1, records));
    // Index 3 has no map, so collecting for it reports false even though the records already hold
    // entries from the call before.
    EXPECT_FALSE(object->CollectMaps(3, records));

    // Another thread's object keeps tables of its own.
    std::thread([&] {
        // Asking for the object on this thread gives one whose tables are empty, although the main
        // part of the test has filled its own.
        auto other = Object();
        EXPECT_EQ(S_FALSE, std::get<0>(ThreadNames(other.get(), -1)));
        // The reference has to go before the thread's utilities are released on the next line, and
        // both have to happen on this thread.
        other = nullptr;
        ReleaseThreadUtilities();
    }).join();

    // The value -3 decodes to 1, which makes index 1 current for the steps below.
    EXPECT_EQ(S_OK, object->SetRepositoryByIndex(-3));
    EXPECT_EQ(S_OK, object->UnregisterThreadRepository(-1));
    // Unregistering -1 removed nothing: all three entries are still there and index 1 is still
    // current.
    EXPECT_EQ(3u, std::get<1>(ThreadNames(object.get(), -1)).size());
    EXPECT_EQ(1, object->CurrentRepositoryIndex());
    // An encoded index of the current one drops it off the main thread.
    EXPECT_EQ(S_OK, object->UnregisterThreadRepository(-3));
    EXPECT_EQ(-1, object->CurrentRepositoryIndex());
    // Entry 1 went together with the current index. Index 2 and the virtual repository remain, the
    // latter still last.
    EXPECT_EQ((std::vector<LONG>{2, -1}), std::get<1>(ThreadNames(object.get(), -1)));
}


// The (thread is main, repository, command) of each run, in order.
struct Seen {
    // Thread ids differ from run to run, so the expected lists state whether it was the main
    // thread and leave the other threads apart from each other unnamed.
    bool onMain;
    IUnknown* repository;
    std::wstring command;
    // Needed for comparing whole vectors and for std::count.
    bool operator==(const Seen&) const = default;
};
// Keeps the recorded order, which the tests on the refresh sequence depend on.
std::vector<Seen> Summary(const std::vector<CapsuleRun>& runs, std::thread::id main)
{
    std::vector<Seen> seen;
    for (const CapsuleRun& run : runs)
        seen.push_back({run.thread == main, run.repository, run.command});
    return seen;
}

TEST_F(RepositoryThreadsTest, CapsulesRunOnEveryOtherDocumentModelThreadOverTheIndexesUpToTheHighest)
{
    // Declared first and so destroyed last: the threads outlast the object and the capsule they
    // work with.
    ServingThreads threads;
    auto capsule = ComPtr<Capsule>::attach(new Capsule());
    auto object = Object();
    EXPECT_EQ(S_OK, object->SetRepositoryByIndex(-2));
    // Makes 2 the highest index in use. Index 0 is current and index 1 is not set in this test, so
    // its runs come from covering the whole range up to 2.
    EXPECT_EQ(S_OK, object->RegisterRepositoryPath(2, nullptr, nullptr));
    // Every command is passed on as it stands; the pool's third repository
    // holds no definition at the path.
    for (const wchar_t* command : {L"connect", L"Connect", L"zap", L"refresh"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(S_OK, object->DoThreadCapsule(BString(command).get(), static_cast<IThreadCapsule*>(capsule.get())));
        const auto runs = capsule->Take();
        // Three threads each go through the indexes 0 to 2. Index 2 has no definition at the
        // capsule's path, which leaves 3 x 2 = 6 runs.
        ASSERT_EQ(6u, runs.size());
        int onMain = 0;
        for (const CapsuleRun& run : runs) {
            EXPECT_EQ(command, run.command);
            // A run with Pool(2) would mean that the capsule was run where no definition was
            // found.
            EXPECT_TRUE(run.repository == Pool(0) || run.repository == Pool(1));
            EXPECT_EQ(0, run.state);
            EXPECT_EQ(VARIANT_TRUE, run.flag);
            onMain += run.thread == threads.Main();
        }
        // The main thread's share is one run for each of the two repositories holding a
        // definition.
        EXPECT_EQ(2, onMain);
    }
    // Flag A reaches the capsule as the flag argument of Run: VARIANT_TRUE in the runs above, 0
    // after this call.
    EXPECT_EQ(S_OK, object->put_ThreadCapsuleFlagA(VARIANT_FALSE));
    EXPECT_EQ(S_OK, object->DoThreadCapsule(BString(L"disconnect").get(), static_cast<IThreadCapsule*>(capsule.get())));
    for (const CapsuleRun& run : capsule->Take())
        EXPECT_EQ(0, run.flag);
    // A null capsule is accepted and does nothing that would count as an error.
    EXPECT_EQ(S_OK, object->DoThreadCapsule(BString(L"connect").get(), nullptr));
}

TEST_F(RepositoryThreadsTest, OnTheMainThreadFlagBDecidesWhetherItRunsThereAndRefreshReconnects)
{
    ServingThreads threads;
    auto capsule = ComPtr<Capsule>::attach(new Capsule());
    // Runs one command from the main thread and returns what the capsule saw. The runs are taken
    // after ExecuteMain has returned, so the expected lists require the work on the other threads
    // to be finished by then.
    const auto onMain = [&](const wchar_t* command, VARIANT_BOOL flagB) {
        EXPECT_EQ(S_OK, RepositorySync::ExecuteMain([&]() -> HRESULT {
            // Fetched inside the callback, so that it is the main thread's object. The index and
            // flag B have to be set on that same object before the command.
            auto object = Object();
            EXPECT_TRUE(object->Facts().mainThread);
            EXPECT_EQ(S_OK, object->SetRepositoryByIndex(-2));
            EXPECT_EQ(S_OK, object->put_ThreadCapsuleFlagB(flagB));
            return object->DoThreadCapsule(BString(command).get(), static_cast<IThreadCapsule*>(capsule.get()));
        }));
        return Summary(capsule->Take(), threads.Main());
    };
    // Flag B clear: the two other threads only, over index 0.
    EXPECT_EQ((std::vector<Seen>(2, {false, Pool(0), L"connect"})), onMain(L"connect", VARIANT_FALSE));
    // Flag B set: the main thread runs it too.
    auto runs = onMain(L"connect", VARIANT_TRUE);
    // Two runs on the other threads and one on the main thread, all over index 0. The check on the
    // next line leaves open where in the order the main thread's run falls.
    EXPECT_EQ(3u, runs.size());
    EXPECT_EQ(1, std::count(runs.begin(), runs.end(), Seen{true, Pool(0), L"connect"}));
    // A refresh on the main thread disconnects and connects there after
    // the other threads ran it.
    EXPECT_EQ((std::vector<Seen>{{false, Pool(0), L"refresh"},
                                 {false, Pool(0), L"refresh"},
                                 {true, Pool(0), L"disconnect"},
                                 {true, Pool(0), L"connect"}}),
              onMain(L"refresh", VARIANT_FALSE));
}

TEST_F(RepositoryThreadsTest, ConnectSuspendOffTheDocumentModelThreadsGoesThroughTheVirtualRepository)
{
    ServingThreads threads;
    auto capsule = ComPtr<Capsule>::attach(new Capsule());
    auto object = Object();
    // The detour through the virtual repository is for callers off the document-model threads, so
    // the rest would prove nothing if this did not hold.
    ASSERT_FALSE(object->Facts().documentThread);
    // Written straight into the state, so that no index becomes current and no path is registered
    // along with it.
    object->State().virtualRepository = ComPtr<IUnknown>(Pool(1));
    EXPECT_EQ(S_OK, object->DoThreadCapsule(BString(L"connect_suspend").get(), static_cast<IThreadCapsule*>(capsule.get())));
    auto runs = Summary(capsule->Take(), threads.Main());
    // No index is current: the threads find nothing; the virtual repository
    // runs it last.
    EXPECT_EQ((std::vector<Seen>{{false, Pool(1), L"connect_suspend"}}), runs);
    // Only that command goes through it.
    EXPECT_EQ(S_OK, object->DoThreadCapsule(BString(L"connect").get(), static_cast<IThreadCapsule*>(capsule.get())));
    // With no current index and no detour there is no repository to run over, so the command
    // succeeds without a single run.
    EXPECT_TRUE(capsule->Take().empty());
}

} // namespace
