/*
 * Implements table columns that keep one value per row, as numbers, fixed-width narrow texts,
 * GUIDs or strings in a separate gcStringTable, with the same row-based access for each kind. A
 * setter here ignores a row outside the cells. In files, a column's block starts with the empty
 * block of gcTableColumn, followed by the cells or the table reference. The stream form is a count
 * followed by the cells, without a version. Readers check counts against the data left before
 * sizing anything, and the fixed-width kind calls FitRows after each change of its rows' number or
 * width.
 */
#include "script/gcTableColumn.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cStr.h"
#include "render/eNestedBlock.h"
#include "script/gcStatementBlocks.h"

#include <climits>
#include <cstdio>
#include <type_traits>

namespace {

constexpr unsigned int kBaseVersion = 1;
constexpr unsigned int kCellsVersion = 1;
constexpr unsigned int kStringBufferVersion = 2;
// Version 1 of the string buffer holds no rows.
constexpr unsigned int kStringBufferRowsVersion = 2;
// The narrow text a number or a GUID is formatted into, and the buffer a
// GUID's text is narrowed into before it is parsed.
constexpr int kNumberTextSize = 64;
constexpr int kGUIDTextSize = 32;

// The row's cell, or T() for a row beyond the cells.
template <class T>
T CellOf(cArray<T> const& cells, int nRow)
{
    // Negative rows are covered too, so a missing row reads as 0 or as an empty GUID and also
    // sorts as that value.
    return nRow >= 0 && nRow < cells.GetSize() ? cells[nRow] : T();
}

// Stores value into the row's cell; nothing for a row beyond the cells.
template <class T>
void StoreCell(cArray<T>& cells, int nRow, T value)
{
    if (nRow >= 0 && nRow < cells.GetSize())
        cells[nRow] = value;
}

// -1, 0 or 1 as a sorts before, with or after b (a NaN with anything: 0).
template <class T>
int Order(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// Widens the narrow text into nSize characters, terminator included;
// nothing for nSize below 1.
void PutText(char16_t* pBuffer, int nSize, char const* pText)
{
    // nSize is the room in the buffer with the terminator counted, so a size of 1 leaves space for
    // an empty text only.
    if (nSize >= 1)
        cStrCopy(pBuffer, pText, nSize);
}

// The kinds' block of cells: version 1, the base block, the cells.
template <class T>
void WriteCells(gcTableColumn const& column, cFile& file, cArray<T> const& cells)
{
    // Naming gcTableColumn makes gcWriteNested call that class's Write directly. A virtual call
    // would come back to the kind's own Write and never end.
    gcWriteNested<gcTableColumn>(column, file, kCellsVersion, [&](cWriteBlock& block) { cells.Write(block); });
}

template <class T>
bool ReadCells(gcTableColumn& column, cFile& file, cMemPool* pPool, cArray<T>& cells)
{
    // The count is taken before the block is opened, and the result of cells.Read is dropped
    // inside the lambda, so this comparison is what reports cells that failed to read.
    uint32_t const nFailures = file.GetFailureCount();
    bool const bRead =
        gcReadNested<gcTableColumn>(column, file, pPool, kCellsVersion, [&](cReadBlock& block) { cells.Read(block); });
    return bRead && file.GetFailureCount() == nFailures;
}

// The stream form of cells: the count, then each cell by writeCell.
template <class T, class F>
void WriteStreamCells(cOutStream& stream, cArray<T> const& cells, F&& writeCell)
{
    int const n = cells.GetSize();
    stream.Write(n, 32, true);
    for (int i = 0; i < n; ++i)
        writeCell(cells[i]);
}

// Sizes the cells to the stored count and reads each by readCell: false,
// the cells as they were, when the count cannot fit in the bits left.
template <class T, class F>
bool ReadStreamCells(cInStream& stream, cArray<T>& cells, F&& readCell)
{
    int n = 0;
    if (!cArrayReadCount(stream, cArrayBase<T>::s_nMaxSize, &n))
        return false;
    if (!cells.SetSize(n, T())) {
        cArrayFailRead(stream);
        return false;
    }
    for (int i = 0; i < n; ++i)
        cells[i] = readCell();
    // The overflow flag is checked once, after the loop. If the stream runs out part way the
    // result is false, but the cells already have their new size, unlike with the earlier returns.
    return !stream.m_bOverflow;
}

// The low bits of n that an integer cell of T holds, as a T.
template <class T>
T LowBits(int n)
{
    // Values wrap instead of being clamped: for a byte the mask is 255, so 300 becomes 44 and -1
    // becomes 255; for a short, 40000 becomes -25536. T must be narrower than int, since a shift
    // by 32 bits is undefined.
    return static_cast<T>(static_cast<unsigned int>(n) & ((1u << (8 * sizeof(T))) - 1u));
}

} // namespace

C_TYPE_DEFINE(gcTableColumn, cBase, .m_nTypeId = 577);
C_TYPE_DEFINE(gcTableColumnByte, gcTableColumn, .m_nTypeId = 578);
C_TYPE_DEFINE(gcTableColumnShort, gcTableColumn, .m_nTypeId = 579);
C_TYPE_DEFINE(gcTableColumnFloat, gcTableColumn, .m_nTypeId = 580);
C_TYPE_DEFINE(gcTableColumnStringTable, gcTableColumn, .m_nTypeId = 581);
C_TYPE_DEFINE(gcTableColumnStringBuffer, gcTableColumn, .m_nTypeId = 582);
C_TYPE_DEFINE(gcTableColumnGUID, gcTableColumn, .m_nTypeId = 583);

// ---------------------------------------------------------------------------
// The base

void gcTableColumn::Write(cFile& file) const
{
    // The block has no fields but is still written, because each kind's Read expects it at the
    // front of its own block.
    eWriteNestedBlock(file, kBaseVersion, [](cWriteBlock&) {});
}

bool gcTableColumn::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kBaseVersion, [](cReadBlock&) { return true; });
}

// These are the answers for a column kind that has no such getter of its own: 0, an empty text, an
// empty key and an empty GUID.
float gcTableColumn::Get(int) const { return 0.0f; }

void gcTableColumn::Get(int, char16_t* pBuffer, int nSize) const { PutText(pBuffer, nSize, ""); }

void gcTableColumn::Get(int, gcStringKey* pKey) const { *pKey = gcStringKey(); }

void gcTableColumn::Get(int, cGUID* pGUID) const { *pGUID = cGUID(); }

// Writes nothing, and the matching Read takes nothing and succeeds, so the two stay in step within
// a stream.
void gcTableColumn::Write(cOutStream&) const {}

bool gcTableColumn::Read(cInStream&) { return true; }

// ---------------------------------------------------------------------------
// Numbers

namespace {

// The stream form of one cell of each numeric kind.
void WriteStreamCell(cOutStream& stream, unsigned char n) { stream.Write(static_cast<unsigned int>(n), 8, true); }
// These overloads are chosen by the cell's type and fix its width in the stream; each needs a
// ReadStreamCell that takes the same number of bits.
void WriteStreamCell(cOutStream& stream, short n) { stream.Write(static_cast<int>(n), 16, true); }
void WriteStreamCell(cOutStream& stream, float f) { stream.Write(f, true); }
void ReadStreamCell(cInStream& stream, unsigned char* pCell)
{
    unsigned int n = 0;
    stream.Read(n, 8, true);
    *pCell = static_cast<unsigned char>(n);
}
// The cast back to short yields the right sign however the 16 bits arrive in the int: both 65535
// and -1 end as -1.
void ReadStreamCell(cInStream& stream, short* pCell)
{
    int n = 0;
    stream.Read(n, 16, true);
    *pCell = static_cast<short>(n);
}
void ReadStreamCell(cInStream& stream, float* pCell) { stream.Read(*pCell, true); }

} // namespace

template <class T>
void gcTableColumnNumberT<T>::Write(cFile& file) const
{
    WriteCells(*this, file, m_cells);
}

template <class T>
bool gcTableColumnNumberT<T>::Read(cFile& file, cMemPool* pPool)
{
    return ReadCells(*this, file, pPool, m_cells);
}

template <class T>
void gcTableColumnNumberT<T>::SetSize(int nRows)
{
    m_cells.SetSize(nRows, T());
}

// An integer kind converts to int first and then keeps the low bits, so 300.0 is stored as 44 in a
// byte column, not as 255.
template <class T>
void gcTableColumnNumberT<T>::Set(int nRow, float fValue)
{
    if constexpr (std::is_same_v<T, float>)
        StoreCell(m_cells, nRow, fValue);
    else
        StoreCell(m_cells, nRow, LowBits<T>(cTruncSatNaNMin<int>(fValue)));
}

// The text takes the same path as a float: "70000" in a short column is stored as 4464, which is
// 70000 - 65536. The unnamed flag has no effect on this kind.
template <class T>
void gcTableColumnNumberT<T>::Set(int nRow, char16_t const* pText, bool)
{
    if constexpr (std::is_same_v<T, float>)
        StoreCell(m_cells, nRow, cAtoF(pText));
    else
        StoreCell(m_cells, nRow, LowBits<T>(cAtoI(pText)));
}

template <class T>
void gcTableColumnNumberT<T>::Get(int nRow, char16_t* pBuffer, int nSize) const
{
    char text[kNumberTextSize];
    // Floats are shown rounded to two decimals, so putting the text back through Set can change
    // the cell: 1.239 reads "1.24". Even the largest float needs only 43 characters this way,
    // which fits the 64 of the local buffer.
    if constexpr (std::is_same_v<T, float>)
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(CellOf(m_cells, nRow)));
    else
        std::snprintf(text, sizeof text, "%i", static_cast<int>(CellOf(m_cells, nRow)));
    PutText(pBuffer, nSize, text);
}

template <class T>
float gcTableColumnNumberT<T>::Get(int nRow) const
{
    // Byte and short cells convert to float exactly, since a float holds whole numbers of up to 24
    // bits.
    return CellOf(m_cells, nRow);
}

template <class T>
int gcTableColumnNumberT<T>::Compare(int nRowA, int nRowB) const
{
    // A row outside the cells takes part as 0, so it sorts before a cell of 3 and after one of -3.
    return Order(CellOf(m_cells, nRowA), CellOf(m_cells, nRowB));
}

template <class T>
void gcTableColumnNumberT<T>::Write(cOutStream& stream) const
{
    WriteStreamCells(stream, m_cells, [&](T value) { WriteStreamCell(stream, value); });
}

template <class T>
bool gcTableColumnNumberT<T>::Read(cInStream& stream)
{
    // Cells arrive in the order written, and the overload of ReadStreamCell for T decides how many
    // bits each one takes.
    return ReadStreamCells(stream, m_cells, [&] {
        T value = T();
        ReadStreamCell(stream, &value);
        return value;
    });
}

// The template's bodies are in this source, so other sources can link only against the types
// instantiated here. A further cell type needs its own line, a WriteStreamCell and a
// ReadStreamCell, and, if it is an integer, must be narrower than int.
template class gcTableColumnNumberT<unsigned char>;
template class gcTableColumnNumberT<short>;
template class gcTableColumnNumberT<float>;

// ---------------------------------------------------------------------------
// String-table entries

void gcTableColumnStringTable::Write(cFile& file) const
{
    // Only the reference to the table is written. The texts belong to the table and are stored by
    // gcStringTable::Write.
    gcWriteNested<gcTableColumn>(*this, file, kCellsVersion, [&](cWriteBlock& block) { m_table.Write(block); });
}

bool gcTableColumnStringTable::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcTableColumn>(*this, file, pPool, kCellsVersion, [&](cReadBlock& block) {
        m_table = cHandleT<gcStringTable>();
        // The reference is read with the pool that owns this column, not with the pPool given to
        // Read, which serves only the base block.
        m_table.Read(block, gcOwningPool(this));
    });
}

// pSource has to be a column of this kind, as the static cast does not check. The copy refers to
// the same table, so a text set through one column shows in the other.
void gcTableColumnStringTable::AssignCopy(cBase const* pSource)
{
    m_table = static_cast<gcTableColumnStringTable const*>(pSource)->m_table;
}

void gcTableColumnStringTable::VisitReferences(unsigned int nMask, cBase* pFrom,
                                               void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                               unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_table.Get(), pVisitor, pData, nFlags);
}

// This resizes the table itself, so the change is seen by everything that refers to that table.
// Without a table nothing happens.
void gcTableColumnStringTable::SetSize(int nRows)
{
    if (gcStringTable* pTable = m_table.Get())
        pTable->m_strings.SetSize(nRows);
}

void gcTableColumnStringTable::Set(int nRow, char16_t const* pText, bool bScript)
{
    gcStringTable* pTable = m_table.Get();
    // A call with bScript set leaves the table untouched. The row is tested here because
    // gcStringTable::Set indexes its list without a test of its own.
    if (!bScript && pTable && nRow >= 0 && nRow < pTable->m_strings.GetSize())
        pTable->Set(nRow, pText);
}

// Null stands for three cases: no table, a row outside it, or an empty slot.
gcString const* gcTableColumnStringTable::Cell(int nRow) const
{
    gcStringTable const* pTable = m_table.Get();
    return pTable && nRow >= 0 && nRow < pTable->m_strings.GetSize() ? pTable->m_strings[nRow] : nullptr;
}

void gcTableColumnStringTable::Get(int nRow, char16_t* pBuffer, int nSize) const
{
    gcString const* pString = Cell(nRow);
    char16_t const* pText = pString ? pString->GetText() : nullptr;
    if (nSize >= 1)
        cStrCopy(pBuffer, pText ? pText : u"", nSize);
}

// Without a string in the row, *pKey keeps what the caller put there; it is not reset as in
// gcTableColumn's getter.
void gcTableColumnStringTable::Get(int nRow, gcStringKey* pKey) const
{
    if (gcString const* pString = Cell(nRow))
        *pKey = gcStringKey{m_table, pString->GetHandle()};
}

int gcTableColumnStringTable::Compare(int nRowA, int nRowB) const
{
    gcString const* pA = Cell(nRowA);
    gcString const* pB = Cell(nRowB);
    // A missing string and a string without a text both arrive as null, so they are ranked alike.
    return cStrCompare(pA ? pA->GetText() : nullptr, pB ? pB->GetText() : nullptr, true);
}

// ---------------------------------------------------------------------------
// Fixed-width texts

void gcTableColumnStringBuffer::Write(cFile& file) const
{
    gcWriteNested<gcTableColumn>(*this, file, kStringBufferVersion, [&](cWriteBlock& block) {
        // The width goes before the rows because Read needs it to judge whether the stored rows
        // can fit in the block.
        block.Write(static_cast<int>(m_nBufferSize));
        m_rows.Write(block);
    });
}

bool gcTableColumnStringBuffer::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kStringBufferVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // Two versions are accepted here, which is why the block is opened directly and not through
    // gcReadNested, which takes exactly one.
    if (nVersion < 1 || nVersion > kStringBufferVersion || !gcTableColumn::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    int nBufferSize = 0;
    block.Read(nBufferSize);
    int nRows = 0;
    // Version 1 brings only the width. The rows already present stay, and FitRows below cuts or
    // extends them to it.
    bool const bRows = nVersion >= kStringBufferRowsVersion;
    if (bRows && !cArrayReadCount(block, sizeof(int32_t), INT_MAX, &nRows))
        return false;
    // Every stored row holds buffer-size characters: rows that the rest of
    // the block cannot hold at that width fail before anything changes.
    int64_t const nLeft = int64_t{block.GetEndOffset()} - file.GetCurrentPos();
    // The product is taken in 64 bits and a negative width counts as 0. For example, 1000 rows of
    // 64 characters need 64000 bytes and fail when 5000 are left. The size test comes first, so
    // m_rows is not resized for such a count.
    if (int64_t{nRows} * (nBufferSize > 0 ? nBufferSize : 0) > nLeft || (bRows && !m_rows.SetSize(nRows, {}))) {
        cArrayFailRead(block);
        return false;
    }
    m_nBufferSize = nBufferSize;
    for (int i = 0; bRows && i < nRows && file.GetFailureCount() == nFailures; ++i)
        m_rows[i].Read(block);
    // This runs even when a row failed to read, so that Text can rely on the row lengths whatever
    // the outcome.
    FitRows();
    return file.GetFailureCount() == nFailures;
}

// Width and rows are copied together, since Text and Set assume that each filled row is exactly
// m_nBufferSize long. pSource must be of this kind.
void gcTableColumnStringBuffer::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcTableColumnStringBuffer const*>(pSource);
    m_nBufferSize = p->m_nBufferSize;
    m_rows = p->m_rows;
}

void gcTableColumnStringBuffer::FitRows()
{
    for (int i = 0; i < m_rows.GetSize(); ++i) {
        cArray<char>& row = m_rows[i];
        // A width below 1, or a row that cannot be sized, leaves the row empty, which Text reports
        // as null and Set ignores.
        if (m_nBufferSize < 1 || !row.SetSize(m_nBufferSize, '\0')) {
            row.RemoveAll();
            continue;
        }
        // Needed when a longer row was cut: "abcdef" at width 4 keeps "abcd", and this makes it
        // "abc" with its terminator.
        row[m_nBufferSize - 1] = '\0';
    }
}

void gcTableColumnStringBuffer::SetSize(int nRows)
{
    // Added rows begin without characters, and FitRows then gives them their width. Without that
    // step Set would ignore them, since Text would return null.
    m_rows.SetSize(nRows, cArray<char>());
    FitRows();
}

char const* gcTableColumnStringBuffer::Text(int nRow) const
{
    // FitRows keeps every row either empty or exactly m_nBufferSize
    // characters ending in zero.
    return nRow >= 0 && nRow < m_rows.GetSize() && m_rows[nRow].GetSize() > 0 ? m_rows[nRow].GetData() : nullptr;
}

void gcTableColumnStringBuffer::Set(int nRow, char16_t const* pText, bool)
{
    // Text doubles as the test that the row exists and has room. The copy is bounded by the width
    // with its terminator, so "Longsword" at width 8 is kept as "Longswo".
    if (Text(nRow))
        cStrCopy(m_rows[nRow].GetData(), pText, m_nBufferSize);
}

void gcTableColumnStringBuffer::Get(int nRow, char16_t* pBuffer, int nSize) const
{
    char const* pText = Text(nRow);
    // The smaller of the row's width and the caller's room is the limit: width 8 with room for 100
    // copies at most 8 characters, terminator included.
    PutText(pBuffer, pText && m_nBufferSize < nSize ? m_nBufferSize : nSize, pText ? pText : "");
}

int gcTableColumnStringBuffer::Compare(int nRowA, int nRowB) const
{
    return cStrCompare(Text(nRowA), Text(nRowB), true);
}

void gcTableColumnStringBuffer::Write(cOutStream& stream) const
{
    int const nRows = m_rows.GetSize();
    stream.Write(nRows, 32, true);
    for (int i = 0; i < nRows; ++i) {
        cArray<char> const& row = m_rows[i];
        // Each row carries its own length, because FitRows may have left some rows empty while
        // others have the full width.
        stream.Write(row.GetSize(), 32, true);
        for (int j = 0; j < row.GetSize(); ++j)
            stream.Write(static_cast<int>(row[j]), 8, true);
    }
}

// The width is not part of the stream: m_nBufferSize must already be set, and rows of another
// length are cut or extended to it at the end.
bool gcTableColumnStringBuffer::Read(cInStream& stream)
{
    int n = 0;
    bool bRead = cArrayReadCount(stream, cArrayBase<cArray<char>>::s_nMaxSize, &n);
    // As for a block: rows of buffer-size characters (a bit each at least)
    // that the bits left cannot hold fail before anything is sized.
    int64_t const nBitsLeft = int64_t{stream.m_nSize > 0 ? stream.m_nSize : 0} * 8 - stream.m_nBitPos;
    // With 16 bytes in the stream and 32 bits consumed, 96 bits are left; at width 32, 3 rows pass
    // this test and 4 rows, needing 128, fail.
    if (bRead && (int64_t{n} * (m_nBufferSize > 0 ? m_nBufferSize : 0) > nBitsLeft || !m_rows.SetSize(n, {}))) {
        cArrayFailRead(stream);
        bRead = false;
    }
    // Each row's length is checked against the bits left as it is read.
    for (int i = 0; bRead && i < n; ++i)
        m_rows[i].Read(stream);
    // As in the block reader, this also follows a failure, so the rows end up either empty or of
    // full width.
    FitRows();
    return bRead && !stream.m_bOverflow;
}

// ---------------------------------------------------------------------------
// GUIDs

void gcTableColumnGUID::Write(cFile& file) const { WriteCells(*this, file, m_cells); }

bool gcTableColumnGUID::Read(cFile& file, cMemPool* pPool) { return ReadCells(*this, file, pPool, m_cells); }

void gcTableColumnGUID::AssignCopy(cBase const* pSource)
{
    m_cells = static_cast<gcTableColumnGUID const*>(pSource)->m_cells;
}

cGUID gcTableColumnGUID::Cell(int nRow) const { return CellOf(m_cells, nRow); }

void gcTableColumnGUID::SetSize(int nRows) { m_cells.SetSize(nRows, cGUID()); }

void gcTableColumnGUID::Set(int nRow, char16_t const* pText, bool)
{
    if (nRow < 0 || nRow >= m_cells.GetSize())
        return;
    char text[kGUIDTextSize];
    // At most 31 characters are kept, which is ample for the 16 hexadecimal digits that are
    // parsed.
    cStrCopy(text, pText, kGUIDTextSize);
    cGUID& guid = m_cells[nRow];
    // The locals start with the present words, and sscanf overwrites those it can parse.
    // "0000000A0000000B" gives 10 and 11, while "1F" gives 31 for the first word and leaves the
    // second alone.
    unsigned int nFirst = guid.m_nFirst, nSecond = guid.m_nSecond;
    // Each word that parses is stored; one that does not keeps its value.
    int const nParsed = std::sscanf(text, "%8X%8X", &nFirst, &nSecond);
    if (nParsed >= 1)
        guid.m_nFirst = nFirst;
    if (nParsed >= 2)
        guid.m_nSecond = nSecond;
}

// As a number, a GUID only tells whether it is set: 1 for a non-null one, 0 for a null one or a
// row outside the cells.
float gcTableColumnGUID::Get(int nRow) const { return Cell(nRow).IsNull() ? 0.0f : 1.0f; }

void gcTableColumnGUID::Get(int nRow, char16_t* pBuffer, int nSize) const
{
    cGUID const guid = Cell(nRow);
    char text[kNumberTextSize];
    // Both words are padded to 8 digits, because Set splits the text after the eighth digit.
    // Unpadded, the words 10 and 11 would give "AB", which Set would read as a first word of 171.
    std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned int>(guid.m_nFirst),
                  static_cast<unsigned int>(guid.m_nSecond));
    PutText(pBuffer, nSize, text);
}

void gcTableColumnGUID::Get(int nRow, cGUID* pGUID) const { *pGUID = Cell(nRow); }

int gcTableColumnGUID::Compare(int nRowA, int nRowB) const
{
    cGUID const a = Cell(nRowA), b = Cell(nRowB);
    // The second word counts only when the first words are equal, so the pair (1, 9) sorts before
    // (2, 0).
    int const nFirst = Order(a.m_nFirst, b.m_nFirst);
    return nFirst != 0 ? nFirst : Order(a.m_nSecond, b.m_nSecond);
}
