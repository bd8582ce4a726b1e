#include "math/mOCS.h"

#include <cmath>

#include "math/mMath.h"

void mOCS::Xform(mOCS const& a, mOCS const& b)
{
    mVec3 p;
    p.Xform(a.position, b);
    mBasis::Xform(a, b);
    position = p;
}

void mOCS::AffineInverse(mOCS const& src)
{
    mVec3 const& r = src.right;
    mVec3 const& f = src.forward;
    mVec3 const& u = src.up;
    // Cofactors of row 0; the determinant is their expansion along it.
    float const c00 = f.y * u.z - f.z * u.y;
    float const c01 = f.z * u.x - f.x * u.z;
    float const c02 = f.x * u.y - f.y * u.x;
    float const det = r.x * c00 + r.y * c01 + r.z * c02;
    if (std::fabs(det) <= mTOLERANCE) {
        // Singular basis: no inversion is attempted.
        mVec3 const p(-src.position.x, -src.position.y, -src.position.z);
        mBasis::operator=(mBasis::Identity());
        position = p;
        return;
    }
    // Inverse = adjugate / det: column i of the inverse is the cofactor row i.
    mOCS inv;
    inv.right.Set(c00 / det, (r.z * u.y - r.y * u.z) / det, (r.y * f.z - r.z * f.y) / det);
    inv.forward.Set(c01 / det, (r.x * u.z - r.z * u.x) / det, (r.z * f.x - r.x * f.z) / det);
    inv.up.Set(c02 / det, (r.y * u.x - r.x * u.y) / det, (r.x * f.y - r.y * f.x) / det);
    mVec3 p;
    p.XformVec(src.position, inv);
    inv.position.Set(-p.x, -p.y, -p.z);
    *this = inv;
}
