#pragma once
// A plane: the points p with normal.p == dist. The signed distance
// normal.p - dist is positive on the side the normal points to. The normal
// is expected to be of unit length; nothing here normalises it.

#include "math/mVec3.h"

struct mOCS;

struct mPlane {
    mVec3 normal; // n
    float dist;   // d

    // Signed distance of p from the plane: normal.p - dist.
    float Distance(mVec3 const& p) const { return normal.Dot(p) - dist; }

    // Common point of planes a, b and c written to out; false, with out left
    // as it was, when their normals are within 0.00001 of coplanar.
    static bool Intersection(mPlane const& a, mPlane const& b, mPlane const& c, mVec3* out);

    // The frame that reflects points across this plane: carrying p through it
    // (mVec3::Xform) gives p - 2 (n.p - d) n.
    void GetMirrorMatrix(mOCS* out) const;

    // The operations below read their operands before writing this, so p may
    // be this plane.

    // this = p carried from f's local frame to its parent.
    void Xform(mPlane const& p, mOCS const& f);
    // this = p carried from f's parent into its local frame (f orthonormal).
    void XformInv(mPlane const& p, mOCS const& f);
};
static_assert(sizeof(mPlane) == 16, "mPlane is four floats: normal then distance");
