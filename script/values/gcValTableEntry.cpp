/*
 * Lets scripts read and set table cells as numbers or texts, and query a table's row count, result
 * count and result rows. Both cell types go through FindCell, which resolves the table, row and
 * column anew on every call, so no cell pointer is held between calls. WriteTableValue and
 * ReadTableValue hold the block layout the three types share and take a callback for the fields
 * after the table. The field order in a type's write callback has to match its read callback.
 */
#include "script/values/gcValTableEntry.h"

#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 2;
// Before version 2 the table is a bare handle record.
constexpr unsigned int kReferenceVersion = 2;

// The column and row a table reference, a row and a column value address;
// null without a cell.
gcTableColumn* FindCell(gcDesiredTableTemplate const& table, gcDesiredValue const& row, gcDesiredValue const& column,
                        int* pnRow)
{
    gcTableTemplate const* pTable = table.Get(true);
    if (!pTable)
        return nullptr;
    // Truncation toward zero comes before the range test: in a table of 10 rows, 9.9 addresses row
    // 9 and -0.5 addresses row 0, while 10.0 and -1.0 address no cell.
    int const nRow = cTruncSatNaNMin<int>(row.Evaluate());
    if (nRow < 0 || nRow >= pTable->GetRowCount())
        return nullptr;
    *pnRow = nRow;
    // The column index is not range-tested here; a null from GetColumn becomes the "no cell"
    // answer. *pnRow is already set by then, so callers must go by the returned pointer and not by
    // the row.
    return pTable->GetColumn(cTruncSatNaNMin<int>(column.Evaluate()));
}

// "table[row, column]".
void AppendCellText(char* pBuffer, gcDesiredTableTemplate const& table, gcDesiredValue const& row,
                    gcDesiredValue const& column)
{
    table.GetText(pBuffer);
    gcExpression::AppendText(pBuffer, "[");
    row.GetText(pBuffer);
    gcExpression::AppendText(pBuffer, ", ");
    column.GetText(pBuffer);
    gcExpression::AppendText(pBuffer, "]");
}

// The block of the three values: the block of Base (the value's base
// class), the table reference, then fields.
template <class Base, class F>
void WriteTableValue(Base const& object, cFile& file, gcDesiredTableTemplate const& table, F&& fields)
{
    gcWriteNested<Base>(object, file, kVersion, [&](cWriteBlock& block) {
        // Written to the file directly, while the fields go through the block. The table has to
        // come first, because ReadTableValue reads it before calling fields.
        table.Write(file);
        fields(block);
    });
}

// Versions 1 and 2 with a readable base block; the table as the version
// stores it, then fields.
template <class Base, class F>
bool ReadTableValue(Base& object, cFile& file, cMemPool* pPool, gcDesiredTableTemplate& table, F&& fields)
{
    cReadBlock block(file, kVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The explicit Base:: call reads just the base class's part. A virtual call would land in the
    // derived Read, which calls this template again without end.
    if (nVersion < 1 || nVersion > kVersion || !object.Base::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Taken after the base part has been read, so the comparison below covers the table and the
    // fields alone. With a count of 3 here, 3 at the end means success and 4 makes the read return
    // false.
    uint32_t const nFailures = file.GetFailureCount();
    // A failed table does not end the read: fields still runs, so the row, column or selector
    // values are taken from the block, and the failure is reported only in the return value.
    bool const bTable = table.Read(block, kReferenceVersion);
    fields(block);
    return bTable && file.GetFailureCount() == nFailures;
}

} // namespace

C_TYPE_DEFINE(gcValTableEntry, gcLValue, .m_nTypeId = 536);
C_TYPE_DEFINE(gcTableString, gcStringLValue, .m_nTypeId = 537);
C_TYPE_DEFINE(gcValTableInfo, gcValue, .m_nTypeId = 584);

// ---------------------------------------------------------------------------
// Cells as numbers

void gcValTableEntry::Write(cFile& file) const
{
    WriteTableValue<gcLValue>(*this, file, m_table, [&](cWriteBlock& block) {
        m_row.Write(block);
        m_column.Write(block);
    });
}

bool gcValTableEntry::Read(cFile& file, cMemPool* pPool)
{
    return ReadTableValue<gcLValue>(*this, file, pPool, m_table, [&](cReadBlock& block) {
        m_row.Read(block);
        m_column.Read(block);
    });
}

void gcValTableEntry::AssignCopy(cBase const* pSource)
{
    // The cast is unchecked: pSource must be non-null and of this class. The same holds for the
    // other two AssignCopy methods below.
    auto const* p = static_cast<gcValTableEntry const*>(pSource);
    m_table = p->m_table;
    m_row = p->m_row;
    m_column = p->m_column;
}

void gcValTableEntry::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The embedded table is asked to report its own references, whereas row and column are
    // reported here by pointer. Both name this object as the referrer, not pFrom.
    m_table.VisitReferences(nMask, this, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_row.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_column.Get(), pVisitor, pData, nFlags);
}

float gcValTableEntry::Evaluate() const
{
    int nRow = 0;
    gcTableColumn const* pColumn = FindCell(m_table, m_row, m_column, &nRow);
    return pColumn ? pColumn->Get(nRow) : 0.0f;
}

void gcValTableEntry::Set(float fValue)
{
    // The initial 0 is never used as a row by itself, since the column is touched only when
    // FindCell returned one and so has set nRow.
    int nRow = 0;
    if (gcTableColumn* pColumn = FindCell(m_table, m_row, m_column, &nRow))
        pColumn->Set(nRow, fValue);
}

void gcValTableEntry::GetText(char* pBuffer) const { AppendCellText(pBuffer, m_table, m_row, m_column); }

// ---------------------------------------------------------------------------
// Cells as texts

void gcTableString::Write(cFile& file) const
{
    WriteTableValue<gcStringLValue>(*this, file, m_table, [&](cWriteBlock& block) {
        m_row.Write(block);
        m_column.Write(block);
    });
}

bool gcTableString::Read(cFile& file, cMemPool* pPool)
{
    return ReadTableValue<gcStringLValue>(*this, file, pPool, m_table, [&](cReadBlock& block) {
        m_row.Read(block);
        m_column.Read(block);
    });
}

void gcTableString::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcTableString const*>(pSource);
    m_table = p->m_table;
    m_row = p->m_row;
    m_column = p->m_column;
}

void gcTableString::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_table.VisitReferences(nMask, this, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_row.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_column.Get(), pVisitor, pData, nFlags);
}

void gcTableString::Get(char16_t* pBuffer, int nCapacity) const
{
    int nRow = 0;
    // Without a cell the terminator needs one element of room, so a capacity of 0 leaves the
    // buffer untouched.
    if (gcTableColumn const* pColumn = FindCell(m_table, m_row, m_column, &nRow))
        pColumn->Get(nRow, pBuffer, nCapacity);
    else if (nCapacity > 0)
        pBuffer[0] = u'\0';
}

void gcTableString::Get(gcStringKey* pEntry) const
{
    int nRow = 0;
    if (gcTableColumn const* pColumn = FindCell(m_table, m_row, m_column, &nRow))
        pColumn->Get(nRow, pEntry);
}

void gcTableString::Set(char16_t const* pText) const
{
    int nRow = 0;
    if (gcTableColumn* pColumn = FindCell(m_table, m_row, m_column, &nRow))
        pColumn->Set(nRow, pText, true);
}

void gcTableString::Set(gcStringValue const* pSource) const
{
    int nRow = 0;
    gcTableColumn* pColumn = FindCell(m_table, m_row, m_column, &nRow);
    if (!pColumn)
        return;
    // Zeroed, so a null source sets the cell to the empty text instead of leaving it alone. The
    // text is collected in full before the column is changed, so a source that reads this same
    // cell still delivers its old text.
    char16_t text[s_nSetCapacity] = {};
    if (pSource)
        pSource->Get(text, s_nSetCapacity);
    pColumn->Set(nRow, text, true);
}

void gcTableString::GetName(char* pBuffer) const { AppendCellText(pBuffer, m_table, m_row, m_column); }

// ---------------------------------------------------------------------------
// Table information

void gcValTableInfo::Write(cFile& file) const
{
    WriteTableValue<gcValue>(*this, file, m_table, [&](cWriteBlock& block) {
        // The index value follows for every selector, although only SELECT_RESULT_ROW evaluates
        // it; leaving it out for the others would break the fixed layout that Read expects.
        block.Write(static_cast<int>(m_nSelector));
        m_index.Write(block);
    });
}

bool gcValTableInfo::Read(cFile& file, cMemPool* pPool)
{
    return ReadTableValue<gcValue>(*this, file, pPool, m_table, [&](cReadBlock& block) {
        // The selector is stored without a range check. An unknown number survives loading and
        // saving, and Evaluate answers it with 0.0.
        int nSelector = 0;
        block.Read(nSelector);
        m_nSelector = nSelector;
        m_index.Read(block);
    });
}

void gcValTableInfo::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcValTableInfo const*>(pSource);
    m_table = p->m_table;
    m_nSelector = p->m_nSelector;
    m_index = p->m_index;
}

void gcValTableInfo::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_table.VisitReferences(nMask, this, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_index.Get(), pVisitor, pData, nFlags);
}

float gcValTableInfo::Evaluate() const
{
    gcTableTemplate const* pTable = m_table.Get(true);
    if (!pTable)
        return 0.0f;
    switch (m_nSelector) {
    case SELECT_ROW_COUNT: return static_cast<float>(pTable->GetRowCount());
    case SELECT_RESULT_COUNT: return static_cast<float>(pTable->m_nResultCount);
    case SELECT_RESULT_ROW: {
        // The position must lie below both the result count and the row count before m_rows is
        // indexed. With 3 results in a table of 10 rows, an index of 1.7 reads m_rows[1], and an
        // index of 3 gives 0.0. Since row 0 also reads as 0.0, a caller that must tell them apart
        // has to check the result count first.
        int const nPosition = cTruncSatNaNMin<int>(m_index.Evaluate());
        return nPosition >= 0 && nPosition < pTable->m_nResultCount && nPosition < pTable->GetRowCount()
            ? static_cast<float>(pTable->m_rows[nPosition])
            : 0.0f;
    }
    default: return 0.0f;
    }
}

void gcValTableInfo::GetText(char* pBuffer) const
{
    m_table.GetText(pBuffer);
    AppendTextF(pBuffer, ".%s", "???");
    // The index appears in the text only for the selector that evaluates it.
    if (m_nSelector == SELECT_RESULT_ROW) {
        AppendText(pBuffer, "[ ");
        m_index.GetText(pBuffer);
        AppendText(pBuffer, " ]");
    }
}
