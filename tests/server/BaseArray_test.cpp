/*
 * Exercises the growable array kavo::BaseArray through its public calls: growth steps, insertion,
 * removal, shrinking, copying, borrowed blocks and failed allocations. Small helpers add elements
 * and record capacities, copy the contents out, or turn a thrown value into text, so that one
 * comparison covers a whole outcome. Heap failures come from a guard that switches a test hook on
 * and off around the calls under test. Expected capacities are exact numbers, so a change to the
 * growth or rounding rule has to be matched here.
 */
#include "server/BaseArray.h"

#include "CountedObject.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using kavo::BaseArray;

namespace {

// Makes HeapAlloc fail on this thread from the given allocation on, for the
// life of the guard.
class HeapFailure {
public:
    // The argument is the number of allocations that still work before the failures start, so 0
    // fails the very next one.
    explicit HeapFailure(int successes) { HeapFailAllocationsAfterForTests(successes); }
    // Passing -1 switches the failures off again, also when an ASSERT leaves the test early.
    ~HeapFailure() { HeapFailAllocationsAfterForTests(-1); }
};

// Records each capacity as it changes. The first entry is read after the first Add, so an array
// that starts with room for 8 yields 8, then 13 when the ninth element forces a growth.
template <class T>
std::vector<int> CapacitiesWhileAdding(BaseArray<T>& array, int count)
{
    std::vector<int> capacities;
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(array.Add(static_cast<T>(i)));
        if (capacities.empty() || capacities.back() != array.GetCapacity())
            capacities.push_back(array.GetCapacity());
    }
    return capacities;
}

template <class T>
std::vector<T> Contents(const BaseArray<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

// A prefix tells the two kinds of exception apart: bounds errors arrive as std::out_of_range,
// state errors as a bare string. Other exceptions pass through to the test framework.
std::string ThrownText(auto&& call)
{
    try {
        call();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    } catch (const char* text) {
        return std::string("text: ") + text;
    }
    return "nothing thrown";
}

// With 8-byte pointers this is 8 + 4 + 4 = 16 bytes, so a 64-byte first block holds four.
struct Record {
    void* pointer;
    std::int32_t code;
    std::int32_t flag;
};

} // namespace

TEST(BaseArray, GrowsByHalfFromA64ByteFirstBlock)
{
    BaseArray<std::int64_t> wide;
    EXPECT_EQ(wide.GetCapacity(), 8);
    // Each step equals the count needed, times three, halved and rounded down: (8 + 1) * 3 / 2 =
    // 13, then 14 * 3 / 2 = 21. The 52nd element no longer fits in 51 and brings 78.
    EXPECT_EQ(CapacitiesWhileAdding(wide, 52), (std::vector<int>{8, 13, 21, 33, 51, 78}));

    BaseArray<std::int32_t> narrow;
    EXPECT_EQ(narrow.GetCapacity(), 16);
    EXPECT_EQ(CapacitiesWhileAdding(narrow, 61), (std::vector<int>{16, 25, 39, 60, 91}));

    BaseArray<std::uint8_t> flags;
    EXPECT_EQ(flags.GetCapacity(), 64);
    BaseArray<Record> records;
    EXPECT_EQ(records.GetCapacity(), 4);
}

TEST(BaseArray, KeepsOrderThroughInsertionAndGrowth)
{
    BaseArray<std::int32_t> array;
    for (int i = 0; i < 16; ++i)
        array.Add(i * 10);
    EXPECT_TRUE(array.InsertAt(5, 1)); // full: grows while inserting
    EXPECT_TRUE(array.InsertAt(-1, 0));
    EXPECT_TRUE(array.InsertAt(999, array.GetCount())); // index count appends
    const std::vector<std::int32_t> expected{-1, 0, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 999};
    EXPECT_EQ(Contents(array), expected);
}

TEST(BaseArray, AddingAnElementOfTheArrayItselfWhileItGrows)
{
    BaseArray<std::int64_t> array;
    for (int i = 0; i < 8; ++i)
        array.Add(100 + i);
    // All 8 places are taken, so this Add moves the block its own argument refers to; the value
    // has to be read before the old block goes.
    EXPECT_TRUE(array.Add(array[0]));
    // The block has room now, but the shift puts 107 into place 8. Reading the argument after the
    // shift would insert 107 instead of 100.
    EXPECT_TRUE(array.InsertAt(array[8], 0));
    EXPECT_EQ(array[0], 100);
    EXPECT_EQ(array[9], 100);
}

TEST(BaseArray, ReportsMisuseByThrowing)
{
    BaseArray<void*> array;
    array.Add(nullptr);
    EXPECT_EQ(ThrownText([&] { array.InsertAt(nullptr, 2); }), "out_of_range: value outside of BaseArray bounds");
    EXPECT_EQ(ThrownText([&] { array.RemoveAt(1); }), "out_of_range: value outside of BaseArray bounds");
    EXPECT_EQ(ThrownText([&] { array.Remove(2, 0); }), "out_of_range: value outside of BaseArray bounds");
    // With -1 the range ends at the last element, so its start is 1 - 2 = -1, which is reported as
    // negative and not as out of bounds.
    EXPECT_EQ(ThrownText([&] { array.Remove(2, -1); }), "out_of_range: value cannot be negative");

    EXPECT_TRUE(array.RemoveAt(-1));
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(ThrownText([&] { array.RemoveAt(-1); }), "text: Cannot call Remove on empty BaseArray");
    array.RemoveAll();
    // Index 0 is out of range here too, but the empty check answers first, even with the block
    // gone.
    EXPECT_EQ(ThrownText([&] { array.RemoveAt(0); }), "text: Cannot call Remove on empty BaseArray");
}

TEST(BaseArray, RemovesRangesAndClosesTheGap)
{
    BaseArray<std::int32_t> array;
    for (int i = 0; i < 6; ++i)
        array.Add(i);
    // The count comes first, then the index: two elements from index 1 takes out 1 and 2.
    EXPECT_TRUE(array.Remove(2, 1));
    EXPECT_EQ(Contents(array), (std::vector<std::int32_t>{0, 3, 4, 5}));
    EXPECT_TRUE(array.Remove(2, -1));
    EXPECT_EQ(Contents(array), (std::vector<std::int32_t>{0, 3}));
    EXPECT_TRUE(array.RemoveAt(0));
    EXPECT_EQ(Contents(array), (std::vector<std::int32_t>{3}));
}

TEST(BaseArray, RemoveAllFreesTheBlockAndTheNextInsertionTakesAFreshOne)
{
    BaseArray<void*> array;
    for (int i = 0; i < 20; ++i)
        array.Add(nullptr);
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetData(), nullptr);
    // Ownership outlives the block; an array that does not own its block cannot grow.
    EXPECT_TRUE(array.OwnsBlock());
    EXPECT_TRUE(array.Add(nullptr));
    EXPECT_EQ(array.GetCapacity(), 8);
}

TEST(BaseArray, ShrinksOnlyWhenMuchOfTheBlockIsFree)
{
    struct Case {
        int capacity;
        int count; // before the removal
        int capacityAfter;
    };
    // 8-byte elements: 128 free elements kept; rounding to 64 bytes up to
    // 128 elements, to 1024 bytes above.
    for (const Case c : {Case{1000, 10, 16}, Case{100, 10, 100}, Case{2000, 300, 384}, Case{140, 10, 16},
                         Case{137, 10, 137}}) {
        BaseArray<void*> array(c.capacity);
        for (int i = 0; i < c.count; ++i)
            array.Add(nullptr);
        ASSERT_EQ(array.GetCapacity(), c.capacity);
        EXPECT_TRUE(array.RemoveAt(0));
        // Free room is counted after the removal: 137 - 9 = 128 stays, 140 - 9 = 131 shrinks. Nine
        // elements take 72 bytes, rounded to 128, giving 16; 299 take 2392, rounded to 3072,
        // giving 384.
        EXPECT_EQ(array.GetCapacity(), c.capacityAfter) << c.capacity << " " << c.count;
        EXPECT_EQ(array.GetCount(), c.count - 1);
    }
    // 4-byte elements keep 256 free elements.
    BaseArray<std::int32_t> codes(265);
    for (int i = 0; i < 10; ++i)
        codes.Add(i);
    codes.RemoveAt(0);
    EXPECT_EQ(codes.GetCapacity(), 265);
    BaseArray<std::int32_t> more(1000);
    for (int i = 0; i < 10; ++i)
        more.Add(i);
    more.RemoveAt(0);
    EXPECT_EQ(more.GetCapacity(), 16);
    EXPECT_EQ(Contents(more), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(BaseArray, FailedGrowthLeavesTheArrayUnchanged)
{
    BaseArray<std::int64_t> array;
    for (int i = 0; i < 8; ++i)
        array.Add(i);
    const std::int64_t* block = array.GetData();
    {
        HeapFailure failure(0);
        EXPECT_FALSE(array.Add(8));
        // The growth has to succeed before anything is shifted; the contents check below would
        // show a half-done shift.
        EXPECT_FALSE(array.InsertAt(8, 0));
    }
    EXPECT_EQ(array.GetData(), block);
    EXPECT_EQ(array.GetCapacity(), 8);
    EXPECT_EQ(Contents(array), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(array.Add(8));
}

TEST(BaseArray, FailedShrinkKeepsTheRemoval)
{
    BaseArray<void*> array(1000);
    for (int i = 0; i < 10; ++i)
        array.Add(nullptr);
    HeapFailure failure(0);
    // False reports the failed shrink only. The element is already gone, so a caller must not
    // repeat the removal.
    EXPECT_FALSE(array.RemoveAt(0));
    EXPECT_EQ(array.GetCount(), 9);
    EXPECT_EQ(array.GetCapacity(), 1000);
}

TEST(BaseArray, AllocationFailuresOfNewBlocks)
{
    {
        HeapFailure failure(0);
        EXPECT_THROW(BaseArray<void*>(), std::bad_alloc);
    }
    BaseArray<void*> array;
    array.RemoveAll();
    {
        HeapFailure failure(0);
        // The constructor throws on a failed allocation, while Add reports it as false and leaves
        // the array without a block.
        EXPECT_FALSE(array.Add(nullptr));
        EXPECT_EQ(array.GetCapacity(), 0);
    }
    array.Add(nullptr);
    HeapFailure failure(0);
    EXPECT_THROW(BaseArray<void*>{array}, std::bad_alloc);
}

TEST(BaseArray, CopyHasItsOwnBlockOfTheSameRoom)
{
    BaseArray<std::int32_t> source;
    for (int i = 0; i < 20; ++i)
        source.Add(i);
    BaseArray<std::int32_t> copy(source);
    EXPECT_NE(copy.GetData(), source.GetData());
    // Twenty Adds brought the source to 25; the copy takes that capacity, not the least that holds
    // 20.
    EXPECT_EQ(copy.GetCapacity(), source.GetCapacity());
    EXPECT_EQ(Contents(copy), Contents(source));
    copy[0] = 42;
    EXPECT_EQ(source[0], 0);

    // A source that has given its block back copies as an empty array.
    source.RemoveAll();
    BaseArray<std::int32_t> empty(source);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_TRUE(empty.Add(7));
    EXPECT_EQ(empty.GetCapacity(), 16);
}

TEST(BaseArray, ABorrowedBlockNeverGrowsOrShrinks)
{
    std::array<std::int32_t, 2> block{};
    BaseArray<std::int32_t> array(block.data(), 2, 0);
    EXPECT_FALSE(array.OwnsBlock());
    EXPECT_TRUE(array.Add(1));
    EXPECT_TRUE(array.Add(2));
    EXPECT_FALSE(array.Add(3));
    EXPECT_EQ(block, (std::array<std::int32_t, 2>{1, 2}));
    EXPECT_TRUE(array.RemoveAt(0));
    EXPECT_EQ(array.GetData(), block.data());

    BaseArray<std::int32_t> roomless(nullptr, 0, 0);
    // No block and no room counts as misuse and throws, whereas the full block above makes Add
    // return false.
    EXPECT_EQ(ThrownText([&] { roomless.Add(1); }), "text: Reserved is less than elements");
}

TEST(BaseArray, EmptyingOwnedElements)
{
    CountedObject a, b;
    BaseArray<IUnknown*> objects;
    // Add takes no reference of its own: the one taken here is the one ReleaseAndRemoveAll gives
    // back, which brings the count to 0.
    a.AddRef();
    b.AddRef();
    objects.Add(&a);
    objects.Add(nullptr);
    objects.Add(&b);
    objects.ReleaseAndRemoveAll();
    EXPECT_EQ(a.refs(), 0u);
    EXPECT_EQ(b.refs(), 0u);
    EXPECT_EQ(objects.GetCount(), 0);

    BaseArray<BSTR> strings;
    strings.Add(SysAllocString(L"one"));
    strings.Add(nullptr);
    strings.Add(SysAllocString(L"two"));
    strings.FreeAndRemoveAll(); // the sanitizer reports a leak otherwise
    EXPECT_EQ(strings.GetCount(), 0);
}
