#pragma once
// A placed frame: an orientation basis followed by the position of the local
// origin in the parent frame.

#include "math/mBasis.h"

struct mOCS : mBasis {
    mVec3 position; // P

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
