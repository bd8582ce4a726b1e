/*
 * Lights the world by drawing nearby geometry again with the light's own materials. The template
 * holds the radius and those materials; the light reaches them through GetLightTemplate and hands
 * storing, resetting, updating and queueing to the shared effect helpers. Its real work is in
 * Draw, which sets the point light, culls the world against a cube around it into a private queue
 * and draws that queue before returning.
 */
#include "effects/eDynamicLight.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mFrustum.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "render/eNestedBlock.h"
#include "world/eWorld.h"

namespace {

constexpr unsigned int kTemplateVersion = 1;
// The private queue of the light pass.
constexpr unsigned short kLightQueueMask = 0x91;

} // namespace

C_TYPE_DEFINE(eDynamicLightTemplate, eDynamicGeomTemplate, .m_nTypeId = 91);
C_TYPE_DEFINE(eDynamicLight, eDynamicGeom, .m_nTypeId = 90);

// ---------------------------------------------------------------------------
// The template

eDynamicLightTemplate::eDynamicLightTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) { m_fFadeDistance = 50.0f; }

eDynamicLightTemplate::~eDynamicLightTemplate() { m_materials.RemoveAll(); }

void eDynamicLightTemplate::Write(cFile& file) const
{
    // The order is base block, materials, radius, and Read must take them back in the same order.
    eWriteNestedBlock(file, kTemplateVersion, [&](cWriteBlock& block) {
        eDynamicGeomTemplate::Write(file);
        eWriteEffectMaterials(block, m_materials);
        block.Write(m_fRadius);
    });
}

bool eDynamicLightTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kTemplateVersion, [&](cReadBlock& block) {
        if (!eDynamicGeomTemplate::Read(file, pPool) || !eReadEffectMaterials(block, &m_materials, pPool))
            return false;
        // The count is taken just before the radius is read, so only a failure of that read is
        // detected here; failures in the base or the materials have already returned false above.
        uint32_t const nFailures = file.GetFailureCount();
        block.Read(m_fRadius);
        return file.GetFailureCount() == nFailures;
    });
}

void eDynamicLightTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eDynamicLightTemplate const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeomTemplate::operator=(*pFrom);
    eCopyEffectMaterials(&m_materials, pFrom->m_materials);
    m_fRadius = pFrom->m_fRadius;
}

void eDynamicLightTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                            void* pData, unsigned int nFlags)
{
    eDynamicGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    eVisitEffectMaterials(m_materials, nMask, this, pVisitor, pData, nFlags);
}

cType const* eDynamicLightTemplate::GetInstanceType() const { return eDynamicLight::Type(); }

// ---------------------------------------------------------------------------
// The light

eDynamicLight::~eDynamicLight() = default;

// Gives null when the template is of another class, so callers test the result before using it.
eDynamicLightTemplate* eDynamicLight::GetLightTemplate() const
{
    return dcast<eDynamicLightTemplate*>(static_cast<cBase*>(m_pTemplate));
}

void eDynamicLight::Write(cFile& file) const { eWriteEffectGeom(file, *this); }

bool eDynamicLight::Read(cFile& file, cMemPool* pPool) { return eReadEffectGeom(file, pPool, *this); }

void eDynamicLight::Reset(cMemPool*, bool)
{
    auto const* pTemplate = GetLightTemplate();
    // Without a light template the helper is given a null radius pointer.
    eResetEffectGeom(*this, pTemplate ? &pTemplate->m_fRadius : nullptr);
}

void eDynamicLight::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eDynamicLight const*>(pSource);
    if (pFrom && pFrom != this)
        eDynamicGeom::operator=(*pFrom);
}

void eDynamicLight::Update(cTimeValue) { eUpdateEffectGeom(*this); }

void eDynamicLight::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                         int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    if (eEffectCullGate(*this, kEffectRenderLight, nCullId, pBins, nNumOverrides, pOverrides))
        eEffectCullAdd(*this, kEffectKeyFlags, camera, pBins, fOpacity);
}

void eDynamicLight::Draw(eDrawInfo const& info) const
{
    eDynamicLightTemplate const* pTemplate = GetLightTemplate();
    // The test for an empty material array also protects the &m_materials[0] taken below.
    if (!pTemplate || !info.m_pCamera || pTemplate->m_materials.GetSize() == 0)
        return;
    float const r = pTemplate->m_fRadius;
    mFrustum cube;
    // A box in the light's own space that encloses the sphere of the template's radius: a radius
    // of 10 spans -10 to 10 on each axis.
    cube.SetOrtho(-r, r, -r, r, r, -r);
    // The pass is drawn without fog; the private queue's records point at
    // this copy, so it lives until the queue is drawn.
    eCamera camera = *info.m_pCamera;
    camera.m_nFlags &= ~eCamera::FLAG_FOG;
    eVideoPlatform::SetPointLight(m_localToWorld.position, GetRadius(), eColor(0xFFFFFFFFu));
    mFrustum world;
    eXformFrustum(cube, m_localToWorld, &world);
    eCameraBins bins(kLightQueueMask, nullptr);
    if (m_pWorld) {
        if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
            const_cast<eDynamicLight*>(this)->UpdateLocalToWorld();
        // The template's materials go in as overrides, so what is found is queued with them.
        // Geometry that refuses overrides, as eDecalSystem::Cull does, adds nothing to this pass.
        m_pWorld->Cull(camera, world, m_localToWorld.position, &bins, pTemplate->m_materials.GetSize(),
                       &pTemplate->m_materials[0], info.m_fOpacity);
    }
    // The queue, the camera copy and the override pass all end with this call, so drawing cannot
    // be put off until after Draw returns. Without a world the queue is empty.
    bins.Draw(true);
}
