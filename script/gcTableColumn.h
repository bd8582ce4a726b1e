#pragma once
// The columns of a table template: the abstract base gcTableColumn and its
// six kinds. A column holds one cell per row (the string-table kind keeps
// its cells in a string table) and converts a cell to and from a number and
// a wide text, compares two rows for the query, and has a file block and,
// for the kinds a profile saves, a bit-stream form.
//
// Rows come bounded by the table's row count. A column whose length differs
// from it reads a row beyond its cells as 0.0 (the empty text, the zero
// GUID), compares such a row as that value, and ignores sets to it: the
// table does not tie the lengths together, and a profile stream of another
// length still loads.
//
// File blocks: each kind's block (version 1; the string buffer's 2) starts
// with the column base block (version 1, no fields), then the count and
// the cells; stream forms are the count (32 bits) and the cells, every
// field with the stream's compact option. Stored counts are checked
// against what the block or the stream still holds before anything is
// allocated; one that cannot fit fails the read.
#include "core/cArray.h"
#include "core/cBase.h"
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "script/gcLValue.h"
#include "script/gcStringTable.h"

#include <cstdint>

class cInStream;
class cOutStream;

class gcTableColumn : public cBase {
    // Type id 577, parent cBase, never created by type id.
    C_ABSTRACT_TYPE(gcTableColumn)

public:
    using cBase::Read;
    using cBase::Write;

    explicit gcTableColumn(cBase* pOwner) : cBase(pOwner) {}
    gcTableColumn& operator=(gcTableColumn const&) { return *this; }

    // The column base block: version 1, no fields.
    void Write(cFile& file) const override;
    // Exactly version 1; otherwise skips the block: false.
    bool Read(cFile& file, cMemPool* pPool) override;

    // Whether the column holds data the query can sort by.
    virtual bool IsValid() const { return true; }
    // Makes the column hold nRows cells; kept rows keep theirs.
    virtual void SetSize(int nRows) = 0;
    // Parses pText into the row's cell; bScript is set when a script sets it.
    virtual void Set(int nRow, char16_t const* pText, bool bScript) = 0;
    virtual void Set(int nRow, float fValue) = 0;
    // The cell as a number: 0.0 in the base.
    virtual float Get(int nRow) const;
    // The cell as text into nSize characters, terminator included: the empty
    // text in the base (nothing when nSize is 0 or less).
    virtual void Get(int nRow, char16_t* pBuffer, int nSize) const;
    // The string-table entry of the row: the empty pair in the base.
    virtual void Get(int nRow, gcStringKey* pKey) const;
    // The GUID of the row: the zero GUID in the base.
    virtual void Get(int nRow, cGUID* pGUID) const;
    // Negative, zero or positive as row a's cell sorts before, with or after
    // row b's.
    virtual int Compare(int nRowA, int nRowB) const = 0;
    // The object holding the cells, when not the column.
    virtual cBase* GetContainer() const { return nullptr; }
    // The stream form: nothing in the base.
    virtual void Write(cOutStream& stream) const;
    virtual bool Read(cInStream& stream);
};

// The three numeric kinds: one cell of T per row. The integer kinds keep
// the low bits (8 unsigned, 16 signed) of a number's truncation toward zero
// or of a text's integer and show "%i"; the float kind keeps numbers as
// they are and shows "%.2f". The comparison is ordered: -1, 0 or 1, a NaN
// equal to everything.
template <class T>
class gcTableColumnNumberT : public gcTableColumn {
public:
    using gcTableColumn::Get;
    using gcTableColumn::Read;
    using gcTableColumn::Set;
    using gcTableColumn::Write;

    explicit gcTableColumnNumberT(cBase* pOwner) : gcTableColumn(pOwner) {}
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;

    // New rows hold 0.
    void SetSize(int nRows) override;
    void Set(int nRow, float fValue) override;
    void Set(int nRow, char16_t const* pText, bool bScript) override;
    float Get(int nRow) const override;
    void Get(int nRow, char16_t* pBuffer, int nSize) const override;
    int Compare(int nRowA, int nRowB) const override;
    void Write(cOutStream& stream) const override;
    bool Read(cInStream& stream) override;

    cArray<T> m_cells;

protected:
    // Copies the source's cells.
    void CopyCells(cBase const* pSource) { m_cells = static_cast<gcTableColumnNumberT const*>(pSource)->m_cells; }
};

class gcTableColumnByte : public gcTableColumnNumberT<unsigned char> {
    // Type id 578, parent gcTableColumn, created by New.
    C_TYPE(gcTableColumnByte)

public:
    explicit gcTableColumnByte(cBase* pOwner) : gcTableColumnNumberT(pOwner) {}
    void AssignCopy(cBase const* pSource) override { CopyCells(pSource); }
};

class gcTableColumnShort : public gcTableColumnNumberT<short> {
    // Type id 579, parent gcTableColumn, created by New.
    C_TYPE(gcTableColumnShort)

public:
    explicit gcTableColumnShort(cBase* pOwner) : gcTableColumnNumberT(pOwner) {}
    void AssignCopy(cBase const* pSource) override { CopyCells(pSource); }
};

class gcTableColumnFloat : public gcTableColumnNumberT<float> {
    // Type id 580, parent gcTableColumn, created by New.
    C_TYPE(gcTableColumnFloat)

public:
    explicit gcTableColumnFloat(cBase* pOwner) : gcTableColumnNumberT(pOwner) {}
    void AssignCopy(cBase const* pSource) override { CopyCells(pSource); }
};

class gcTableColumnStringTable : public gcTableColumn {
    // Type id 581, parent gcTableColumn, created by New.
    C_TYPE(gcTableColumnStringTable)

public:
    using gcTableColumn::Get;
    using gcTableColumn::Read;
    using gcTableColumn::Set;
    using gcTableColumn::Write;

    explicit gcTableColumnStringTable(cBase* pOwner) : gcTableColumn(pOwner) {}
    // The base block, the string table's handle.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The column, then its string table.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Only while the string table resolves.
    bool IsValid() const override { return m_table.Get() != nullptr; }
    // Resizes the string table's list.
    void SetSize(int nRows) override;
    // Nothing: the cells are texts.
    void Set(int, float) override {}
    // Changes the string table's entry, but never for a script (bScript).
    void Set(int nRow, char16_t const* pText, bool bScript) override;
    // The entry's text; the empty text without an entry.
    void Get(int nRow, char16_t* pBuffer, int nSize) const override;
    // {table, entry}; without an entry the pair is left as preset.
    void Get(int nRow, gcStringKey* pKey) const override;
    // The texts ignoring ASCII case; no entry or no text sorts first.
    int Compare(int nRowA, int nRowB) const override;
    cBase* GetContainer() const override { return m_table.Get(); }

    cHandleT<gcStringTable> m_table;

private:
    // The entry of the row, null when there is none.
    gcString const* Cell(int nRow) const;
};

class gcTableColumnStringBuffer : public gcTableColumn {
    // Type id 582, parent gcTableColumn, created by New.
    C_TYPE(gcTableColumnStringBuffer)

public:
    using gcTableColumn::Get;
    using gcTableColumn::Read;
    using gcTableColumn::Set;
    using gcTableColumn::Write;

    explicit gcTableColumnStringBuffer(cBase* pOwner) : gcTableColumn(pOwner) {}
    // Version 2: the base block, the buffer size, the rows.
    void Write(cFile& file) const override;
    // Versions 1 (the buffer size only: the rows stay) and 2. Rows that the
    // block cannot hold at buffer-size width fail the read before anything
    // is sized. Every row is then made exactly buffer-size characters ending
    // in zero.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    // Resizes the rows, each exactly buffer-size characters.
    void SetSize(int nRows) override;
    void Set(int, float) override {}
    // At most buffer size - 1 characters, narrowed.
    void Set(int nRow, char16_t const* pText, bool bScript) override;
    void Get(int nRow, char16_t* pBuffer, int nSize) const override;
    // The texts ignoring ASCII case.
    int Compare(int nRowA, int nRowB) const override;
    // The row count, then each row's length and characters.
    void Write(cOutStream& stream) const override;
    // Rows that the bits left cannot hold at buffer-size width fail; every
    // row is then made buffer-size characters, as after a block.
    bool Read(cInStream& stream) override;

    // Characters per row, terminator included; below 1 the rows hold no
    // text.
    int32_t m_nBufferSize = 0;
    cArray<cArray<char>> m_rows;

private:
    // The row's text, null when the row holds none.
    char const* Text(int nRow) const;
    // The rule every row keeps: exactly m_nBufferSize characters, the last
    // zero (a row that cannot be sized, and every row of a buffer size below
    // 1, is emptied).
    void FitRows();
};

class gcTableColumnGUID : public gcTableColumn {
    // Type id 583, parent gcTableColumn, created by New.
    C_TYPE(gcTableColumnGUID)

public:
    using gcTableColumn::Get;
    using gcTableColumn::Read;
    using gcTableColumn::Set;
    using gcTableColumn::Write;

    explicit gcTableColumnGUID(cBase* pOwner) : gcTableColumn(pOwner) {}
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    void SetSize(int nRows) override;
    void Set(int, float) override {}
    // "%8X%8X": a word that does not parse keeps its value.
    void Set(int nRow, char16_t const* pText, bool bScript) override;
    // 1.0 for a GUID other than zero.
    float Get(int nRow) const override;
    // "%08X%08X".
    void Get(int nRow, char16_t* pBuffer, int nSize) const override;
    void Get(int nRow, cGUID* pGUID) const override;
    // The first words unsigned, then the second.
    int Compare(int nRowA, int nRowB) const override;

    cArray<cGUID> m_cells;

private:
    cGUID Cell(int nRow) const;
};
