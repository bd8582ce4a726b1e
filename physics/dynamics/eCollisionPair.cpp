#include "physics/dynamics/eCollisionPair.h"

#include "core/cAssert.h"
#include "core/cBase.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "world/eGeom.h"
#include "world/eSurface.h"

eCollisionConstraint* eCollisionConstraint::s_pConstraint = nullptr;
eCollisionConstraint* eCollisionConstraint::s_pFirstFree = nullptr;

namespace {

// A surface's sensor bit: bit 0 of its second flag word. Bodies without the
// sensor-contact flag pass through such surfaces.
constexpr uint32_t kSensorBit = eSurface::FLAG_PASS_THROUGH;

bool IsSensor(eSurface const* pSurface) { return (pSurface->m_nFlags & kSensorBit) != 0; }

uint32_t CollisionBits(eSurface const* pSurface) { return static_cast<unsigned int>(pSurface->m_collisionMask); }

// The surface of the triangle list nList of a mesh shape, as the owning
// geometry names it; null when the list or the geometry is missing.
eSurface* MeshListSurface(eGeom const* pGeom, eShape const* pShape, int nList)
{
    auto const* pMesh = dcast<eMeshShape const*>(pShape);
    eMeshShapeTriList const* pList = pMesh ? pMesh->GetTriList(nList) : nullptr;
    if (!pGeom || !pList)
        return nullptr;
    return pGeom->GetSurface(pList->surface);
}

// A body's surface in this pair: per triangle list for a mesh-shaped body,
// else its own handle (a stale handle gives none).
eSurface* BodySurface(eRigidBodyState const* pBody, int nSubShape)
{
    if (pBody->HasFlags(eRigidBodyState::FLAG_MESH_SHAPE))
        return MeshListSurface(pBody->m_pGeom, pBody->m_pShape, nSubShape);
    return pBody->m_surface.Get();
}

bool IsDriven(eRigidBodyState const* pBody)
{
    return pBody->HasFlags(eRigidBodyState::FLAG_SIMULATED | eRigidBodyState::FLAG_CHARACTER);
}

// Whether bit nIndex of a same-model mask is set; indices past the mask's
// width name no bit.
bool HasIndexBit(uint32_t nMask, unsigned int nIndex) { return nIndex < 32 && (nMask >> nIndex & 1u) != 0; }

// The three pointers of the key order as the host lays objects out anew
// every run: geometries (and bodies through their geometry) by serial,
// bodies of one geometry by their place in its array of body states, which
// is their address order.
int CompareGeoms(eGeom const* a, eGeom const* b)
{
    uint32_t const na = a ? a->GetSerial() : 0;
    uint32_t const nb = b ? b->GetSerial() : 0;
    if (na != nb)
        return na < nb ? -1 : 1;
    uintptr_t const pa = reinterpret_cast<uintptr_t>(a);
    uintptr_t const pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Collision constraints

void eCollisionConstraint::InitPool(eCollisionConstraint* pRecords, int nCount)
{
    s_pConstraint = pRecords;
    s_pFirstFree = nullptr;
    if (!pRecords)
        return;
    // Each record links to the one before it; the last is the head, so the
    // first records taken are the last in the array.
    for (int i = 0; i < nCount; ++i) {
        pRecords[i] = eCollisionConstraint{s_pFirstFree, 0.0f, 0, 0};
        s_pFirstFree = &pRecords[i];
    }
}

eCollisionConstraint* eCollisionConstraint::Allocate()
{
    eCollisionConstraint* pRecord = s_pFirstFree;
    if (pRecord) {
        s_pFirstFree = pRecord->m_pNext;
        pRecord->m_pNext = nullptr;
    }
    return pRecord;
}

void eCollisionConstraint::Free(eCollisionConstraint* pRecord)
{
    cAssert(pRecord != nullptr);
    pRecord->m_pNext = s_pFirstFree;
    s_pFirstFree = pRecord;
}

// ---------------------------------------------------------------------------
// Pairs

eCollisionPair::eCollisionPair()
    : m_separatingAxis(0.0f, 0.0f, 0.0f), m_pBodyA(nullptr), m_pBodyB(nullptr), m_pGeom(nullptr), m_pShape(nullptr),
      m_pRingNext(nullptr), m_pRingPrev(nullptr), m_pANext(nullptr), m_pAPrev(nullptr), m_pBNext(nullptr),
      m_pBPrev(nullptr), m_nSubShape(0), m_nFlags(0), m_nContactCount(0), m_nLastStamp(0),
      m_pConstraints(nullptr), m_friction{0.0f, 0.0f, 0.0f, 0.0f}
{
}

eSurface* eCollisionPair::GetBodyASurface() const { return BodySurface(m_pBodyA, m_nSubShape); }

eSurface* eCollisionPair::GetBodyBSurface() const
{
    if (m_pBodyB)
        return BodySurface(m_pBodyB, m_nSubShape);
    if (dcast<eMeshShape const*>(m_pShape))
        return MeshListSurface(m_pGeom, m_pShape, m_nSubShape);
    if (auto const* pHeightmap = dcast<eHeightmapShape const*>(m_pShape))
        return const_cast<eSurface*>(pHeightmap->GetTileSurface(m_nSubShape));
    return nullptr;
}

bool eCollisionPair::HasMeshShape() const
{
    cAssert(m_pBodyB != nullptr);
    if (!m_pBodyA->HasFlags(eRigidBodyState::FLAG_SIMULATED) && !m_pBodyB->HasFlags(eRigidBodyState::FLAG_SIMULATED))
        return false;
    return m_pBodyA->HasFlags(eRigidBodyState::FLAG_MESH_SHAPE) || m_pBodyB->HasFlags(eRigidBodyState::FLAG_MESH_SHAPE);
}

bool eCollisionPair::CanCollide()
{
    eRigidBodyState const* pA = m_pBodyA;
    eRigidBodyState const* pB = m_pBodyB;
    bool const bSensorA = pA->HasFlags(eRigidBodyState::FLAG_SENSOR_CONTACT);
    if (!pB) {
        if (!pA->HasFlags(eRigidBodyState::FLAG_SIMULATED))
            return false;
        eSurface const* pSurfaceA = BodySurface(pA, m_nSubShape);
        eSurface const* pOther = GetBodyBSurface();
        if (!pSurfaceA || !pOther)
            return false;
        if ((pA->m_nCollisionMask & CollisionBits(pOther)) == 0)
            return false;
        if (IsSensor(pOther)) {
            if (!bSensorA)
                return false;
            m_nFlags |= FLAG_REPORT_ONLY;
        }
        return true;
    }

    if (!pA->HasFlags(eRigidBodyState::FLAG_SIMULATED) && !pB->HasFlags(eRigidBodyState::FLAG_SIMULATED))
        return false;
    eSurface const* pSurfaceA = BodySurface(pA, m_nSubShape);
    eSurface const* pSurfaceB = BodySurface(pB, m_nSubShape);
    if (!pSurfaceA || !pSurfaceB)
        return false;
    bool const bSensorB = pB->HasFlags(eRigidBodyState::FLAG_SENSOR_CONTACT);
    // A keyframed body goes where its animation takes it: its own mask
    // filters nothing.
    if (IsDriven(pA) && (pA->m_nCollisionMask & CollisionBits(pSurfaceB)) == 0)
        return false;
    if (IsDriven(pB)) {
        if ((pB->m_nCollisionMask & CollisionBits(pSurfaceA)) == 0)
            return false;
        if (IsSensor(pSurfaceA) && !bSensorB)
            return false;
    }
    if (IsSensor(pSurfaceB) && !bSensorA)
        return false;
    if ((bSensorA && IsSensor(pSurfaceB)) || (bSensorB && IsSensor(pSurfaceA)))
        m_nFlags |= FLAG_REPORT_ONLY;
    if (pA->m_pGeom == pB->m_pGeom &&
        (!HasIndexBit(pA->m_nSameModelMask, pB->m_nIndex) || !HasIndexBit(pB->m_nSameModelMask, pA->m_nIndex)))
        return false;
    return true;
}

bool eCollisionPair::BodiesSleeping() const
{
    return m_pBodyA->HasFlags(eRigidBodyState::FLAG_ASLEEP) &&
        (!m_pBodyB || m_pBodyB->HasFlags(eRigidBodyState::FLAG_ASLEEP));
}

bool eCollisionPair::IsDisjoint() const
{
    if (BodiesSleeping())
        return true;
    if (!HasFlags(FLAG_AXIS_VALID) || !m_pBodyB || !m_pBodyA->m_pShape || !m_pBodyB->m_pShape)
        return false;
    float a0, a1, b0, b1;
    m_pBodyA->m_pShape->GetProjectedMinMax(m_separatingAxis, m_pBodyA->m_localToWorld, &a0, &a1);
    m_pBodyB->m_pShape->GetProjectedMinMax(m_separatingAxis, m_pBodyB->m_localToWorld, &b0, &b1);
    float const h = 0.5f * (a1 - a0);
    float const m = 0.5f * (a0 + a1);
    return b0 - h - m > 0.0f || b1 + h - m < 0.0f;
}

void eCollisionPair::RemoveContacts()
{
    while (eCollisionConstraint* pRecord = m_pConstraints) {
        m_pConstraints = pRecord->m_pNext;
        eCollisionConstraint::Free(pRecord);
    }
    m_nContactCount = 0;
}

int eCollisionPair::CompareBodies(eRigidBodyState const* pX, eRigidBodyState const* pY)
{
    if (pX == pY)
        return 0;
    if (!pX || !pY)
        return pX ? 1 : -1;
    if (int const k = CompareGeoms(pX->m_pGeom, pY->m_pGeom))
        return k;
    return reinterpret_cast<uintptr_t>(pX) < reinterpret_cast<uintptr_t>(pY) ? -1 : 1;
}

template <>
int cRedBlackTreeCompare::Compare<eCollisionPair>(eCollisionPair const& a, eCollisionPair const& b)
{
    if (int const k = eCollisionPair::CompareBodies(a.m_pBodyA, b.m_pBodyA))
        return k;
    if (int const k = eCollisionPair::CompareBodies(a.m_pBodyB, b.m_pBodyB))
        return k;
    if (int const k = CompareGeoms(a.m_pGeom, b.m_pGeom))
        return k;
    if (a.m_nSubShape != b.m_nSubShape)
        return a.m_nSubShape < b.m_nSubShape ? -1 : 1;
    return 0;
}
