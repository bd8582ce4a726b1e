#pragma once
// The capsule standing along shape-space Z: every point within the radius
// of the segment from (0, 0, -half length) to (0, 0, +half length).
//
// Its block is the shape block, the radius and the half length; a value
// that is not finite and non-negative, or a radius plus half length that no
// float holds, fails the read. The character mover sweeps it as a row of
// two to four spheres standing along world Z (the shared multi-sphere
// handlers). Its volume under a plane is that of its enclosing box.
#include "physics/collision/eShape.h"

class eEmbedMultiSphereCollisionHandler;
class eSweptMultiSphereCollisionHandler;

class eCapsuleShape : public eShape {
    // Type id 554, parent eShape.
    C_TYPE(eCapsuleShape)

public:
    // Radius and half length 1.
    explicit eCapsuleShape(cBase* pOwner) : eShape(pOwner) {}

    E_SHAPE_QUERY_OVERRIDES();
    E_SHAPE_PAIR_TEST_OVERRIDES()

    // A capsule built at run time: radius, half length and bounding radius.
    void Set(float radius, float halfLength);

    bool CanSweep() const override { return true; }
    // The shared handlers with the row of spheres placed at the sweep's
    // start or at the position.
    eSweptVolumeCollisionHandler* GetCollisionHandler(mCollideInfo const& move) const override;
    eEmbedVolumeCollisionHandler* GetCollisionHandler(mVec3 const& position) const override;
    float GetVolume() const override;
    bool NeedsRollingFriction(float* pRadius) const override;

    static eSweptMultiSphereCollisionHandler& SweptHandler();
    static eEmbedMultiSphereCollisionHandler& EmbedHandler();

    float m_fCapsuleRadius = 1.0f;
    float m_fHalfLength = 1.0f;
};
