/*
 * Loads, saves and copies a table of typed columns, and answers queries by rewriting a list of row
 * indexes, so cells never move. A query works on that one list in three steps: fill or filter it,
 * sort it, filter it again. The result count marks how much of the front is the answer; elements
 * beyond it are leftovers. Reading a file ends in Reset, which fits the column slots to the
 * enumeration, while the stream form only refills columns that already exist.
 */
#include "script/gcTableTemplate.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cSort.h"
#include "render/eNestedBlock.h"
#include "script/gcEvent.h"
#include "script/values/gcValue.h"

#include <climits>

namespace {

constexpr unsigned int kVersion = 1;

// Whether an event has statements to run.
bool IsPresent(gcEvent const& event) { return event.GetActions().GetFirst() != nullptr; }

// Runs event in a cleared frame with the four parameters; its result (0.0
// when nothing ran).
float RunWith(gcEvent const& event, gcEventParams* pParams, float f0, float f1 = 0.0f, float f2 = 0.0f, float f3 = 0.0f)
{
    gcEventStackData data;
    data.m_fParams[0] = f0;
    data.m_fParams[1] = f1;
    data.m_fParams[2] = f2;
    data.m_fParams[3] = f3;
    return event.Run(pParams, data);
}

// Value i of the array truncated toward zero into *pnValue; false, evaluating
// nothing, for a slot beyond the array or an empty one.
bool Truncated(cBaseArrayT<gcValue*> const& values, int i, int* pnValue)
{
    // Only the upper bound is tested, because callers pass a loop index that starts at 0. The
    // order list may be shorter than the column list.
    gcValue const* pValue = i < values.GetSize() ? values[i] : nullptr;
    if (!pValue)
        return false;
    *pnValue = cTruncSatNaNMin<int>(pValue->Evaluate());
    return true;
}

} // namespace

C_TYPE_DEFINE(gcTableTemplate, cObject, .m_nTypeId = 534, .m_pDataDir = "TableTemplates", .m_pFileExt = "tt",
              .m_nFlags = 5);

gcTableTemplate::gcTableTemplate(cBase* pOwner) : cObject(pOwner), m_columns(this) {}

void gcTableTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_columnEnumeration.Write(block);
        m_columns.Write(block);
        m_rows.Write(block);
    });
}

bool gcTableTemplate::Read(cFile& file, cMemPool* pPool)
{
    // Taken before the block so that a failure in the handle or the row list, whose results are
    // not looked at, still makes the read return false.
    uint32_t const nFailures = file.GetFailureCount();
    bool bColumns = true;
    bool const bRead = eReadNestedBlock(file, kVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        m_columnEnumeration = cHandleT<gcEnumeration>();
        m_columnEnumeration.Read(block, pPool);
        // A failed column does not end the read here: the row list is still read and Reset still
        // runs, and the failure is returned last.
        bColumns = m_columns.Read(block);
        m_rows.Read(block);
        return true;
    });
    if (!bRead)
        return false;
    Reset(pPool, false);
    return bColumns && file.GetFailureCount() == nFailures;
}

void gcTableTemplate::Reset(cMemPool*, bool)
{
    gcEnumeration const* pEnumeration = m_columnEnumeration.Get();
    m_columns.SetSize(pEnumeration ? pEnumeration->GetSize() : 0);
    m_nResultCount = m_rows.GetSize();
}

void gcTableTemplate::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcTableTemplate const*>(pSource);
    // Copying a table onto itself must stop here, before its columns are replaced by copies of
    // themselves.
    if (!p || p == this)
        return;
    cObject::operator=(*p);
    m_columnEnumeration = p->m_columnEnumeration;
    m_columns = p->m_columns;
    m_rows = p->m_rows;
    m_nResultCount = p->m_nResultCount;
}

void gcTableTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The referrer passed on is the table, not pFrom, which names whoever refers to the table.
    cVisitReference(nMask, this, m_columnEnumeration.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_columns.GetSize(); ++i)
        cVisitReference(nMask, this, m_columns[i], pVisitor, pData, nFlags);
}

void gcTableTemplate::Write(cOutStream& stream) const
{
    int const nSlots = m_columns.GetSize();
    stream.Write(nSlots, 32, true);
    for (int i = 0; i < nSlots; ++i) {
        gcTableColumn const* pColumn = m_columns[i];
        stream.Write(pColumn ? 1u : 0u, 1, false);
        if (pColumn)
            pColumn->Write(stream);
    }
}

bool gcTableTemplate::Read(cInStream& stream)
{
    int nSlots = 0;
    stream.Read(nSlots, 32, true);
    // The stream does not name column kinds. The table must already have the same kinds in the
    // same slots as the writer; only the count and the presence bits are compared.
    if (nSlots != m_columns.GetSize())
        return false;
    for (int i = 0; i < nSlots; ++i) {
        unsigned int nPresent = 0;
        stream.Read(nPresent, 1, false);
        gcTableColumn* pColumn = m_columns[i];
        if ((nPresent != 0) != (pColumn != nullptr))
            return false;
        if (pColumn)
            pColumn->Read(stream);
    }
    return !stream.m_bOverflow;
}

// ---------------------------------------------------------------------------
// Query

int gcTableTemplateRowCompare::operator()(int nRowA, int nRowB) const
{
    bool const bCompare = IsPresent(*m_pCompare);
    for (int i = 0; i < m_nKeyCount; ++i) {
        int const nColumn = m_nKeyColumns[i];
        // The column is not tested for null, because Query takes a key only when its slot holds a
        // column.
        int nVerdict = m_pTable->GetColumn(nColumn)->Compare(nRowA, nRowB);
        // The event gets the column's own verdict as its fourth parameter, so it can return that
        // unchanged or override it. A result of 0 passes the decision to the next key.
        if (bCompare)
            nVerdict = cTruncSatNaNMin<int>(RunWith(*m_pCompare, m_pParams, static_cast<float>(nColumn),
                                                    static_cast<float>(nRowA), static_cast<float>(nRowB),
                                                    static_cast<float>(nVerdict)));
        if (nVerdict != 0) {
            // Both factors come from data: the product keeps its sign without
            // overflowing.
            int64_t const nProduct = int64_t{nVerdict} * m_nKeyDirections[i];
            // A verdict of -1 with direction -1 gives 1, so row b comes first. INT_MIN times -1 is
            // 2147483648, one too many for an int, and becomes INT_MAX.
            return nProduct < INT_MIN ? INT_MIN : nProduct > INT_MAX ? INT_MAX : static_cast<int>(nProduct);
        }
    }
    // Also reached for every pair when no key was usable; the order of equal rows is then up to
    // the sort.
    return 0;
}

void gcTableTemplate::Query(cBaseArrayT<gcValue*> const& columns, cBaseArrayT<gcValue*> const& orders,
                            gcEvent const& preSort, gcEvent const& postSort, gcEvent const& compare)
{
    int const nRows = m_rows.GetSize();
    if (nRows == 0)
        return;

    // A copy, so that entering this table as participant leaves the caller's parameters alone. All
    // three events share it.
    gcEventParams params;
    if (gcEventParams const* pCaller = gcEvent::GetCurParams())
        params = *pCaller;
    else
        params.m_bHandled = true;
    params.m_pParticipants[0] = this;

    if (!IsPresent(preSort)) {
        // The indexes are written afresh, since an earlier query may have reordered or overwritten
        // them.
        for (int r = 0; r < nRows; ++r)
            m_rows[r] = r;
        m_nResultCount = nRows;
    } else {
        // If preSort accepts rows 1 and 3 of a list 0, 1, 2, 3, the list becomes 1, 3, 2, 3 with a
        // count of 2.
        m_nResultCount = 0;
        for (int r = 0; r < nRows; ++r)
            if (RunWith(preSort, &params, static_cast<float>(r)) != 0.0f)
                m_rows[m_nResultCount++] = r;
    }

    if (columns.GetSize() > 0) {
        gcTableTemplateRowCompare rowCompare;
        rowCompare.m_pTable = this;
        rowCompare.m_pParams = &params;
        rowCompare.m_pCompare = &compare;
        for (int i = 0; i < columns.GetSize(); ++i) {
            int nDirection = 0;
            // The direction is evaluated first, and a 0 drops the pair without evaluating its
            // column. Columns 2, 0 with orders 0, -1 leave one key: column 0, descending.
            if (!Truncated(orders, i, &nDirection) || nDirection == 0)
                continue;
            int nColumn = 0;
            if (!Truncated(columns, i, &nColumn))
                continue;
            // GetColumn gives null for a number outside the slots, so a bad column value only
            // loses its key. Keys past the limit are dropped the same way.
            gcTableColumn const* pColumn = GetColumn(nColumn);
            if (!pColumn || !pColumn->IsValid() || rowCompare.m_nKeyCount == gcTableTemplateRowCompare::s_nMaxKeys)
                continue;
            rowCompare.m_nKeyColumns[rowCompare.m_nKeyCount] = nColumn;
            rowCompare.m_nKeyDirections[rowCompare.m_nKeyCount] = nDirection;
            ++rowCompare.m_nKeyCount;
        }
        cQuickSort(m_rows.GetData(), m_nResultCount, rowCompare);
    }

    if (IsPresent(postSort)) {
        // Filters in place and keeps the sorted order: nKept never passes p, so an element is read
        // before it can be overwritten. Dropping row 1 from 4, 1, 3 leaves 4, 3.
        int nKept = 0;
        for (int p = 0; p < m_nResultCount; ++p) {
            int const nRow = m_rows[p];
            if (RunWith(postSort, &params, static_cast<float>(nRow)) != 0.0f)
                m_rows[nKept++] = nRow;
        }
        m_nResultCount = nKept;
    }
}
