#pragma once
// Frames and shapes built in one line for the convex pair tests.
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eSphereShape.h"

// The identity basis placed at (x, y, z).
inline mOCS At(float x, float y, float z)
{
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(x, y, z);
    return frame;
}

// A rotation about the axis (any length) placed at the position.
inline mOCS Turned(mVec3 axis, float degrees, mVec3 const& position)
{
    axis.Normalize();
    mOCS frame = mOCS::Identity();
    frame.SetAxisAngle(axis, degrees);
    frame.position = position;
    return frame;
}

struct Sphere : eSphereShape {
    explicit Sphere(float r) : eSphereShape(nullptr) { SetRadius(r); }
};

struct Box : eBoxShape {
    Box(float x, float y, float z) : eBoxShape(nullptr) { SetHalfExtents(mVec3(x, y, z)); }
    explicit Box(mVec3 const& h) : eBoxShape(nullptr) { SetHalfExtents(h); }
};
