#pragma once
// A view volume: six planes in the camera's local frame (X right, Y forward
// along the view, Z up), each normal pointing into the volume. Cameras build
// it from fields of view or an orthographic box; culling tests bounding
// spheres and boxes against it, passing down a hierarchy the mask of planes
// that a parent already lies wholly inside. Angles in degrees.

#include "math/mPlane.h"

struct mBox;
class mSphere;

struct mFrustum {
    // Plane indices; bit i of a clip mask stands for plane i.
    enum : int { kNear, kFar, kLeft, kRight, kTop, kBottom, kPlaneCount };
    enum : unsigned int {
        kNearBit = 1u << kNear,
        kFarBit = 1u << kFar,
        kLeftBit = 1u << kLeft,
        kRightBit = 1u << kRight,
        kTopBit = 1u << kTop,
        kBottomBit = 1u << kBottom,
        // Every plane bit: the volume lies wholly inside the frustum.
        kAllPlaneBits = 63u,
        // The mask a traversal starts with: no plane known, and a bit above
        // the planes so that a visible volume never yields 0.
        kClipStart = 64u,
    };

    mPlane planes[kPlaneCount];

    // Perspective volume from the full horizontal and vertical fields of
    // view (degrees) and the near and far distances.
    void SetFOV(float hfov, float vfov, float nearDist, float farDist);
    // Box volume; left and right bound X, top and bottom bound Z.
    void SetOrtho(float nearDist, float farDist, float left, float right, float top, float bottom);
    // Full horizontal and vertical fields of view read back from the side
    // planes (degrees).
    void GetFOV(float* hfov, float* vfov) const;
    // The six values of a box volume read back.
    void GetOrtho(float* nearDist, float* farDist, float* left, float* right, float* top, float* bottom) const;
    // Near and far distances and the window the side planes cut from the
    // near plane (left and bottom negative for a centred volume).
    void GetPerspective(float* nearDist, float* farDist, float* left, float* right, float* top, float* bottom) const;
    // The eight corners: index bit 0 takes right (else left), bit 1 top (else
    // bottom), bit 2 far (else near). A corner whose planes meet in no single
    // point is left as it was.
    void GetCorners(mVec3* corners) const;

    // Culls a sphere against the planes whose bits are clear in mask: 0 when
    // it lies wholly outside a tested plane, else mask with the bits added of
    // the planes it lies wholly inside. Bits above bit 5 pass through.
    unsigned int Clip(mSphere const& s, unsigned int mask) const;
    // The same for an axis-aligned box; a box that straddles a plane leaves
    // its bit clear.
    unsigned int Clip(mBox const& b, unsigned int mask) const;
};
