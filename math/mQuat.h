#pragma once
// Rotation quaternion (x, y, z, w). Convention: the rotation of t degrees
// about the unit axis a is (-a sin(t/2), cos(t/2)), the conjugate of the
// common textbook form. Unit length is expected and never enforced.

struct mVec3;

struct mQuat {
    float x, y, z, w;

    // Every operation reads its operands before writing this.

    // this = a * b: the rotation b applied first, then a.
    void Mult(mQuat const& a, mQuat const& b);
    // Spherical interpolation from a (t = 0) to b (t = 1) along the shorter
    // arc; nearly equal operands interpolate linearly. Not renormalised.
    void Slerp(mQuat const& a, mQuat const& b, float t);
    // Axis and angle in degrees (the angle is -2 acos(w)). w within 0.00001
    // of 1 gives axis (0, 0, 1) and angle 0; a quaternion with no rotation
    // axis left (w = -1, or |w| > 1) gives axis (0, 0, 1) too.
    void GetAxisAngle(mVec3* axis, float* angle) const;
    // Heading in x, pitch in y and roll in z of the result (degrees).
    void GetHPR(mVec3* hpr) const;
};
