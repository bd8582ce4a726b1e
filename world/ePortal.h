#pragma once
// A flat four-cornered opening between two rooms. Each room that uses it
// records on which side of its plane the room lies (the reversed bit of its
// portal word, see eRoom.h); the portal records the room on each side while
// the rooms are in a world. The portal walk asks it whether the eye faces
// it and narrows the view frustum to its opening; locating geometry asks
// whether a bounding sphere reaches it; collision queries whether a box or
// a segment passes through it. A portal switched off (a closed door) stops
// the portal walk.
//
// Block, version 1: the cObject block; the four corners (3 floats each);
// the plane's normal (3 floats) and distance; the frame's position and rows
// 0, 1, 2 (3 floats each); width; height. The side rooms and the active
// flag are not stored.
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "core/cTypedGroup.h"
#include "math/mOCS.h"
#include "math/mPlane.h"

class eRoom;
class mSphere;
struct mBox;
struct mFrustum;
struct mRay;

class ePortal : public cObject {
    // Type id 542, parent cObject, "Portals", "prt", flags 3.
    C_TYPE(ePortal)

public:
    // The polygon buffers of the frustum narrowing: 4 corners and at most
    // one added vertex per side plane.
    static constexpr int s_nMaxClipVertices = 8;

    // Active, no side rooms, no extent.
    explicit ePortal(cBase* pOwner);
    ~ePortal() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or an object
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The object part only: the side rooms are not walked through a portal.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Side 1 when reversed, else 0, takes the room unless it holds a room
    // that still resolves.
    void ConnectRoom(cHandleT<eRoom> room, bool bReversed);
    // Clears that side when it holds exactly this room.
    void DisconnectRoom(cHandleT<eRoom> room, bool bReversed);
    // The room across the portal from a room with that reversed bit.
    cHandleT<eRoom> GetConnectedRoom(bool bReversed) const { return bReversed ? m_side0Room : m_side1Room; }
    // Whether the point is on the side of a room with that reversed bit:
    // signed distance >= 0 not reversed, < 0 reversed.
    bool IsFacing(mVec3 const& point, bool bReversed) const;
    void Activate(bool bActive) { m_bActive = bActive; }
    bool IsActive() const { return m_bActive; }

    // Clips a convex polygon (at most s_nMaxClipVertices - 1 vertices) to
    // the part strictly in front of the plane; vertices on it are dropped.
    // True when at least 3 vertices remain. Writes at most
    // s_nMaxClipVertices: a polygon whose result would not fit is not convex
    // and gives false.
    bool Clip(mPlane const& plane, mVec3 const* pPolygon, int nCount, mVec3* pOut, int& rnOut) const;
    // Narrows a frustum to the opening seen from the eye; false when the
    // frustum does not see it (the out frustum is then unspecified).
    bool Clip(mVec3 const& eye, mFrustum const& frustum, bool bReversed, mFrustum* pOut) const;
    // Whether a sphere reaches the opening (per axis of the portal's frame).
    bool Clip(mSphere const& sphere) const;
    // Whether a box overlaps the bounds of the corners.
    bool Clip(mBox const& box) const;
    // Whether the segment passes through the opening, grown by fMargin on
    // every side; front faces only, for the winding the side chooses.
    bool RayIntersects(mRay const& ray, float fMargin, bool bReversed) const;
    // Whether the other portal's opening is exactly this one's: the same
    // corners, plane and frame axes, so that it faces the same eyes and
    // narrows every frustum to the same one.
    bool HasSameOpening(ePortal const& other) const;

    mVec3 m_corners[4];
    // Unit normal and distance; rooms on side 0 lie where it is >= 0.
    mPlane m_plane;
    // Row 0 along the width, row 1 across the opening (the way a room on
    // side 0 looks through it: the narrowed frustum's planes then face into
    // the view), row 2 along the height; the position is a corner of the
    // opening's rectangle.
    mOCS m_frame;
    float m_fHeight = 0.0f;
    float m_fWidth = 0.0f;
    cHandleT<eRoom> m_side0Room;
    cHandleT<eRoom> m_side1Room;
    bool m_bActive = true;
};

// The objects of the class in a factory.
using ePortalGroup = cTypedGroup<543>;
