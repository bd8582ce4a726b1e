#pragma once
// The solid cylinder standing along shape-space Z, from -half height to
// +half height. Bounds, projections, mass and the support mapping use the
// exact cylinder (a cap is offered to contacts as a circle); casts, swept
// and embedded contacts and buoyancy go to an inner 10-sided prism that the
// cylinder builds and owns.
//
// Its block is the shape block, the radius and the half height (the prism
// is not stored); a value that is not finite and non-negative fails the
// read, and so does a pool that cannot supply the prism, which then stays
// as it was. A cylinder that was never read has no prism: its casts and
// contacts find nothing and its volume under a plane is 0.
#include "physics/collision/eShape.h"

class eConvexHullShape;

class eCylinderShape : public eShape {
    // Type id 555, parent eShape.
    C_TYPE(eCylinderShape)

public:
    // Radius and half height 1, no prism.
    explicit eCylinderShape(cBase* pOwner) : eShape(pOwner) {}
    ~eCylinderShape() override;
    eCylinderShape(eCylinderShape const&) = delete;
    eCylinderShape& operator=(eCylinderShape const&) = delete;

    E_SHAPE_QUERY_OVERRIDES();

    // Builds the cylinder at run time: radius, half height and a prism of
    // its own in pPool (the cylinder's pool when null). False, the cylinder
    // unchanged, when the pool cannot supply the prism.
    bool Set(float radius, float halfHeight, cMemPool* pPool = nullptr);

    float GetVolume() const override;
    bool NeedsRollingFriction(float* pRadius) const override;

    eConvexHullShape const* GetHull() const { return m_pHull; }

    float m_fCylinderRadius = 1.0f;
    float m_fHalfHeight = 1.0f;

private:
    // Takes pHull as the prism, releasing the one held, with its sizes.
    void Install(eConvexHullShape* pHull, float radius, float halfHeight);

    eConvexHullShape* m_pHull = nullptr;
};
