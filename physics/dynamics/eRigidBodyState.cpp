#include "physics/dynamics/eRigidBodyState.h"

#include "core/cAssert.h"
#include "math/mMath.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eBroadphase.h"
#include "world/eGeom.h"

namespace {

// How far an awake body's box reaches beyond its shape on every side.
constexpr float kFatMargin = 0.1f;
// The box looks this many seconds of motion ahead along the velocity...
constexpr float kLookAheadTime = 0.1f;
// ...but never further than this, so that a fast body is not paired with
// everything along its way.
constexpr float kMaxLookAhead = 0.5f;

// The shape's exact world box at the body's frame; false (programmer error:
// the model gives every collider a shape) without a shape.
bool GetShapeBox(eRigidBodyState const& body, mBox* pBox)
{
    cAssert(body.m_pShape != nullptr);
    if (!body.m_pShape)
        return false;
    body.m_pShape->GetAABB(pBox, body.m_localToWorld);
    return true;
}

} // namespace

eRigidBodyState::eRigidBodyState()
    : m_localToWorld(mOCS::Identity()), m_linearVelocity(0.0f, 0.0f, 0.0f), m_angularVelocity(0.0f, 0.0f, 0.0f),
      m_unembedVelocity(0.0f, 0.0f, 0.0f), m_box{{mFLOAT_MAX, mFLOAT_MAX, mFLOAT_MAX},
                                                 {-mFLOAT_MAX, -mFLOAT_MAX, -mFLOAT_MAX}}
{
}

void eRigidBodyState::UpdateAABB()
{
    mBox shapeBox;
    if (!GetShapeBox(*this, &shapeBox))
        return;
    if (HasFlags(FLAG_ASLEEP)) {
        // A sleeping body does not move: the tight box pairs it with the
        // fewest neighbours.
        m_nFlags |= FLAG_BOX_EXACT;
        m_box = shapeBox;
        return;
    }
    m_nFlags &= static_cast<uint16_t>(~FLAG_BOX_EXACT);
    mBox grown = shapeBox;
    for (int i = 0; i < 3; ++i) {
        grown.min[i] -= kFatMargin;
        grown.max[i] += kFatMargin;
    }
    mBox moved = grown;
    float const fSpeed = mSqrt(m_linearVelocity.Dot(m_linearVelocity));
    if (fSpeed != 0.0f) {
        float fLookAhead = kLookAheadTime * fSpeed;
        if (fLookAhead >= kMaxLookAhead)
            fLookAhead = kMaxLookAhead;
        mVec3 const direction(m_linearVelocity.x / fSpeed, m_linearVelocity.y / fSpeed, m_linearVelocity.z / fSpeed);
        for (int i = 0; i < 3; ++i) {
            float const fShift = direction[i] * fLookAhead;
            moved.min[i] += fShift;
            moved.max[i] += fShift;
        }
    }
    grown.Extend(moved);
    m_box = grown;
}

void eRigidBodyState::Update(eBroadphase* pBroadphase)
{
    if (!m_pGeom || !(m_pGeom->GetGeomFlags() & eGeom::FLAG_IN_WORLD))
        return;
    m_nFlags |= FLAG_REGISTERED;
    if (!m_pTreeNode)
        return;
    if (!HasFlags(FLAG_ASLEEP) && !math_detail::IsEmpty(m_box)) {
        // An awake body that stays inside its fattened box keeps its place
        // in the tree and its pairs.
        mBox exact;
        if (!GetShapeBox(*this, &exact) || m_box.Encloses(exact))
            return;
    }
    UpdateAABB();
    if (!pBroadphase)
        return;
    m_pTreeNode->UpdateObject(this, pBroadphase->GetTreeAllocator());
    pBroadphase->UpdatePairs(this);
}
