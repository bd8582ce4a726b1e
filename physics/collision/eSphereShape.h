#pragma once
// The sphere centred on the shape-space origin; its radius is the shape's
// bounding radius. The character mover sweeps it through the world with the
// two shared sphere handlers.
//
// Its block is the shape block and the radius; a radius that is not finite
// and non-negative fails the read. Swept and embedded queries add one
// contact per sphere that hits; the volume under a plane is the spherical
// cap, whose cross-section goes to the drag utility's extra area.
#include "physics/collision/eShape.h"

class eEmbedSphereCollisionHandler;
class eSweptSphereCollisionHandler;

class eSphereShape : public eShape {
    // Type id 552, parent eShape.
    C_TYPE(eSphereShape)

public:
    // Radius -1 until read or set.
    explicit eSphereShape(cBase* pOwner) : eShape(pOwner) {}

    E_SHAPE_QUERY_OVERRIDES();
    E_SHAPE_PAIR_TEST_OVERRIDES()

    // A sphere built at run time.
    void SetRadius(float radius) { m_fRadius = radius; }

    bool CanSweep() const override { return true; }
    // The shared handlers with both their spheres placed.
    eSweptVolumeCollisionHandler* GetCollisionHandler(mCollideInfo const& move) const override;
    eEmbedVolumeCollisionHandler* GetCollisionHandler(mVec3 const& position) const override;
    float GetVolume() const override;
    bool NeedsRollingFriction(float* pRadius) const override;

    static eSweptSphereCollisionHandler& SweptHandler();
    static eEmbedSphereCollisionHandler& EmbedHandler();
};
