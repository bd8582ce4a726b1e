/*
 * Runs three script actions on the world: switching a portal, changing a physics setting and
 * stamping a decal. Each type has a field table, a form that carries its versions and an entry in
 * the class list. Evaluate resolves its references when it is called, so a missing portal, map or
 * physics world just leaves that step out, and GetText adds the action's script text to the
 * buffer.
 */
#include "actions/gcDoPortalActivate.h"

#include "effects/eDecalSystem.h"
#include "game/gcMap.h"
#include "math/mOCS.h"
#include "physics/dynamics/ePhysics.h"
#include "script/gcEvent.h"
#include "world/ePortal.h"

#include <cmath>

C_TYPE_DEFINE(gcDoPortalActivate, gcAction, .m_nTypeId = 550);
C_TYPE_DEFINE(gcDoPhysicsOp, gcAction, .m_nTypeId = 612);
C_TYPE_DEFINE(gcDoDecalSpawn, gcAction, .m_nTypeId = 165);

namespace {

using Portal = gcDoPortalActivate;
using Physics = gcDoPhysicsOp;
using Decal = gcDoDecalSpawn;

// The order here is the order in the block, which differs from the order of the members in the
// class.
constexpr gcActionField<Portal> s_portalFields[] = {gcField<&Portal::m_bActivate>(), gcField<&Portal::m_portal>()};
constexpr gcActionField<Physics> s_physicsFields[] = {gcField<&Physics::m_nOp>(), gcField<&Physics::m_value>()};
constexpr gcActionField<Decal> s_decalFields[] = {
    gcField<&Decal::m_bRandomSpin>(),
    gcField<&Decal::m_fSize>(),
    gcField<&Decal::m_material>(),
    gcField<&Decal::m_angle>(),
};

} // namespace

gcActionForm<gcDoPortalActivate> const gcDoPortalActivate::s_form{1, 1, 1, s_portalFields};
gcActionForm<gcDoPhysicsOp> const gcDoPhysicsOp::s_form{1, 1, 1, s_physicsFields};
gcActionForm<gcDoDecalSpawn> const gcDoDecalSpawn::s_form{3, 3, 3, s_decalFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Portal>("gcDoPortalActivate"),
    gcActionClassOf<Physics>("gcDoPhysicsOp"),
    gcActionClassOf<Decal>("gcDoDecalSpawn"),
};
// Objects in one file are initialised in order of definition, so the class list must stand above
// the registrar that takes it.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

float gcDoPortalActivate::Evaluate() const
{
    if (ePortal* const pPortal = m_portal.Get(true))
        pPortal->Activate(m_bActivate);
    return 1.0f;
}

void gcDoPortalActivate::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "%sctivatePortal( ", m_bActivate ? "A" : "Dea");
    gcAppendReferenceText(pBuffer, m_portal);
    AppendText(pBuffer, " )");
}

float gcDoPhysicsOp::Evaluate() const
{
    if (m_nOp < SetSubsteps || m_nOp > SetGravity)
        return 1.0f;
    float const fValue = m_value.Evaluate();
    ePhysics* const pPhysics = ePhysics::Get();
    if (m_nOp == SetGravity) {
        if (gcMap* const pMap = gcMap::Get())
            pMap->m_gravity = mVec3{0.0f, 0.0f, fValue};
        // The map keeps the signed vector, the physics world only its size: -9.8 gives (0, 0,
        // -9.8) and 9.8.
        if (pPhysics)
            pPhysics->SetGravity(std::fabs(fValue));
        return 1.0f;
    }
    if (!pPhysics)
        return 1.0f;
    // The setters raise counts below 1 to 1.
    int const nCount = cTruncSatNaNMin<int>(fValue);
    switch (m_nOp) {
    case SetSubsteps: pPhysics->SetSubstepCount(nCount); break;
    case SetSolverIterations: pPhysics->SetIterationLimit(nCount); break;
    // Only SetIterationCount arrives here, as the range test and the gravity branch have dealt
    // with the rest.
    default: pPhysics->SetSpareCount(nCount); break;
    }
    return 1.0f;
}

void gcDoPhysicsOp::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "Physics.?\?\?( ");
    gcAppendValueText(pBuffer, m_value);
    AppendText(pBuffer, " )");
}

float gcDoDecalSpawn::Evaluate() const
{
    gcEventParams const* const pParams = gcEvent::GetCurParams();
    if (!pParams || !pParams->m_pLocation)
        return 0.0f;
    if (gcMap* const pMap = gcMap::Get()) {
        // The angle is evaluated even when the map has no decal system or the spin is random.
        float const fAngle = m_angle.Evaluate();
        if (pMap->m_pDecalSystem)
            pMap->m_pDecalSystem->SpawnDecal(*pParams->m_pLocation, m_fSize, m_bRandomSpin, fAngle, m_material);
    }
    return 1.0f;
}

void gcDoDecalSpawn::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "DecalSpawn( %s )", m_material.Get() ? m_material.GetName() : "<none>");
}
