/*
 * Finds the common point of three planes, builds reflection frames and carries planes between
 * frames by rotating the normal and then correcting dist for the frame's position.
 */
#include "math/mPlane.h"

#include <cmath>

#include "math/mMath.h"
#include "math/mOCS.h"

bool mPlane::Intersection(mPlane const& a, mPlane const& b, mPlane const& c, mVec3* out)
{
    mVec3 bc, ca, ab;
    bc.Cross(b.normal, c.normal);
    // The triple product of the normals: X, Y and Z axes give 1, a repeated normal 0.
    float const det = a.normal.Dot(bc);
    if (std::fabs(det) <= mTOLERANCE)
        return false;
    ca.Cross(c.normal, a.normal);
    ab.Cross(a.normal, b.normal);
    // Cramer's rule in the form of the three pairwise cross products.
    out->Set((a.dist * bc.x + b.dist * ca.x + c.dist * ab.x) / det,
             (a.dist * bc.y + b.dist * ca.y + c.dist * ab.y) / det,
             (a.dist * bc.z + b.dist * ca.z + c.dist * ab.z) / det);
    return true;
}

void mPlane::GetMirrorMatrix(mOCS* out) const
{
    // Each row is a reflected axis. With n = (0, 0, 1) and dist = 5, up is (0, 0, -1) and position
    // (0, 0, 10), so z = 1 maps to 9.
    mVec3 const& n = normal;
    out->right.Set(1.0f - 2.0f * (n.x * n.x), -2.0f * n.x * n.y, -2.0f * n.x * n.z);
    out->forward.Set(-2.0f * n.y * n.x, 1.0f - 2.0f * (n.y * n.y), -2.0f * n.y * n.z);
    out->up.Set(-2.0f * n.z * n.x, -2.0f * n.z * n.y, 1.0f - 2.0f * (n.z * n.z));
    float const k = 2.0f * dist;
    out->position.Set(k * n.x, k * n.y, k * n.z);
}

void mPlane::Xform(mPlane const& p, mOCS const& f)
{
    mVec3 n;
    n.XformVec(p.normal, f);
    // f.position is in the parent frame, so it is measured along the rotated normal.
    float const d = p.dist + n.Dot(f.position);
    normal = n;
    dist = d;
}

void mPlane::XformInv(mPlane const& p, mOCS const& f)
{
    // Dot products with the axes undo the rotation only while those axes are orthonormal.
    mVec3 const n(p.normal.Dot(f.right), p.normal.Dot(f.forward), p.normal.Dot(f.up));
    float const d = p.dist - p.normal.Dot(f.position);
    normal = n;
    dist = d;
}
