/*
 * Exercises connection points and their enumerators against stack-allocated sinks whose reference
 * counts are read directly. The fixture builds a container with one outgoing interface, finds its
 * point, and offers helpers that advise a sink, open an enumerator and drain it into a list of
 * cookies. Its teardown checks the sinks and the module lock count, so a reference left behind
 * fails the test that caused it. The tests outside the fixture build their own containers and
 * cover the enumerator of points. To test lack of memory, the heap is made to fail around a single
 * call and restored before the results are checked.
 */
#include "server/ConnectionPoints.h"

#include "CountedObject.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace kavo;

namespace {

// Only the identifier is needed: no sink is advised on its point, so no interface type has to
// stand behind it.
constexpr IID kOtherEvents = MakeGuid("{6B41CBDE-AA82-5BBE-892C-35203A6C3332}");

// An object with outgoing interfaces, as the utilities object is one.
class TestContainer : public ConnectionPointContainer {
    KAVO_INTERFACES(TestContainer, IConnectionPointContainer)

public:
    explicit TestContainer(std::initializer_list<IID> outgoing) : ConnectionPointContainer(nullptr)
    {
        // Points are added in list order, which the point enumerator test relies on. EXPECT is
        // used because the ASSERT macros return from the function, which a constructor does not
        // allow.
        for (const IID& iid : outgoing)
            EXPECT_EQ(AddConnectionPoint(iid), S_OK);
    }
};

ComPtr<IConnectionPointContainer> MakeContainer(std::initializer_list<IID> outgoing)
{
    // A new container already carries one reference; attach takes it over without adding another.
    return ComPtr<IConnectionPointContainer>::attach(new TestContainer(outgoing));
}

ULONG RefCountOfContainer(IConnectionPointContainer* container)
{
    // Release returns the count after its own decrement, which is the count before this pair. With
    // one holder, AddRef makes it 2 and Release returns 1. The container must not be null.
    container->AddRef();
    return container->Release();
}

class ConnectionPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        container_ = MakeContainer({ITestEvents::iid});
        ASSERT_EQ(container_->FindConnectionPoint(ITestEvents::iid, point_.put()), S_OK);
    }
    void TearDown() override
    {
        // The fixture's references go before the counts are read, since a live point still holds
        // its sinks.
        point_.reset();
        container_.reset();
        for (const CountedObject& sink : sinks_)
            EXPECT_EQ(sink.refs(), 0u);
        EXPECT_EQ(ModuleLockCount::Value(), locksBefore_);
    }

    // Stores a counted reference to the sink in the point. The sinks' Release only counts down and
    // deletes nothing, so a test may still read a sink's count after it has reached 0.
    DWORD Advise(CountedObject& sink)
    {
        DWORD cookie = 0;
        EXPECT_EQ(point_->Advise(&sink, &cookie), S_OK);
        return cookie;
    }
    ComPtr<IEnumConnections> Enumerate()
    {
        ComPtr<IEnumConnections> enumerator;
        EXPECT_EQ(point_->EnumConnections(enumerator.put()), S_OK);
        return enumerator;
    }
    // The cookies the enumerator hands out from its position on, releasing
    // the sinks it adds references to.
    static std::vector<DWORD> Cookies(IEnumConnections* enumerator)
    {
        std::vector<DWORD> cookies;
        CONNECTDATA data{};
        // The fetched count may be null here because one element is asked for. The loop leaves the
        // enumerator at its end, so a second drain yields only what was advised in between.
        while (enumerator->Next(1, &data, nullptr) == S_OK) {
            cookies.push_back(data.dwCookie);
            data.pUnk->Release();
        }
        return cookies;
    }

    // Read while the fixture object is being built, before SetUp creates the container, so it is
    // the count that TearDown must find again.
    LONG locksBefore_ = ModuleLockCount::Value();
    // Members are destroyed in reverse order, so the sinks outlast both smart pointers below that
    // may lead to them.
    CountedObject sinks_[6];
    ComPtr<IConnectionPointContainer> container_;
    ComPtr<IConnectionPoint> point_;
};

} // namespace

TEST_F(ConnectionPointTest, CookiesStartAt100AndAreNeverReused)
{
    EXPECT_EQ(Advise(sinks_[0]), 100u);
    EXPECT_EQ(Advise(sinks_[1]), 101u);
    EXPECT_EQ(sinks_[0].refs(), 1u);
    EXPECT_EQ(point_->Unadvise(100), S_OK);
    EXPECT_EQ(sinks_[0].refs(), 0u);
    // Cookies 100 and 101 were given out and 100 was unadvised; the same sink advised again gets
    // 102, not the freed 100.
    EXPECT_EQ(Advise(sinks_[0]), 102u);
    // The temporary enumerator is gone when this statement ends, so no enumeration is open during
    // the Unadvise calls below.
    EXPECT_EQ(Cookies(Enumerate().get()), (std::vector<DWORD>{101, 102}));
    EXPECT_EQ(point_->Unadvise(101), S_OK);
    EXPECT_EQ(point_->Unadvise(102), S_OK);
}

TEST_F(ConnectionPointTest, TheFirstCookieIsTheOwnersChoice)
{
    class Container : public ConnectionPointContainer {
        KAVO_INTERFACES(Container, IConnectionPointContainer)

    public:
        // The second argument sets the first cookie, 7 here; without it the count starts at 100.
        Container() : ConnectionPointContainer(nullptr) { EXPECT_EQ(AddConnectionPoint(ITestEvents::iid, 7), S_OK); }
    };
    auto container = ComPtr<IConnectionPointContainer>::attach(new Container);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(ITestEvents::iid, point.put()), S_OK);
    DWORD cookie = 0;
    // This sink is never unadvised. The local point gives its reference back when the test body
    // ends, before TearDown checks the count.
    EXPECT_EQ(point->Advise(&sinks_[0], &cookie), S_OK);
    EXPECT_EQ(cookie, 7u);
}

TEST_F(ConnectionPointTest, AdviseAndUnadviseFailures)
{
    // Answers IUnknown but not ITestEvents, so the point cannot get the outgoing interface from it
    // and must refuse it.
    CountedObject refuses(false);
    // A nonzero start value shows that a failed Advise overwrites the cookie with 0.
    DWORD cookie = 55;
    EXPECT_EQ(point_->Advise(&refuses, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(refuses.refs(), 0u);
    EXPECT_EQ(point_->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(point_->Advise(&sinks_[0], nullptr), E_POINTER);

    EXPECT_EQ(point_->Unadvise(100), CONNECT_E_NOCONNECTION); // empty list
    EXPECT_EQ(Advise(sinks_[0]), 100u); // a refused sink consumed no cookie
    // Cookie 0 is an invalid argument, while 101, which was not given out yet, is reported as a
    // missing connection.
    EXPECT_EQ(point_->Unadvise(0), E_INVALIDARG);
    EXPECT_EQ(point_->Unadvise(101), CONNECT_E_NOCONNECTION);

    ComPtr<IEnumConnections> enumerator;
    EXPECT_EQ(point_->Unadvise(100), S_OK);
    // With the last sink gone, EnumConnections fails and hands out no enumerator, rather than an
    // empty one.
    EXPECT_EQ(point_->EnumConnections(enumerator.put()), OLE_E_NOCONNECTION);
    EXPECT_EQ(enumerator, nullptr);
}

TEST_F(ConnectionPointTest, AdviseWithoutMemoryConsumesNoCookie)
{
    for (int i = 0; i < 4; ++i) // the first block holds four sinks
        Advise(sinks_[i]);
    DWORD cookie = 55;
    // A fifth sink needs a larger block. The argument 0 makes allocations fail from the next one
    // on, so the growth fails; -1 lets them succeed again.
    HeapFailAllocationsAfterForTests(0);
    const HRESULT hr = point_->Advise(&sinks_[4], &cookie);
    HeapFailAllocationsAfterForTests(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(sinks_[4].refs(), 0u);
    // The first four sinks took 100 to 103, so 104 shows that the failed call used up no number.
    EXPECT_EQ(Advise(sinks_[4]), 104u);
}

TEST_F(ConnectionPointTest, UnadviseDuringAnEnumerationWaitsForTheLastEnumerator)
{
    const DWORD a = Advise(sinks_[0]);
    const DWORD b = Advise(sinks_[1]);
    ComPtr<IEnumConnections> enumerator = Enumerate();
    ComPtr<IEnumConnections> clone;
    // The clone counts as an open enumerator of its own, so entries flagged by Unadvise have to
    // stay until it is gone as well.
    ASSERT_EQ(enumerator->Clone(clone.put()), S_OK);

    EXPECT_EQ(point_->Unadvise(a), S_OK);
    EXPECT_EQ(sinks_[0].refs(), 1u); // flagged, not yet released
    EXPECT_EQ(point_->Unadvise(a), S_OK); // still waiting: found again
    // The flagged entry is passed over, and the position then stands behind both a and b. That is
    // why the next drain starts at the sink advised after it.
    EXPECT_EQ(Cookies(enumerator.get()), (std::vector<DWORD>{b}));

    // A sink advised now is appended to the live list and is seen.
    const DWORD c = Advise(sinks_[2]);
    EXPECT_EQ(Cookies(enumerator.get()), (std::vector<DWORD>{c}));

    // The flagged entry still counts as a connection.
    EXPECT_EQ(point_->Unadvise(b), S_OK);
    EXPECT_EQ(point_->Unadvise(c), S_OK);
    // All three entries are flagged by now, yet EnumConnections succeeds where an empty list would
    // answer OLE_E_NOCONNECTION. The new enumerator just finds nothing to yield.
    ComPtr<IEnumConnections> third = Enumerate();
    EXPECT_EQ(Cookies(third.get()), std::vector<DWORD>{});

    enumerator.reset();
    third.reset();
    EXPECT_EQ(sinks_[0].refs(), 1u); // the clone keeps the enumeration alive
    clone.reset();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sinks_[i].refs(), 0u);
    // Unadvise still found this cookie while an enumerator was open; releasing the last one
    // removed the flagged entries.
    EXPECT_EQ(point_->Unadvise(a), CONNECT_E_NOCONNECTION);
    ComPtr<IEnumConnections> none;
    EXPECT_EQ(point_->EnumConnections(none.put()), OLE_E_NOCONNECTION);
}

TEST_F(ConnectionPointTest, NextOfTheConnectionEnumerator)
{
    Advise(sinks_[0]);
    Advise(sinks_[1]);
    ComPtr<IEnumConnections> enumerator = Enumerate();
    CONNECTDATA data[3]{};
    // Next has to overwrite this value, so a count left unwritten would show.
    ULONG fetched = 9;

    EXPECT_EQ(enumerator->Next(0, data, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    // A null count is refused for two elements, although Cookies leaves it out for one. None of
    // these refused calls moves the position: the request below still gets both sinks.
    EXPECT_EQ(enumerator->Next(2, data, nullptr), E_POINTER);
    EXPECT_EQ(enumerator->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(enumerator->Next(0, nullptr, nullptr), E_POINTER);

    // Three are asked for and two are left, so the answer is S_FALSE although two entries were
    // filled in. The caller must look at fetched, not only at the result.
    EXPECT_EQ(enumerator->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(data[0].dwCookie, 100u);
    EXPECT_EQ(data[1].dwCookie, 101u);
    EXPECT_EQ(data[0].pUnk, static_cast<ITestEvents*>(&sinks_[0]));
    // One reference belongs to the point and one came with the entry in data, which the caller has
    // to release.
    EXPECT_EQ(sinks_[0].refs(), 2u);
    data[0].pUnk->Release();
    data[1].pUnk->Release();

    EXPECT_EQ(enumerator->Next(1, data, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(Cookies(enumerator.get()), (std::vector<DWORD>{100, 101}));
}

TEST_F(ConnectionPointTest, SkipPassesOnlyLiveSinks)
{
    const DWORD flagged = Advise(sinks_[0]);
    Advise(sinks_[1]);
    const DWORD b = Advise(sinks_[2]);
    ComPtr<IEnumConnections> enumerator = Enumerate();
    // With the enumerator open, the entry stays in the list at index 0 and is only flagged.
    EXPECT_EQ(point_->Unadvise(flagged), S_OK);

    EXPECT_EQ(enumerator->Skip(0), S_OK);
    EXPECT_EQ(enumerator->Skip(1), S_OK); // passes the flagged entry and A
    ComPtr<IEnumConnections> clone;
    ASSERT_EQ(enumerator->Clone(clone.put()), S_OK);
    EXPECT_EQ(Cookies(enumerator.get()), (std::vector<DWORD>{b}));
    EXPECT_EQ(Cookies(clone.get()), (std::vector<DWORD>{b})); // same position
    EXPECT_EQ(enumerator->Reset(), S_OK);
    // From the front, two live sinks remain. Skipping three runs out of them, answers S_FALSE and
    // leaves the position at the end.
    EXPECT_EQ(enumerator->Skip(3), S_FALSE);
    EXPECT_EQ(Cookies(enumerator.get()), std::vector<DWORD>{});
}

TEST_F(ConnectionPointTest, ThePointBelongsToItsContainer)
{
    IID outgoing{};
    EXPECT_EQ(point_->GetConnectionInterface(&outgoing), S_OK);
    EXPECT_EQ(outgoing, ITestEvents::iid);

    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(point_->GetConnectionPointContainer(container.put()), S_OK);
    EXPECT_TRUE(IsSameObject(container.get(), container_.get()));
    // This extra reference would keep the container alive past the reset further down.
    container.reset();

    ComPtr<IConnectionPoint> other;
    EXPECT_EQ(container_->FindConnectionPoint(kOtherEvents, other.put()), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // A point that outlives its container has none to hand out; its sinks
    // stay until the point goes.
    Advise(sinks_[0]);
    // The point does not keep its container alive, so dropping this last reference destroys it
    // while point_ is still in use.
    container_.reset();
    EXPECT_EQ(point_->GetConnectionPointContainer(container.put()), E_UNEXPECTED);
    EXPECT_EQ(container, nullptr);
    EXPECT_EQ(sinks_[0].refs(), 1u);
    point_.reset();
    EXPECT_EQ(sinks_[0].refs(), 0u);
}

TEST_F(ConnectionPointTest, DestroyingTheContainerReleasesEverySink)
{
    Advise(sinks_[0]);
    Advise(sinks_[1]);
    // Nothing is unadvised first, so the references on the sinks can only come back through the
    // destruction of the point.
    point_.reset();
    container_.reset();
    EXPECT_EQ(sinks_[0].refs(), 0u);
    EXPECT_EQ(sinks_[1].refs(), 0u);
}

// --- the container and its point enumerator ------------------------------------

TEST(ConnectionPointContainer, WithoutPointsThereIsNothingToEnumerate)
{
    auto container = MakeContainer({});
    ComPtr<IEnumConnectionPoints> points;
    // As with connections, an empty list gives an error and a null pointer, not an enumerator that
    // ends at once.
    EXPECT_EQ(container->EnumConnectionPoints(points.put()), OLE_E_NOCONNECTION);
    EXPECT_EQ(points, nullptr);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(ITestEvents::iid, point.put()), E_NOINTERFACE);
    EXPECT_EQ(container->EnumConnectionPoints(nullptr), E_POINTER);
}

TEST(ConnectionPointContainer, PointEnumeratorHandsOutThePointsInOrder)
{
    const LONG locksBefore = ModuleLockCount::Value();
    auto container = MakeContainer({ITestEvents::iid, kOtherEvents});
    ComPtr<IConnectionPoint> first, second;
    ASSERT_EQ(container->FindConnectionPoint(ITestEvents::iid, first.put()), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(kOtherEvents, second.put()), S_OK);

    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
    container.reset(); // the enumerator keeps the container alive

    // The slots start non-null so that Next can be seen to clear those it cannot fill. They are
    // plain copies without references of their own, so overwriting them loses none.
    IConnectionPoint* items[3] = {first.get(), first.get(), first.get()};
    ULONG fetched = 9;
    // Stricter than the connection enumerator, which takes a null count when one element is asked
    // for.
    EXPECT_EQ(points->Next(1, items, nullptr), E_POINTER);
    EXPECT_EQ(points->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(points->Next(0, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);

    EXPECT_EQ(points->Skip(1), S_OK);
    ComPtr<IEnumConnectionPoints> clone;
    EXPECT_EQ(points->Clone(nullptr), E_POINTER);
    ASSERT_EQ(points->Clone(clone.put()), S_OK);

    // A partial fetch is S_OK here, one point out of three, and S_FALSE means that none was left.
    // The connection enumerator answers S_FALSE for a partial fetch too.
    EXPECT_EQ(points->Next(3, items, &fetched), S_OK); // one left
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(items[0], second.get());
    EXPECT_EQ(items[1], nullptr);
    EXPECT_EQ(items[2], nullptr);
    items[0]->Release();
    EXPECT_EQ(points->Next(3, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    EXPECT_EQ(clone->Next(1, items, &fetched), S_OK); // the clone kept the position
    EXPECT_EQ(items[0], second.get());
    items[0]->Release();

    EXPECT_EQ(points->Reset(), S_OK);
    EXPECT_EQ(points->Skip(1), S_OK);
    // There are two points: the first Skip moves to index 1, and this one passes the last point,
    // which already answers S_FALSE.
    EXPECT_EQ(points->Skip(1), S_FALSE); // exactly at the end
    // Added to a 32-bit position this count would wrap: 2 + 0xFFFFFFFF gives 1, back inside the
    // list. The Next below confirms that the position is at the end.
    EXPECT_EQ(points->Skip(0xFFFFFFFFu), S_FALSE);
    EXPECT_EQ(points->Next(1, items, &fetched), S_FALSE);

    // With both enumerators gone nothing holds the container any more, although first and second
    // still hold its points.
    points.reset();
    clone.reset();
    ComPtr<IConnectionPointContainer> owner;
    EXPECT_EQ(first->GetConnectionPointContainer(owner.put()), E_UNEXPECTED); // the container is gone
    first.reset();
    second.reset();
    EXPECT_EQ(ModuleLockCount::Value(), locksBefore);
}

// The point enumerator copies the container's list; without memory for the
// copy nothing is handed out and nothing stays behind.
TEST(ConnectionPointContainer, PointEnumeratorWithoutMemory)
{
    const LONG locksBefore = ModuleLockCount::Value();
    auto container = MakeContainer({ITestEvents::iid});
    // The baseline for what follows: an enumerator that cannot be created must give back any
    // reference it took on the container.
    const ULONG containerRefs = RefCountOfContainer(container.get());

    ComPtr<IEnumConnectionPoints> points;
    HeapFailAllocationsAfterForTests(0);
    HRESULT hr = container->EnumConnectionPoints(points.put());
    HeapFailAllocationsAfterForTests(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(RefCountOfContainer(container.get()), containerRefs);

    ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
    ComPtr<IEnumConnectionPoints> clone;
    HeapFailAllocationsAfterForTests(0);
    hr = points->Clone(clone.put());
    HeapFailAllocationsAfterForTests(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(clone, nullptr);

    IConnectionPoint* item = nullptr;
    ULONG fetched = 0;
    EXPECT_EQ(points->Next(1, &item, &fetched), S_OK); // the enumerator itself is untouched
    EXPECT_EQ(fetched, 1u);
    item->Release();
    // A live enumerator holds the container, so it has to go before the count can match the
    // baseline.
    points.reset();
    EXPECT_EQ(RefCountOfContainer(container.get()), containerRefs);
    container.reset();
    EXPECT_EQ(ModuleLockCount::Value(), locksBefore);
}
