#pragma once
// Authored poly-lines through the world along which entities travel, and the
// small state a follower keeps. A position on a path is a parameter t in
// [0, count - 1]: its integer part indexes a point and its fraction goes
// linearly toward the next one. Path units are lengths along the path, from
// the cumulative distances stored in the points.
//
// File block of a path, version 1 only: the cObject block; the point count
// (s32); per point the position (3 floats), the roll (float, degrees) and the
// distance (float); then the total length (float). A roll outside
// [-180, 180] reads as 0. Every read ends with Reset, so a path always has at
// least one point.
//
// Parameters come from data and from the network (a replicated controller),
// so wherever a parameter indexes a point it is clamped to [0, count - 1];
// a NaN parameter counts as 0.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTimeValue.h"
#include "core/cTypedGroup.h"
#include "math/mBasis.h"
#include "math/mVec3.h"

class cInStream;
class cOutStream;
class cReadBlock;
class cWriteBlock;

struct ePathPoint {
    mVec3 m_position;
    // Degrees, in [-180, 180].
    float m_fRoll = 0.0f;
    // Path units from the first point to this one, increasing along the path.
    float m_fDistance = 0.0f;

    // Block form: position, roll, distance (five floats).
    void Write(cWriteBlock& block) const;
    void Read(cReadBlock& block);
};

class ePath : public cObject {
    // Type id 24, parent cObject, created by New, "Paths", "pth", flags 0.
    C_TYPE(ePath)

public:
    // No points (Reset gives it one), total length 0.
    explicit ePath(cBase* pOwner);
    ~ePath() override;

    void Write(cFile& file) const override;
    // Version 1 only, then Reset. False, at the block's end, for another
    // version, a refused object block or a point count the block cannot hold.
    bool Read(cFile& file, cMemPool* pPool) override;
    // An empty path gets one point at the origin, roll 0, distance 0.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a path: the object part, the points and the total
    // length, by value.
    void AssignCopy(cBase const* pSource) override;

    // Position at parameter t.
    void GetPosAt(float t, mVec3* pOut) const;
    // Orientation at t for travel toward higher t, or (bReverse) toward lower
    // t: heading and pitch of the segment, roll interpolated along it.
    void GetBasisAt(float t, mBasis* pOut, bool bReverse) const;
    // Path units at parameter t.
    float PathT2Units(float t) const;
    // The parameter of a length along the path, searched from tFrom toward
    // tTo; ceil(tTo) forward or 0 backward when no interval holds it. The
    // result lies in [0, count - 1] whatever the distances and the total (0
    // for a path with no points).
    float Units2PathT(float fUnits, float tFrom, float tTo) const;
    // The parameter of the point between tFrom and tTo nearest to point
    // (in the horizontal plane unless bUse3D), searching segments until
    // their summed length passes fMaxLength; *pDistanceSquared receives the
    // best squared distance (0 when no segment was examined, giving tFrom).
    float FindClosestPoint(mVec3 const& point, float tFrom, float tTo, bool bUse3D, float fMaxLength,
                           float* pDistanceSquared) const;

    int GetNumPoints() const { return m_points.GetSize(); }
    ePathPoint const& GetPoint(int i) const { return m_points[i]; }

    cArray<ePathPoint> m_points;
    // Path units.
    float m_fTotalLength = 0.0f;
};

using ePathGroup = cTypedGroup<25>;

// What an entity keeps while it follows a path: four 32-bit fields.
class ePathController {
public:
    // Starts following path: start and end at the given fractions of the
    // total length, current at the point nearest to position (bSnapToPath)
    // or at the start. A path that does not resolve or has no points
    // changes nothing but the stored handle.
    void Reset(cHandleT<ePath> path, mVec3 const& position, float fStartFraction, float fEndFraction, bool bSnapToPath,
               bool bUse3D);
    // Moves current toward end by speed times step and refreshes the lead.
    // True when following is finished: the path is gone, or current lies
    // within fArriveDistance path units of end.
    bool Update(cTimeValue step, float fSpeed, mVec3 const& position, bool bUse3D, float fArriveDistance);
    // The whole point index at least fLeadDistance ahead of current in the
    // direction of travel; current itself when the follower is four lead
    // distances or more off the path.
    float CalcLead(ePath const* pPath, float fLeadDistance, float fDistanceSquared) const;

    // Stream form: the handle, then lead, end and current as 10.10 fixed
    // point with the zero-or-one shortcut.
    void Write(cOutStream& stream) const;
    void Read(cInStream& stream);

    cHandleT<ePath> m_path;
    // Path parameter of the point to steer toward.
    float m_fLead = 0.0f;
    // Path parameter where following ends; travel is forward when end is at
    // least current.
    float m_fEnd = 0.0f;
    // Path parameter of the follower.
    float m_fCurrent = 0.0f;
};
