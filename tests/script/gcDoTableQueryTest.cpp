// The table query statement: the table its reference chooses is queried,
// nothing without one; its text; its blocks of every version.
#include "script/gcDoTableQuery.h"

#include "tests/fixtures/script/ScriptFixtures.h"
#include "tests/fixtures/script/TableFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Helper = gcDesiredObjectHelper;

class TableQueryTest : public TableTest {
protected:
    // With a null table the handle stays empty, so the reference finds nothing even though it is
    // set to look at its handle.
    Owned<gcDoTableQuery> Statement(gcTableTemplate const* pTable)
    {
        Owned<gcDoTableQuery> p(static_cast<gcDoTableQuery*>(gcDoTableQuery::New(&m_pool, nullptr)));
        p->m_table.m_nPrimary = Helper::PrimaryHandle;
        p->m_table.m_handle = cHandleT<gcTableTemplate>(pTable);
        return p;
    }
    static std::string Text(gcExpression const& statement) { return ExpressionText(statement); }
};

} // namespace

TEST_F(TableQueryTest, QueriesTheChosenTable)
{
    EXPECT_EQ(gcDoTableQuery::Type()->GetTypeId(), 538u);
    Owned<gcTableTemplate> pTable = Table(3, 1);
    pTable->SetGUID(cGUID{0x7AB1E001, 1});
    // The table joins the manager before Statement takes a handle to it.
    ASSERT_TRUE(cManager::Add(pTable.get()));
    // The 9 puts row 0 at the top of a descending sort on column 0, which the order value -1 asks
    // for.
    Column<gcTableColumnByte>(*pTable, 0)->Set(0, 9.0f);
    Owned<gcDoTableQuery> p = Statement(pTable.get());
    p->m_columns.Add(Number(0.0f, p.get()));
    p->m_orders.Add(Number(-1.0f, p.get()));
    // The filter returns its own first parameter. That is 0 for the first row, which drops it, and
    // nonzero for the other two, which keeps them: 3-1=2.
    Returns(p->m_postSort, Param(0));
    // Outside a frame the reference finds nothing: no query.
    EXPECT_EQ(p->Evaluate(), 1.0f);
    EXPECT_EQ(pTable->m_nResultCount, 3);
    TestFrame frame;
    EXPECT_EQ(p->Evaluate(), 1.0f);
    // Row 0 sorts first and the post filter drops it.
    EXPECT_EQ(pTable->m_nResultCount, 2);

    EXPECT_EQ(Statement(nullptr)->Evaluate(), 1.0f);
}

TEST_F(TableQueryTest, TextListsKeysAndSetEvents)
{
    Owned<gcDoTableQuery> p = Statement(nullptr);
    EXPECT_EQ(Text(*p), "TableQuery( <none> )");
    p->m_columns.Add(Number(2.0f, p.get()));
    // An empty column entry is kept in the list and shows as a placeholder, as does the order it
    // lacks.
    p->m_columns.Add(nullptr);
    p->m_orders.Add(Number(-1.0f, p.get()));
    Returns(p->m_compare, Number(0.0f));
    Returns(p->m_preSort, Number(0.0f));
    p->SetDisabled(true);
    // Events appear in a fixed order, not the one they were set in: compare was set first but
    // comes last. The post filter has no action and is left out.
    EXPECT_EQ(Text(*p), "// TableQuery( <none>, Sort=2.000(-1.000), <none>(<none>), preSort, compare )");
}

TEST_F(TableQueryTest, BlocksOfEveryVersionRead)
{
    Owned<gcDoTableQuery> p = Statement(nullptr);
    p->m_table.m_nPrimary = Helper::PrimaryParticipant3;
    p->m_columns.Add(Number(1.0f, p.get()));
    p->m_orders.Add(Number(1.0f, p.get()));
    Returns(p->m_preSort, Number(1.0f));
    Returns(p->m_compare, Number(0.0f));
    Owned<gcDoTableQuery> pBack = Statement(nullptr);
    ASSERT_TRUE(RoundTrip(*p, *pBack));
    EXPECT_EQ(pBack->m_table.m_nPrimary, Helper::PrimaryParticipant3);
    EXPECT_EQ(pBack->m_columns.GetSize(), 1);
    EXPECT_EQ(pBack->m_preSort.GetActions().GetCount(), 1);
    EXPECT_EQ(pBack->m_compare.GetActions().GetCount(), 1);

    // Version 2: the table as a handle; version 1 also without compare.
    for (unsigned int nVersion : {1u, 2u}) {
        FileBytes const old = Write([&](cFile& file) {
            cWriteBlock block(file, nVersion);
            // The qualified call writes just the base action's part, so the rest can follow in the
            // older layout.
            p->gcAction::Write(file);
            // An empty handle stands where the current version writes the whole table reference.
            cHandle().Write(block);
            p->m_columns.Write(block);
            p->m_orders.Write(block);
            p->m_preSort.Write(file);
            p->m_postSort.Write(file);
            if (nVersion == 2)
                p->m_compare.Write(file);
        });
        Owned<gcDoTableQuery> pOld = Statement(nullptr);
        // Starting from PrimaryNone shows that reading an old block switches the reference to its
        // handle, even when that handle is empty.
        pOld->m_table.m_nPrimary = Helper::PrimaryNone;
        ASSERT_TRUE(Read(old, *pOld)) << nVersion;
        EXPECT_EQ(pOld->m_table.m_nPrimary, Helper::PrimaryHandle);
        EXPECT_EQ(pOld->m_preSort.GetActions().GetCount(), 1);
        // The version 1 block ends before compare, so the new statement's event keeps its zero
        // actions.
        EXPECT_EQ(pOld->m_compare.GetActions().GetCount(), nVersion == 2 ? 1 : 0);
    }
    FileBytes bad = Write([&](cFile& file) { p->Write(file); });
    // Byte 19 is the lowest byte of the version word; 4 lies above the versions the reader takes.
    bad[19] = 4;
    EXPECT_FALSE(Read(bad, *pBack));

    // Copies are deep.
    Owned<gcDoTableQuery> pCopy = Statement(nullptr);
    pCopy->AssignCopy(p.get());
    // Distinct pointers in the column list and in an event show that the copy shares neither with
    // its source.
    EXPECT_NE(pCopy->m_columns[0], p->m_columns[0]);
    EXPECT_NE(pCopy->m_preSort.GetActions().GetFirst(), p->m_preSort.GetActions().GetFirst());
    EXPECT_EQ(pCopy->m_table.m_nPrimary, Helper::PrimaryParticipant3);
}
