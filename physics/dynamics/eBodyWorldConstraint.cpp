/*
 * Holds a point of one sub-body at a place in the world and limits how far an axis of that body
 * may tilt. The configuration carries the settings and is what gets saved; the constraint adds
 * run-time state: the sub-body, its inverse mass and inertia, and the world anchor. Initialize
 * must come first, as it looks these up and pins the anchor where the body stands. Apply then
 * compares the body with that anchor on each call and corrects it through impulses on the
 * controller.
 */
#include "physics/dynamics/eBodyWorldConstraint.h"

#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedController.h"
#include "render/eNestedBlock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned int kConfigVersion = 1;
constexpr unsigned int kConstraintVersion = 1;
constexpr float kDegreesPerRadian = 57.29578f;
// How far from the point the angle limit's lever point lies: far enough
// that its velocity along the axis is almost all rotation.
constexpr float kLeverLength = 100.0f;

// v in the frame's own axes: its dot products with the basis rows.
mVec3 ToBody(mVec3 const& v, mOCS const& frame)
{
    return mVec3(v.Dot(frame.right), v.Dot(frame.forward), v.Dot(frame.up));
}

// The component-wise product: a diagonal inverse inertia times a vector.
mVec3 Diagonal(mVec3 const& diagonal, mVec3 const& v)
{
    // The inertia is diagonal only in the body's own axes, so vectors must have gone through
    // ToBody before they come here.
    return mVec3(diagonal.x * v.x, diagonal.y * v.y, diagonal.z * v.z);
}

mVec3 Cross(mVec3 const& a, mVec3 const& b)
{
    mVec3 c;
    c.Cross(a, b);
    return c;
}

mVec3 Scaled(mVec3 const& v, float s) { return mVec3(v.x * s, v.y * s, v.z * s); }

} // namespace

C_TYPE_DEFINE(eBodyWorldConstraintConfig, ePhysicsConstraintConfig, .m_nTypeId = 605);
C_TYPE_DEFINE(eBodyWorldConstraint, eSimulatedConstraint, .m_nTypeId = 607);

// --- eBodyWorldConstraintConfig ----------------------------------------------

eBodyWorldConstraintConfig::eBodyWorldConstraintConfig(cBase* pOwner) : ePhysicsConstraintConfig(pOwner) {}

eBodyWorldConstraintConfig::~eBodyWorldConstraintConfig() = default;

void eBodyWorldConstraintConfig::Write(cFile& file) const
{
    // The base goes first and the fields follow in the order Read expects. Each vector is written
    // as three floats starting at its x.
    eWriteNestedBlock(file, kConfigVersion, [&](cWriteBlock& block) {
        ePhysicsConstraintConfig::Write(file);
        block.Write(3, &m_limitAxis.x);
        block.Write(m_fAngleLimit);
        block.Write(3, &m_anchor.x);
        block.Write(3, &m_slack.x);
        block.Write(static_cast<int>(m_nSubBody));
        block.Write(m_bPositionEnabled);
        block.Write(m_bAngleEnabled);
    });
}

bool eBodyWorldConstraintConfig::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kConfigVersion, [&](cReadBlock& block) {
        if (!ePhysicsConstraintConfig::Read(file, pPool))
            return false;
        // Counted after the base, which reports its own failure through its return value; this
        // count covers the fields below.
        uint32_t const nFailures = file.GetFailureCount();
        mVec3 limitAxis, anchor, slack;
        float fAngleLimit = 0.0f;
        int nSubBody = 0;
        bool bPositionEnabled = false;
        bool bAngleEnabled = false;
        block.Read(3, &limitAxis.x);
        block.Read(fAngleLimit);
        block.Read(3, &anchor.x);
        block.Read(3, &slack.x);
        block.Read(nSubBody);
        block.Read(bPositionEnabled);
        block.Read(bAngleEnabled);
        // The members are set together after this test, so a block that breaks off in the middle
        // leaves all of this class's settings unchanged.
        if (file.GetFailureCount() != nFailures)
            return false;
        m_limitAxis = limitAxis;
        m_fAngleLimit = fAngleLimit;
        m_anchor = anchor;
        m_slack = slack;
        m_nSubBody = nSubBody;
        m_bPositionEnabled = bPositionEnabled;
        m_bAngleEnabled = bAngleEnabled;
        return true;
    });
}

void eBodyWorldConstraintConfig::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<eBodyWorldConstraintConfig const*>(pSource);
    if (!pConfig || pConfig == this)
        return;
    ePhysicsConstraintConfig::operator=(*pConfig);
    m_limitAxis = pConfig->m_limitAxis;
    m_anchor = pConfig->m_anchor;
    m_slack = pConfig->m_slack;
    m_fAngleLimit = pConfig->m_fAngleLimit;
    m_nSubBody = pConfig->m_nSubBody;
    m_bPositionEnabled = pConfig->m_bPositionEnabled;
    m_bAngleEnabled = pConfig->m_bAngleEnabled;
}

cType const* eBodyWorldConstraintConfig::GetInstanceType() const { return eBodyWorldConstraint::Type(); }

// --- eBodyWorldConstraint ----------------------------------------------------

eBodyWorldConstraint::eBodyWorldConstraint(cBase* pOwner) : eSimulatedConstraint(pOwner) {}

eBodyWorldConstraint::~eBodyWorldConstraint() = default;

void eBodyWorldConstraint::Write(cFile& file) const
{
    // Nothing of its own is stored: inverse mass, inertia and anchor are worked out again by
    // Initialize.
    eWriteNestedBlock(file, kConstraintVersion, [&](cWriteBlock&) { eSimulatedConstraint::Write(file); });
}

bool eBodyWorldConstraint::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kConstraintVersion,
                            [&](cReadBlock&) { return eSimulatedConstraint::Read(file, pPool); });
}

void eBodyWorldConstraint::AssignCopy(cBase const* pSource)
{
    auto const* pConstraint = dcast<eBodyWorldConstraint const*>(pSource);
    if (!pConstraint || pConstraint == this)
        return;
    m_pConfig = pConstraint->m_pConfig;
    m_pController = pConstraint->m_pController;
    m_pSubBody = pConstraint->m_pSubBody;
    m_fInvMass = pConstraint->m_fInvMass;
    m_invInertia = pConstraint->m_invInertia;
    m_worldAnchor = pConstraint->m_worldAnchor;
    // The copy a copied controller owns holds that controller's sub-body,
    // not the source's, which may be gone while the copy is applied.
    if (auto* pOwner = dcast<eSimulatedController*>(GetOwner()); pOwner && pOwner != m_pController) {
        // Only the controller and the sub-body are looked up again. Configuration, mass data and
        // world anchor stay as copied, so the copy is held at the same place in the world as the
        // source.
        m_pController = pOwner;
        m_pSubBody = m_pConfig ? eFindSubBody(pOwner, m_pConfig->m_nSubBody) : nullptr;
    }
}

void eBodyWorldConstraint::Initialize(ePhysicsConstraintConfig* pConfig, eSimulatedController* pController)
{
    // A configuration of another type becomes null here, which turns OnPositionChanged and Apply
    // into no-ops.
    m_pConfig = dcast<eBodyWorldConstraintConfig*>(pConfig);
    m_pController = pController;
    // Zeroed before the lookup, so a constraint that finds no sub-body does not keep the mass data
    // of an earlier one.
    m_fInvMass = 0.0f;
    m_invInertia.Set(0.0f, 0.0f, 0.0f);
    // Outside the controller's sub-bodies the constraint holds nothing.
    m_pSubBody = m_pConfig ? eFindSubBody(pController, m_pConfig->m_nSubBody) : nullptr;
    if (m_pSubBody)
        pController->GetInvMass(m_pConfig->m_nSubBody, &m_fInvMass, &m_invInertia);
    // Has to come last, since it takes the anchor from the sub-body found above.
    OnPositionChanged();
}

// Pins the anchor to where the body is now: an anchor of (0, 0, 1) on an unturned body at (5, 0,
// 2) gives (5, 0, 3). It is needed after the body is placed elsewhere, or Apply would drag it back
// to the old spot.
void eBodyWorldConstraint::OnPositionChanged()
{
    if (!m_pConfig || !m_pSubBody || !m_pSubBody->m_pBody)
        return;
    mOCS const& frame = m_pSubBody->m_pBody->m_localToWorld;
    m_worldAnchor.Xform(m_pConfig->m_anchor, frame);
}

// Returns false when the constraint cannot act or the body sleeps, and true once both parts were
// looked at, even if neither gave an impulse. The step must be above zero, because the position
// part divides by it.
bool eBodyWorldConstraint::Apply(float fStep)
{
    // A sub-body without a body or without a simulated configuration is
    // not moved by impulses: the constraint does nothing for it.
    if (!m_pConfig || !m_pController || !m_pSubBody || !m_pSubBody->IsUsable())
        return false;
    eRigidBodyState const* const pBody = m_pSubBody->m_pBody;
    if (pBody->HasFlags(eRigidBodyState::FLAG_ASLEEP))
        return false;
    eBodyWorldConstraintConfig const& config = *m_pConfig;
    int const nBody = config.m_nSubBody;
    mOCS const& frame = pBody->m_localToWorld;
    mVec3 const& a = config.m_anchor;
    mVec3 point;
    point.Xform(a, frame);

    if (config.m_bPositionEnabled) {
        mVec3 d;
        d.Sub(point, m_worldAnchor);
        for (int k = 0; k < 3; ++k) {
            // Slack is counted per world axis, and only the excess is corrected: with 0.1, an
            // offset of 0.25 becomes 0.15, -0.25 becomes -0.15 and 0.05 becomes 0. Subtracting it
            // keeps the pull from jumping at the edge.
            float const fSlack = config.m_slack[k];
            if (std::fabs(d[k]) < fSlack)
                d[k] = 0.0f;
            else
                d[k] = d[k] > 0.0f ? d[k] - fSlack : d[k] + fSlack;
        }
        if (d.Dot(d) > 0.0f) {
            mVec3 v;
            m_pController->GetVelocity(nBody, point, &v);
            // Wanted: back at the anchor within one step.
            mVec3 const wanted(-d.x / fStep, -d.y / fStep, -d.z / fStep);
            mVec3 delta;
            delta.Sub(v, wanted);
            float const fLength = std::sqrt(delta.Dot(delta));
            // If the point already has the wanted velocity, delta is zero and stays so, which
            // avoids a division by zero and ends in a zero impulse.
            mVec3 const n = fLength != 0.0f ? mVec3(delta.x / fLength, delta.y / fLength, delta.z / fLength) : delta;
            mVec3 const nl = ToBody(n, frame);
            // The speed that a unit impulse along n gives the anchor point, by pushing and by
            // turning the body. With inverse mass 0.5, inverse inertia 0.1 on each axis, a = (0,
            // 0, 2) and n = (1, 0, 0), turning adds 0.4 and the sum is 0.9.
            float const fK = m_fInvMass + nl.Dot(Cross(Diagonal(m_invInertia, Cross(a, nl)), a));
            // An immovable sub-body (or inertia data that cancel the mass)
            // takes no impulse: dividing by it would give infinities.
            if (fK > 0.0f) {
                // Cancels the whole velocity error at the point. An offset of 0.15 with a step of
                // 0.01 wants -15; for a point at rest and fK = 0.5 lambda is -30, and times an
                // inverse mass of 0.5 that is the -15 wanted.
                float const fLambda = -fLength / fK;
                // Both parts already contain the inverse mass or inertia. The linear one is in
                // world axes, the angular one in body axes.
                m_pController->ApplyImpulse(nBody, Scaled(Scaled(n, fLambda), m_fInvMass),
                                            Diagonal(m_invInertia, Cross(a, Scaled(nl, fLambda))));
            }
        }
    }

    if (config.m_bAngleEnabled) {
        mVec3 const& axis = config.m_limitAxis;
        mVec3 u;
        // The same three numbers serve as a direction in the body and as one in the world, so the
        // angle is 0 while the body is unturned.
        u.XformVec(axis, frame);
        // Rounding can take the product slightly past 1, where acos would give NaN.
        float const fCos = std::clamp(axis.Dot(u), -1.0f, 1.0f);
        float const fAngle = std::acos(fCos) * kDegreesPerRadian;
        if (fAngle > config.m_fAngleLimit || fAngle < -config.m_fAngleLimit) {
            // From u towards the axis taken as a world direction.
            mVec3 t = Cross(Cross(u, axis), u);
            // Zero when u lies along the axis or straight against it; t then stays zero and the
            // lever point falls back to the anchor point.
            float const fLength = std::sqrt(t.Dot(t));
            if (fLength != 0.0f)
                t.Set(t.x / fLength, t.y / fLength, t.z / fLength);
            mVec3 lever;
            lever.AddScaled(point, t, kLeverLength);
            mVec3 const ul = ToBody(u, frame);
            mVec3 arm;
            arm.Sub(lever, frame.position);
            mVec3 const ql = ToBody(arm, frame);
            mVec3 v;
            // Asked for after the position part has run, so an impulse given there is taken into
            // account.
            m_pController->GetVelocity(nBody, lever, &v);
            // A lever point moving along u means that u is turning away from the axis. The impulse
            // takes exactly this speed away; the angle already gained is not turned back here.
            float const w = v.Dot(u);
            float const fK = m_fInvMass + ul.Dot(Cross(Diagonal(m_invInertia, Cross(ql, ul)), ql));
            if (fK > 0.0f) {
                float const fLambda = -w / fK;
                // Only a lever point moving further along u is stopped.
                if (fLambda < 0.0f)
                    m_pController->ApplyImpulse(nBody, Scaled(Scaled(u, fLambda), m_fInvMass),
                                                Diagonal(m_invInertia, Cross(ql, Scaled(ul, fLambda))));
            }
        }
    }
    return true;
}
