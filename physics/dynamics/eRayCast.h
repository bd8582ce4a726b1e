#pragma once
// The nearest collision surface along a segment of the world, for
// gameplay, cameras and effects (lens-flare occlusion stops at the first
// hit). The caller fills the mask, ignores, flags and ray, casts once with
// a fresh hit record, and reads the record.
#include "math/mRay.h"
#include "physics/dynamics/eSweptTest.h"

class eRoom;
class eWorld;

class eRayCast : public eSweptTest {
public:
    // Walks the world from the room holding the ray's origin (pStartRoom is
    // a hint and may be null). True with the hit record filled when
    // something was hit; a ray of length exactly 0 is false and leaves the
    // record untouched.
    bool Intersect(eWorld const* pWorld, eRoom const* pStartRoom);

    // Origin, unit direction and length in world units.
    mRay m_ray{};
    // End the walk soon after the first hit (not then always the nearest).
    bool m_bStopAtFirstHit = false;
};
