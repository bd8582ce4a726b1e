/*
 * Runs a table's query with the sort keys and events kept in the statement. Evaluate only resolves
 * the table and passes the lists and events on; the work is done by the table template's Query.
 * Read accepts three block versions, and GetText renders the whole query as one line. Columns and
 * orders belong together by index but are stored as separate lists, so their sizes can differ.
 */
#include "script/gcDoTableQuery.h"

#include "core/cReferenceWalk.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 3;
// Before version 3 the table is a bare handle record; before version 2
// there is no compare event.
constexpr unsigned int kReferenceVersion = 3;
constexpr unsigned int kCompareVersion = 2;

// Appends the value's rendering, "<none>" when empty.
void AppendValue(char* pBuffer, cBaseArrayT<gcValue*> const& values, int i)
{
    // GetText walks the columns, and the orders may be fewer, so an index past the end is treated
    // like a null entry. The index must not be negative.
    gcValue const* pValue = i < values.GetSize() ? values[i] : nullptr;
    if (pValue)
        pValue->GetTextRecursive(pBuffer);
    else
        gcExpression::AppendText(pBuffer, "<none>");
}

bool IsSet(gcEvent const& event) { return event.GetActions().GetFirst() != nullptr; }

} // namespace

C_TYPE_DEFINE(gcDoTableQuery, gcAction, .m_nTypeId = 538);

gcDoTableQuery::gcDoTableQuery(cBase* pOwner)
    : gcAction(pOwner), m_table(this), m_columns(this), m_orders(this), m_preSort(this), m_postSort(this),
      m_compare(this)
{
}

void gcDoTableQuery::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_table.Write(file);
        m_columns.Write(block);
        m_orders.Write(block);
        m_preSort.Write(file);
        m_postSort.Write(file);
        m_compare.Write(file);
    });
}

bool gcDoTableQuery::Read(cFile& file, cMemPool* pPool)
{
    // The block is opened directly because its version is needed below to choose which members to
    // read.
    cReadBlock block(file, kVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The statement block is read only once the version is accepted; either failure abandons the
    // block.
    if (nVersion < 1 || nVersion > kVersion || !gcAction::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Taken after the statement block, so the comparison at the end covers just the members read
    // from here on.
    uint32_t const nFailures = file.GetFailureCount();
    cMemPool* pOwnPool = gcOwningPool(this);
    bool bRead = m_table.Read(block, kReferenceVersion);
    // The call stands left of the && so that it runs even after an earlier failure; with bRead
    // first, the remaining members would go unread.
    bRead = m_columns.Read(block) && bRead;
    bRead = m_orders.Read(block) && bRead;
    bRead = m_preSort.Read(file, pOwnPool) && bRead;
    bRead = m_postSort.Read(file, pOwnPool) && bRead;
    // A version 1 block leaves m_compare as it was before the read.
    if (nVersion >= kCompareVersion)
        bRead = m_compare.Read(file, pOwnPool) && bRead;
    return bRead && file.GetFailureCount() == nFailures;
}

void gcDoTableQuery::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoTableQuery const*>(pSource);
    gcAction::operator=(*p);
    m_table = p->m_table;
    m_columns = p->m_columns;
    m_orders = p->m_orders;
    m_preSort = p->m_preSort;
    m_postSort = p->m_postSort;
    m_compare = p->m_compare;
}

void gcDoTableQuery::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_table.VisitReferences(nMask, this, pVisitor, pData, nFlags);
    for (cBaseArrayT<gcValue*> const* pValues : {&m_columns, &m_orders})
        for (int i = 0; i < pValues->GetSize(); ++i)
            cVisitReference(nMask, this, (*pValues)[i], pVisitor, pData, nFlags);
    // The events are parts of this statement, so their action lists are walked with this statement
    // as the holder.
    for (gcEvent const* pEvent : {&m_preSort, &m_postSort, &m_compare})
        pEvent->GetActions().VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcDoTableQuery::Evaluate() const
{
    // The result is 1.0 with or without a table, so it does not tell whether a query ran.
    if (gcTableTemplate* pTable = m_table.Get(true))
        pTable->Query(m_columns, m_orders, m_preSort, m_postSort, m_compare);
    return 1.0f;
}

void gcDoTableQuery::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "TableQuery( ");
    m_table.GetText(pBuffer);
    for (int i = 0; i < m_columns.GetSize(); ++i) {
        AppendText(pBuffer, i == 0 ? ", Sort=" : ", ");
        AppendValue(pBuffer, m_columns, i);
        AppendText(pBuffer, "(");
        AppendValue(pBuffer, m_orders, i);
        AppendText(pBuffer, ")");
    }
    if (IsSet(m_preSort))
        AppendText(pBuffer, ", preSort");
    if (IsSet(m_postSort))
        AppendText(pBuffer, ", postSort");
    if (IsSet(m_compare))
        AppendText(pBuffer, ", compare");
    AppendText(pBuffer, " )");
}
