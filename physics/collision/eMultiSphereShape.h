#pragma once
// A capsule standing along shape-space Z, stood in for by a row of two to
// four equal spheres along that axis: the segment from (0, 0, -half length)
// to (0, 0, +half length) and every point within the radius of it.
//
// The exact capsule gives the volume, the inertia, the bounds and the
// projections; the spheres give the casts, the contacts and the pair tests;
// the box around the capsule gives the volume under a fluid plane. The
// character mover sweeps it with the shared multi-sphere handlers, whose
// row stands along world Z whatever the shape's frame.
//
// Its block is the shape block, the radius and the half length. A radius
// that is not finite and above 0, a half length that is not finite and
// non-negative, or a bounding radius that no float holds fails the read.
// The spheres are not stored: Read builds them.
#include "math/mSphere.h"
#include "physics/collision/eShape.h"

class eCapsuleShape;

class eMultiSphereShape : public eShape {
    // Type id 475, parent eShape.
    C_TYPE(eMultiSphereShape)

public:
    static constexpr int kMaxSpheres = 4;

    // Radius and half length 1, no spheres until read or set.
    explicit eMultiSphereShape(cBase* pOwner) : eShape(pOwner) {}

    E_SHAPE_QUERY_OVERRIDES();
    E_SHAPE_PAIR_TEST_OVERRIDES()
    E_SHAPE_TYPED_OVERRIDE(eCylinderShape)

    // A multi-sphere built at run time: radius, half length, bounding
    // radius and spheres.
    void Set(float radius, float halfLength);

    bool CanSweep() const override { return true; }
    // The shared multi-sphere handlers with their row placed upright at the
    // sweep's start or at the position; each stays valid until the next
    // call of the same kind.
    eSweptVolumeCollisionHandler* GetCollisionHandler(mCollideInfo const& move) const override;
    eEmbedVolumeCollisionHandler* GetCollisionHandler(mVec3 const& position) const override;
    float GetVolume() const override;

    // The spheres in use, from -Z to +Z.
    int GetSphereCount() const { return m_nSphereCount; }
    mSphere const& GetSphere(int i) const { return m_spheres[i]; }

    float m_fSphereRadius = 1.0f;
    float m_fHalfLength = 1.0f;
    int32_t m_nSphereCount = 0;
    mSphere m_spheres[kMaxSpheres]{};

private:
    // The exact capsule of the same radius and half length.
    void AsCapsule(eCapsuleShape* pCapsule) const;
    void BuildSpheres();
};
