// The foundation library's list of 32-bit numbers.
#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/LongArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads the list through its interface, one element at a time, so a test can compare content and
// order in one step.
std::vector<LONG> Numbers(ILongArray* list)
{
    LONG count = 0;
    EXPECT_EQ(S_OK, list->get_Count(&count));
    std::vector<LONG> numbers;
    for (LONG i = 0; i < count; ++i) {
        LONG number = 0;
        EXPECT_EQ(S_OK, list->get_Element(i, &number));
        numbers.push_back(number);
    }
    return numbers;
}

TEST(LongArrayTest, AddsAndRemovesInOrder)
{
    ComPtr<ILongArray> list;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_LongArray, nullptr, CLSCTX_INPROC_SERVER, ILongArray::iid, list.put_void()));
    for (LONG number : {7, -3, 12, 0})
        EXPECT_EQ(S_OK, list->Add(number));
    EXPECT_EQ((std::vector<LONG>{7, -3, 12, 0}), Numbers(list.get()));
    EXPECT_EQ(S_OK, list->Remove(1));
    // Removing shifts later elements down. After index 1 is gone the list is 7, 12, 0, so index 2
    // now means the 0.
    EXPECT_EQ(S_OK, list->Remove(2));
    EXPECT_EQ((std::vector<LONG>{7, 12}), Numbers(list.get()));

    LONG number = 99;
    // Two elements are left, so -1 and 2 are the nearest indexes outside the range.
    for (LONG outside : {-1, 2}) {
        EXPECT_EQ(E_INVALIDARG, list->get_Element(outside, &number));
        EXPECT_EQ(E_INVALIDARG, list->Remove(outside));
    }
    // The refused reads must leave the caller's variable untouched.
    EXPECT_EQ(99, number);
    EXPECT_EQ(E_POINTER, list->get_Element(0, nullptr));
    EXPECT_EQ(E_POINTER, list->get_Count(nullptr));
}

} // namespace
