// Seeds of the table-template target, written by the table's own writers:
// a table of each column kind over the target's named enumeration (three
// slots, one empty), with rows of texts and numbers, its stream; an empty
// table; a table whose columns are shorter than its rows.
#include "fuzz/support/FuzzEnumerations.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "script/gcTableTemplate.h"

#include <string>
#include <vector>

namespace {

FuzzBytes Stream(gcTableTemplate const& table)
{
    std::vector<uint8_t> buffer(1 << 14);
    cOutStream out(buffer.data(), static_cast<int>(buffer.size()));
    table.Write(out);
    // The bit position is rounded up to whole bytes so that a last partial byte is kept: 13 bits
    // give (13 + 7) / 8 = 2 bytes.
    buffer.resize(static_cast<size_t>((out.m_nBitPos + 7) / 8));
    return buffer;
}

FuzzBytes Input(gcTableTemplate const& table)
{
    // The file must come first and the stream second: the target reads part 0 as the table's file
    // and part 1 as the stream.
    return FuzzParts::Join({FuzzSeeds::WriteFile([&](cFile& file) { table.Write(file); }), Stream(table)});
}

// Makes a column owned by the table, puts it in the slot and gives it one cell per table row, so
// the table's slots and rows must be sized before the call.
template <class T>
T* Column(gcTableTemplate& table, int nSlot, cMemPool& pool)
{
    auto* p = static_cast<T*>(T::New(&pool, &table));
    table.m_columns.Set(nSlot, p);
    p->SetSize(table.GetRowCount());
    return p;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz table seeds", 1 << 20, 0);
    gcEnumeration* pNamed = nullptr;
    gcEnumeration* pForward = nullptr;
    TestFactory* pFactory = FuzzNamedEnumerationFactory(&pool, &pNamed, &pForward);

    char16_t const* const texts[] = {u"beta", u"Alpha", u"0000000A0000000B", u"-3"};
    gcTableColumn* (*const kinds[])(gcTableTemplate&, int, cMemPool&) = {
        [](gcTableTemplate& t, int i, cMemPool& p) -> gcTableColumn* { return Column<gcTableColumnByte>(t, i, p); },
        [](gcTableTemplate& t, int i, cMemPool& p) -> gcTableColumn* { return Column<gcTableColumnShort>(t, i, p); },
        [](gcTableTemplate& t, int i, cMemPool& p) -> gcTableColumn* { return Column<gcTableColumnFloat>(t, i, p); },
        [](gcTableTemplate& t, int i, cMemPool& p) -> gcTableColumn* {
            // Made without Column so that the buffer size is set before SetSize makes the rows. At
            // 6, the 16-digit text is longer than a row.
            auto* pColumn = static_cast<gcTableColumnStringBuffer*>(gcTableColumnStringBuffer::New(&p, &t));
            pColumn->m_nBufferSize = 6;
            t.m_columns.Set(i, pColumn);
            pColumn->SetSize(t.GetRowCount());
            return pColumn;
        },
        [](gcTableTemplate& t, int i, cMemPool& p) -> gcTableColumn* { return Column<gcTableColumnGUID>(t, i, p); },
        [](gcTableTemplate& t, int i, cMemPool& p) -> gcTableColumn* {
            return Column<gcTableColumnStringTable>(t, i, p);
        },
    };
    int nSeed = 0;
    for (auto* pMake : kinds) {
        auto* pTable = static_cast<gcTableTemplate*>(gcTableTemplate::New(&pool, nullptr));
        pTable->m_columnEnumeration = cHandleT<gcEnumeration>(pNamed);
        // Slots and rows are sized before pMake runs, which fills slots 0 and 2 and leaves slot 1
        // empty.
        pTable->m_columns.SetSize(pNamed->GetSize());
        pTable->m_rows.SetSize(4, 0);
        for (int r = 0; r < 4; ++r)
            pTable->m_rows[r] = 3 - r;
        gcTableColumn* pFirst = pMake(*pTable, 0, pool);
        gcTableColumn* pThird = pMake(*pTable, 2, pool);
        for (int r = 0; r < 4; ++r) {
            pFirst->Set(r, texts[r], false);
            // Gives -40, 30, 100 and 170: one negative number and one past the signed 8-bit range.
            pThird->Set(r, static_cast<float>(r * 70 - 40));
        }
        seeds.Add("kind" + std::to_string(nSeed++), Input(*pTable));
        // nSeed was already raised above, so 1 means the byte-column table. Its first column drops
        // to 2 cells while the table keeps 4 rows; this follows the kind0 seed because it changes
        // the same table.
        if (nSeed == 1) {
            pFirst->SetSize(2);
            seeds.Add("short_column", Input(*pTable));
        }
        delete pTable;
    }
    auto* pEmpty = static_cast<gcTableTemplate*>(gcTableTemplate::New(&pool, nullptr));
    seeds.Add("empty", Input(*pEmpty));
    delete pEmpty;
    // The factory goes after the tables that name its enumeration, and before the pool it was made
    // in.
    pFactory->Clean(false);
    delete pFactory;
}
