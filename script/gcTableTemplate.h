#pragma once
// Table templates: a small typed table with one column slot per entry of
// an enumeration and a fixed number of rows, and the result of its last
// query as an ordered list of row indexes (the first result-count elements
// of the row list). Scripts read and write cells through the table values,
// and the table query statement runs Query.
//
// File block, version 1 (read: exactly 1): the object record, the column
// enumeration's handle, the column slots (s32 count, a polymorphic member
// per slot, only columns kept), the row list (s32 count, s32 each). A read
// ends with Reset. The result count is not stored.
//
// Stream form (profiles and saved games): the slot count (32 bits,
// compact), then per slot a presence bit and, after a 1, the column's own
// stream form. A count or a presence bit that does not match the table
// fails the read; what the columns before it read stays.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "script/gcEnumeration.h"
#include "script/gcTableColumn.h"

#include <cstdint>

class cInStream;
class cOutStream;
class gcEvent;
class gcValue;
struct gcEventParams;

class gcTableTemplate : public cObject {
    // Type id 534, parent cObject, folder "TableTemplates", extension "tt".
    C_TYPE(gcTableTemplate)

public:
    using cObject::Read;
    using cObject::Write;

    // No enumeration, no column slots, no rows.
    explicit gcTableTemplate(cBase* pOwner);

    void Write(cFile& file) const override;
    // Exactly version 1 with a sound object record; otherwise skips: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // As many column slots as the enumeration has entries (none when it
    // does not resolve): slots beyond are deleted, new ones empty. Every row
    // becomes the result again.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, the enumeration, copies of the columns, the row list
    // and the result count; a source of another class changes nothing.
    void AssignCopy(cBase const* pSource) override;
    // The table, its enumeration and every column.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The stream form.
    void Write(cOutStream& stream) const;
    // False at the first count or presence bit that does not match, and
    // when the stream ran out.
    bool Read(cInStream& stream);

    // Selects and orders the rows: preSort filters (all rows when it has no
    // statements), the rows are sorted by the usable keys (only when there
    // are sort columns), postSort filters the sorted result. Keys are
    // evaluated in the caller's frame; the events run in frames of their
    // own whose participant 1 is this table. Allocates nothing.
    void Query(cBaseArrayT<gcValue*> const& columns, cBaseArrayT<gcValue*> const& orders, gcEvent const& preSort,
               gcEvent const& postSort, gcEvent const& compare);

    int GetRowCount() const { return m_rows.GetSize(); }
    int GetColumnCount() const { return m_columns.GetSize(); }
    // The column in slot i, null when the slot is empty or outside the slots.
    gcTableColumn* GetColumn(int i) const { return i >= 0 && i < m_columns.GetSize() ? m_columns[i] : nullptr; }

    // Names the column slots: slot i stands for its entry i.
    cHandleT<gcEnumeration> m_columnEnumeration;
    cBaseArrayT<gcTableColumn*> m_columns;
    // As long as the table has rows; its first m_nResultCount elements are
    // the result, in order.
    cArray<int> m_rows;
    int32_t m_nResultCount = 0;
};

// The comparison of two row indexes by the query's keys: negative when the
// first row sorts first.
class gcTableTemplateRowCompare {
public:
    static constexpr int s_nMaxKeys = 100;

    // For each key in order: the column's comparison, replaced by the
    // compare event's result (truncated toward zero) when it has
    // statements; the first that is not 0, times the key's direction,
    // decides.
    int operator()(int nRowA, int nRowB) const;

    gcTableTemplate const* m_pTable = nullptr;
    int32_t m_nKeyCount = 0;
    int32_t m_nKeyColumns[s_nMaxKeys] = {};
    // Any integer but 0: 1 ascending, -1 descending.
    int32_t m_nKeyDirections[s_nMaxKeys] = {};
    // The parameters of every compare run.
    gcEventParams* m_pParams = nullptr;
    gcEvent const* m_pCompare = nullptr;
};
