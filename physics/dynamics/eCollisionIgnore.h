#pragma once
// The geometries a world query passes through: up to four entries, each a
// dynamic geometry (with, optionally, everything attached below it) or one
// collider shape of it. The casts and culls fill it before their walk, and
// the walk asks it about every animated model it meets.
class eDynamicGeom;

class eCollisionIgnore {
public:
    static constexpr int kMaxEntries = 4;

    struct eEntry {
        eDynamicGeom const* m_pGeom;
        // The one collider index ignored, or -1 for the whole geometry.
        int m_nShape;
        // The entry also matches every geometry attached below m_pGeom.
        bool m_bIncludeAttached;
    };

    // Appends an entry; false, with the list unchanged, when it is full.
    bool Add(eDynamicGeom const* pGeom, int nShape = -1, bool bIncludeAttached = true);
    // True when the geometry is ignored as a whole. Otherwise false, and
    // *pnShape (when given) receives the single ignored collider index or
    // -1. The first entry that matches decides; with no out pointer an
    // entry that names one shape ignores the whole geometry.
    bool IsGeomIgnored(eDynamicGeom const* pGeom, int* pnShape) const;

    eEntry m_entries[kMaxEntries] = {};
    int m_nCount = 0;
};
