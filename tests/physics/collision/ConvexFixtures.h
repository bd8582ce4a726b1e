#pragma once
// Frames and shapes built in one line for the convex pair tests.
#include "math/mBox.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eSphereShape.h"

#include <random>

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

// A vector of three draws, made one after another in a set order (the
// arguments of one call are evaluated in the order each compiler picks, so
// mVec3(draw(), draw(), draw()) gives other vectors under another compiler).
// z is drawn first: the seeded tests' pinned results were made in that order.
template <class Draw>
mVec3 DrawnVec3(Draw&& draw)
{
    float const z = draw();
    float const y = draw();
    float const x = draw();
    return mVec3(x, y, z);
}

// A frame turned about a random axis by a random angle, placed at random
// within spread of the origin on each axis.
inline mOCS RandomFrame(std::mt19937& rng, float spread)
{
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_real_distribution<float> angle(0, 180);
    mVec3 axis = DrawnVec3([&] { return unit(rng); });
    if (axis.Normalize() == 0)
        axis = mVec3(0, 0, 1);
    mVec3 const position = DrawnVec3([&] { return spread * unit(rng); });
    return Turned(axis, angle(rng), position);
}

struct Sphere : eSphereShape {
    explicit Sphere(float r) : eSphereShape(nullptr) { SetRadius(r); }
};

struct Box : eBoxShape {
    Box(float x, float y, float z) : eBoxShape(nullptr) { SetHalfExtents(mVec3(x, y, z)); }
    explicit Box(mVec3 const& h) : eBoxShape(nullptr) { SetHalfExtents(h); }
};

struct Capsule : eCapsuleShape {
    Capsule(float r, float halfLength) : eCapsuleShape(nullptr) { Set(r, halfLength); }
};

struct Cylinder : eCylinderShape {
    Cylinder(float r, float halfHeight) : eCylinderShape(nullptr) { Set(r, halfHeight); }
};

// The box of the half extents as a hull: its corners and faces as the box
// shape numbers them, each face's sides as the edges.
struct BoxHull : eConvexHullShape {
    explicit BoxHull(mVec3 const& h) : eConvexHullShape(nullptr)
    {
        mBox box;
        box.min.Set(-h.x, -h.y, -h.z);
        box.max = h;
        mVec3 corners[8];
        box.GetCorners(corners);
        unsigned char edges[24];
        int nEdges = 0;
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k) {
                unsigned char const a = eBoxShape::s_boxIndices[4 * f + k];
                unsigned char const b = eBoxShape::s_boxIndices[4 * f + (k + 1) % 4];
                if (a < b) {
                    edges[2 * nEdges] = a;
                    edges[2 * nEdges + 1] = b;
                    ++nEdges;
                }
            }
        MakeShape(8, nEdges, 24, 6, corners, edges, eBoxShape::s_boxIndices, eBoxShape::s_counts);
    }
};

// The 10-sided prism of a cylinder.
struct Prism : eConvexHullShape {
    Prism(float r, float halfHeight) : eConvexHullShape(nullptr) { MakeCylinder(r, halfHeight); }
};
