// A table template: its block read from a data file with its columns
// created by type id through the registry (only columns kept), then the
// profile bit stream of its columns read into what the block gave.
//
// Input: the table's file, then (FuzzParts) the stream's bytes. The pool's
// factory holds two enumerations (FuzzEnumerations.h) that the column
// enumeration can name. What read is checked (slots sized to the
// enumeration, the result inside the rows, every string-buffer row exactly
// its buffer size and terminated), every cell rendered and compared with
// its neighbour, queried by three keys with the result a permutation of
// the rows, copied and written and read back as the same bytes; then the
// stream is read, the string-buffer rows checked again, and the stream the
// table writes read back into its copy.
#include "fuzz/support/FuzzEnumerations.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "script/gcEvent.h"
#include "script/gcTableTemplate.h"
#include "script/values/gcValue.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr char const* kInputPath = "TableTemplates/fuzz.tt";
// Rows beyond this are read but not all walked: a fuzz run's time.
constexpr int kMaxWalkedRows = 512;
constexpr int kStreamCapacity = 1 << 16;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz table templates", 8u << 20, 0);
    return s_pool;
}

void CheckStringBuffers(gcTableTemplate const& table)
{
    for (int i = 0; i < table.GetColumnCount(); ++i) {
        auto const* pBuffer = dcast<gcTableColumnStringBuffer const*>(table.GetColumn(i));
        if (!pBuffer)
            continue;
        for (int r = 0; r < pBuffer->m_rows.GetSize(); ++r) {
            cArray<char> const& row = pBuffer->m_rows[r];
            FuzzCheck(row.GetSize() == 0 || (row.GetSize() == pBuffer->m_nBufferSize && row[row.GetSize() - 1] == 0),
                      "a string-buffer row is not its buffer's size and terminated");
        }
    }
}

void Exercise(gcTableTemplate& table, cMemPool& pool)
{
    int const nRows = table.GetRowCount();
    FuzzCheck(table.m_nResultCount == nRows, "a read table's result is not every row");
    CheckStringBuffers(table);
    int const nWalked = std::min(nRows, kMaxWalkedRows);
    for (int i = 0; i < table.GetColumnCount(); ++i) {
        gcTableColumn const* pColumn = table.GetColumn(i);
        if (!pColumn)
            continue;
        FuzzCheck(pColumn->GetOwner() == &table, "a column has another owner");
        for (int r = 0; r < nWalked; ++r) {
            char16_t text[16];
            pColumn->Get(r, text, 16);
            FuzzCheck(std::char_traits<char16_t>::length(text) < 16, "a cell's text runs past its buffer");
            gcStringKey key;
            pColumn->Get(r, &key);
            cGUID guid;
            pColumn->Get(r, &guid);
            (void)pColumn->Get(r);
            (void)pColumn->Compare(r, (r + 1) % nWalked);
        }
    }

    // Three keys over the first slots, the middle one descending.
    cBaseArrayT<gcValue*> columns(nullptr), orders(nullptr);
    for (int k = 0; k < 3; ++k) {
        auto* pColumn = static_cast<gcValNumber*>(gcValNumber::New(&pool, nullptr));
        auto* pOrder = static_cast<gcValNumber*>(gcValNumber::New(&pool, nullptr));
        pColumn->SetValue(static_cast<float>(k));
        pOrder->SetValue(k == 1 ? -1.0f : 1.0f);
        columns.Add(pColumn);
        orders.Add(pOrder);
    }
    gcEvent none(nullptr);
    if (nRows <= kMaxWalkedRows * 8) {
        table.Query(columns, orders, none, none, none);
        std::vector<int> rows(table.m_rows.GetData(), table.m_rows.GetData() + nRows);
        std::sort(rows.begin(), rows.end());
        for (int r = 0; r < nRows; ++r)
            FuzzCheck(rows[r] == r, "a query's result is not a permutation of the rows");
    }
    columns.RemoveAll();
    orders.RemoveAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzParts const parts(pData, nSize, 2);
    FuzzDisc::Put(kInputPath, reinterpret_cast<uint8_t const*>(parts.Part(0).data()), parts.Part(0).size());
    {
        FuzzPoolCheck check(pool);
        gcEnumeration* pNamed = nullptr;
        gcEnumeration* pForward = nullptr;
        TestFactory* pFactory = FuzzNamedEnumerationFactory(&pool, &pNamed, &pForward);
        auto* pTable = static_cast<gcTableTemplate*>(gcTableTemplate::New(&pool, nullptr));
        FuzzCheck(pTable != nullptr, "the table cannot be made");
        if (FuzzDisc::Read(kInputPath, *pTable, &pool)) {
            gcEnumeration const* pEnumeration = pTable->m_columnEnumeration.Get();
            FuzzCheck(pTable->GetColumnCount() == (pEnumeration ? pEnumeration->GetSize() : 0),
                      "the slots do not follow the enumeration");
            Exercise(*pTable, pool);

            auto* pBack = static_cast<gcTableTemplate*>(gcTableTemplate::New(&pool, nullptr));
            FuzzCheckReadsBack(FuzzDisc::Written(*pTable), *pBack, &pool);

            // The stream into the table, then the table's own stream into the
            // copy, which has the same shape.
            std::string_view const stream = parts.Part(1);
            cInStream in(stream.data(), static_cast<int>(stream.size()));
            pTable->Read(in);
            CheckStringBuffers(*pTable);
            std::vector<uint8_t> buffer(kStreamCapacity);
            cOutStream out(buffer.data(), kStreamCapacity);
            pTable->Write(out);
            if (!out.m_bOverflow) {
                cInStream again(buffer.data(), (out.m_nBitPos + 7) / 8);
                FuzzCheck(pBack->Read(again), "a table's own stream does not read into its copy");
                CheckStringBuffers(*pBack);
            }
            delete pBack;
        }
        delete pTable;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
