/*
 * Stores and loads named surface properties and the triangular matrix of contact coefficients
 * between them, and finds the coefficients of a pair. Pairs are tied to properties by position
 * alone, so the matrix has to follow the length of the property list. Loading therefore takes the
 * properties, then whatever rows the file holds, and finally shapes the rows to the list; Reset
 * does the same shaping after the list has been changed in memory. Lookups check each bound
 * themselves, because shaping can run out of storage and leave rows short.
 */
#include "world/eSurfaceProperty.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"

#include <algorithm>

namespace {
constexpr unsigned int kPropertyVersion = 1;
constexpr unsigned int kTableVersion = 2;
// Version 1 tables store three coefficients an entry.
constexpr unsigned int kThreeValueTableVersion = 1;

// Reads a table's rows: the row count, then per row its entries of
// nValues floats each (the rest keep their defaults). False when a count
// is refused or storage cannot be had (the file has then failed).
bool ReadRows(cReadBlock& block, cArray<cArray<eSurfacePropertyPair>>& rows, int nValues)
{
    int nRows = 0;
    // Each row takes at least the 4 bytes of its own entry count, which bounds the row count the
    // block can hold.
    if (!cArrayReadCount(block, 4, cArray<cArray<eSurfacePropertyPair>>::s_nMaxSize, &nRows))
        return false;
    if (!rows.SetSize(nRows, cArray<eSurfacePropertyPair>())) {
        cArrayFailRead(block);
        return false;
    }
    for (int i = 0; i < nRows; ++i) {
        cArray<eSurfacePropertyPair>& row = rows[i];
        int nEntries = 0;
        // An entry takes 12 bytes with three values and 16 with four.
        if (!cArrayReadCount(block, 4 * static_cast<unsigned int>(nValues), cArray<eSurfacePropertyPair>::s_nMaxSize,
                             &nEntries))
            return false;
        if (!row.SetSize(nEntries, eSurfacePropertyPair())) {
            cArrayFailRead(block);
            return false;
        }
        for (int k = 0; k < nEntries; ++k) {
            // Starting from the entry's present values lets a three-value read leave the fourth
            // alone: a newly made entry keeps its minimum contact radius of 0.01.
            float values[4] = {row[k].m_fRestitution, row[k].m_fFriction, row[k].m_fRollingFriction,
                               row[k].m_fMinContactRadius};
            block.Read(nValues, values);
            row[k] = {values[0], values[1], values[2], values[3]};
        }
    }
    return true;
}
} // namespace

C_TYPE_DEFINE(eSurfaceProperty, cNamed, .m_nTypeId = 695);
C_TYPE_DEFINE(eSurfacePropertyTable, cObject, .m_nTypeId = 696, .m_pDataDir = "SurfaceProperties", .m_pFileExt = "spt",
              .m_nFlags = 5);

// ---------------------------------------------------------------------------
// Properties

void eSurfaceProperty::Write(cFile& file) const
{
    eWriteNestedBlock(file, kPropertyVersion, [&](cWriteBlock& block) {
        cNamed::Write(file);
        block.Write(static_cast<unsigned int>(m_nValue));
    });
}

bool eSurfaceProperty::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kPropertyVersion, [&](cReadBlock& block) {
        if (!cNamed::Read(file, pPool))
            return false;
        // The value goes through a local, so a failed read leaves m_nValue as it was.
        uint32_t const nFailures = file.GetFailureCount();
        unsigned int nValue = 0;
        block.Read(nValue);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_nValue = nValue;
        return true;
    });
}

void eSurfaceProperty::AssignCopy(cBase const* pSource)
{
    // A source of another class gives null here, and the copy then changes nothing.
    auto const* pProperty = dcast<eSurfaceProperty const*>(pSource);
    if (!pProperty || pProperty == this)
        return;
    m_name = pProperty->m_name;
    m_nValue = pProperty->m_nValue;
}

// ---------------------------------------------------------------------------
// Tables

void eSurfacePropertyTable::Write(cFile& file) const
{
    eWriteNestedBlock(file, kTableVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_properties.Write(block);
        // Row and entry counts are stored although the property count implies them in a shaped
        // matrix; the reader relies on them to step through the rows.
        block.Write(m_pairs.GetSize());
        for (int i = 0; i < m_pairs.GetSize(); ++i) {
            cArray<eSurfacePropertyPair> const& row = m_pairs[i];
            block.Write(row.GetSize());
            for (int k = 0; k < row.GetSize(); ++k) {
                block.Write(row[k].m_fRestitution);
                block.Write(row[k].m_fFriction);
                block.Write(row[k].m_fRollingFriction);
                block.Write(row[k].m_fMinContactRadius);
            }
        }
    });
}

bool eSurfacePropertyTable::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTableVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // Both versions share everything up to the entries, so the version matters again only for the
    // number of floats in each.
    if ((nVersion != kTableVersion && nVersion != kThreeValueTableVersion) || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    // Properties are read as such: an object of another class stored in
    // their place fails the table.
    bool bRead = m_properties.Read(block) && ReadRows(block, m_pairs, nVersion == kThreeValueTableVersion ? 3 : 4) &&
        file.GetFailureCount() == nFailures;
    // Shaped even after a failure, so that the pairs always match the
    // properties that were kept.
    bRead = Shape() && bRead;
    if (!bRead)
        block.Skip();
    return bRead;
}

void eSurfacePropertyTable::Reset(cMemPool*, bool) { Shape(); }

// With 3 properties the rows get 3, 2 and 1 entries. Appending a fourth lengthens each row by one
// at its end and adds a row of 1, so existing pairs stay where they were. Removing a property from
// the middle is different: only the ends are trimmed, so the caller must first move the pairs of
// the properties behind it.
bool eSurfacePropertyTable::Shape()
{
    int const nProperties = m_properties.GetSize();
    if (m_pairs.GetSize() != nProperties && !m_pairs.SetSize(nProperties, cArray<eSurfacePropertyPair>()))
        return false;
    // Every row is checked, not only a matrix of another row count: rows
    // read from a file may hold any number of entries.
    bool bShaped = true;
    // SetSize stands left of the && so that one row's failure does not stop the later rows from
    // being shaped.
    for (int i = 0; i < m_pairs.GetSize(); ++i)
        bShaped = m_pairs[i].SetSize(nProperties - i, eSurfacePropertyPair()) && bShaped;
    return bShaped;
}

void eSurfacePropertyTable::AssignCopy(cBase const* pSource)
{
    auto const* pTable = dcast<eSurfacePropertyTable const*>(pSource);
    if (!pTable || pTable == this)
        return;
    cObject::operator=(*pTable);
    m_properties = pTable->m_properties;
    // The rows are taken as they are, without shaping, so a source whose matrix matches its
    // properties gives a copy that matches too.
    m_pairs = pTable->m_pairs;
}

void eSurfacePropertyTable::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                            void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_properties.GetSize(); ++i)
        cVisitReference(nMask, this, m_properties[i], pVisitor, pData, nFlags);
}

eSurfacePropertyPair const* eSurfacePropertyTable::GetPair(unsigned int a, unsigned int b) const
{
    // Ordering the indices makes the lookup symmetric: (5, 2) and (2, 5) both lead to row 2, entry
    // 3.
    unsigned int const i = std::min(a, b);
    unsigned int const j = std::max(a, b);
    // Since i is never above j, testing j against the properties covers both indices; i is tested
    // against the rows separately because there may be fewer rows than properties.
    if (j >= static_cast<unsigned int>(m_properties.GetSize()) || i >= static_cast<unsigned int>(m_pairs.GetSize()))
        return nullptr;
    cArray<eSurfacePropertyPair> const& row = m_pairs[static_cast<int>(i)];
    // The subtraction cannot wrap, as j is at least i. A row left short by failed storage ends the
    // lookup here.
    if (j - i >= static_cast<unsigned int>(row.GetSize()))
        return nullptr;
    // The pointer leads into the table's own row, so it must not be kept across a read, copy or
    // reshaping of the table.
    return &row[static_cast<int>(j - i)];
}
