#pragma once
// The script values of tables: one cell as a number (gcValTableEntry) or
// as a text (gcTableString), addressed by a table reference, a row value
// and a column value, and a table's row count, result count or result row
// (gcValTableInfo). Each embeds its table reference.
//
// A cell is addressed in this order: the table resolves; the row value,
// truncated toward zero, is a raw row index below the row count (the
// column value is not evaluated otherwise); the column value, truncated,
// names a slot holding a column. Without a cell reads give 0.0 or the empty
// text and sets do nothing.
//
// Blocks, version 2 (read: 1 and 2): the base class's block, the table
// reference's block (version 1: a handle record, named by the fixed handle
// primary), then gcValTableEntry and gcTableString the row and the column
// value, gcValTableInfo the selector (s32) and the index value.
#include "core/cTypeRegistration.h"
#include "script/gcDesiredTableTemplate.h"
#include "script/gcLValue.h"
#include "script/values/gcValue.h"

#include <cstdint>

class gcValTableEntry : public gcLValue {
    // Type id 536, parent gcLValue, created by New.
    C_TYPE(gcValTableEntry)

public:
    explicit gcValTableEntry(cBase* pOwner) : gcLValue(pOwner), m_table(this), m_row(this), m_column(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The cell as a number; 0.0 without one.
    float Evaluate() const override;
    // Stores fValue into the cell, when there is one.
    void Set(float fValue) override;
    // "table[row, column]".
    void GetText(char* pBuffer) const override;

    gcDesiredTableTemplate m_table;
    gcDesiredValue m_row;
    gcDesiredValue m_column;
};

class gcTableString : public gcStringLValue {
    // Type id 537, parent gcStringLValue, created by New.
    C_TYPE(gcTableString)

public:
    using gcStringLValue::Get;
    using gcStringLValue::Set;

    explicit gcTableString(cBase* pOwner) : gcStringLValue(pOwner), m_table(this), m_row(this), m_column(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The cell's text; the empty text without a cell.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    // The cell's string-table entry; without one the pair stays as preset.
    void Get(gcStringKey* pEntry) const override;
    // Sets the cell from pText as a script does (a string-table cell does
    // not change).
    void Set(char16_t const* pText) const override;
    // The source's text, fetched only when there is a cell.
    void Set(gcStringValue const* pSource) const override;
    // "table[row, column]".
    void GetName(char* pBuffer) const override;

    gcDesiredTableTemplate m_table;
    gcDesiredValue m_row;
    gcDesiredValue m_column;
};

class gcValTableInfo : public gcValue {
    // Type id 584, parent gcValue, created by New.
    C_TYPE(gcValTableInfo)

public:
    enum : int32_t {
        SELECT_ROW_COUNT = 0,
        SELECT_RESULT_COUNT = 1,
        // The row at the index value's position of the query result.
        SELECT_RESULT_ROW = 2,
    };

    explicit gcValTableInfo(cBase* pOwner)
        : gcValue(pOwner), m_table(this), m_nSelector(SELECT_RESULT_ROW), m_index(this)
    {
    }

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // By the selector; 0.0 without a table, for a position outside the
    // result and for any other selector.
    float Evaluate() const override;
    // "table.???", with "[ index ]" for the result row.
    void GetText(char* pBuffer) const override;

    gcDesiredTableTemplate m_table;
    int32_t m_nSelector;
    gcDesiredValue m_index;
};
