// The string comparison and string index values: the comparison rules of
// both modes, absent operands, the 255-character narrowing, the typed
// operand slots, the blocks old and new, texts and copies.
#include "script/values/gcValStringCompare.h"

#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/script/StringFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StringCompareTest : public StringTest {
protected:
    // A null text leaves its slot empty, which is not the same as u"", an operand holding an empty
    // text; the cases below use both. The flags are set each time because a new value has both on.
    Owned<gcValStringCompare> Compare(char16_t const* pFirst, char16_t const* pSecond, bool bIgnoreCase, bool bEquality)
    {
        Owned<gcValStringCompare> p(static_cast<gcValStringCompare*>(gcValStringCompare::New(&m_pool, nullptr)));
        if (pFirst)
            p->m_pFirst.Set(TextValue(pFirst, p.get()));
        if (pSecond)
            p->m_pSecond.Set(TextValue(pSecond, p.get()));
        p->m_bIgnoreCase = bIgnoreCase;
        p->m_bEqualityTest = bEquality;
        return p;
    }
    Owned<gcValStringIndex> Index(gcStringKey const& key)
    {
        Owned<gcValStringIndex> p(static_cast<gcValStringIndex*>(gcValStringIndex::New(&m_pool, nullptr)));
        p->m_key = key;
        return p;
    }
};

} // namespace

// With both flags on, a new value tests for equality and ignores case.
TEST_F(StringCompareTest, RegistersWithBothFlagsOn)
{
    EXPECT_EQ(gcValStringCompare::Type()->GetTypeId(), 492u);
    EXPECT_EQ(gcValStringCompare::Type()->GetParentType(), gcValue::Type());
    EXPECT_EQ(gcValStringIndex::Type()->GetTypeId(), 527u);
    Owned<gcValStringCompare> p(static_cast<gcValStringCompare*>(gcValStringCompare::New(&m_pool, nullptr)));
    EXPECT_TRUE(p->m_bIgnoreCase);
    EXPECT_TRUE(p->m_bEqualityTest);
    EXPECT_EQ(p->Evaluate(), 1.0f) << "two absent operands are equal";
}

TEST_F(StringCompareTest, ComparesNarrowedTextsInBothModes)
{
    // The two texts differ only in character 256, one past the 255 that are compared, so they
    // count as equal. The cases keep raw pointers into these strings, which therefore have to
    // outlive the loop.
    std::u16string const longA = std::u16string(255, u'x') + u"a";
    std::u16string const longB = std::u16string(255, u'x') + u"b";
    struct Case {
        char16_t const* pFirst;
        char16_t const* pSecond;
        bool bIgnoreCase;
        bool bEquality;
        // Equality gives 1.0 or 0.0. Ordering with case gives only a sign: 0xE9 against "z" is 233
        // - 122 = 111 but reads 1.0. Ordering without case gives the difference of the first
        // unequal bytes in lower case: "c" against "e" is -2, and an absent operand against "b" is
        // 0 - 98 = -98.
        float fExpected;
    } const cases[] = {
        {u"Hello", u"hELLO", true, true, 1.0f},
        {u"Hello", u"hELLO", false, true, 0.0f},
        {u"abc", u"abd", false, false, -1.0f},
        {u"abd", u"abc", false, false, 1.0f},
        {u"abc", u"abe", true, false, -2.0f},
        {u"ab", u"abc", false, false, -1.0f},
        {nullptr, u"b", false, false, -1.0f},
        {nullptr, u"b", true, false, -98.0f},
        {nullptr, u"b", true, true, 0.0f},
        {u"", nullptr, false, true, 1.0f},
        // Only the low byte of a character counts: U+0141 reads as "A".
        {u"\u0141", u"A", false, true, 1.0f},
        // A character whose low byte is 0 ends the text.
        {u"ab\u0100c", u"ab", false, true, 1.0f},
        // Bytes compare unsigned: 0xE9 sorts after "z".
        {u"\u00E9", u"z", false, false, 1.0f},
        {longA.c_str(), longB.c_str(), false, true, 1.0f},
    };
    for (Case const& c : cases) {
        Owned<gcValStringCompare> p = Compare(c.pFirst, c.pSecond, c.bIgnoreCase, c.bEquality);
        EXPECT_EQ(p->Evaluate(), c.fExpected) << ExpressionText(*p) << " ignore case " << c.bIgnoreCase;
    }
}

TEST_F(StringCompareTest, TextsNameTheOperandsByMode)
{
    Owned<gcValStringCompare> p = Compare(u"a", nullptr, true, true);
    EXPECT_EQ(ExpressionText(*p), "text == <none>");
    p->m_bEqualityTest = false;
    EXPECT_EQ(ExpressionText(*p), "StringCompare( text, <none> )");
}

TEST_F(StringCompareTest, BlocksReadBothVersionsAndKeepOnlyStringOperands)
{
    Owned<gcValStringCompare> p = Compare(u"left", u"right", false, false);
    // The reader starts with both flags opposite to the written ones, so finding them off proves
    // that they came from the block.
    Owned<gcValStringCompare> pRead = Compare(nullptr, nullptr, true, true);
    ASSERT_TRUE(RoundTrip(*p, *pRead));
    EXPECT_FALSE(pRead->m_bIgnoreCase);
    EXPECT_FALSE(pRead->m_bEqualityTest);
    ASSERT_NE(pRead->m_pFirst.Get(), nullptr);
    EXPECT_EQ(pRead->m_pFirst->GetType(), gcTestStringLValue::Type());
    // The operand read in has to belong to the new value, not to the one that was written.
    EXPECT_EQ(pRead->m_pFirst.Get()->GetOwner(), pRead.get());

    // A number where a text belongs is dropped; the rest still reads.
    p->m_pFirst.Set(nullptr);
    Owned<gcValStringCompare> pNumber = Compare(nullptr, nullptr, true, true);
    Owned<gcValue> pThree(Number(3.0f));
    // The block is put together by hand in the order the reader expects: the base part, the first
    // and second operand, ignore case, then the equality test. The number takes the place of the
    // first operand.
    FileBytes bytes = Write([&](cFile& file) {
        cWriteBlock block(file, 2);
        p->gcValue::Write(file);
        block.WriteBase(pThree.get());
        p->m_pSecond.Write(block);
        block.Write(char{0});
        block.Write(char{1});
    });
    ASSERT_TRUE(Read(bytes, *pNumber));
    EXPECT_EQ(pNumber->m_pFirst.Get(), nullptr);
    ASSERT_NE(pNumber->m_pSecond.Get(), nullptr);
    // This flag was on before the read, so finding it off shows that the reader stayed in step
    // after dropping the number.
    EXPECT_FALSE(pNumber->m_bIgnoreCase);

    // Version 1 ends after ignore case and leaves the equality test on.
    Owned<gcValStringCompare> pOld = Compare(nullptr, nullptr, true, false);
    bytes = Write([&](cFile& file) {
        cWriteBlock block(file, 1);
        pOld->gcValue::Write(file);
        // The first slot of p was emptied above, so this writes an absent operand.
        p->m_pFirst.Write(block);
        p->m_pSecond.Write(block);
        block.Write(char{0});
    });
    // pOld was built with the equality test off. A version 1 block has no byte for it, so the flag
    // is first put in the state a new value has.
    pOld->m_bEqualityTest = true;
    ASSERT_TRUE(Read(bytes, *pOld));
    EXPECT_FALSE(pOld->m_bIgnoreCase);
    EXPECT_TRUE(pOld->m_bEqualityTest);

    // Nothing but an empty block of version 3, one above the newest that is read here; it has to
    // be refused.
    bytes = Write([&](cFile& file) { cWriteBlock block(file, 3); });
    EXPECT_FALSE(Read(bytes, *pOld));
}

TEST_F(StringCompareTest, IndexIsTheLowWordWhileTheTableResolves)
{
    gcStringTable* pTable = LoadedStrings(1, {u"a", u"b"});
    cName name;
    name.Set("Menu");
    pTable->SetName(name);
    // The index is the low 16 bits of the sub-handle: 0x10007 gives 7. The table holds only two
    // strings, so the number is still given while the text cannot name the string.
    Owned<gcValStringIndex> p = Index(gcStringKey{cHandleT<gcStringTable>(pTable), cSubHandleT<gcString>{0x10007u}});
    EXPECT_EQ(p->Evaluate(), 7.0f) << "no string 7 is needed";
    EXPECT_EQ(ExpressionText(*p), "[Menu.???]");
    p->m_key = KeyOf(*pTable, 1);
    EXPECT_EQ(p->Evaluate(), 1.0f);
    EXPECT_EQ(ExpressionText(*p), "[Menu.b]");
    p->m_key.m_subHandle = cSubHandleT<gcString>{};
    EXPECT_EQ(ExpressionText(*p), "[Menu.<none>]");

    p->m_key = KeyOf(*pTable, 1);
    Owned<gcValStringIndex> pRead = Index(gcStringKey());
    ASSERT_TRUE(RoundTrip(*p, *pRead));
    EXPECT_EQ(pRead->m_key, KeyOf(*pTable, 1));

    // Replacing the factory leaves p with the handle of a table that no longer resolves. The value
    // then gives 0.0 instead of the 1 still held in its sub-handle, and the text loses the table's
    // name as well.
    m_pFactory->Clean(false);
    m_pFactory.reset(TestFactory::Create(&m_pool, {s_nEnumerationGroup, s_nStringTableGroup}));
    EXPECT_EQ(p->Evaluate(), 0.0f) << "a stale table";
    EXPECT_EQ(ExpressionText(*p), "[[???]]");
}
