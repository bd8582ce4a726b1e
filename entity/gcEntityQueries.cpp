// The entity's movement and aiming queries: its velocity, the elevation of
// a lobbed shot, and the lead to put on a shot at a moving target.
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "math/mSolveQuadratic.h"

namespace {

// The world position of the model node called name; the model's own
// position when it has no such node.
mVec3 NodePosition(eDynamicModel const& model, cName const& name)
{
    mOCS frame;
    model.GetSubObjectToWorld(model.GetSubObjectIndex(name, 0), &frame);
    return frame.position;
}

} // namespace

void gcEntity::GetVelocity(mVec3* pVelocity) const
{
    gcEntityControllerCommonState const* const pCommon = GetCommonControllerState();
    *pVelocity = pCommon ? pCommon->m_velocity : mVec3(0.0f, 0.0f, 0.0f);
}

float gcEntity::CalcLobAngle(mVec3 const& from, mVec3 const& to, float speed, float gravityScale, bool bHighArc,
                             bool bRelative)
{
    mVec3 d;
    d.Sub(to, from);
    float const dist = mSqrt(d.Dot(d));
    mVec3 u = d;
    if (dist != 0.0f)
        u.Scale(1.0f / dist);
    // The map's gravity is signed (-9.8 pulls down), so a shot at a level
    // target climbs.
    gcMap const* const pMap = gcMap::Get();
    float const g = gravityScale * (pMap ? pMap->m_gravity.z : 0.0f);
    float const theta = mAsin(mClamp(u.z, -1.0f, 1.0f)) * mRAD_TO_DEG;
    // Speed 0 reaches nothing; the division below would give infinity, or
    // NaN for a target at the shooter.
    if (speed == 0.0f)
        return theta;
    float const cosTheta = mCos(theta * mDEG_TO_RAD);
    // A target at the shooter is level: its sine is 0, not 0 / 0.
    float const sinTheta = dist != 0.0f ? d.z / dist : 0.0f;
    float const s = sinTheta - g * dist * cosTheta * cosTheta / (speed * speed);
    if (std::fabs(s) > 1.0f)
        return theta;
    float const a = mAsin(mClamp(s, -1.0f, 1.0f)) * mRAD_TO_DEG;
    float const alpha = bHighArc ? (theta + 180.0f - a) * 0.5f : (theta + a) * 0.5f;
    if (!bRelative)
        return alpha;
    mVec3 v(0.0f, cosTheta, mSin(alpha * mDEG_TO_RAD));
    v.Normalize();
    return mAsin(mClamp(v.z, -1.0f, 1.0f)) * mRAD_TO_DEG;
}

void gcEntity::GetLeadingVecToEntity(cName const& ownNode, gcEntity const* pTarget, cName const& targetNode,
                                     float speed, mVec3* pOut) const
{
    mVec3 const p = NodePosition(m_model, ownNode);
    mVec3 vs;
    mVec3 vt;
    GetVelocity(&vs);
    pTarget->GetVelocity(&vt);
    pOut->Sub(LeadPosition(p, vs, NodePosition(pTarget->m_model, targetNode), vt, speed), p);
}

mVec3 gcEntity::LeadPosition(mVec3 const& from, mVec3 const& fromVelocity, mVec3 const& target,
                             mVec3 const& targetVelocity, float speed)
{
    mVec3 dv;
    dv.Sub(targetVelocity, fromVelocity);
    mVec3 dp;
    dp.Sub(target, from);
    // The meeting time: |dp + dv t| = speed t. Without a root ahead (the
    // target outruns the shot) aim at the target as it stands.
    mVec3 lead = target;
    float time = 0.0f;
    if (mSolveQuadratic(dv.Dot(dv) - speed * speed, 2.0f * dv.Dot(dp), dp.Dot(dp), &time))
        lead.AddScaled(targetVelocity, time);
    return lead;
}
