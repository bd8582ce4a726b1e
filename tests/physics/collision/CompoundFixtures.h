#pragma once
// Compounds built at run time for the compound tests: children made in the
// fallback pool (the compound owns and deletes them), placed by a frame.
#include "core/cMemPool.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCompoundShape.h"
#include "physics/collision/eSphereShape.h"

// Makes a child of class T in the pool, lets set() size it, places it by
// local and hands it to the compound; the compound's bounds follow.
template <class T, class Set>
T* AddChild(eCompoundShape& compound, mOCS const& local, Set set)
{
    T* pChild = new (cMemPool::GetFallbackPool()) T(nullptr);
    set(*pChild);
    pChild->m_localFrame = local;
    compound.m_children.Add(pChild);
    compound.UpdateBounds();
    return pChild;
}

inline eBoxShape* AddBox(eCompoundShape& compound, mOCS const& local, mVec3 const& halfExtents)
{
    return AddChild<eBoxShape>(compound, local, [&](eBoxShape& b) { b.SetHalfExtents(halfExtents); });
}

inline eSphereShape* AddSphere(eCompoundShape& compound, mOCS const& local, float radius)
{
    return AddChild<eSphereShape>(compound, local, [&](eSphereShape& s) { s.SetRadius(radius); });
}
