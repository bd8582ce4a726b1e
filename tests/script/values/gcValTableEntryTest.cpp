// Table values: cell addressing with truncated rows and columns, the row
// checked before the column is evaluated, texts, the table information,
// references read from old blocks, and a reference to participant 1 inside
// a query's event.
#include "script/values/gcValTableEntry.h"

#include "script/gcDesiredTableTemplate.h"
#include "tests/fixtures/script/ScriptFixtures.h"
#include "script/values/gcValUnaryOp.h"
#include "tests/fixtures/script/TableFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Helper = gcDesiredObjectHelper;

// Values built here reach the table only through a handle, so the fixture owns both the table and
// the strings its second column refers to.
class TableValueTest : public TableTest {
protected:
    // A registered table of 4 rows: a byte column in slot 0, a string-table
    // column in slot 1, slot 2 empty.
    void SetUp() override
    {
        // The base set-up comes first, since the table and its columns are built with the base
        // fixture's helpers.
        TableTest::SetUp();
        m_pTable = Table(4, 3);
        m_pTable->SetGUID(cGUID{0x7AB1E000, 1});
        ASSERT_TRUE(cManager::Add(m_pTable.get()));
        m_pBytes = Column<gcTableColumnByte>(*m_pTable, 0);
        // Row i holds 10 + i, so a value read back tells which row was used.
        for (int i = 0; i < 4; ++i)
            m_pBytes->Set(i, static_cast<float>(10 + i));
        m_pStrings = Strings({u"a", u"b", u"c", u"d"});
        Column<gcTableColumnStringTable>(*m_pTable, 1)->m_table = cHandleT<gcStringTable>(m_pStrings.get());
    }
    // Both tables are released before the base fixture is torn down. Left to the member
    // destructors, they would outlive TableTest::TearDown.
    void TearDown() override
    {
        m_pTable.reset();
        m_pStrings.reset();
        TableTest::TearDown();
    }
    // Works for any value type with m_table, m_row and m_column; here gcValTableEntry and
    // gcTableString.
    template <class T>
    Owned<T> Value(float fRow, float fColumn)
    {
        Owned<T> p(static_cast<T*>(T::New(&m_pool, nullptr)));
        // A new reference names the initiator, so the primary has to be changed before the handle
        // is used.
        p->m_table.m_nPrimary = Helper::PrimaryHandle;
        p->m_table.m_handle = cHandleT<gcTableTemplate>(m_pTable.get());
        p->m_row.Set(Number(fRow, p.get()));
        // The column is made as a gcTestLiteral by hand because ColumnEvaluations casts it back to
        // that type to read its counter.
        auto* pColumn = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, p.get()));
        pColumn->m_fValue = fColumn;
        p->m_column.Set(pColumn);
        return p;
    }
    // Valid only for a column that holds a gcTestLiteral, as Value sets up; the cast is not
    // checked.
    static int ColumnEvaluations(gcDesiredValue const& column)
    {
        return static_cast<gcTestLiteral const*>(column.Get())->m_nEvaluations;
    }
    static std::string Text(gcExpression const& value) { return ExpressionText(value); }
    static std::u16string Text(gcStringValue const& value)
    {
        // The preset text shows up a Get that writes nothing: the result would then be "unchanged"
        // and not the empty text.
        char16_t buffer[64] = u"unchanged";
        value.Get(buffer, 64);
        return buffer;
    }

    Owned<gcTableTemplate> m_pTable;
    Owned<gcStringTable> m_pStrings;
    gcTableColumnByte* m_pBytes = nullptr;
};

} // namespace

TEST_F(TableValueTest, ANewReferenceNamesTheInitiator)
{
    EXPECT_EQ(gcDesiredTableTemplate::Type()->GetTypeId(), 235u);
    EXPECT_EQ(gcDesiredTableTemplate::Type()->GetParentType(), gcDesiredObject::Type());
    Owned<gcValTableEntry> p(static_cast<gcValTableEntry*>(gcValTableEntry::New(&m_pool, nullptr)));
    EXPECT_EQ(p->m_table.m_nPrimary, Helper::PrimaryInitiator);
    EXPECT_EQ(p->m_table.GetDesiredType(), gcTableTemplate::Type());
    Owned<gcValTableInfo> pInfo(static_cast<gcValTableInfo*>(gcValTableInfo::New(&m_pool, nullptr)));
    EXPECT_EQ(pInfo->m_nSelector, gcValTableInfo::SELECT_RESULT_ROW);
}

TEST_F(TableValueTest, RowsAreCheckedBeforeTheColumnIsEvaluated)
{
    TestFrame frame;
    struct Case {
        float fRow;
        float fExpected;
        int nColumnEvaluations;
    };
    // Rows are cut toward zero, so 3.9 reads row 3 (13) and -0.9 reads row 0 (10). Rows 4 and -1
    // lie outside the table, and the column's counter stays at 0 for them.
    Case const cases[] = {{3.9f, 13.0f, 1}, {-0.9f, 10.0f, 1}, {4.0f, 0.0f, 0}, {-1.0f, 0.0f, 0}};
    for (Case const& c : cases) {
        Owned<gcValTableEntry> p = Value<gcValTableEntry>(c.fRow, 0.0f);
        EXPECT_EQ(p->Evaluate(), c.fExpected) << c.fRow;
        EXPECT_EQ(ColumnEvaluations(p->m_column), c.nColumnEvaluations) << c.fRow;
    }
    // Sets go to the raw row; none without a cell.
    Owned<gcValTableEntry> p = Value<gcValTableEntry>(2.0f, 0.0f);
    // 300.7 is cut to 300 and wraps in the byte cell: 300 - 256 = 44.
    p->Set(300.7f);
    EXPECT_EQ(m_pBytes->Get(2), 44.0f);
    // None of these columns offers a number cell: 1 holds strings, 2 is empty, 3 and -1 are out of
    // range. The check after the loop shows that the sets did not land in column 0 instead.
    for (float fColumn : {1.0f, 2.0f, 3.0f, -1.0f}) {
        Owned<gcValTableEntry> pNoCell = Value<gcValTableEntry>(2.0f, fColumn);
        EXPECT_EQ(pNoCell->Evaluate(), 0.0f) << fColumn;
        pNoCell->Set(5.0f);
    }
    EXPECT_EQ(m_pBytes->Get(2), 44.0f);
}

// The same cell reads 11 within a TestFrame, so the results here come from the missing frame
// alone.
TEST_F(TableValueTest, NothingResolvesOutsideARunningFrame)
{
    EXPECT_EQ(Value<gcValTableEntry>(1.0f, 0.0f)->Evaluate(), 0.0f);
    EXPECT_EQ(Text(*Value<gcTableString>(1.0f, 0.0f)), u"");
}

TEST_F(TableValueTest, StringsReadAndSetCellsAsTexts)
{
    TestFrame frame;
    Owned<gcTableString> pByte = Value<gcTableString>(1.0f, 0.0f);
    EXPECT_EQ(Text(*pByte), u"11");
    // The text is turned into a number before it reaches the byte cell.
    pByte->Set(u"12");
    EXPECT_EQ(m_pBytes->Get(1), 12.0f);
    auto* pSource = static_cast<gcTestStringLValue*>(gcTestStringLValue::New(&m_pool, pByte.get()));
    pSource->m_text.push_back(u'7');
    // The cast picks the overload that takes a string value instead of a character pointer.
    pByte->Set(static_cast<gcStringValue const*>(pSource));
    EXPECT_EQ(m_pBytes->Get(1), 7.0f);
    // The source names pByte as its owner but sits in none of its slots, so the test deletes it
    // itself.
    delete pSource;

    // A string-table cell: its entry, never changed by a script.
    Owned<gcTableString> pString = Value<gcTableString>(2.0f, 1.0f);
    EXPECT_EQ(Text(*pString), u"c");
    pString->Set(u"z");
    EXPECT_EQ(Text(*pString), u"c");
    gcStringKey key;
    // For a string-table cell the key is the column's table together with the handle of the string
    // in that row, here the third one.
    pString->Get(&key);
    EXPECT_EQ(key.Get(), m_pStrings.get());
    EXPECT_EQ(key.m_subHandle, m_pStrings->m_strings[2]->GetHandle());
    // A number value on it reads 0.0.
    EXPECT_EQ(Value<gcValTableEntry>(2.0f, 1.0f)->Evaluate(), 0.0f);

    // No cell: the empty text, the preset pair.
    Owned<gcTableString> pNone = Value<gcTableString>(9.0f, 1.0f);
    EXPECT_EQ(Text(*pNone), u"");
    // Without a cell, Get must leave the caller's key as it was; the 5 makes an overwrite visible.
    gcStringKey preset{cHandleT<gcStringTable>(), cSubHandleT<gcString>{5}};
    pNone->Get(&preset);
    EXPECT_EQ(preset.m_subHandle.m_nSubHandle, 5u);
}

TEST_F(TableValueTest, InformationReportsCountsAndResultRows)
{
    TestFrame frame;
    // Result row i is m_rows[i], so the results are rows 3, 1 and 2 in that order.
    m_pTable->m_rows[0] = 3;
    m_pTable->m_rows[1] = 1;
    m_pTable->m_rows[2] = 2;
    m_pTable->m_nResultCount = 3;
    Owned<gcValTableInfo> p(static_cast<gcValTableInfo*>(gcValTableInfo::New(&m_pool, nullptr)));
    p->m_table.m_nPrimary = Helper::PrimaryHandle;
    p->m_table.m_handle = cHandleT<gcTableTemplate>(m_pTable.get());
    struct Case {
        int32_t nSelector;
        float fIndex;
        float fExpected;
    };
    // Selector 0 gives the row count, 1 the result count, 2 a result row. Index 2.9 is cut to 2
    // and gives row 2. Index 3 is past the three results although the table has four rows. A
    // missing result reads 0.0, the same as row 0 would, so a script has to check the count first.
    Case const cases[] = {{0, 0.0f, 4.0f}, {1, 0.0f, 3.0f},  {2, 0.0f, 3.0f}, {2, 2.9f, 2.0f},
                          {2, 3.0f, 0.0f}, {2, -1.0f, 0.0f}, {5, 0.0f, 0.0f}};
    for (Case const& c : cases) {
        p->m_nSelector = c.nSelector;
        p->m_index.Set(Number(c.fIndex, p.get()));
        EXPECT_EQ(p->Evaluate(), c.fExpected) << c.nSelector << " " << c.fIndex;
    }
    Owned<gcTableTemplate> pEmpty = Table(0, 0);
    p->m_table.m_handle = cHandleT<gcTableTemplate>(pEmpty.get());
    p->m_nSelector = 0;
    EXPECT_EQ(p->Evaluate(), 0.0f);
}

TEST_F(TableValueTest, Texts)
{
    Owned<gcValTableEntry> p(static_cast<gcValTableEntry*>(gcValTableEntry::New(&m_pool, nullptr)));
    p->m_table.m_nPrimary = Helper::PrimaryHandle;
    p->m_table.m_handle = cHandleT<gcTableTemplate>(m_pTable.get());
    // Empty row and column slots print as 0, unlike a literal row, which prints with three
    // decimals as in 1.000 below.
    EXPECT_EQ(Text(*p), "( Unnamed )[0, 0]");
    Owned<gcValTableInfo> pInfo(static_cast<gcValTableInfo*>(gcValTableInfo::New(&m_pool, nullptr)));
    EXPECT_EQ(Text(*pInfo),
              "???"
              ".???[ 0 ]");
    // Only the result row form prints an index; selector 0 leaves it out.
    pInfo->m_nSelector = 0;
    EXPECT_EQ(Text(*pInfo),
              "???"
              ".???");
    Owned<gcTableString> pString = Value<gcTableString>(1.0f, 2.0f);
    char buffer[gcExpression::s_nTextCapacity] = "";
    pString->GetName(buffer);
    EXPECT_STREQ(buffer, "( Unnamed )[1.000, 2]");
}

TEST_F(TableValueTest, OldBlocksNameTheTableByHandle)
{
    Owned<gcValTableEntry> p = Value<gcValTableEntry>(1.0f, 0.0f);
    // Neither the primary a new value starts with nor the fixed handle, so the check after the
    // round trip proves that it was stored.
    p->m_table.m_nPrimary = Helper::PrimaryTempObject2;
    Owned<gcValTableEntry> pBack(static_cast<gcValTableEntry*>(gcValTableEntry::New(&m_pool, nullptr)));
    ASSERT_TRUE(RoundTrip(*p, *pBack));
    EXPECT_EQ(pBack->m_table.m_nPrimary, Helper::PrimaryTempObject2);
    ASSERT_NE(pBack->m_column.Get(), nullptr);

    // Version 1: a bare handle record, read as the fixed handle primary.
    FileBytes const v1 = Write([&](cFile& file) {
        cWriteBlock block(file, 1);
        p->gcLValue::Write(file);
        cHandle().Write(block);
        p->m_row.Write(block);
        p->m_column.Write(block);
    });
    Owned<gcValTableEntry> pOld(static_cast<gcValTableEntry*>(gcValTableEntry::New(&m_pool, nullptr)));
    ASSERT_TRUE(Read(v1, *pOld));
    EXPECT_EQ(pOld->m_table.m_nPrimary, Helper::PrimaryHandle);
    EXPECT_NE(pOld->m_row.Get(), nullptr);
    // These bytes match the block that was just read except for the one at offset 19, so that byte
    // alone causes the refusal.
    FileBytes v3 = v1;
    v3[19] = 3;
    EXPECT_FALSE(Read(v3, *pOld));
}

TEST_F(TableValueTest, AQuerysEventsSeeTheTableAsParticipantOne)
{
    // preSort keeps the rows whose byte cell, read through participant 1,
    // is odd.
    gcEvent preSort(nullptr), postSort(nullptr), compare(nullptr);
    // The column slot stays empty and counts as 0, the byte column. No TestFrame is needed,
    // because the cell is read inside the event that the query runs.
    auto* pCell = static_cast<gcValTableEntry*>(gcValTableEntry::New(&m_pool, nullptr));
    pCell->m_table.m_nPrimary = Helper::PrimaryParticipant1;
    pCell->m_row.Set(Param(0, pCell));
    auto* pOdd = static_cast<gcValBinaryOp*>(gcValBinaryOp::New(&m_pool, nullptr));
    // Operation 15 is the remainder. The cells 10, 11, 12 and 13 give 0, 1, 0 and 1, so rows 1 and
    // 3 pass.
    pOdd->SetOperation(15);
    pOdd->SetChild(0, pCell);
    pOdd->SetChild(1, Number(2.0f));
    Returns(preSort, pOdd);
    cBaseArrayT<gcValue*> none(nullptr);
    m_pTable->Query(none, none, preSort, postSort, compare);
    EXPECT_EQ(m_pTable->m_nResultCount, 2);
    EXPECT_EQ(m_pTable->m_rows[0], 1);
    EXPECT_EQ(m_pTable->m_rows[1], 3);
}
