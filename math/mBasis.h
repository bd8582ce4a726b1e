#pragma once
// A 3x3 orientation basis whose rows are the frame's right, forward and up
// axes in the parent frame. Vectors are rows: a local v maps to
// v.x*right + v.y*forward + v.z*up. Angles in degrees.

#include "math/mVec3.h"

struct mQuat;

struct mBasis {
    mVec3 right;   // row 0, R
    mVec3 forward; // row 1, F
    mVec3 up;      // row 2, U

    // The shared identity basis, rows (1, 0, 0), (0, 1, 0), (0, 0, 1): a
    // constant, in place before any initialiser runs.
    static mBasis const& Identity();

    // Every operation writing the basis reads its operands first, so an
    // operand may be this basis itself.

    // Rotation by heading h; h exactly 0 gives an exact identity.
    void SetH(float h);
    // Rotation by heading h and pitch p; both exactly 0 give the identity.
    void SetHP(float h, float p);
    // Roll r about forward, then pitch p about right, then heading h about up;
    // all three exactly 0 give the identity.
    void SetHPR(float h, float p, float r);
    // Heading in (-180, 180], pitch in [-90, 90] and roll, in that order.
    void GetHPR(float* h, float* p, float* r) const;
    // Basis looking along d (expected of unit length, not normalised) with no
    // roll; straight up or down takes -Y or +Y as the provisional up axis.
    void SetDir(mVec3 const& d);
    // From a quaternion, not normalised first.
    void SetQuat(mQuat const& q);
    // To a quaternion (the basis is expected to be a rotation).
    void GetQuat(mQuat* q) const;
    // Right-hand rotation of angle degrees about axis a (not normalised).
    void SetAxisAngle(mVec3 const& a, float angle);
    // Axis and angle (degrees) of the rotation, through GetQuat; a basis made
    // by SetAxisAngle(a, t) with 0 < t < 180 reads back as -a and -t.
    void GetAxisAngle(mVec3* axis, float* angle) const;
    // Gram-Schmidt from the up axis: keeps the up direction and the
    // handedness (right is not rebuilt by a cross product).
    void Orthonormalize();
    // this = a * b: a, given in b's local frame, expressed in b's parent.
    void Xform(mBasis const& a, mBasis const& b);
    // this = a * transpose(b): a expressed in b's local frame (b orthonormal).
    void XformInv(mBasis const& a, mBasis const& b);
};

namespace math_detail {

inline constexpr mBasis kIdentityBasis = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// v.x*R + v.y*F + v.z*U of basis b: the one place a vector is carried
// through a basis, used by the basis product and by every frame transform.
inline mVec3 RowTimes(mVec3 const& v, mBasis const& b)
{
    return mVec3(v.x * b.right.x + v.y * b.forward.x + v.z * b.up.x, v.x * b.right.y + v.y * b.forward.y + v.z * b.up.y,
                 v.x * b.right.z + v.y * b.forward.z + v.z * b.up.z);
}

} // namespace math_detail

inline mBasis const& mBasis::Identity() { return math_detail::kIdentityBasis; }
