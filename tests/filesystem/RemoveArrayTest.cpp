// The growable pointer array that holds the pending deletions and the install
// locations, past its growth steps.
#include <gtest/gtest.h>
#include <climits>
#include "filesystem/RemoveArray.h"

namespace {

// Distinct, recognisable element values; the array never touches what they point to.
void* Element(int i)
{
    return reinterpret_cast<void*>(static_cast<INT_PTR>(0x1000 + i * 8));
}

TEST(RemoveArray, KeepsEveryElementInOrderPastItsGrowth)
{
    const int count = 175;   // three growths of 50 slots, and part of a fourth
    CRemoveArray array;
    EXPECT_EQ(NULL, array.GetAt(0));
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(array.Add(Element(i))) << i;

    ASSERT_EQ(count, array.GetCount());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Element(i), array.GetAt(i)) << i;
    const int outside[] = {-1, count, count + 1, INT_MIN, INT_MAX};
    for (int index : outside)
        EXPECT_EQ(NULL, array.GetAt(index)) << index;

    array.Clear();
    EXPECT_EQ(0, array.GetCount());
    EXPECT_EQ(NULL, array.GetAt(0));
    ASSERT_TRUE(array.Add(Element(7)));
    EXPECT_EQ(Element(7), array.GetAt(0));
    EXPECT_EQ(NULL, array.GetAt(1));
}

} // namespace
