/*
 * Casts a projector's materials onto the world by a second, private cull inside the projection
 * volume. The template holds the authored volume and the material list; the instance adds no state
 * of its own and leaves saving, reset and update to shared effect helpers. Cull only queues one
 * record for the frame. When that record is drawn, Draw builds the frustum from the template, sets
 * up the projection, collects the world geometry inside the volume and draws it at once, so the
 * template must still be attached at that point.
 */
#include "effects/eProjector.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mFrustum.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "render/eNestedBlock.h"
#include "world/eWorld.h"

namespace {

// Write stamps this number and Read accepts no other, so raising it makes blocks already saved
// with the old number unreadable unless Read is taught both.
constexpr unsigned int kTemplateVersion = 1;
// The private queue of the projection pass.
constexpr unsigned short kProjectorQueueMask = 0x84;

} // namespace

C_TYPE_DEFINE(eProjectorTemplate, eDynamicGeomTemplate, .m_nTypeId = 89);
C_TYPE_DEFINE(eProjector, eDynamicGeom, .m_nTypeId = 88);

// ---------------------------------------------------------------------------
// The template

eProjectorTemplate::eProjectorTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) { m_fFadeDistance = 20.0f; }

eProjectorTemplate::~eProjectorTemplate() { m_materials.RemoveAll(); }

void eProjectorTemplate::Write(cFile& file) const
{
    // The parent writes through the same file inside the callback, so its block lies within this
    // one, ahead of the fields. Read consumes everything in this order; the two must change
    // together.
    eWriteNestedBlock(file, kTemplateVersion, [&](cWriteBlock& block) {
        eDynamicGeomTemplate::Write(file);
        eWriteEffectMaterials(block, m_materials);
        block.Write(m_bOrthographic);
        block.Write(m_fFieldOfView);
        block.Write(m_fWidth);
        block.Write(m_fHeight);
        block.Write(m_fNear);
        block.Write(m_fFar);
    });
}

bool eProjectorTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kTemplateVersion, [&](cReadBlock& block) {
        // A failure here returns before the projection fields are touched, so they keep their
        // earlier values.
        if (!eDynamicGeomTemplate::Read(file, pPool) || !eReadEffectMaterials(block, &m_materials, pPool))
            return false;
        // Counted after the materials, so the comparison at the end covers just the six reads
        // below. The fields are assigned as they are read; a false result can therefore leave some
        // of them changed.
        uint32_t const nFailures = file.GetFailureCount();
        unsigned char nOrtho = 0;
        block.Read(nOrtho);
        m_bOrthographic = nOrtho != 0;
        for (float* pValue : {&m_fFieldOfView, &m_fWidth, &m_fHeight, &m_fNear, &m_fFar})
            block.Read(*pValue);
        return file.GetFailureCount() == nFailures;
    });
}

void eProjectorTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eProjectorTemplate const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeomTemplate::operator=(*pFrom);
    eCopyEffectMaterials(&m_materials, pFrom->m_materials);
    m_bOrthographic = pFrom->m_bOrthographic;
    m_fFieldOfView = pFrom->m_fFieldOfView;
    m_fNear = pFrom->m_fNear;
    m_fFar = pFrom->m_fFar;
    m_fWidth = pFrom->m_fWidth;
    m_fHeight = pFrom->m_fHeight;
}

void eProjectorTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    eDynamicGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    eVisitEffectMaterials(m_materials, nMask, this, pVisitor, pData, nFlags);
}

cType const* eProjectorTemplate::GetInstanceType() const { return eProjector::Type(); }

void eProjectorTemplate::MakeFrustum(mFrustum* pFrustum) const
{
    // Each shape ignores the other's settings. A width of 2 and a height of 1 give -1 to 1 across
    // and 0.5 down to -0.5, while a perspective volume uses one angle for both directions.
    if (m_bOrthographic)
        pFrustum->SetOrtho(m_fNear, m_fFar, -m_fWidth / 2.0f, m_fWidth / 2.0f, m_fHeight / 2.0f, -m_fHeight / 2.0f);
    else
        pFrustum->SetFOV(m_fFieldOfView, m_fFieldOfView, m_fNear, m_fFar);
}

// ---------------------------------------------------------------------------
// The projector

eProjector::~eProjector() = default;

eProjectorTemplate* eProjector::GetProjectorTemplate() const
{
    return dcast<eProjectorTemplate*>(static_cast<cBase*>(m_pTemplate));
}

void eProjector::Write(cFile& file) const { eWriteEffectGeom(file, *this); }

bool eProjector::Read(cFile& file, cMemPool* pPool) { return eReadEffectGeom(file, pPool, *this); }

void eProjector::Reset(cMemPool*, bool)
{
    // The address of the far distance is passed rather than its value, so that null can stand for
    // a missing template.
    auto const* pTemplate = GetProjectorTemplate();
    eResetEffectGeom(*this, pTemplate ? &pTemplate->m_fFar : nullptr);
}

void eProjector::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eProjector const*>(pSource);
    if (pFrom && pFrom != this)
        eDynamicGeom::operator=(*pFrom);
}

void eProjector::Update(cTimeValue) { eUpdateEffectGeom(*this); }

void eProjector::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                      int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    if (eEffectCullGate(*this, kEffectRenderProjector, nCullId, pBins, nNumOverrides, pOverrides))
        eEffectCullAdd(*this, kEffectKeyFlags, camera, pBins, fOpacity);
}

void eProjector::Draw(eDrawInfo const& info) const
{
    eProjectorTemplate const* pTemplate = GetProjectorTemplate();
    // The test for an empty list also protects the cull below, which takes the address of element
    // 0.
    if (!pTemplate || !info.m_pCamera || pTemplate->m_materials.GetSize() == 0)
        return;
    mFrustum frustum;
    pTemplate->MakeFrustum(&frustum);
    eSetUpProjection(*info.m_pCamera, m_localToWorld, frustum, pTemplate->m_bOrthographic, pTemplate->m_fNear,
                     pTemplate->m_fFar);
    // The projection set-up took the local volume and the frame separately, but the world is
    // culled in world space, so the volume is transformed here.
    mFrustum world;
    eXformFrustum(frustum, m_localToWorld, &world);
    eCameraBins bins(kProjectorQueueMask, nullptr);
    if (m_pWorld) {
        if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
            const_cast<eProjector*>(this)->UpdateLocalToWorld();
        // The record's camera itself: fog stays as the camera has it.
        m_pWorld->Cull(*info.m_pCamera, world, m_localToWorld.position, &bins, pTemplate->m_materials.GetSize(),
                       &pTemplate->m_materials[0], m_fOpacityScale);
    }
    // The queue is local to this method, so its records have to be drawn before it returns.
    // Without a world it is simply empty.
    bins.Draw(true);
}
