#pragma once
// The candidates a cull walk collects: static collision data (static
// models, rooms' static models, heightmap tiles) and dynamic collision data
// (animated models' colliders and their mesh tri-lists), up to 1,000 of
// each, in the order the walk finds them. The caller owns the bins (usually
// on its stack) and sets both counts to 0 before a walk; the walk only
// appends, and a full bin drops further candidates of its kind.
#include "physics/eCollisionInfo.h"

class eCollisionCullBins {
public:
    static constexpr int kMaxInfos = 1000;

    // Both bins empty.
    eCollisionCullBins() = default;
    eCollisionCullBins(eCollisionCullBins const&) = delete;
    eCollisionCullBins& operator=(eCollisionCullBins const&) = delete;

    // Appends one candidate to the static or the dynamic bin; false, and
    // nothing stored, when that bin is full.
    bool Add(eGeom const* pGeom, eShape const* pShape, unsigned short nSurface, unsigned short nElement,
             unsigned short nSubObject, bool bStatic);
    // Empties both bins.
    void Clear()
    {
        m_nStaticCount = 0;
        m_nDynamicCount = 0;
    }

    eCollisionInfo m_staticInfos[kMaxInfos];
    eCollisionInfo m_dynamicInfos[kMaxInfos];
    int m_nStaticCount = 0;
    int m_nDynamicCount = 0;
};
