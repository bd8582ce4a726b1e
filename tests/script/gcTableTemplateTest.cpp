// Table templates: the block with its slots sized to the enumeration, the
// stream form against bits spelled out here, and the query: filters, keys,
// the sort's exact order for equal rows, the compare event and the
// allocation-free run.
#include "script/gcTableTemplate.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "script/values/gcValUnaryOp.h"
#include "tests/fixtures/script/ScriptFixtures.h"
#include "tests/fixtures/script/TableFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// Builds a bit stream as cOutStream lays it out: bits from the low end of
// each byte.
class Bits {
public:
    Bits& Put(uint32_t nValue, int nCount)
    {
        for (int i = 0; i < nCount; ++i)
            m_bits.push_back(((nValue >> i) & 1u) != 0);
        return *this;
    }
    // An integer with the compact option: 0 and 1 take two bits.
    Bits& Compact(uint32_t nValue, int nCount)
    {
        if (nValue <= 1)
            return Put(1, 1).Put(nValue, 1);
        return Put(0, 1).Put(nValue, nCount);
    }
    Bits& CompactFloat(float f)
    {
        if (f == 0.0f || f == 1.0f)
            return Put(1, 1).Put(f == 1.0f ? 1 : 0, 1);
        uint32_t const n = std::bit_cast<uint32_t>(f);
        return Put(0, 1).Put(((n & 0xFF) << 24) | ((n & 0xFF00) << 8) | ((n >> 8) & 0xFF00) | (n >> 24), 32);
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes((m_bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < m_bits.size(); ++i)
            if (m_bits[i])
                bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (1u << (i % 8)));
        return bytes;
    }

private:
    std::vector<bool> m_bits;
};

class TableTemplateTest : public TableTest {
protected:
    ~TableTemplateTest() override { gcEvent::s_nEnableEvents = 1; }

    // The result part of the row list.
    static std::vector<int> Result(gcTableTemplate const& table)
    {
        return std::vector<int>(table.m_rows.GetData(), table.m_rows.GetData() + table.m_nResultCount);
    }
    // A byte column of the given cells in slot nSlot.
    gcTableColumnByte* Bytes(gcTableTemplate& table, int nSlot, std::vector<int> const& cells)
    {
        auto* p = Column<gcTableColumnByte>(table, nSlot);
        for (size_t i = 0; i < cells.size(); ++i)
            p->Set(static_cast<int>(i), static_cast<float>(cells[i]));
        return p;
    }
    // Keys of (column, direction) pairs as the two value arrays.
    void Keys(std::vector<std::pair<float, float>> const& keys)
    {
        for (auto [fColumn, fDirection] : keys) {
            m_columns.Add(Number(fColumn));
            m_orders.Add(Number(fDirection));
        }
    }
    void Query(gcTableTemplate& table) { table.Query(m_columns, m_orders, m_preSort, m_postSort, m_compare); }

    cBaseArrayT<gcValue*> m_columns{nullptr};
    cBaseArrayT<gcValue*> m_orders{nullptr};
    gcEvent m_preSort{nullptr};
    gcEvent m_postSort{nullptr};
    gcEvent m_compare{nullptr};
};

} // namespace

TEST_F(TableTemplateTest, ReadingSizesTheSlotsToTheEnumeration)
{
    EXPECT_EQ(gcTableTemplate::Type()->GetTypeId(), 534u);
    gcEnumeration* pFive = Indexed(1, 5);
    for (int nStored : {7, 3}) {
        Owned<gcTableTemplate> pTable = Table(4, nStored);
        pTable->m_columnEnumeration = cHandleT<gcEnumeration>(pFive);
        Bytes(*pTable, 0, {1, 2, 3, 4});
        Column<gcTableColumnFloat>(*pTable, nStored - 1);
        std::reverse(pTable->m_rows.GetData(), pTable->m_rows.GetData() + 4);
        Owned<gcTableTemplate> pBack = Table(0, 0);
        ASSERT_TRUE(RoundTrip(*pTable, *pBack)) << nStored;
        ASSERT_EQ(pBack->GetColumnCount(), 5) << nStored;
        EXPECT_EQ(pBack->GetColumn(0)->Get(3), 4.0f);
        EXPECT_EQ(pBack->GetColumn(2) != nullptr, nStored == 3);
        EXPECT_EQ(pBack->GetColumn(4), nullptr);
        EXPECT_EQ(pBack->GetRowCount(), 4);
        EXPECT_EQ(Result(*pBack), (std::vector<int>{3, 2, 1, 0}));
    }

    // Another version is skipped, the file after it.
    Owned<gcTableTemplate> pTable = Table(2, 0);
    FileBytes bytes = Write([&](cFile& file) { pTable->Write(file); });
    bytes[19] = 2;
    Owned<gcTableTemplate> pBack = Table(1, 0);
    EXPECT_FALSE(Read(bytes, *pBack));
    EXPECT_EQ(pBack->GetRowCount(), 1);
}

TEST_F(TableTemplateTest, TheStreamFormIsACountThenPresenceBits)
{
    Owned<gcTableTemplate> pTable = Table(2, 3);
    Bytes(*pTable, 0, {7, 1});
    Column<gcTableColumnFloat>(*pTable, 2)->Set(0, 0.5f);
    pTable->GetColumn(2)->SetSize(1);
    Bits expected;
    expected.Compact(3, 32).Put(1, 1).Compact(2, 32).Compact(7, 8).Compact(1, 8);
    expected.Put(0, 1).Put(1, 1).Compact(1, 32).CompactFloat(0.5f);
    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    pTable->Write(out);
    std::vector<uint8_t> const bytes(buffer, buffer + (out.m_nBitPos + 7) / 8);
    EXPECT_EQ(bytes, expected.Bytes());

    // The same shape reads back.
    Owned<gcTableTemplate> pSame = Table(0, 3);
    Column<gcTableColumnByte>(*pSame, 0);
    Column<gcTableColumnFloat>(*pSame, 2);
    cInStream in(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(pSame->Read(in));
    EXPECT_EQ(pSame->GetColumn(0)->Get(1), 1.0f);
    EXPECT_EQ(pSame->GetColumn(2)->Get(0), 0.5f);

    // Two slots fail at the count; a column in the second slot at its bit,
    // after the first column has read.
    Owned<gcTableTemplate> pTwo = Table(0, 2);
    cInStream inTwo(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_FALSE(pTwo->Read(inTwo));
    Owned<gcTableTemplate> pOther = Table(0, 3);
    Column<gcTableColumnByte>(*pOther, 0);
    Column<gcTableColumnByte>(*pOther, 1);
    cInStream inOther(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_FALSE(pOther->Read(inOther));
    EXPECT_EQ(pOther->GetColumn(0)->Get(0), 7.0f);
    // A stream cut short fails.
    cInStream cut(bytes.data(), 3);
    EXPECT_FALSE(pSame->Read(cut));
}

TEST_F(TableTemplateTest, WithoutSortColumnsTheRowsKeepTheirOrder)
{
    Owned<gcTableTemplate> pEmpty = Table(0, 1);
    Query(*pEmpty);
    EXPECT_EQ(pEmpty->m_nResultCount, 0);

    for (int nRows : {3, 10}) {
        Owned<gcTableTemplate> pTable = Table(nRows, 1);
        std::reverse(pTable->m_rows.GetData(), pTable->m_rows.GetData() + nRows);
        Query(*pTable);
        std::vector<int> expected(nRows);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(Result(*pTable), expected);
    }
}

TEST_F(TableTemplateTest, EqualRowsLeaveTheOrderTheSortGives)
{
    // One key whose compare event makes every pair equal (0.5 truncates to
    // 0).
    Keys({{0.0f, 1.0f}});
    Returns(m_compare, Number(0.5f));
    Owned<gcTableTemplate> pThree = Table(3, 1);
    Bytes(*pThree, 0, {3, 2, 1});
    Query(*pThree);
    EXPECT_EQ(Result(*pThree), (std::vector<int>{1, 2, 0}));
    Owned<gcTableTemplate> pTen = Table(10, 1);
    Bytes(*pTen, 0, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    Query(*pTen);
    EXPECT_EQ(Result(*pTen), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(TableTemplateTest, KeysSortInTurn)
{
    std::vector<int> const second = {1, 3, 2, 3, 1, 2, 3, 1, 2, 3, 2, 1};
    std::vector<int> const first = {5, 4, 3, 2, 1, 0, 6, 7, 8, 9, 10, 11};
    Owned<gcTableTemplate> pTable = Table(12, 3);
    Bytes(*pTable, 0, first);
    Bytes(*pTable, 2, second);
    Keys({{2.0f, -1.0f}, {0.0f, 1.0f}});
    Query(*pTable);
    std::vector<int> expected(12);
    std::iota(expected.begin(), expected.end(), 0);
    std::sort(expected.begin(), expected.end(),
              [&](int a, int b) { return second[a] != second[b] ? second[a] > second[b] : first[a] < first[b]; });
    EXPECT_EQ(Result(*pTable), expected);

    // The compare event gets the column's verdict as Param4: its negation
    // reverses the order.
    auto* pNegated = static_cast<gcValBinaryOp*>(gcValBinaryOp::New(&m_pool, nullptr));
    pNegated->SetOperation(10);
    pNegated->SetChild(0, Param(3));
    pNegated->SetChild(1, Number(-1.0f));
    Returns(m_compare, pNegated);
    Query(*pTable);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Result(*pTable), expected);
}

TEST_F(TableTemplateTest, UnusableKeysAreDropped)
{
    Owned<gcTableTemplate> pTable = Table(3, 3);
    Bytes(*pTable, 0, {1, 2, 3});
    Column<gcTableColumnStringTable>(*pTable, 1);
    // Order 0 (0.4 truncated) drops its key without evaluating the column;
    // an empty column value, an empty or invalid slot, a slot outside, a
    // missing direction drop theirs.
    auto* pCounted = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, nullptr));
    m_columns.Add(pCounted);
    m_orders.Add(Number(0.4f));
    m_columns.Add(nullptr);
    m_orders.Add(Number(-1.0f));
    Keys({{1.0f, -1.0f}, {2.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, -1.0f}});
    m_columns.Add(Number(0.0f));
    Query(*pTable);
    EXPECT_EQ(pCounted->m_nEvaluations, 0);
    // No usable key: every comparison is 0.
    EXPECT_EQ(Result(*pTable), (std::vector<int>{1, 2, 0}));
}

TEST_F(TableTemplateTest, AtMostAHundredKeysAreUsed)
{
    Owned<gcTableTemplate> pTable = Table(3, 2);
    Bytes(*pTable, 0, {1, 1, 1});
    Bytes(*pTable, 1, {1, 2, 3});
    for (int i = 0; i < 100; ++i)
        Keys({{0.0f, 1.0f}});
    Keys({{1.0f, -1.0f}});
    Query(*pTable);
    EXPECT_EQ(Result(*pTable), (std::vector<int>{1, 2, 0}));
}

TEST_F(TableTemplateTest, FiltersRunBeforeAndAfterTheSort)
{
    Owned<gcTableTemplate> pTable = Table(5, 1);
    Bytes(*pTable, 0, {1, 5, 2, 4, 3});
    // preSort keeps rows whose index is not 0.
    Returns(m_preSort, Param(0));
    Keys({{0.0f, 1.0f}});
    Query(*pTable);
    EXPECT_EQ(Result(*pTable), (std::vector<int>{2, 4, 3, 1}));

    // postSort keeps rows by their index, in sorted order.
    Returns(m_postSort, Param(0));
    Query(*pTable);
    EXPECT_EQ(Result(*pTable), (std::vector<int>{2, 4, 3, 1}));
    m_postSort.GetActions().DeleteExpressions();
    Returns(m_postSort, Number(0.0f));
    Query(*pTable);
    EXPECT_EQ(pTable->m_nResultCount, 0);

    // With events off a present filter passes nothing.
    m_postSort.GetActions().DeleteExpressions();
    gcEvent::s_nEnableEvents = 0;
    Query(*pTable);
    EXPECT_EQ(pTable->m_nResultCount, 0);
}

TEST_F(TableTemplateTest, AQueryAllocatesNothing)
{
    Owned<gcTableTemplate> pTable = Table(200, 2);
    std::vector<int> cells(200);
    for (int i = 0; i < 200; ++i)
        cells[i] = (i * 37) % 11;
    Bytes(*pTable, 0, cells);
    Bytes(*pTable, 1, std::vector<int>(200, 1));
    Keys({{0.0f, 1.0f}, {1.0f, -1.0f}});
    Returns(m_preSort, Number(1.0f));
    Returns(m_compare, Param(3));
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    unsigned int const nFallback = cMemPool::GetFallbackPool()->GetAllocator()->GetUsedSize();
    Query(*pTable);
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
    EXPECT_EQ(cMemPool::GetFallbackPool()->GetAllocator()->GetUsedSize(), nFallback);
    EXPECT_TRUE(std::is_sorted(pTable->m_rows.GetData(), pTable->m_rows.GetData() + 200,
                               [&](int a, int b) { return cells[a] < cells[b]; }));
}
