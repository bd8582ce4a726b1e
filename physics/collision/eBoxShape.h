#pragma once
// The box centred on the shape-space origin and aligned with its axes,
// given by its half extents; its bounding radius is their length.
//
// Its block is the shape block and the half extents; a half extent that is
// not finite and non-negative fails the read. Swept and embedded queries add
// one contact, for the first sphere that hits; the volume under a plane is
// the whole box or its hull clipped by the plane, whose faces go to the drag
// utility.
#include "physics/collision/eShape.h"

class eBoxShape : public eShape {
    // Type id 553, parent eShape.
    C_TYPE(eBoxShape)

public:
    // Half extents 0 until read or set.
    explicit eBoxShape(cBase* pOwner) : eShape(pOwner) {}

    E_SHAPE_QUERY_OVERRIDES();
    E_SHAPE_PAIR_TEST_OVERRIDES()

    // A box built at run time: half extents and bounding radius.
    void SetHalfExtents(mVec3 const& halfExtents);
    float GetVolume() const override;

    // The faces of the box's hull in mBox::GetCorners numbering, each
    // counter-clockwise seen from outside, and their sizes.
    static unsigned char const s_boxIndices[24];
    static unsigned char const s_counts[6];

    mVec3 m_halfExtents{0, 0, 0};
};
