#pragma once
// Where a sphere moving along a segment of the world first touches
// collision or, in slide mode, where it ends when it slides over what it
// touches on the way. The caller fills the mask, ignores, flags, radius and
// sweep, casts once with a fresh hit record, and reads the record.
#include "math/mSphere.h"
#include "physics/dynamics/eSweptTest.h"

class eContactCollector;
class eRoom;
class eWorld;
struct eContact;

class eSphereCast : public eSweptTest {
public:
    // Walks the world from the room holding the sweep's start (pStartRoom
    // is a hint and may be null). A plain cast: true with the nearest touch
    // in the hit record. Slide mode (m_nSlides not 0): true when the sphere
    // touched something; the record's point is where its centre ended, the
    // rest is from the last contact reported. A sweep length or radius of
    // exactly 0 is false and leaves the record untouched.
    bool Intersect(eWorld const* pWorld, eRoom const* pStartRoom);

    // 0: a plain cast; any other value switches slide mode on.
    int m_nSlides = 0;
    // The segment as callers describe it; the cast reads the sweep below.
    mVec3 m_start{0, 0, 0};
    mVec3 m_end{0, 0, 0};
    float m_fRadius = 0.0f;
    // Start and radius as callers describe them; not read by the cast.
    mSphere m_startSphere{};
    mVec3 m_sweepStart{0, 0, 0};
    mVec3 m_sweepEnd{0, 0, 0};
    // Unit, from the sweep's start to its end.
    mVec3 m_sweepDir{0, 0, 0};
    float m_fSweepLength = 0.0f;
};

// The contact callback of slide mode (pUserData is the cast's eRayHit):
// the first contact of the list becomes the record's point, normal,
// distance, sub-object and (when it has one) surface, with element 0 and
// the contact's geometry.
void eSphereCastContactCallback(eContactCollector* pCollector, void* pUserData, eContact* pContacts, int nCount);
