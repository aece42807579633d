/*
 * Checks two COM class factories that build the same test class: the plain one makes a new object
 * for each request, the singleton one keeps one object per thread and hands it out again. The
 * tests watch three things from outside: reference counts, the module's lock count, and the test
 * class's counters of constructed and destroyed objects. These counters are shared by the whole
 * process, so each test takes a starting value and compares differences. A singleton object is
 * dropped by ReleaseInstance on the thread that made it, after that thread's clients have let go,
 * so the tests end by clearing up in that order.
 */
#include "server/ClassFactory.h"

#include "FrameTestClasses.h"

#include <gtest/gtest.h>

#include <memory>

using namespace frametest;
using kavo::ClassFactory;
using kavo::ModuleLockCount;
using kavo::SingletonClassFactory;

namespace {

// A new factory starts with one reference, which attach takes over without adding another; the
// count of 1 checked further down depends on that.
ComPtr<IClassFactory> PlainFactory()
{
    return ComPtr<IClassFactory>::attach(new ClassFactory<TestWidget>());
}

ComPtr<IClassFactory> SingletonFactory()
{
    return ComPtr<IClassFactory>::attach(new SingletonClassFactory<TestWidget>());
}

// Checks the status and returns the object, or an empty pointer when the request fails. A caller
// that ignores the result drops its reference at once, which leaves a singleton object idle, held
// by its factory alone.
ComPtr<ITestWidget> Create(IClassFactory* factory, HRESULT expected = S_OK)
{
    ComPtr<ITestWidget> widget;
    EXPECT_EQ(factory->CreateInstance(nullptr, ITestWidget::iid, widget.put_void()), expected);
    return widget;
}

// Restores the construction mode when the test ends.
struct ConstructModeGuard {
    // The mode is a global that TestWidget's construction depends on, so a test that left it
    // changed would make later tests fail. The destructor sets Normal, not the mode found before.
    explicit ConstructModeGuard(ConstructMode mode) { g_constructMode = mode; }
    ~ConstructModeGuard() { g_constructMode = ConstructMode::Normal; }
};

TEST(ClassFactoryTest, FactoryAnswersOnlyItsOwnInterfaces)
{
    struct Case {
        bool singleton;
        IID iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {false, IUnknown::iid, S_OK},      {false, IClassFactory::iid, S_OK},
        {false, ISingleton::iid, E_NOINTERFACE}, {false, ITestWidget::iid, E_NOINTERFACE},
        {true, IUnknown::iid, S_OK},       {true, IClassFactory::iid, S_OK},
        {true, ISingleton::iid, S_OK},     {true, ITestWidget::iid, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        ComPtr<IClassFactory> factory = c.singleton ? SingletonFactory() : PlainFactory();
        // The variable's own address serves as a recognizable value that is not null, so a pointer
        // that was cleared can be told from one that was never written.
        void* out = &out;
        EXPECT_EQ(factory->QueryInterface(c.iid, &out), c.expected);
        if (FAILED(c.expected)) {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(RefCountOf(factory.get()), 1u);
        } else {
            EXPECT_EQ(RefCountOf(factory.get()), 2u);
            // The caller owns the reference that came with the pointer. Each COM interface begins
            // with the methods of IUnknown, so the release can go through that type whichever
            // interface was asked for.
            static_cast<IUnknown*>(out)->Release();
        }
        // A missing out pointer is reported before the interface matters: the rows that expect
        // E_NOINTERFACE also get E_POINTER here.
        EXPECT_EQ(factory->QueryInterface(c.iid, nullptr), E_POINTER);
    }
}

TEST(ClassFactoryTest, SingletonPartSharesTheFactoryCount)
{
    ComPtr<IClassFactory> factory = SingletonFactory();
    ComPtr<ISingleton> singleton = factory.query<ISingleton>();
    ASSERT_TRUE(singleton);
    // Both pointers show 2, one reference each from factory and singleton, so the two interfaces
    // draw on a single count and either one keeps the whole factory alive.
    EXPECT_EQ(RefCountOf(singleton.get()), 2u);
    EXPECT_EQ(RefCountOf(factory.get()), 2u);
    ComPtr<IClassFactory> back = singleton.query<IClassFactory>();
    EXPECT_EQ(back.get(), factory.get());
    EXPECT_EQ(static_cast<SingletonClassFactory<TestWidget>*>(factory.get())->SpinCount(), 3500u);
}

TEST(ClassFactoryTest, PlainRequestLeavesTheCallerTheOnlyReference)
{
    // Read before the factory exists. The later value of locks + 1 therefore shows that the widget
    // counts on the module and the factory itself does not.
    const LONG locks = ModuleLockCount::Value();
    ComPtr<IClassFactory> factory = PlainFactory();
    ComPtr<ITestWidget> widget = Create(factory.get());
    ASSERT_TRUE(widget);
    // The factory keeps no reference to what it made; a count of 2 here would be a leak once the
    // caller lets go.
    EXPECT_EQ(RefCountOf(widget.get()), 1u);
    EXPECT_EQ(ModuleLockCount::Value(), locks + 1);
    ComPtr<ITestWidget> other = Create(factory.get());
    EXPECT_NE(widget.get(), other.get());
    widget = nullptr;
    other = nullptr;
    EXPECT_EQ(ModuleLockCount::Value(), locks);
}

TEST(ClassFactoryTest, PlainRequestForAMissingInterfaceDestroysTheObject)
{
    const LONG locks = ModuleLockCount::Value();
    const int destroyed = Events::destroyed;
    ComPtr<IClassFactory> factory = PlainFactory();
    void* out = &out;
    EXPECT_EQ(factory->CreateInstance(nullptr, ITestUnanswered::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The object has to be built before it can be asked for the interface. The refusal comes after
    // construction, so the factory must destroy it again.
    EXPECT_EQ(Events::destroyed, destroyed + 1);
    EXPECT_EQ(ModuleLockCount::Value(), locks);
}

TEST(ClassFactoryTest, AggregationHandsTheInnerUnknownToTheOuterObject)
{
    ComPtr<IClassFactory> factory = PlainFactory();
    TestOuter outer;
    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(&outer, IUnknown::iid, reinterpret_cast<void**>(&inner)), S_OK);
    ASSERT_NE(inner, nullptr);
    // In COM aggregation the inner IUnknown keeps its own count. The outer object stays at 1,
    // because an inner object holding a reference to its owner would form a cycle that never ends.
    EXPECT_EQ(RefCountOf(inner), 1u);
    EXPECT_EQ(outer.refs(), 1u);

    ComPtr<ITestWidget> widget;
    ASSERT_EQ(inner->QueryInterface(ITestWidget::iid, widget.put_void()), S_OK);
    EXPECT_EQ(outer.refs(), 2u); // the part delegates to the outer object
    EXPECT_EQ(RefCountOf(inner), 1u);
    widget = nullptr;
    EXPECT_EQ(outer.refs(), 1u);
    // This is the inner object's last reference. It is given up by hand because a raw pointer
    // holds it, and while outer still exists.
    EXPECT_EQ(inner->Release(), 0u);
}

TEST(ClassFactoryTest, AggregationForAnotherInterfaceCreatesNothing)
{
    const LONG locks = ModuleLockCount::Value();
    const int constructed = Events::constructed;
    ComPtr<IClassFactory> factory = PlainFactory();
    TestOuter outer;
    void* out = &out;
    EXPECT_EQ(factory->CreateInstance(&outer, ITestWidget::iid, &out), CLASS_E_NOAGGREGATION);
    // The plain factory refuses before it writes to the out pointer or constructs anything. The
    // singleton factory differs and clears the pointer on the same refusal.
    EXPECT_EQ(out, &out);
    EXPECT_EQ(Events::constructed, constructed);
    EXPECT_EQ(ModuleLockCount::Value(), locks);
}

TEST(ClassFactoryTest, ConstructionFailuresBecomeStatusCodes)
{
    struct Case {
        ConstructMode mode;
        bool aggregated;
        HRESULT expected;
    };
    const Case cases[] = {
        {ConstructMode::BadAlloc, false, E_OUTOFMEMORY},
        {ConstructMode::OtherException, false, E_FAIL},
        {ConstructMode::BadAlloc, true, E_OUTOFMEMORY},
        {ConstructMode::OtherException, true, E_FAIL},
    };
    const LONG locks = ModuleLockCount::Value();
    for (const Case& c : cases) {
        ComPtr<IClassFactory> plain = PlainFactory();
        ComPtr<IClassFactory> singleton = SingletonFactory();
        // Set after both factories are built, so that only the construction of the widget meets
        // the failing mode.
        ConstructModeGuard guard(c.mode);
        TestOuter outer;
        void* out = &out;
        EXPECT_EQ(plain->CreateInstance(c.aggregated ? &outer : nullptr,
                                        c.aggregated ? IUnknown::iid : ITestWidget::iid, &out),
                  c.expected);
        EXPECT_EQ(out, &out); // the plain factory leaves it as passed
        // The singleton factory refuses an outer object before construction, so the aggregated
        // rows would not reach the failure there. The plain factory goes first because its check
        // needs out as it was set.
        if (!c.aggregated) {
            EXPECT_EQ(singleton->CreateInstance(nullptr, ITestWidget::iid, &out), c.expected);
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(ModuleLockCount::Value(), locks);
    }
    // Nothing was stored: the next request builds an object.
    ComPtr<IClassFactory> singleton = SingletonFactory();
    {
        ConstructModeGuard guard(ConstructMode::BadAlloc);
        Create(singleton.get(), E_OUTOFMEMORY);
    }
    ComPtr<ITestWidget> widget = Create(singleton.get());
    EXPECT_TRUE(widget);
    widget = nullptr;
    // ReleaseInstance drops the object only when the factory holds the last reference, so the
    // widget is let go first.
    singleton.query<ISingleton>()->ReleaseInstance();
}

TEST(ClassFactoryTest, LockServerCountsOnTheModule)
{
    const LONG locks = ModuleLockCount::Value();
    ComPtr<IClassFactory> factory = PlainFactory();
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // Two locks and one unlock leave one: calls are counted, not treated as a switch.
    EXPECT_EQ(ModuleLockCount::Value(), locks + 1);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(ModuleLockCount::Value(), locks);
}

TEST(SingletonClassFactoryTest, OneObjectPerThread)
{
    ComPtr<IClassFactory> factory = SingletonFactory();
    ComPtr<ITestWidget> first = Create(factory.get());
    ComPtr<ITestWidget> again = Create(factory.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), again.get());
    // The factory's reference plus the caller's two.
    EXPECT_EQ(RefCountOf(first.get()), 3u);

    ComPtr<ITestWidget> other;
    WorkerThread worker;
    // The worker asks the same factory, yet gets an object of its own, because objects are kept by
    // calling thread.
    worker.Run([&] { other = Create(factory.get()); });
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), first.get());
    EXPECT_NE(static_cast<TestWidget*>(other.get())->Creator(), GetCurrentThreadId());

    first = nullptr;
    again = nullptr;
    ComPtr<ISingleton> singleton = factory.query<ISingleton>();
    singleton->ReleaseInstance();
    // The worker's object has to be let go and released on the worker; the same call on this
    // thread would look for this thread's object.
    worker.Run([&] {
        other = nullptr;
        singleton->ReleaseInstance();
    });
}

TEST(SingletonClassFactoryTest, AggregationIsRefusedEvenForIUnknown)
{
    ComPtr<IClassFactory> factory = SingletonFactory();
    TestOuter outer;
    for (const IID& iid : {IUnknown::iid, ITestWidget::iid}) {
        void* out = &out;
        EXPECT_EQ(factory->CreateInstance(&outer, iid, &out), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(outer.refs(), 1u);
}

TEST(SingletonClassFactoryTest, MissingInterfaceReleasesANewObjectButKeepsAnExistingOne)
{
    const LONG locks = ModuleLockCount::Value();
    ComPtr<IClassFactory> factory = SingletonFactory();
    void* out = &out;
    EXPECT_EQ(factory->CreateInstance(nullptr, ITestUnanswered::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The count is back at its start, so the object built for the failed request was not kept.
    EXPECT_EQ(ModuleLockCount::Value(), locks);

    ComPtr<ITestWidget> widget = Create(factory.get());
    EXPECT_EQ(factory->CreateInstance(nullptr, ITestUnanswered::iid, &out), E_NOINTERFACE);
    // A failed request must not cost the thread the object it already has: the same one comes
    // back.
    EXPECT_EQ(Create(factory.get()).get(), widget.get());
    widget = nullptr;
    factory.query<ISingleton>()->ReleaseInstance();
    EXPECT_EQ(ModuleLockCount::Value(), locks);
}

TEST(SingletonClassFactoryTest, ReleaseInstanceDropsOnlyAnIdleObject)
{
    const LONG locks = ModuleLockCount::Value();
    ComPtr<IClassFactory> factory = SingletonFactory();
    ComPtr<ISingleton> singleton = factory.query<ISingleton>();

    // Nothing for this thread yet.
    EXPECT_EQ(singleton->ReleaseInstance(), S_OK);

    ComPtr<ITestWidget> widget = Create(factory.get());
    ITestWidget* first = widget.get();
    EXPECT_EQ(singleton->ReleaseInstance(), S_OK);
    // One reference is the factory's and one is the widget's. With a client still holding on,
    // ReleaseInstance returns S_OK but leaves the object in place.
    EXPECT_EQ(RefCountOf(widget.get()), 2u); // held: nothing changed
    EXPECT_EQ(Create(factory.get()).get(), first);

    const int destroyed = Events::destroyed;
    widget = nullptr;
    EXPECT_EQ(ModuleLockCount::Value(), locks + 1); // the factory still holds it
    EXPECT_EQ(singleton->ReleaseInstance(), S_OK);
    EXPECT_EQ(Events::destroyed, destroyed + 1);
    EXPECT_EQ(Events::lastDestroyingThread.load(), GetCurrentThreadId());
    EXPECT_EQ(ModuleLockCount::Value(), locks);

    // The next request builds a fresh object.
    const int constructed = Events::constructed;
    widget = Create(factory.get());
    EXPECT_EQ(Events::constructed, constructed + 1);
    widget = nullptr;
    singleton->ReleaseInstance();
}

// A thread finds its object again without the factory's lock; a factory
// made after another one was destroyed (maybe at the same address) still
// builds its own object.
TEST(SingletonClassFactoryTest, ANewFactoryNeverHandsOutAnEarlierFactorysObject)
{
    for (int round = 0; round < 3; ++round) {
        ComPtr<IClassFactory> factory = SingletonFactory();
        const int constructed = Events::constructed;
        ComPtr<ITestWidget> widget = Create(factory.get());
        EXPECT_EQ(Create(factory.get()).get(), widget.get());
        EXPECT_EQ(Events::constructed, constructed + 1);
        widget = nullptr;
        const int destroyed = Events::destroyed;
        // Destroying the factory also releases this thread's idle object, so no ReleaseInstance is
        // needed in the rounds.
        factory = nullptr;
        EXPECT_EQ(Events::destroyed, destroyed + 1);
    }
}

TEST(SingletonClassFactoryTest, ReleaseInstanceNeverTouchesAnotherThreadsObject)
{
    ComPtr<IClassFactory> factory = SingletonFactory();
    ComPtr<ISingleton> singleton = factory.query<ISingleton>();
    WorkerThread worker;
    worker.Run([&] { Create(factory.get()); }); // idle on the worker
    const int destroyed = Events::destroyed;
    EXPECT_EQ(singleton->ReleaseInstance(), S_OK);
    EXPECT_EQ(Events::destroyed, destroyed);
    worker.Run([&] { singleton->ReleaseInstance(); });
    EXPECT_EQ(Events::destroyed, destroyed + 1);
}

// Threads whose identifiers share a hash key (and so a chain), and threads
// whose keys differ but fall into the same bucket, each find their own
// object, whatever order their nodes were inserted in.
TEST(SingletonClassFactoryTest, ThreadsSharingAChainKeepTheirOwnObjects)
{
    constexpr DWORD kBase = 0x7A000000;
    // The key is the identifier without its low four bits. 5 and 12 both fall on key k, while 17
    // << 4 and 34 << 4 give k + 17 and k + 34, which land in the same bucket.
    const DWORD ids[] = {
        kBase + (17u << 4) + 3, // key k+17: same bucket as k, higher key, inserted first
        kBase + 5,              // key k
        kBase + 12,             // key k, differs from the last only in its low bits
        kBase + (34u << 4),     // key k+34: same bucket again
    };
    ComPtr<IClassFactory> factory = SingletonFactory();
    ComPtr<ISingleton> singleton = factory.query<ISingleton>();
    std::vector<std::unique_ptr<WorkerThread>> workers;
    std::vector<ITestWidget*> objects;
    for (DWORD id : ids) {
        workers.push_back(std::make_unique<WorkerThread>(id));
        ITestWidget* object = nullptr;
        workers.back()->Run([&] {
            // Without the chosen identifier the keys would not collide and the test would pass
            // without touching a shared chain.
            EXPECT_EQ(GetCurrentThreadId(), id);
            // Only a raw pointer is kept. The temporary reference ends with this statement, so the
            // object lives on through the factory's reference.
            object = Create(factory.get()).get();
        });
        objects.push_back(object);
    }
    for (std::size_t i = 0; i < workers.size(); ++i) {
        workers[i]->Run([&] {
            ComPtr<ITestWidget> again = Create(factory.get());
            EXPECT_EQ(again.get(), objects[i]) << "thread " << ids[i];
        });
    }
    // Releasing one thread's object leaves its chain neighbours in place.
    const int destroyed = Events::destroyed;
    // Index 1 shares its key with index 2 and its bucket with index 0. Both are looked up next,
    // since a wrong unlinking would lose one of them.
    workers[1]->Run([&] { singleton->ReleaseInstance(); });
    EXPECT_EQ(Events::destroyed, destroyed + 1);
    workers[2]->Run([&] { EXPECT_EQ(Create(factory.get()).get(), objects[2]); });
    workers[0]->Run([&] { EXPECT_EQ(Create(factory.get()).get(), objects[0]); });
    for (std::size_t i : {0u, 2u, 3u})
        workers[i]->Run([&] { singleton->ReleaseInstance(); });
    // One object went above and three here, so all four are gone.
    EXPECT_EQ(Events::destroyed, destroyed + 4);
}

TEST(SingletonClassFactoryTest, DestroyingTheFactoryReleasesOnlyTheDestroyingThreadsIdleObject)
{
    const int destroyed = Events::destroyed;
    ComPtr<IClassFactory> factory = SingletonFactory();
    ComPtr<ITestWidget> workerObject;
    WorkerThread worker;
    worker.Run([&] { workerObject = Create(factory.get()); });
    // The count falls from 2 to 1. The smart pointer must then be detached, not cleared, or it
    // would release the factory's reference as well.
    workerObject->Release(); // the worker's client is gone; the factory's reference stays
    ITestWidget* leftOver = workerObject.detach();
    Create(factory.get()); // this thread's object, idle

    factory = nullptr;
    EXPECT_EQ(Events::destroyed, destroyed + 1);
    // The factory leaves another thread's object alone, so its reference passes to the test, which
    // gives it up on the worker.
    EXPECT_EQ(RefCountOf(leftOver), 1u); // still alive with the reference the factory had

    // The worker's object is the worker's to end.
    worker.Run([&] { leftOver->Release(); });
    EXPECT_EQ(Events::destroyed, destroyed + 2);
}

} // namespace
