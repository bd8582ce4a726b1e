#pragma once
// Surface properties and their tables. A table names the materials that
// surfaces can be made of (its properties) and holds, for every pair of
// them, the contact coefficients that the rigid-body solver uses when two
// bodies touch. A surface names one table and one property of it.
//
// The pairs form a triangular matrix: row i (0 to N - 1, N the number of
// properties) holds N - i entries, entry k of row i belonging to the pair
// (i, i + k); the pair (a, b) is row min(a, b), entry max(a, b) - min(a, b).
//
// File blocks:
// - eSurfaceProperty, version 1: the named record; the value (u32).
// - eSurfacePropertyTable, version 2: the cObject block; the properties (an
//   object array, each a polymorphic member); the row count (s32); per row
//   the entry count (s32) and per entry restitution, friction, rolling
//   friction and minimum contact radius (floats). Versions 1 and 2 are
//   read; version 1 stores three floats an entry, the fourth taking its
//   default. The read ends with Reset, which shapes the matrix to the
//   properties.
// Another version, a failed inner block, a property of another class or
// counts the block cannot hold skip the block and fail.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cNamed.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"

#include <cstdint>

// One named material of a table.
class eSurfaceProperty : public cNamed {
    // Type id 695, parent cNamed.
    C_TYPE(eSurfaceProperty)

public:
    // An empty name, value 0.
    explicit eSurfaceProperty(cBase* pOwner) : cNamed(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The name (text, length and hash), then the value.
    void AssignCopy(cBase const* pSource) override;

    uint32_t m_nValue = 0;
};

// The contact coefficients of one pair of properties.
struct eSurfacePropertyPair {
    // The bounce factor of the approach speed.
    float m_fRestitution = 0.3f;
    float m_fFriction = 0.5f;
    float m_fRollingFriction = 0.1f;
    // The least contact-patch radius (spin friction) and rolling radius
    // (rolling friction) the pair code uses.
    float m_fMinContactRadius = 0.01f;
};

class eSurfacePropertyTable : public cObject {
    // Type id 696, parent cObject, "SurfaceProperties", "spt", flags 5.
    C_TYPE(eSurfacePropertyTable)

public:
    // No properties, no pairs.
    explicit eSurfacePropertyTable(cBase* pOwner) : cObject(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Brings the pair matrix to the shape of the property list: N rows, row
    // i of N - i entries, whatever rows the table held (a file's rows may
    // have any length); pairs that exist keep their values, new ones take
    // the defaults. Rows that cannot get storage stay short, and their
    // missing pairs are found by no lookup.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, the properties duplicated into this table's pool and
    // owned by it, the rows by value.
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then each property.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The coefficients of the properties a and b (in either order), as the
    // rigid-body pair code looks them up: null when either index is at or
    // past the number of properties, or the pair has no entry.
    eSurfacePropertyPair const* GetPair(unsigned int a, unsigned int b) const;

    cBaseArrayT<eSurfaceProperty*> m_properties{this};
    cArray<cArray<eSurfacePropertyPair>> m_pairs;

private:
    // Reset; false when a row could not be given its shape.
    bool Shape();
};

// The group of surface property tables in a factory.
using eSurfacePropertyTableGroup = cTypedGroup<697>;
