#pragma once
// The order in which the broadphase lays out bodies when it makes its state
// independent of where the records live: by world position, x first, then
// y, then z.
#include "physics/dynamics/eRigidBodyState.h"

struct eBroadphaseCompareBodies {
    // True when a's position comes strictly before b's.
    static bool Before(eRigidBodyState const& a, eRigidBodyState const& b)
    {
        mVec3 const& p = a.m_localToWorld.position;
        mVec3 const& q = b.m_localToWorld.position;
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        return p.z < q.z;
    }
};
