#include "core/cStack.h"

#include <gtest/gtest.h>

TEST(cStack, GivesValuesBackInReverseOrder)
{
    cStack<int, 32> stack;
    EXPECT_TRUE(stack.IsEmpty());
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(stack.Push(100 + i));
    EXPECT_FALSE(stack.IsEmpty());
    for (int i = 31; i >= 0; --i) {
        int nValue = -1;
        stack.Pop(&nValue);
        EXPECT_EQ(nValue, 100 + i);
    }
    EXPECT_TRUE(stack.IsEmpty());
}

// A push onto a full stack must not write past the elements (the count
// lies right behind them): it is refused and the stack stays as it was.
TEST(cStack, RefusesPushOntoFullStack)
{
    struct Record {
        int nNode;
        float fDistance;
    };
    cStack<Record, 4> stack;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(stack.Push({i, i * 0.5f}));
    EXPECT_FALSE(stack.Push({99, 99.0f}));
    EXPECT_FALSE(stack.Push({98, 98.0f}));

    int nPopped = 0;
    for (int i = 3; i >= 0; --i) {
        ASSERT_FALSE(stack.IsEmpty());
        Record record{};
        stack.Pop(&record);
        EXPECT_EQ(record.nNode, i);
        EXPECT_EQ(record.fDistance, i * 0.5f);
        ++nPopped;
    }
    EXPECT_EQ(nPopped, 4);
    EXPECT_TRUE(stack.IsEmpty());
    // Room again after popping.
    EXPECT_TRUE(stack.Push({7, 7.0f}));
}
