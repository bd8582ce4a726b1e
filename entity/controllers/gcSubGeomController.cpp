#include "entity/controllers/gcSubGeomController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cType.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/gcEntity.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicModel.h"
#include "net/gcReplicationVisitor.h"
#include "render/eNestedBlock.h"

#include <algorithm>

C_TYPE_DEFINE(gcSubGeomController, cBase, .m_nTypeId = 469);
C_TYPE_DEFINE(gcDynamicModelController, gcSubGeomController, .m_nTypeId = 226);
C_TYPE_DEFINE(gcGeomTrailController, gcSubGeomController, .m_nTypeId = 596);
C_TYPE_DEFINE(gcShadowController, gcSubGeomController, .m_nTypeId = 491);

namespace {

constexpr unsigned int kVersion = 1;
// The model's top three geometry flags.
constexpr unsigned int kModelFlagMask = 0xE0;
constexpr float kMinScale = 0.00001f;

// The controller block of class T: the base block, nested.
template <class T>
void WriteNested(T const& controller, cFile& file)
{
    eWriteNestedBlock(file, kVersion, [&](cWriteBlock&) { controller.gcSubGeomController::Write(file); });
}

template <class T>
bool ReadNested(T& controller, cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kVersion,
                            [&](cReadBlock&) { return controller.gcSubGeomController::Read(file, pPool); });
}

} // namespace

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
    if (!*ppSlot || (*ppSlot)->m_pConfig != pConfig) {
        delete *ppSlot;
        *ppSlot = nullptr;
        cType const* const pType = pConfig->m_bControllable ? pConfig->GetControllerType() : nullptr;
        cNewFunc const pNew = pType ? pType->GetNewFunc() : nullptr;
        cBase* const pMade = pNew ? pNew(pPool, pEntity) : nullptr;
        *ppSlot = dcast<gcSubGeomController*>(pMade);
        if (!*ppSlot) {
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
    gcStepFade(m_fOpacity, m_fOpacityTarget, m_fOpacityStep);
    m_pGeom->m_fOpacityScale *= m_fOpacity;
}

void gcSubGeomController::Replicate(gcReplicationVisitor* pVisitor)
{
    uint32_t const nMode = pVisitor->GetMode();
    if (nMode & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = pVisitor->BeginWrite(&m_opacityGroup, s_nOpacityInterval);
        if (!pStream)
            return;
        float const fStep = gcWriteClampedFixed(*pStream, m_fOpacityStep, 2, 10, true);
        gcWriteClampedFixed(*pStream, fStep == 0.0f ? m_fOpacity : m_fOpacityTarget, 2, 10, true);
        pVisitor->EndWrite();
    } else if (nMode & gcReplicationVisitor::MODE_READ) {
        cInStream* const pStream = pVisitor->BeginRead(&m_opacityGroup);
        if (!pStream)
            return;
        pStream->Read(m_fOpacityStep, 2, 10, true);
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
    gcSubGeomController::Replicate(pVisitor);
    auto* const pModel = dcast<eDynamicModel*>(m_pGeom);
    if (!pModel)
        return;
    uint32_t const nMode = pVisitor->GetMode();
    if (nMode & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = pVisitor->BeginWrite(&m_modelGroup, 1);
        if (!pStream)
            return;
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
