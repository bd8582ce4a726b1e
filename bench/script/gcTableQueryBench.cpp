// The table query's sort: a table of 1,000 or 10,000 rows sorted by 1 to 3
// short-column keys (the later keys break the earlier ones' ties), beside
// std::sort of the same row indexes by the same keys read from plain
// arrays. x_std_sort is how many times faster std::sort is.
#include "bench/BenchHelpers.h"
#include "core/cMemPool.h"
#include "script/gcEvent.h"
#include "script/gcTableTemplate.h"
#include "script/values/gcValue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Fills a script table and plain arrays with the same pseudo-random cells, then times sorting the
// rows through each. The QueryFixture constructor writes every cell to both sides and builds the
// key and order lists that Query passes to the table. StdSort applies the same keys to m_indexes,
// and Agree compares the two orders before BM_TableQuery starts timing. The seed is fixed, so
// equal arguments give both benchmarks the same cells.
constexpr int kColumns = 3;

class QueryFixture {
public:
    QueryFixture(int nRows, int nKeys)
        : m_pool("TableQueryBench", 8 * 1024 * 1024, 0), m_columns(nullptr), m_orders(nullptr), m_preSort(nullptr),
          m_postSort(nullptr), m_compare(nullptr), m_nKeys(nKeys)
    {
        m_pTable = static_cast<gcTableTemplate*>(gcTableTemplate::New(&m_pool, nullptr));
        m_pTable->m_columns.SetSize(kColumns);
        m_pTable->m_rows.SetSize(nRows, 0);
        uint32_t nSeed = 12345;
        for (int c = 0; c < kColumns; ++c) {
            auto* pColumn = static_cast<gcTableColumnShort*>(gcTableColumnShort::New(&m_pool, m_pTable));
            m_pTable->m_columns.Set(c, pColumn);
            pColumn->SetSize(nRows);
            m_cells[c].resize(nRows);
            for (int r = 0; r < nRows; ++r) {
                // Unsigned arithmetic wraps, so the generator cannot overflow; the seed carries on
                // from column to column, which keeps the columns from repeating one another.
                nSeed = nSeed * 1664525u + 1013904223u;
                // Few distinct values, so that later keys decide ties.
                m_cells[c][r] = static_cast<short>((nSeed >> 16) % 16);
                // The cells are 0 to 15, which a float holds exactly, so both sides sort equal
                // values.
                pColumn->Set(r, static_cast<float>(m_cells[c][r]));
            }
        }
        // Key k is column k, so nKeys must not exceed kColumns. Even keys get order 1 and odd keys
        // -1, matching the ascending and descending cases in StdSort.
        for (int k = 0; k < nKeys; ++k) {
            m_columns.Add(Number(static_cast<float>(k)));
            m_orders.Add(Number(k % 2 == 0 ? 1.0f : -1.0f));
        }
        m_indexes.resize(nRows);
    }
    ~QueryFixture()
    {
        // The arrays are emptied and the table deleted while m_pool is alive; being declared
        // first, it is destroyed last.
        m_columns.RemoveAll();
        m_orders.RemoveAll();
        delete m_pTable;
    }

    void Query() { m_pTable->Query(m_columns, m_orders, m_preSort, m_postSort, m_compare); }
    void StdSort()
    {
        // Refilled on each call, or every sort after the first would start from sorted input.
        std::iota(m_indexes.begin(), m_indexes.end(), 0);
        std::sort(m_indexes.begin(), m_indexes.end(), [&](int a, int b) {
            // The first differing key decides. With two keys, cells (3, 9) go before (3, 5):
            // column 0 ties and column 1 descends.
            for (int k = 0; k < m_nKeys; ++k) {
                short const x = m_cells[k][a], y = m_cells[k][b];
                if (x != y)
                    return k % 2 == 0 ? x < y : x > y;
            }
            // Rows equal in every key must compare false both ways, as std::sort requires a strict
            // weak ordering.
            return false;
        });
    }
    // Whether the query's result is ordered as std::sort's by the keys.
    bool Agree()
    {
        Query();
        StdSort();
        // Compares cell values, not row numbers, because tied rows may stand in either order.
        // Three keys allow 16 * 16 * 16 = 4,096 combinations, so 10,000 rows are sure to contain
        // ties.
        for (size_t i = 0; i < m_indexes.size(); ++i)
            for (int k = 0; k < m_nKeys; ++k)
                if (m_cells[k][m_pTable->m_rows[static_cast<int>(i)]] != m_cells[k][m_indexes[i]])
                    return false;
        return true;
    }

private:
    gcValue* Number(float fValue)
    {
        auto* p = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, nullptr));
        p->SetValue(fValue);
        return p;
    }

    cDynamicMemPool m_pool;
    gcTableTemplate* m_pTable;
    cBaseArrayT<gcValue*> m_columns;
    cBaseArrayT<gcValue*> m_orders;
    gcEvent m_preSort;
    gcEvent m_postSort;
    gcEvent m_compare;
    int m_nKeys;
    std::vector<short> m_cells[kColumns];
    std::vector<int> m_indexes;
};

void BM_TableQuery(benchmark::State& state)
{
    QueryFixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!fixture.Agree()) {
        state.SkipWithError("the query and std::sort disagree");
        return;
    }
    for (auto _ : state)
        fixture.Query();
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0) * state.iterations()), benchmark::Counter::kIsRate);
    // The helper's ratio is above 1 when the query is faster, so it is inverted: 0.25 becomes 4, a
    // query taking four times as long.
    state.counters["x_std_sort"] = 1.0 / BenchSpeedVsReference([&] { fixture.Query(); }, [&] { fixture.StdSort(); }, 5);
}
BENCHMARK(BM_TableQuery)
    ->ArgsProduct({{1000, 10000}, {1, 2, 3}})
    ->ArgNames({"rows", "keys"})
    ->Apply(MinOfRuns)
    ->Unit(benchmark::kMicrosecond);

// The fixture still builds the table, but outside the loop; the timed part touches only m_cells
// and m_indexes.
void BM_StdSortBaseline(benchmark::State& state)
{
    QueryFixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        fixture.StdSort();
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0) * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StdSortBaseline)
    ->ArgsProduct({{1000, 10000}, {1, 2, 3}})
    ->ArgNames({"rows", "keys"})
    ->Apply(MinOfRuns)
    ->Unit(benchmark::kMicrosecond);

} // namespace
