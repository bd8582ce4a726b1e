#pragma once
// The table query statement: chooses a table template through its
// reference and runs the table's query with its sort keys (parallel lists
// of column and order values) and its three events (the filters before and
// after the sort and the comparison). An event counts as set when it has
// statements.
//
// Block, version 3 (read: 1 to 3): the statement block, the table
// reference (versions 1 and 2: a handle record, named by the fixed handle
// primary), the column values and the order values (each an s32 count and
// a polymorphic member per entry), preSort, postSort and compare (version 1
// has no compare event). Only values are kept in the lists.
#include "core/cBaseArray.h"
#include "script/gcDesiredTableTemplate.h"
#include "script/gcEvent.h"
#include "script/gcExpression.h"
#include "script/values/gcValue.h"

class gcDoTableQuery : public gcAction {
    // Type id 538, parent gcAction, created by New.
    C_TYPE(gcDoTableQuery)

public:
    // The reference's defaults, no keys, events without statements.
    explicit gcDoTableQuery(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The statement, the reference, every value and the events' statements.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Queries the table the reference chooses (nothing without one): 1.0.
    float Evaluate() const override;
    // "TableQuery( table, Sort=column(order), ..., preSort, postSort,
    // compare )", the events only when set.
    void GetText(char* pBuffer) const override;

    gcDesiredTableTemplate m_table;
    // Key i: the column slot and the order factor (0 drops the key).
    cBaseArrayT<gcValue*> m_columns;
    cBaseArrayT<gcValue*> m_orders;
    gcEvent m_preSort;
    gcEvent m_postSort;
    gcEvent m_compare;
};
