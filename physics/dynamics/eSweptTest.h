#pragma once
// The part the ray and sphere casts share: which surfaces they may hit, the
// geometries they pass through, and the record of their hit.
#include "core/cHandle.h"
#include "math/mMath.h"
#include "math/mVec3.h"

#include <cstdint>

class eCollisionIgnore;
class eDynamicGeom;
class eGeom;
class eSurface;

// What a cast hit. A fresh record holds the values below; a cast that hits
// nothing leaves them (slide mode always writes the point).
struct eRayHit {
    // Along the ray or sweep, in world units.
    float m_fDistance = mFLOAT_MAX;
    // World space; for a sliding sphere cast, where the centre ended.
    mVec3 m_point{0, 0, 0};
    // World space, unit length.
    mVec3 m_normal{0, 0, 1};
    // Tri-list or tile index; 0 for primitive shapes and sliding casts.
    int m_nElement = -1;
    // Collider index within an animated model.
    int m_nSubObject = -1;
    eGeom const* m_pGeom = nullptr;
    cHandleT<eSurface> m_surface;
};

class eSweptTest {
public:
    static constexpr int kMaxIgnores = 4;

    // Passes through the geometry and everything attached below it; a fifth
    // geometry is dropped. No duplicate check.
    void AddIgnoreGeom(eDynamicGeom const* pGeom);
    // The walk's flags for the surface filter (0x04 when set).
    uint32_t GetSurfaceFlags() const { return m_bSkipMarkedSurfaces ? 0x04u : 0u; }
    // The ignored geometries as entries of a walk's ignore list, in order,
    // each whole and with its attachments.
    void CopyIgnores(eCollisionIgnore* pIgnore) const;

    // A surface is hit only when its collision mask shares a bit with this.
    uint32_t m_nCollisionMask = 0;
    int m_nIgnoreCount = 0;
    eDynamicGeom const* m_ignoreGeoms[kMaxIgnores] = {};
    // Surfaces whose flags have bit 0 are not hit.
    bool m_bSkipMarkedSurfaces = false;
    eRayHit m_hit;
};
