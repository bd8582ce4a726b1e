#pragma once
// A placed frame: an orientation basis followed by the position of the local
// origin in the parent frame.

#include "math/mBasis.h"

struct mOCS : mBasis {
    mVec3 position; // P

    // The shared identity frame: the identity basis at the origin; a
    // constant, in place before any initialiser runs.
    static mOCS const& Identity();

    // Copies the whole frame.
    void Set(mOCS const& o) { *this = o; }
    // this = a composed with b: a is given in b's local frame, the result is
    // a in b's parent frame. Either operand may be this frame.
    void Xform(mOCS const& a, mOCS const& b);
    // this = the inverse of src; scaled and sheared bases invert too. A basis
    // whose determinant is within 0.00001 of 0 gives the identity basis and
    // the position -src.position. src may be this frame.
    void AffineInverse(mOCS const& src);
};

namespace math_detail {

inline constexpr mOCS kIdentityFrame = {kIdentityBasis, {0.0f, 0.0f, 0.0f}};

} // namespace math_detail

inline mOCS const& mOCS::Identity() { return math_detail::kIdentityFrame; }

// The frame transforms of mVec3, inline for the loops of culling and
// collision that carry points between frames.

inline void mVec3::XformVec(mVec3 const& v, mOCS const& f) { *this = math_detail::RowTimes(v, f); }

inline void mVec3::Xform(mVec3 const& v, mOCS const& f)
{
    mVec3 p;
    p.XformVec(v, f);
    AddScaled(p, f.position, 1.0f);
}

inline void mVec3::XformInv(mVec3 const& v, mOCS const& f)
{
    mVec3 d;
    d.Sub(v, f.position);
    Set(d.Dot(f.right), d.Dot(f.forward), d.Dot(f.up));
}
