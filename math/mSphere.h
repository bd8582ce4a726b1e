#pragma once
// A sphere: centre then radius, four floats. Also the moving volume of swept
// collision: Collide sweeps this sphere along a movement against an obstacle
// and CalcEmbeddedContact finds how an overlapping sphere is pushed out. The
// containment test is defined inline at the end of this file.

#include "math/mTriangle.h"
#include "math/mVec3.h"
#include "math/mVolume.h"

struct mBox;
struct mCapsule;
struct mCollideHit;
struct mCollideInfo;

class mSphere {
public:
    // Centre and radius undefined.
    mSphere() = default;
    mSphere(mVec3 const& center, float radius) : m_center(center), m_radius(radius) {}

    mVec3 const& GetCenter() const { return m_center; }
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius) { m_radius = radius; }
    float GetRadiusSquared() const { return m_radius * m_radius; }

    // kInside when other lies wholly inside this sphere, kOverlapping when
    // they meet, kOutside when apart or when other's radius is <= 0.
    mVolume::mContainment Contains(mSphere const& other) const;

    // Sweeps: this sphere, centred at move.start, moves along move; true
    // with the first contact in hit (the centre at contact, the contact point,
    // the normal toward the centre, the distance moved, and whether it
    // already overlapped at the start). Defined in mCollideInfo.cpp.
    bool Collide(mCollideInfo const& move, mSphere const& other, mCollideHit* hit) const;
    bool Collide(mCollideInfo const& move, mCapsule const& capsule, mCollideHit* hit) const;
    bool Collide(mCollideInfo const& move, mBox const& box, mCollideHit* hit) const;
    // part receives the part of the triangle touched, and may be written even
    // when the result is false.
    bool Collide(mCollideInfo const& move, mTriangle const& tri, mCollideHit* hit, mTriangle::mTriColPos* part) const;

    // Overlaps: true when this sphere already overlaps the obstacle, with the
    // push-out normal, the contact point and the depth in hit.t. Defined in
    // mCollideInfo.cpp.
    bool CalcEmbeddedContact(mSphere const& other, mCollideHit* hit) const;
    bool CalcEmbeddedContact(mCapsule const& capsule, mCollideHit* hit) const;
    bool CalcEmbeddedContact(mBox const& box, mCollideHit* hit) const;
    bool CalcEmbeddedContact(mTriangle const& tri, mCollideHit* hit, mTriangle::mTriColPos* part) const;

private:
    mVec3 m_center;
    float m_radius;
};
static_assert(sizeof(mSphere) == 16, "mSphere is four floats: centre then radius");

inline mVolume::mContainment mSphere::Contains(mSphere const& other) const
{
    float const r = m_radius;
    float const o = other.m_radius;
    if (o <= 0.0f)
        return mVolume::kOutside;
    mVec3 w;
    w.Sub(other.m_center, m_center);
    float const d2 = w.Dot(w);
    if (d2 > (r + o) * (r + o))
        return mVolume::kOutside;
    // A sphere no larger than the other can only overlap it.
    if (r - o <= 0.0f)
        return mVolume::kOverlapping;
    return d2 <= (r - o) * (r - o) ? mVolume::kInside : mVolume::kOverlapping;
}
