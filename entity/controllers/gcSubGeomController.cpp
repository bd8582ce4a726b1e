/*
 * Drives an entity's sub-geometries. CreateAndResetInstance fills a slot with the controller class
 * its configuration names and ties it to a geometry; Update then advances that geometry and scales
 * its opacity, and Replicate sends or receives the fade and the class's own state, depending on
 * the visitor's mode. The saved blocks carry no fields, so configuration, geometry and fade have
 * to come from creation, copying or replication. Particle system and curve controllers share
 * gcSubGeomTarget for finding and replicating a target, and the curve controller also turns hits
 * into script events.
 */
#include "entity/controllers/gcSubGeomController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cType.h"
#include "entity/controllers/gcControllerSteps.h"
#include "effects/eGeomCurve.h"
#include "effects/eParticleSystem.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcSubGeomConfigs.h"
#include "entity/gcEntity.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicModel.h"
#include "net/gcReplicationVisitor.h"
#include "render/eNestedBlock.h"
#include "game/gcSurface.h"
#include "script/gcDesiredEventParams.h"
#include "script/gcEvent.h"
#include "world/ePoint.h"

#include <algorithm>

C_TYPE_DEFINE(gcSubGeomController, cBase, .m_nTypeId = 469);
C_TYPE_DEFINE(gcDynamicModelController, gcSubGeomController, .m_nTypeId = 226);
C_TYPE_DEFINE(gcGeomTrailController, gcSubGeomController, .m_nTypeId = 596);
C_TYPE_DEFINE(gcShadowController, gcSubGeomController, .m_nTypeId = 491);
C_TYPE_DEFINE(gcParticleSystemController, gcSubGeomController, .m_nTypeId = 504);
C_TYPE_DEFINE(gcGeomCurveController, gcSubGeomController, .m_nTypeId = 471);

namespace {

constexpr unsigned int kVersion = 1;
// The model's top three geometry flags.
constexpr unsigned int kModelFlagMask = 0xE0;
// Lower bound for a received scale. With 10 fraction bits the smallest positive step is 1/1024,
// about 0.00098, so the bound only replaces zero and negative values.
constexpr float kMinScale = 0.00001f;

// The controller block of class T: the base block, nested.
template <class T>
void WriteNested(T const& controller, cFile& file)
{
    // The base writer opens a block of its own, so each controller is saved as an outer block
    // around an empty inner one.
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { controller.gcSubGeomController::Write(file); });
}

template <class T>
bool ReadNested(T& controller, cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion,
                            [&](cReadBlock&) { return controller.gcSubGeomController::Read(file, pPool); });
}

} // namespace

// The configuration is only referred to, never owned, so it is not deleted here.
gcSubGeomController::~gcSubGeomController() { m_pConfig = nullptr; }

void gcSubGeomController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVersion, [](cWriteBlock&) {});
}

bool gcSubGeomController::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVersion, [](cReadBlock&) { return true; });
}

void gcSubGeomController::CopyController(gcSubGeomController const& source)
{
    // Both pointers are copied as they are: afterwards the two controllers refer to the same
    // configuration and the same geometry.
    m_pConfig = source.m_pConfig;
    m_pGeom = source.m_pGeom;
    m_fOpacity = source.m_fOpacity;
    m_fOpacityTarget = source.m_fOpacityTarget;
    m_fOpacityStep = source.m_fOpacityStep;
    m_opacityGroup = source.m_opacityGroup;
}

void gcSubGeomController::CreateAndResetInstance(cMemPool* pPool, gcEntity* pEntity, gcEntityGeomConfig const* pConfig,
                                                 eDynamicGeom* pGeom, gcSubGeomController** ppSlot)
{
    if (!pConfig) {
        delete *ppSlot;
        *ppSlot = nullptr;
        return;
    }
    // Configurations are compared by address, so two with equal contents still count as different
    // and cause a new controller to be made.
    if (!*ppSlot || (*ppSlot)->m_pConfig != pConfig) {
        delete *ppSlot;
        *ppSlot = nullptr;
        // Each step hands null on to the next: a configuration that is not controllable, names no
        // class, or names one without a creation function ends with an empty slot.
        cType const* const pType = pConfig->m_bControllable ? pConfig->GetControllerType() : nullptr;
        cNewFunc const pNew = pType ? pType->GetNewFunc() : nullptr;
        // The entity becomes the controller's owner, which gcGeomCurveController::Update later
        // passes to events as their Initiator.
        cBase* const pMade = pNew ? pNew(pPool, pEntity) : nullptr;
        *ppSlot = dcast<gcSubGeomController*>(pMade);
        if (!*ppSlot) {
            // An object of an unrelated class is freed here because nothing else holds it; when
            // nothing was made, deleting null does nothing.
            delete pMade;
            return;
        }
        (*ppSlot)->m_pConfig = pConfig;
        (*ppSlot)->m_pGeom = pGeom;
    }
    (*ppSlot)->Reset(pPool, true);
}

void gcSubGeomController::Update(cTimeValue s)
{
    if (!m_pGeom)
        return;
    m_pGeom->Update(s);
    // The fade steps before it is applied: an opacity of 1 with target 0 and step -0.25 already
    // scales the geometry by 0.75 in this frame.
    gcStepFade(m_fOpacity, m_fOpacityTarget, m_fOpacityStep);
    m_pGeom->m_fOpacityScale *= m_fOpacity;
}

void gcSubGeomController::Replicate(gcReplicationVisitor* pVisitor)
{
    uint32_t const nMode = pVisitor->GetMode();
    if (nMode & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = pVisitor->BeginWrite(&m_opacityGroup, s_nOpacityInterval);
        // Without a stream the group is skipped, and EndWrite is not called for it.
        if (!pStream)
            return;
        // The choice below uses the step as it was sent, not the exact one, because the receiver
        // chooses from what it reads. A step of 0.0001 is finer than the 1/1024 resolution; once
        // sent as 0 it must be followed by the current opacity.
        float const fStep = gcWriteClampedFixed(*pStream, m_fOpacityStep, 2, 10, true);
        gcWriteClampedFixed(*pStream, fStep == 0.0f ? m_fOpacity : m_fOpacityTarget, 2, 10, true);
        pVisitor->EndWrite();
    } else if (nMode & gcReplicationVisitor::MODE_READ) {
        cInStream* const pStream = pVisitor->BeginRead(&m_opacityGroup);
        if (!pStream)
            return;
        pStream->Read(m_fOpacityStep, 2, 10, true);
        // With step 0 the value sets the opacity directly. With step -0.25 and value 0 only the
        // target changes, and the receiver goes on fading from its own present opacity.
        pStream->Read(m_fOpacityStep == 0.0f ? m_fOpacity : m_fOpacityTarget, 2, 10, true);
        pVisitor->EndRead();
    }
}

void gcDynamicModelController::Write(cFile& file) const { WriteNested(*this, file); }

bool gcDynamicModelController::Read(cFile& file, cMemPool* pPool) { return ReadNested(*this, file, pPool); }

void gcDynamicModelController::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcDynamicModelController const*>(pSource);
    if (!pOther || pOther == this)
        return;
    CopyController(*pOther);
    m_modelGroup = pOther->m_modelGroup;
}

void gcDynamicModelController::Replicate(gcReplicationVisitor* pVisitor)
{
    // The base group comes first both when writing and when reading, so the two sides go through
    // the groups in the same order.
    gcSubGeomController::Replicate(pVisitor);
    auto* const pModel = dcast<eDynamicModel*>(m_pGeom);
    if (!pModel)
        return;
    uint32_t const nMode = pVisitor->GetMode();
    if (nMode & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = pVisitor->BeginWrite(&m_modelGroup, 1);
        if (!pStream)
            return;
        // Flags 0x25 give 0x20 here, so a 1 bit, the flags and the scale are sent; flags 0x1F give
        // 0, and a single 0 bit is all that goes out.
        unsigned int const nFlags = pModel->m_nGeomFlags & kModelFlagMask;
        pStream->Write(nFlags != 0 ? 1u : 0u, 1, false);
        if (nFlags != 0) {
            pStream->Write(nFlags, 8, false);
            gcWriteClampedFixed(*pStream, pModel->m_fScale, 11, 10, true);
        }
        pVisitor->EndWrite();
    } else if (nMode & gcReplicationVisitor::MODE_READ) {
        cInStream* const pStream = pVisitor->BeginRead(&m_modelGroup);
        if (!pStream)
            return;
        unsigned int nAny = 0;
        pStream->Read(nAny, 1, false);
        if (nAny) {
            unsigned int nFlags = 0;
            float fScale = 1.0f;
            pStream->Read(nFlags, 8, false);
            pStream->Read(fScale, 11, 10, true);
            // Received flags replace only the top three bits: a local 0x85 and a received 0x60
            // give 0x05 | 0x60 = 0x65.
            pModel->m_nGeomFlags =
                static_cast<uint8_t>((pModel->m_nGeomFlags & ~kModelFlagMask) | (nFlags & kModelFlagMask));
            pModel->m_fScale = std::max(fScale, kMinScale);
        }
        pVisitor->EndRead();
    }
}

void gcGeomTrailController::Write(cFile& file) const { WriteNested(*this, file); }

bool gcGeomTrailController::Read(cFile& file, cMemPool* pPool) { return ReadNested(*this, file, pPool); }

void gcGeomTrailController::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcGeomTrailController const*>(pSource); pOther && pOther != this)
        CopyController(*pOther);
}

void gcShadowController::Write(cFile& file) const { WriteNested(*this, file); }

bool gcShadowController::Read(cFile& file, cMemPool* pPool) { return ReadNested(*this, file, pPool); }

void gcShadowController::AssignCopy(cBase const* pSource)
{
    if (auto const* pOther = dcast<gcShadowController const*>(pSource); pOther && pOther != this)
        CopyController(*pOther);
}

// The handle is resolved anew on each call, so a target that has gone is noticed. On false, pFrame
// is left untouched.
bool gcSubGeomTarget::GetTargetFrame(mOCS* pFrame) const
{
    if (m_nTargetMode == MODE_POINT) {
        ePoint const* const pPoint = m_targetPoint.Get();
        if (!pPoint)
            return false;
        *pFrame = pPoint->m_frame;
        return true;
    }
    if (m_nTargetMode == MODE_NODE) {
        gcEntity const* const pEntity = m_targetEntity.Get();
        if (!pEntity)
            return false;
        pEntity->GetModel().GetSubObjectToWorld(m_nTargetNode, pFrame);
        return true;
    }
    return false;
}

void gcSubGeomTarget::ReplicateTarget(gcReplicationVisitor* pVisitor)
{
    uint32_t const nMode = pVisitor->GetMode();
    if (nMode & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = pVisitor->BeginWrite(&m_targetGroup, 1);
        if (!pStream)
            return;
        // Modes 2 and 3 also fit in the two bits but are followed by no data. The reader branches
        // on the same mode values, so a mode that gains data here must gain it there too.
        pStream->Write(static_cast<unsigned int>(m_nTargetMode) & 3u, 2, false);
        if (m_nTargetMode == MODE_NODE) {
            // Eight signed bits hold -128 to 127, and a node index has to lie in that range to
            // arrive unchanged.
            pStream->Write(static_cast<int>(m_nTargetNode), 8, false);
            m_targetEntity.Write(*pStream);
        } else if (m_nTargetMode == MODE_POINT) {
            m_targetPoint.Write(*pStream);
        }
        pVisitor->EndWrite();
    } else if (nMode & gcReplicationVisitor::MODE_READ) {
        cInStream* const pStream = pVisitor->BeginRead(&m_targetGroup);
        if (!pStream)
            return;
        unsigned int nTargetMode = 0;
        pStream->Read(nTargetMode, 2, false);
        m_nTargetMode = static_cast<uint16_t>(nTargetMode);
        if (m_nTargetMode == MODE_NODE) {
            // A signed variable is read so that -1, the model itself, arrives as -1 and not as
            // 255.
            int nNode = -1;
            pStream->Read(nNode, 8, false);
            m_nTargetNode = static_cast<int16_t>(nNode);
            m_targetEntity.Read(*pStream);
        } else if (m_nTargetMode == MODE_POINT) {
            m_targetPoint.Read(*pStream);
        }
        pVisitor->EndRead();
    }
}

void gcParticleSystemController::Write(cFile& file) const { WriteNested(*this, file); }

bool gcParticleSystemController::Read(cFile& file, cMemPool* pPool) { return ReadNested(*this, file, pPool); }

void gcParticleSystemController::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcParticleSystemController const*>(pSource);
    if (!pOther || pOther == this)
        return;
    CopyController(*pOther);
    // Assigns only the gcSubGeomTarget part of the object, including its replication group; the
    // fields of the controller base were copied just before.
    CopyTarget(*pOther);
}

void gcParticleSystemController::Replicate(gcReplicationVisitor* pVisitor)
{
    gcSubGeomController::Replicate(pVisitor);
    ReplicateTarget(pVisitor);
}

void gcParticleSystemController::Update(cTimeValue s)
{
    // The system advances before its attractor is moved, so this frame's step still works with the
    // position set earlier.
    gcSubGeomController::Update(s);
    auto* const pSystem = dcast<eParticleSystem*>(m_pGeom);
    mOCS target;
    if (pSystem && GetTargetFrame(&target))
        pSystem->SetAttractorPos(target.position);
}

void gcGeomCurveController::Write(cFile& file) const { WriteNested(*this, file); }

bool gcGeomCurveController::Read(cFile& file, cMemPool* pPool) { return ReadNested(*this, file, pPool); }

void gcGeomCurveController::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcGeomCurveController const*>(pSource);
    if (!pOther || pOther == this)
        return;
    CopyController(*pOther);
    CopyTarget(*pOther);
}

void gcGeomCurveController::Replicate(gcReplicationVisitor* pVisitor)
{
    gcSubGeomController::Replicate(pVisitor);
    ReplicateTarget(pVisitor);
}

void gcGeomCurveController::Update(cTimeValue s)
{
    auto* const pCurve = dcast<eGeomCurve*>(m_pGeom);
    if (!pCurve)
        return;
    eGeomCurve& curve = *pCurve;
    // A node target waits for its entity's first update after a reset,
    // when its model's nodes are placed.
    mOCS target;
    gcEntity const* const pTargetEntity = m_targetEntity.Get();
    bool const bPlaced =
        m_nTargetMode != MODE_NODE || (pTargetEntity && !(pTargetEntity->m_nFlags & gcEntity::FLAG_FIRST_UPDATE_DUE));
    // Neither field is cleared when the target is lost, so the curve goes on ending at the last
    // frame it was given.
    if (bPlaced && GetTargetFrame(&target)) {
        curve.m_endFrame = target;
        curve.m_bTarget = true;
    }

    auto const* const pConfig = dcast<gcGeomCurveConfig const*>(m_pConfig);
    // The settings are cleared on every such frame, so that nothing from an earlier colliding
    // configuration lingers. The curve is still updated, but no hit events run.
    if (!pConfig || !pConfig->m_bCollide) {
        curve.m_bCollide = false;
        curve.m_nRaySteps = 0;
        curve.m_nCollisionMask = 0;
        curve.m_nIgnoreCount = 0;
        gcSubGeomController::Update(s);
        return;
    }
    gcGeomCurveConfig const& config = *pConfig;
    int nIgnored = 0;
    {
        // The selectors resolve in a frame of their own whose Initiator is
        // the curve's entity.
        gcEventParams selectorParams;
        selectorParams.m_pInitiator = GetOwner();
        gcEventStackData selectorData;
        // The scope ends with the enclosing braces, so the hit events further down do not run
        // inside the selectors' frame.
        gcEvent::gcScope const scope(nullptr, &selectorParams, &selectorData);
        // Selectors that find no entity take no place in the list: if the second of three fails,
        // slots 0 and 1 are filled and the count is 2. The bound on nIgnored keeps the writes
        // inside the curve's fixed list.
        for (int i = 0; i < config.m_ignoredEntities.GetSize() && nIgnored < eGeomCurve::kMaxIgnores; ++i)
            if (gcEntity const* const pIgnored = config.m_ignoredEntities[i].Get(true))
                curve.m_ignoreList[nIgnored++] = gcTopGeom(&pIgnored->GetModel());
    }
    curve.m_bCollide = true;
    curve.m_nRaySteps = config.m_nCollisionSegments;
    curve.m_nCollisionMask = config.m_nCollisionMask;
    curve.m_nIgnoreCount = nIgnored;

    if (curve.m_bHit) {
        // The event parameters point at this local copy, so a change made through them does not
        // reach the curve's own hit frame.
        mOCS location = curve.m_hitFrame;
        gcEventParams params;
        params.m_pInitiator = GetOwner();
        // The participant stays null when no geometry was recorded or when the geometry's owner is
        // not an entity.
        params.m_pParticipants[0] = curve.m_pHitGeom ? dcast<gcEntity*>(curve.m_pHitGeom->GetOwner()) : nullptr;
        params.m_pLocation = &location;
        params.m_bHandled = true;
        gcEventStackData stackData;
        if (gcDesiredEventParams const* const pDesired = config.m_eventParams.Get())
            pDesired->Get(&params, &stackData, nullptr, 0);
        // Set after the configured parameters have filled the stack data, so that the collision
        // key replaces whatever they put in the first slot.
        stackData.m_enumParams[0] = config.m_collisionKey;
        if (config.m_bTouchSurfaces)
            if (auto const* const pSurface = dcast<gcSurface const*>(curve.m_hitSurface.Get()))
                pSurface->m_onTouched.Run(&params, stackData);
        config.m_onCollide.Run(&params, stackData);
    }
    // Comes last so that the curve is recomputed with the end frame and collision settings chosen
    // above; a hit it finds now is handled by the next call.
    gcSubGeomController::Update(s);
}
