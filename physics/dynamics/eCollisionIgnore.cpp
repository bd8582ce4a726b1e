/*
 * Stores entries without checking for duplicates and answers lookups with one linear scan in the
 * order they were added.
 */
#include "physics/dynamics/eCollisionIgnore.h"

#include "models/eDynamicGeom.h"

bool eCollisionIgnore::Add(eDynamicGeom const* pGeom, int nShape, bool bIncludeAttached)
{
    if (m_nCount >= kMaxEntries)
        return false;
    m_entries[m_nCount++] = {pGeom, nShape, bIncludeAttached};
    return true;
}

bool eCollisionIgnore::IsGeomIgnored(eDynamicGeom const* pGeom, int* pnShape) const
{
    // Set before the scan so that a miss leaves -1, which equals no collider index in the walk's
    // loop.
    if (pnShape)
        *pnShape = -1;
    for (int i = 0; i < m_nCount; ++i) {
        eEntry const& entry = m_entries[i];
        bool bMatch = entry.m_pGeom == pGeom;
        // An attachment chain is walked up to its top; chains hold no ring
        // (attaching refuses one).
        for (eDynamicGeom const* pAbove = pGeom ? pGeom->GetParent() : nullptr;
             !bMatch && entry.m_bIncludeAttached && pAbove; pAbove = pAbove->GetParent())
            bMatch = entry.m_pGeom == pAbove;
        if (!bMatch)
            continue;
        if (entry.m_nShape == -1 || !pnShape)
            return true;
        *pnShape = entry.m_nShape;
        // The scan ends here, so with entries (G, 2) and then (G, 5) only collider 2 is reported.
        return false;
    }
    return false;
}
