// Contact generation of a collision pair: the narrow phase on the pair's
// two shapes, the surface-property pair of the two surfaces and the solver
// rows of the contacts. A pair's collision
// constraints carry each contact's normal impulse from step to step,
// matched by the narrow phase's feature ids; its friction accumulators
// carry the patch's friction, spin and rolling impulses until the shapes
// separate.
//
// A pair that held contact records last step wakes its sleeping simulated
// bodies before it collides: a body resting on another that starts to move
// must follow it. Bodies that want contact reports get one per touching
// pair and step, through their simulated controllers.
#include "physics/dynamics/eCollisionPair.h"

#include "core/cBase.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eConstraintSolver.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedController.h"
#include "world/eGeom.h"
#include "world/eSurface.h"
#include "world/eSurfaceProperty.h"

#include <algorithm>
#include <cmath>

namespace {

// The feature index of a contact that a biped reported: no feature of the
// narrow phase has it.
constexpr uint16_t kExternalFeatureIndex = 0xFFFF;

mVec3 const kZero(0.0f, 0.0f, 0.0f);

mVec3 Negated(mVec3 const& v) { return mVec3(-v.x, -v.y, -v.z); }

// The coefficients of two surfaces: only when both exist and name the same
// existing table, and the table has an entry for their two properties (the
// low 16 bits of each index).
eSurfacePropertyPair const* FindPropertyPair(eSurface const* pA, eSurface const* pB)
{
    if (!pA || !pB)
        return nullptr;
    eSurfacePropertyTable const* pTable = pA->m_propertyTable.Get();
    if (!pTable || pTable != pB->m_propertyTable.Get())
        return nullptr;
    return pTable->GetPair(pA->m_nPropertyIndex & 0xFFFFu, pB->m_nPropertyIndex & 0xFFFFu);
}

// The 32-bit feature key of a contact: the two feature ids, the first in
// the high half.
uint32_t FeatureKey(eCollisionContactInfo::Contact const& contact)
{
    return static_cast<uint32_t>(contact.featureA) << 16 | contact.featureB;
}

// A body's angular velocity in world coordinates; zero for a static side.
mVec3 WorldSpin(eRigidBodyState const* pBody)
{
    mVec3 w = kZero;
    if (pBody)
        w.XformVec(pBody->m_angularVelocity, pBody->m_localToWorld);
    return w;
}

// Wakes the body when it sleeps and a simulated controller drives it.
void WakeIfSimulated(eRigidBodyState* pBody)
{
    if (!pBody || !pBody->HasFlags(eRigidBodyState::FLAG_ASLEEP) || !pBody->HasFlags(eRigidBodyState::FLAG_SIMULATED))
        return;
    auto* pController = dcast<eSimulatedController*>(pBody->m_pController);
    if (!pController || pBody->m_nIndex >= pController->GetSubBodyCount())
        return;
    eSimulatedState& state = pController->GetState(pBody->m_nIndex);
    if (state.m_pBody == pBody)
        state.WakeUp();
}

// A pair touching since its last step keeps its bodies awake together.
void WakeTouchingBodies(eCollisionPair const& pair)
{
    if (!pair.m_pConstraints)
        return;
    WakeIfSimulated(pair.m_pBodyA);
    WakeIfSimulated(pair.m_pBodyB);
}

// The world velocity of a body's point; zero for a static side or a body
// without a controller.
mVec3 PointVelocity(eRigidBodyState const* pBody, mVec3 const& point)
{
    mVec3 v = kZero;
    if (pBody && pBody->m_pController)
        pBody->m_pController->GetVelocity(pBody->m_nIndex, point, &v);
    return v;
}

cBase* GeomOwner(eRigidBodyState const* pBody)
{
    return pBody && pBody->m_pGeom ? pBody->m_pGeom->GetOwner() : nullptr;
}

// One report of the touch to each side that wants reports: the mean point
// on A, the normalised sum of the normals (from A toward B; B gets it
// negated), the relative speed and how squarely it meets the normal.
void ReportContacts(eCollisionPair const& pair, eCollisionContactInfo const& info, int nContacts, eSurface* pSurfaceA,
                    eSurface* pSurfaceB)
{
    eRigidBodyState* const pA = pair.m_pBodyA;
    eRigidBodyState* const pB = pair.m_pBodyB;
    bool const bReportA = pA->HasFlags(eRigidBodyState::FLAG_REPORTS_CONTACTS);
    bool const bReportB = pB && pB->HasFlags(eRigidBodyState::FLAG_REPORTS_CONTACTS);
    if (!bReportA && !bReportB)
        return;
    float const fWeight = 1.0f / static_cast<float>(nContacts);
    mVec3 point = kZero;
    mVec3 normal = kZero;
    for (int i = 0; i < nContacts; ++i) {
        point.AddScaled(info.contacts[i].pointA, fWeight);
        normal.AddScaled(info.contacts[i].normal, 1.0f);
    }
    normal.Normalize();
    mVec3 relative;
    relative.Sub(PointVelocity(pA, point), PointVelocity(pB, point));
    float const fSpeed = std::sqrt(relative.Dot(relative));
    float const fNormalFactor = fSpeed != 0.0f ? std::fabs(relative.Dot(normal)) / fSpeed : 0.0f;
    if (bReportA)
        if (auto* pController = dcast<eSimulatedController*>(pA->m_pController))
            pController->AddContact(point, normal, pB ? GeomOwner(pB) : nullptr, cHandleT<eSurface>(pSurfaceB),
                                    pB ? pB->m_nIndex : 0, fSpeed, fNormalFactor);
    if (bReportB)
        if (auto* pController = dcast<eSimulatedController*>(pB->m_pController))
            pController->AddContact(point, Negated(normal), GeomOwner(pA), cHandleT<eSurface>(pSurfaceA), pA->m_nIndex,
                                    fSpeed, fNormalFactor);
}

} // namespace

bool eCollisionPair::Collide(unsigned short nStamp, eConstraintSolver* pSolver)
{
    if (m_nLastStamp == nStamp)
        return false;
    m_nLastStamp = nStamp;
    if (BodiesSleeping())
        return false;
    WakeTouchingBodies(*this);

    eRigidBodyState* const pA = m_pBodyA;
    eRigidBodyState* const pB = m_pBodyB;
    mOCS const& frameA = pA->m_localToWorld;
    mOCS const& frameB = pB ? pB->m_localToWorld : m_pGeom->GetLocalToWorld();
    eShape const* pOtherShape = pB ? pB->m_pShape : m_pShape;
    int nPartA = 0;
    int nPartB = 0;
    if (pA->HasFlags(eRigidBodyState::FLAG_MESH_SHAPE))
        nPartA = m_nSubShape;
    else if (!pB || pB->HasFlags(eRigidBodyState::FLAG_MESH_SHAPE))
        nPartB = m_nSubShape;

    eCollisionContactInfo info;
    info.separated = false;
    info.count = 0;
    if (!pA->m_pShape->Collide(pOtherShape, nPartA, nPartB, frameA, frameB, &info)) {
        if (info.separated) {
            m_separatingAxis = info.separatingAxis;
            m_nFlags |= FLAG_AXIS_VALID;
        }
        RemoveContacts();
        for (float& fImpulse : m_friction)
            fImpulse = 0.0f;
        return false;
    }
    int const nContacts = std::min<int>(info.count, eCollisionContactInfo::kMaxContacts);
    if (nContacts <= 0)
        return false;

    eSurface* const pSurfaceA = GetBodyASurface();
    eSurface* const pSurfaceB = GetBodyBSurface();
    eSurfacePropertyPair const* pProperties = FindPropertyPair(pSurfaceA, pSurfaceB);
    if (!pProperties)
        return false;
    eSurfacePropertyPair const& properties = *pProperties;

    ReportContacts(*this, info, nContacts, pSurfaceA, pSurfaceB);
    if (HasFlags(FLAG_REPORT_ONLY))
        return false;

    int const nRowsBefore = pSolver->GetRowCount();
    float const fWeight = 1.0f / static_cast<float>(nContacts);
    mVec3 meanA = kZero;
    mVec3 meanB = kZero;
    mVec3 meanNormal = kZero;
    float fMeanDepth = 0.0f;
    // The records of this step's contacts, in contact order; a contact the
    // pool has no record for gets no non-penetration row.
    eCollisionConstraint* records[eCollisionContactInfo::kMaxContacts];
    int nRecords = 0;
    eSolverRow* pFirstNormal = nullptr;
    int nNormalRows = 0;
    for (int i = 0; i < nContacts; ++i) {
        eCollisionContactInfo::Contact const& contact = info.contacts[i];
        meanA.AddScaled(contact.pointA, fWeight);
        meanB.AddScaled(contact.pointB, fWeight);
        meanNormal.AddScaled(contact.normal, fWeight);
        fMeanDepth += contact.depth * fWeight;
        eCollisionConstraint* pRecord = eCollisionConstraint::Allocate();
        if (!pRecord)
            continue;
        pRecord->m_normalImpulse = 0.0f;
        pRecord->m_nFeatureKey = FeatureKey(contact);
        pRecord->m_nFeatureIndex = contact.partKey;
        for (eCollisionConstraint const* pOld = m_pConstraints; pOld; pOld = pOld->m_pNext) {
            if (pOld->m_nFeatureKey == pRecord->m_nFeatureKey && pOld->m_nFeatureIndex == pRecord->m_nFeatureIndex) {
                pRecord->m_normalImpulse = pOld->m_normalImpulse;
                break;
            }
        }
        records[nRecords++] = pRecord;
        // Rows are appended in order, so the normal rows this loop gets
        // are consecutive.
        eSolverRow* pRow = pSolver->AddNonPenetrationConstraint(
            pA, pB, properties, Negated(contact.normal), contact.pointA, contact.pointB, &pRecord->m_normalImpulse);
        if (pRow && !pFirstNormal)
            pFirstNormal = pRow;
        if (pRow)
            ++nNormalRows;
    }
    meanNormal.Normalize();

    // The patch's radius: the mean distance of the contacts from their
    // centre, at least the pair's minimum.
    float fRadius = 0.0f;
    for (int i = 0; i < nContacts; ++i)
        fRadius += info.contacts[i].pointA.Distance(meanA) * fWeight;
    if (!(fRadius > properties.m_fMinContactRadius))
        fRadius = properties.m_fMinContactRadius;

    // Friction rows are bounded by the normal rows; without any (no record,
    // or the solver is full) the patch adds nothing more.
    if (pFirstNormal) {
        mVec3 const pushNormal = Negated(meanNormal);
        pSolver->AddErrorCorrectionConstraint(pA, pB, pushNormal, meanA, meanB, fMeanDepth);

        float fRadiusA = 0.0f;
        float fRadiusB = 0.0f;
        bool bRolls = pA->m_pShape->NeedsRollingFriction(&fRadiusA);
        if (!bRolls && pB)
            bRolls = pB->m_pShape->NeedsRollingFriction(&fRadiusB);
        if (bRolls) {
            // A single contact rolls about the relative spin; two contacts
            // last step give the line they lie on.
            mVec3 axis = kZero;
            if (nContacts == 1)
                axis.Sub(WorldSpin(pA), WorldSpin(pB));
            else if (m_nContactCount == 2)
                axis.Sub(info.contacts[0].pointA, info.contacts[1].pointA);
            if (axis.Normalize() != 0.0f) {
                float fRollRadius = fRadiusA + fRadiusB;
                if (!(fRollRadius > properties.m_fMinContactRadius))
                    fRollRadius = properties.m_fMinContactRadius;
                pSolver->AddRollingFrictionConstraint(pA, pB, properties, axis, meanA, meanB, &m_friction[3],
                                                      fRollRadius, pFirstNormal, nNormalRows);
            }
        }
        pSolver->AddFrictionConstraint(pA, pB, properties, pushNormal, meanA, meanB, &m_friction[0], &m_friction[1],
                                       &m_friction[2], fRadius, pFirstNormal, nNormalRows);
    }

    // The new records replace the old ones; pushed in contact order, the
    // list ends in reverse order.
    RemoveContacts();
    for (int i = 0; i < nRecords; ++i) {
        records[i]->m_pNext = m_pConstraints;
        m_pConstraints = records[i];
        ++m_nContactCount;
    }
    m_nFlags = static_cast<uint16_t>(m_nFlags & ~FLAG_AXIS_VALID);
    return pSolver->GetRowCount() > nRowsBefore;
}

bool eCollisionPair::AddExternalContact(mVec3 const& point, mVec3 const& normal, eConstraintSolver* pSolver)
{
    if (BodiesSleeping())
        return false;
    WakeTouchingBodies(*this);
    eSurfacePropertyPair const* pProperties = FindPropertyPair(GetBodyASurface(), GetBodyBSurface());
    if (!pProperties)
        return false;
    // The record only marks the pair as touching; an empty pool leaves the
    // contact without effect.
    eCollisionConstraint* pRecord = eCollisionConstraint::Allocate();
    if (!pRecord)
        return false;
    pRecord->m_normalImpulse = 0.0f;
    pRecord->m_nFeatureKey = 0;
    pRecord->m_nFeatureIndex = kExternalFeatureIndex;

    int const nRowsBefore = pSolver->GetRowCount();
    mVec3 const pushNormal = Negated(normal);
    eSolverRow* pRow =
        pSolver->AddNonPenetrationConstraint(m_pBodyA, m_pBodyB, *pProperties, pushNormal, point, point, nullptr);
    if (pRow) {
        pSolver->AddErrorCorrectionConstraint(m_pBodyA, m_pBodyB, pushNormal, point, point, 0.0f);
        pSolver->AddFrictionConstraint(m_pBodyA, m_pBodyB, *pProperties, pushNormal, point, point, nullptr, nullptr,
                                       nullptr, 1.0f, pRow, 1);
    }
    pRecord->m_pNext = m_pConstraints;
    m_pConstraints = pRecord;
    ++m_nContactCount;
    return pSolver->GetRowCount() > nRowsBefore;
}
