#pragma once
// Vectors: mVec2 (screen and pointer positions), mVec3 (points, directions,
// extents) and mVec4 (four-component values such as texture ranges).
// Plain records: the default constructors leave every component undefined.
// The arithmetic is defined inline at the end of this file (the frame
// transforms at the end of math/mOCS.h): culling and collision call it in
// their innermost loops, where a call per dot product costs more than the
// product itself.

#include "math/mMath.h"

struct mOCS;

struct mVec2 {
    float x, y;

    mVec2() = default;
    mVec2(float x_, float y_) : x(x_), y(y_) {}

    // Component 0 (x) or 1 (y); the index is not checked.
    float& operator[](int i) { return this->*s_components[i]; }

private:
    static constexpr float mVec2::*s_components[2] = {&mVec2::x, &mVec2::y};
};

// Exactly three floats, 12 bytes: arrays of mVec3 are addressed by index or
// by a byte stride, and records that need 16 bytes define their own.
struct mVec3 {
    float x, y, z;

    mVec3() = default;
    constexpr mVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void Set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    void Set(mVec3 const& v) { *this = v; }

    // Component 0, 1 or 2; the index is not checked.
    float operator[](int i) const { return this->*s_components[i]; }
    float& operator[](int i) { return this->*s_components[i]; }

    // Every operation below reads its operands before writing this, so this
    // may be one of them.

    // this = a - b.
    void Sub(mVec3 const& a, mVec3 const& b);
    // this = this + v*s.
    void AddScaled(mVec3 const& v, float s);
    // this = a + b*s.
    void AddScaled(mVec3 const& a, mVec3 const& b, float s);
    // this = a*s + b*t.
    void AddScaled(mVec3 const& a, float s, mVec3 const& b, float t);
    // this = this*s.
    void Scale(float s);
    // this = a x b (right-handed: X x Y = Z).
    void Cross(mVec3 const& a, mVec3 const& b);
    // x*v.x + y*v.y + z*v.z.
    float Dot(mVec3 const& v) const;
    // Euclidean distance to v.
    float Distance(mVec3 const& v) const;
    // Scales to unit length and returns the length it had; an exactly zero
    // vector stays zero and returns 0. No tolerance: a tiny vector is scaled too.
    float Normalize();

    // this = (-sin h, cos h, 0): the direction of heading h (degrees).
    void SetH(float h);
    // Heading of the vector in degrees, in (-180, 180]; z is ignored and any
    // vector along -Y gives 180.
    float GetH() const;
    // this = (-cos p sin h, cos p cos h, sin p): heading h, pitch p (degrees).
    void SetHP(float h, float p);

    // The frame transforms are defined in math/mOCS.h, which every caller
    // includes to have a frame.

    // this = v as a point carried from frame f's local space to its parent.
    inline void Xform(mVec3 const& v, mOCS const& f);
    // this = v as a direction carried from f's local space to its parent.
    inline void XformVec(mVec3 const& v, mOCS const& f);
    // this = v as a point carried from f's parent into its local space
    // (f's basis orthonormal).
    inline void XformInv(mVec3 const& v, mOCS const& f);

    // this = unit normal of the triangle a, b, c: (b - a) x (c - b),
    // normalised (a degenerate triangle gives the zero vector).
    void MakeNormal(mVec3 const& a, mVec3 const& b, mVec3 const& c);

    // this = random unit direction within angle degrees of +Y, from two draws
    // of the shared random source.
    void IRandDir(float angle);

private:
    static constexpr float mVec3::*s_components[3] = {&mVec3::x, &mVec3::y, &mVec3::z};
};
static_assert(sizeof(mVec3) == 12, "mVec3 is three floats with no padding");

struct mVec4 {
    float x, y, z, w;

    // Component 0 to 3; the index is not checked.
    float operator[](int i) const { return this->*s_components[i]; }
    float& operator[](int i) { return this->*s_components[i]; }

private:
    static constexpr float mVec4::*s_components[4] = {&mVec4::x, &mVec4::y, &mVec4::z, &mVec4::w};
};

// Inline definitions of the arithmetic declared above.

inline void mVec3::Sub(mVec3 const& a, mVec3 const& b) { Set(a.x - b.x, a.y - b.y, a.z - b.z); }

inline void mVec3::AddScaled(mVec3 const& v, float s) { Set(x + v.x * s, y + v.y * s, z + v.z * s); }

inline void mVec3::AddScaled(mVec3 const& a, mVec3 const& b, float s)
{
    Set(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s);
}

inline void mVec3::AddScaled(mVec3 const& a, float s, mVec3 const& b, float t)
{
    Set(a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t);
}

inline void mVec3::Scale(float s) { Set(x * s, y * s, z * s); }

inline void mVec3::Cross(mVec3 const& a, mVec3 const& b)
{
    Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float mVec3::Dot(mVec3 const& v) const { return x * v.x + y * v.y + z * v.z; }

inline float mVec3::Distance(mVec3 const& v) const
{
    float const dx = x - v.x;
    float const dy = y - v.y;
    float const dz = z - v.z;
    return mSqrt(dx * dx + dy * dy + dz * dz);
}

inline float mVec3::Normalize()
{
    float const s = x * x + y * y + z * z;
    if (s == 0.0f)
        return 0.0f;
    float const l = mSqrt(s);
    // One division and three multiplications: the rounding of every stored
    // normal depends on it.
    Scale(1.0f / l);
    return l;
}

inline void mVec3::MakeNormal(mVec3 const& a, mVec3 const& b, mVec3 const& c)
{
    mVec3 ab, bc;
    ab.Sub(b, a);
    bc.Sub(c, b);
    Cross(ab, bc);
    Normalize();
}
