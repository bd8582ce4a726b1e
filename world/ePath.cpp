/*
 * Turns a parameter on a chain of straight segments into a position, an orientation or a length,
 * and back. PathT2Units and Units2PathT use the distances stored in the points, while
 * FindClosestPoint works from the positions alone. The controller joins them: it projects the
 * follower's position onto the path to get the current parameter, then CalcLead picks the point to
 * steer toward. Update searches from the stored current toward the stored end, so both must have
 * been set by Reset or Read before it runs.
 */
#include "world/ePath.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReadBlock.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "world/eWorldBlocks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

constexpr unsigned int kPathVersion = 1;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;
// Below this speed a follower does not move.
constexpr float kStillSpeed = 1e-5f;
// The lead distance Reset steers with.
constexpr float kResetLead = 0.1f;

// A parameter brought into [0, nLast], NaN as 0: parameters come from data
// and the network and must never index outside the points.
float ClampT(float t, int nLast)
{
    if (!(t >= 0.0f))
        return 0.0f;
    return std::min(t, static_cast<float>(nLast));
}

// The point index a parameter's integer part names, in [0, nLast].
int IndexOf(float t, int nLast) { return std::clamp(cFloatToInt(t), 0, nLast); }

int CeilIndex(float t, int nLast) { return std::clamp(cFloatToInt(std::ceil(t)), 0, nLast); }

// The fraction of units through the interval from d0 to d1 (d1 above d0),
// kept in [0, 1], NaN as 0: damaged distances (a first point beyond 0, a
// total beyond the last point) may put units outside the interval found,
// and the parameter must still name a place on the path.
float IntervalFraction(float fUnits, float d0, float d1)
{
    // With distances 10 and 30, 15 units give 5 / 20 = 0.25. The callers check d1 - d0 > 0 first,
    // so the divisor is not zero.
    float const f = (fUnits - d0) / (d1 - d0);
    if (!(f >= 0.0f))
        return 0.0f;
    return std::min(f, 1.0f);
}

} // namespace

C_TYPE_DEFINE(ePath, cObject, .m_nTypeId = 24, .m_pDataDir = "Paths", .m_pFileExt = "pth", .m_nFlags = 0);

void ePathPoint::Write(cWriteBlock& block) const
{
    eWriteVec3(block, m_position);
    block.Write(m_fRoll);
    block.Write(m_fDistance);
}

void ePathPoint::Read(cReadBlock& block)
{
    eReadVec3(block, m_position);
    block.Read(m_fRoll);
    block.Read(m_fDistance);
    // The negated test also catches NaN. GetBasisAt relies on this range: two such rolls differ by
    // at most 360, so one turn added or removed is enough.
    if (!(m_fRoll >= -180.0f && m_fRoll <= 180.0f))
        m_fRoll = 0.0f;
}

ePath::ePath(cBase* pOwner) : cObject(pOwner) {}

ePath::~ePath() = default;

void ePath::Write(cFile& file) const
{
    eWriteNestedBlock(file, kPathVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_points.Write(block);
        block.Write(m_fTotalLength);
    });
}

bool ePath::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = eReadNestedBlock(file, kPathVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // Counted after the object part, so a difference at the end means that the points or the
        // total length failed.
        uint32_t const nFailures = file.GetFailureCount();
        m_points.Read(block);
        block.Read(m_fTotalLength);
        return file.GetFailureCount() == nFailures;
    });
    // Runs after a failed read too, so that a path whose points did not load still has one to
    // query.
    Reset(pPool, false);
    return bRead;
}

void ePath::Reset(cMemPool*, bool)
{
    if (m_points.GetSize() == 0)
        m_points.SetSize(1, ePathPoint());
}

void ePath::AssignCopy(cBase const* pSource)
{
    auto const* pPath = dcast<ePath const*>(pSource);
    if (!pPath || pPath == this)
        return;
    cObject::operator=(*pPath);
    m_points = pPath->m_points;
    m_fTotalLength = pPath->m_fTotalLength;
}

void ePath::GetPosAt(float t, mVec3* pOut) const
{
    int const nLast = GetNumPoints() - 1;
    if (nLast < 0) {
        *pOut = mVec3{0.0f, 0.0f, 0.0f};
        return;
    }
    t = ClampT(t, nLast);
    int const i = IndexOf(t, nLast);
    // At 2.25 this gives i = 2 and j = 3. On the last point j is held to nLast and equals i, so
    // the point itself is returned.
    int const j = IndexOf(t + 1.0f, nLast);
    if (i == j) {
        *pOut = m_points[i].m_position;
        return;
    }
    float const f = t - static_cast<float>(i);
    mVec3 const& a = m_points[i].m_position;
    mVec3 const& b = m_points[j].m_position;
    *pOut = mVec3{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

void ePath::GetBasisAt(float t, mBasis* pOut, bool bReverse) const
{
    int const nLast = GetNumPoints() - 1;
    if (nLast < 0) {
        pOut->SetHPR(0.0f, 0.0f, 0.0f);
        return;
    }
    t = ClampT(t, nLast);
    int i;
    int j;
    // At 2.25 forward travel looks from point 2 to point 3, reverse travel from 3 to 2. At exactly
    // 2.0 the segments differ: 2 to 3 forward, 2 to 1 in reverse.
    if (bReverse) {
        i = CeilIndex(t, nLast);
        j = std::max(i - 1, 0);
    } else {
        i = IndexOf(t, nLast);
        j = std::min(i + 1, nLast);
    }

    mVec3 const& a = m_points[i].m_position;
    mVec3 const& b = m_points[j].m_position;
    float const dx = b.x - a.x;
    float const dy = b.y - a.y;
    float const dz = b.z - a.z;
    float const fLength = std::sqrt(dx * dx + dy * dy + dz * dz);
    float fHeading = 0.0f;
    float fPitch = 0.0f;
    // Coinciding points, or i equal to j at the path's end in the direction of travel, leave
    // heading and pitch at 0.
    if (fLength > 0.0f) {
        float const fInv = 1.0f / fLength;
        fHeading = std::atan2(-dx * fInv, dy * fInv) * kRadToDeg;
        // atan2 can give -180 for a direction straight along -y; folding it to 180 leaves one
        // heading for one direction.
        if (fHeading <= -180.0f)
            fHeading += 360.0f;
        fPitch = std::asin(std::clamp(dz * fInv, -1.0f, 1.0f)) * kRadToDeg;
    }

    float const fRollI = m_points[i].m_fRoll;
    // The roll takes the shorter way round: from 170 to -170 the difference of -340 becomes 20.
    // Three quarters along, the roll is 185, which is brought back to -175 below.
    float fDelta = m_points[j].m_fRoll - fRollI;
    if (fDelta > 180.0f)
        fDelta -= 360.0f;
    else if (fDelta < -180.0f)
        fDelta += 360.0f;
    float const f = t - std::trunc(t);
    // In reverse, i is the upper end of the segment, so the fraction runs
    // from it: 1 - f.
    float fRoll = fRollI + (bReverse ? 1.0f - f : f) * fDelta;
    if (fRoll > 180.0f)
        fRoll -= 360.0f;
    else if (fRoll < -180.0f)
        fRoll += 360.0f;
    // Reverse travel looks along the opposite axis, about which the same bank has the opposite
    // sign.
    if (bReverse)
        fRoll = -fRoll;
    pOut->SetHPR(fHeading, fPitch, fRoll);
}

float ePath::PathT2Units(float t) const
{
    int const nLast = GetNumPoints() - 1;
    if (nLast < 0)
        return 0.0f;
    t = ClampT(t, nLast);
    int const i = IndexOf(t, nLast);
    int const j = IndexOf(t + 1.0f, nLast);
    float const fStart = m_points[i].m_fDistance;
    if (i == j)
        return fStart;
    return fStart + (t - static_cast<float>(i)) * (m_points[j].m_fDistance - fStart);
}

// Walks the intervals from the one holding tFrom and stops at the first that fits. The end
// intervals are searched whole, so a result may lie up to one interval outside tFrom to tTo.
float ePath::Units2PathT(float fUnits, float tFrom, float tTo) const
{
    int const nLast = GetNumPoints() - 1;
    if (nLast < 0)
        return 0.0f;
    tFrom = ClampT(tFrom, nLast);
    tTo = ClampT(tTo, nLast);
    // Not std::clamp: a damaged total length may be negative or NaN.
    fUnits = std::max(std::min(fUnits, m_fTotalLength), 0.0f);

    if (tTo >= tFrom) {
        int const nEnd = CeilIndex(tTo, nLast);
        // With distances 0, 10 and 30, 15 units fail 15 < 10 but pass 15 < 30, giving 1 + 5 / 20 =
        // 1.25. Units equal to a point's distance come out as that point's index.
        for (int i = IndexOf(tFrom, nLast); i < nEnd; ++i) {
            float const d0 = m_points[i].m_fDistance;
            float const d1 = m_points[i + 1].m_fDistance;
            if (fUnits < d1) {
                // A damaged path (equal or falling distances) gives the
                // interval's start rather than dividing by zero or less.
                if (!(d1 - d0 > 0.0f))
                    return static_cast<float>(i);
                return static_cast<float>(i) + IntervalFraction(fUnits, d0, d1);
            }
        }
        return static_cast<float>(nEnd);
    }

    int const nStop = IndexOf(tTo, nLast);
    // Here i is the interval's upper end, so the walk starts one point above tFrom's integer part.
    // From 2.5 the first interval is 2 to 3, and units beyond it give point 3.
    for (int i = IndexOf(std::min(tFrom + 1.0f, static_cast<float>(nLast)), nLast); i > nStop; --i) {
        float const d0 = m_points[i - 1].m_fDistance;
        float const d1 = m_points[i].m_fDistance;
        if (fUnits >= d0) {
            if (!(d1 - d0 > 0.0f))
                return static_cast<float>(i - 1);
            return static_cast<float>(i - 1) + IntervalFraction(fUnits, d0, d1);
        }
    }
    return 0.0f;
}

// Projects the point onto one segment after another and keeps the nearest place; on a tie the one
// met first stays. Stored distances play no part, so damaged ones cannot mislead the search.
float ePath::FindClosestPoint(mVec3 const& point, float tFrom, float tTo, bool bUse3D, float fMaxLength,
                              float* pDistanceSquared) const
{
    if (pDistanceSquared)
        *pDistanceSquared = 0.0f;
    int const nLast = GetNumPoints() - 1;
    if (nLast < 0)
        return tFrom;
    tFrom = ClampT(tFrom, nLast);
    tTo = ClampT(tTo, nLast);

    bool const bForward = tTo >= tFrom;
    int const nStep = bForward ? 1 : -1;
    // From 1.6 to 3.2 the segments start at points 1, 2 and 3; from 3.2 back to 1.6, at 4, 3 and
    // 2. Rounding outward keeps nStop on the side the loop steps toward, which its != test needs
    // to end.
    int const nFirst = bForward ? IndexOf(tFrom, nLast) : CeilIndex(tFrom, nLast);
    int const nStop = bForward ? CeilIndex(tTo, nLast) : IndexOf(tTo, nLast);

    float fBest = FLT_MAX;
    int nBest = nFirst;
    float fBestProjection = 0.0f;
    float fBestLength = 0.0f;
    float fSum = 0.0f;
    bool bExamined = false;
    for (int i = nFirst; i != nStop; i += nStep) {
        bExamined = true;
        mVec3 a = m_points[i].m_position;
        mVec3 b = m_points[i + nStep].m_position;
        // Giving both ends the point's height takes z out of the projection, the distance and the
        // summed length alike.
        if (!bUse3D) {
            a.z = point.z;
            b.z = point.z;
        }
        float const vx = b.x - a.x;
        float const vy = b.y - a.y;
        float const vz = b.z - a.z;
        float const fLength = std::sqrt(vx * vx + vy * vy + vz * vz);
        float fProjection = 0.0f;
        float px = a.x;
        float py = a.y;
        float pz = a.z;
        if (fLength > 0.0f) {
            float const fInv = 1.0f / fLength;
            fProjection = ((point.x - a.x) * vx + (point.y - a.y) * vy + (point.z - a.z) * vz) * fInv;
            fProjection = std::clamp(fProjection, 0.0f, fLength);
            float const s = fProjection * fInv;
            px += vx * s;
            py += vy * s;
            pz += vz * s;
        }
        float const ex = point.x - px;
        float const ey = point.y - py;
        float const ez = point.z - pz;
        float const fDistanceSquared = ex * ex + ey * ey + ez * ez;
        if (fDistanceSquared < fBest) {
            fBest = fDistanceSquared;
            nBest = i;
            fBestProjection = fProjection;
            fBestLength = fLength;
        }
        // Added after the comparison, so the segment that passes the limit still counts. With
        // lengths of 10 and a limit of 15 the sum goes 10, 20 and two segments are examined.
        fSum += fLength;
        if (fSum > fMaxLength)
            break;
    }
    if (!bExamined)
        return tFrom;
    if (pDistanceSquared)
        *pDistanceSquared = fBest;
    if (!(fBestLength > 0.0f))
        return static_cast<float>(nBest);
    // A projection of 3 on a length of 10 from point 4 gives 4.3 forward and 3.7 backward.
    float const fOffset = fBestProjection / fBestLength;
    return bForward ? static_cast<float>(nBest) + fOffset : static_cast<float>(nBest) - fOffset;
}

// ---------------------------------------------------------------------------

void ePathController::Reset(cHandleT<ePath> path, mVec3 const& position, float fStartFraction, float fEndFraction,
                            bool bSnapToPath, bool bUse3D)
{
    m_path = path;
    ePath const* pPath = m_path.Get();
    if (!pPath || pPath->GetNumPoints() == 0)
        return;
    float const fLast = static_cast<float>(pPath->GetNumPoints() - 1);
    float const fTotal = pPath->m_fTotalLength;
    float const fStart = pPath->Units2PathT(fTotal * fStartFraction, 0.0f, fLast);
    m_fEnd = pPath->Units2PathT(fTotal * fEndFraction, 0.0f, fLast);
    float fDistanceSquared = 0.0f;
    // Current and end must be stored before CalcLead, which reads both. Without the snap the
    // squared distance stays 0, which counts as being on the path.
    m_fCurrent =
        bSnapToPath ? pPath->FindClosestPoint(position, 0.0f, fLast, bUse3D, fTotal, &fDistanceSquared) : fStart;
    m_fLead = CalcLead(pPath, kResetLead, fDistanceSquared);
}

bool ePathController::Update(cTimeValue step, float fSpeed, mVec3 const& position, bool bUse3D, float fArriveDistance)
{
    ePath const* pPath = m_path.Get();
    if (!pPath || pPath->GetNumPoints() == 0)
        return true;
    // A replicated controller may carry any parameter in -512..512: bring
    // the ones that index points into this path's range first.
    int const nLast = pPath->GetNumPoints() - 1;
    m_fLead = ClampT(m_fLead, nLast);
    m_fEnd = ClampT(m_fEnd, nLast);
    m_fCurrent = ClampT(m_fCurrent, nLast);
    // A standing follower is not finished, even at the end, because the arrival test comes later.
    if (std::fabs(fSpeed) <= kStillSpeed)
        return false;
    float const fDistance = fSpeed * step.GetSeconds();
    float fDistanceSquared = 0.0f;
    // The follower's real position decides the new current; the distance of this step only bounds
    // the search. If that stops in the first segment, current gets no further than the segment's
    // end, and the next call starts with the following one.
    m_fCurrent = pPath->FindClosestPoint(position, m_fCurrent, m_fEnd, bUse3D, fDistance, &fDistanceSquared);
    m_fLead = CalcLead(pPath, fDistance, fDistanceSquared);
    return std::fabs(pPath->PathT2Units(m_fCurrent) - pPath->PathT2Units(m_fEnd)) <= fArriveDistance;
}

float ePathController::CalcLead(ePath const* pPath, float fLeadDistance, float fDistanceSquared) const
{
    if (!pPath || pPath->GetNumPoints() == 0)
        return m_fCurrent;
    int const nLast = pPath->GetNumPoints() - 1;
    float const fCurrent = ClampT(m_fCurrent, nLast);
    float const fFar = 4.0f * fLeadDistance;
    if (fDistanceSquared >= fFar * fFar)
        return fCurrent;
    float const fUnits = pPath->PathT2Units(fCurrent);
    // With distances 0, 10 and 30 and current 0.5 (5 units), a lead of 8 gives 13 units, t = 1.15
    // and so point 2. The search runs to the last point, not to m_fEnd, so the lead may lie past
    // the end.
    if (m_fEnd >= fCurrent) {
        float const t = pPath->Units2PathT(fUnits + fLeadDistance, fCurrent, static_cast<float>(nLast));
        return std::min(std::ceil(t), static_cast<float>(nLast));
    }
    float const t = pPath->Units2PathT(fUnits - fLeadDistance, fCurrent, 0.0f);
    return std::max(std::floor(t), 0.0f);
}

void ePathController::Write(cOutStream& stream) const
{
    m_path.Write(stream);
    stream.Write(m_fLead, 10, 10, true);
    stream.Write(m_fEnd, 10, 10, true);
    stream.Write(m_fCurrent, 10, 10, true);
}

void ePathController::Read(cInStream& stream)
{
    m_path.Read(stream);
    // Kept as received, in the order Write sends them; Update clamps them once it knows the path's
    // point count.
    stream.Read(m_fLead, 10, 10, true);
    stream.Read(m_fEnd, 10, 10, true);
    stream.Read(m_fCurrent, 10, 10, true);
}
