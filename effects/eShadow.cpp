/*
 * Draws the shadow of the geometry it is attached to, in up to two stages. Cull decides whether
 * that parent may cast at all and queues one record. When the record is drawn, Draw optionally
 * renders the caster into the template's target, then redraws the world geometry inside the
 * projection box with the template's materials. Both stages use the same half-size, so the caster
 * image and the box cover the same square. The settings live in the template; the shadow itself
 * holds nothing beyond its base class.
 */
#include "effects/eShadow.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "math/mFrustum.h"
#include "models/eDynamicModel.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "render/eNestedBlock.h"
#include "render/eRenderTarget.h"
#include "world/eWorld.h"

namespace {

// Used for both writing and the version check on reading, so a change to the field layout needs a
// new number here and a decision about blocks saved with 5.
constexpr unsigned int kTemplateVersion = 5;
// The private queues of the caster and of the receivers.
constexpr unsigned short kCasterQueueMask = 0x01;
constexpr unsigned short kReceiverQueueMask = 0x82;
// Layer bits 9 and 10 set on top of the record's layer: layer 3 unforced.
constexpr uint16_t kShadowLayerBits = 0x600;
// The clip mask the caster is culled with.
constexpr unsigned int kCasterClipMask = 0x40;
// Hidden: culled by its owner, never by an attachment walk.
constexpr unsigned int kHidden = eDynamicGeom::DYN_CULLED_ALONE;

// Goes through a byte so that a stored 2, for example, becomes true instead of an invalid bool
// value.
bool ReadBool(cReadBlock& block)
{
    unsigned char nByte = 0;
    block.Read(nByte);
    return nByte != 0;
}

} // namespace

C_TYPE_DEFINE(eShadowTemplate, eDynamicGeomTemplate, .m_nTypeId = 87);
C_TYPE_DEFINE(eShadow, eDynamicGeom, .m_nTypeId = 86);

// ---------------------------------------------------------------------------
// The template

eShadowTemplate::eShadowTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) { m_fFadeDistance = 20.0f; }

eShadowTemplate::~eShadowTemplate() { m_materials.RemoveAll(); }

void eShadowTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kTemplateVersion, [&](cWriteBlock& block) {
        eDynamicGeomTemplate::Write(file);
        block.Write(m_bRenderToTexture);
        m_renderTarget.Write(block);
        m_casterMaterial.Write(block);
        eWriteEffectMaterials(block, m_materials);
        block.Write(m_fNear);
        block.Write(m_fFar);
        block.Write(m_fSizeFactor);
    });
}

bool eShadowTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kTemplateVersion, [&](cReadBlock& block) {
        if (!eDynamicGeomTemplate::Read(file, pPool))
            return false;
        // Taken after the parent's block, so the two checks below react only to failures among
        // this template's own fields.
        uint32_t const nFailures = file.GetFailureCount();
        // The two single handles are read with the pool found from this object's own address, and
        // with the caller's pool only when there is none. The parent's block and the material list
        // get the caller's pool.
        cMemPool* const pOwnPool = cMemPool::GetPoolFromPtr(this);
        cMemPool* const pHandlePool = pOwnPool ? pOwnPool : pPool;
        m_bRenderToTexture = ReadBool(block);
        // Each handle is emptied before its read, so a record that yields nothing cannot leave the
        // previous target or material in place.
        m_renderTarget = cHandleT<eRenderTarget>();
        m_renderTarget.Read(block, pHandlePool);
        m_casterMaterial = cHandleT<eMaterial>();
        m_casterMaterial.Read(block, pHandlePool);
        // The failure count is checked before the list, because after a failed read its material
        // count could not be relied on. The list and the three floats then keep their earlier
        // values.
        if (file.GetFailureCount() != nFailures || !eReadEffectMaterials(block, &m_materials, pPool))
            return false;
        block.Read(m_fNear);
        block.Read(m_fFar);
        block.Read(m_fSizeFactor);
        return file.GetFailureCount() == nFailures;
    });
}

void eShadowTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eShadowTemplate const*>(pSource);
    // A source of another type and a copy onto itself both leave the template unchanged.
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeomTemplate::operator=(*pFrom);
    m_bRenderToTexture = pFrom->m_bRenderToTexture;
    m_renderTarget = pFrom->m_renderTarget;
    m_casterMaterial = pFrom->m_casterMaterial;
    eCopyEffectMaterials(&m_materials, pFrom->m_materials);
    m_fNear = pFrom->m_fNear;
    m_fFar = pFrom->m_fFar;
    m_fSizeFactor = pFrom->m_fSizeFactor;
}

void eShadowTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    eDynamicGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_renderTarget.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_casterMaterial.Get(), pVisitor, pData, nFlags);
    eVisitEffectMaterials(m_materials, nMask, this, pVisitor, pData, nFlags);
}

cType const* eShadowTemplate::GetInstanceType() const { return eShadow::Type(); }

// ---------------------------------------------------------------------------
// The shadow

eShadow::eShadow(cBase* pOwner) : eDynamicGeom(pOwner) { SetDynamicGeomFlagsOnOff(DYN_POSITION_ONLY, 0); }

eShadow::~eShadow() = default;

eShadowTemplate* eShadow::GetShadowTemplate() const
{
    return dcast<eShadowTemplate*>(static_cast<cBase*>(m_pTemplate));
}

void eShadow::Write(cFile& file) const { eWriteEffectGeom(file, *this); }

bool eShadow::Read(cFile& file, cMemPool* pPool) { return eReadEffectGeom(file, pPool, *this); }

void eShadow::Reset(cMemPool*, bool)
{
    auto const* pTemplate = GetShadowTemplate();
    eResetEffectGeom(*this, pTemplate ? &pTemplate->m_fFar : nullptr);
}

void eShadow::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eShadow const*>(pSource);
    if (pFrom && pFrom != this)
        eDynamicGeom::operator=(*pFrom);
}

void eShadow::Update(cTimeValue) { eUpdateEffectGeom(*this); }

void eShadow::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                   int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    if (!eEffectCullGate(*this, kEffectRenderShadow, nCullId, pBins, nNumOverrides, pOverrides))
        return;
    // The caster is whatever the shadow is attached to; a detached shadow queues nothing.
    eDynamicGeom const* pCaster = GetParent();
    if (!pCaster || (pCaster->GetDynamicGeomFlags() & kHidden))
        return;
    // A caster attached to a visible animated model casts no shadow of
    // this kind.
    eDynamicGeom const* pHolder = pCaster->GetParent();
    // Only the caster's direct parent is looked at. An item attached to a visible animated model
    // gets no record, but when that model is hidden the item's own shadow is queued again.
    if (pHolder && pHolder->IsA(eDynamicModel::Type()) && !(pHolder->GetDynamicGeomFlags() & kHidden))
        return;
    // The add can return null, hence the test. Or-ing leaves the other key bits alone: 0x0100
    // becomes 0x0700.
    if (eDrawInfo* pInfo = eEffectCullAdd(*this, kEffectShadowKeyFlags, camera, pBins, fOpacity))
        pInfo->m_nSortKey = static_cast<uint16_t>(pInfo->m_nSortKey | kShadowLayerBits);
}

float eShadow::GetHalfSize(eDynamicGeom const& caster) const
{
    eShadowTemplate const* pTemplate = GetShadowTemplate();
    // With radius 2, scale 1.5 and size factor 0.5 the result is 1.5 for a fixed texture but 3
    // when rendering to texture, where the factor is ignored. A missing template also counts as
    // factor 1.
    float const s = !pTemplate || pTemplate->m_bRenderToTexture ? 1.0f : pTemplate->m_fSizeFactor;
    return s * caster.m_fRadius * caster.m_fScale;
}

void eShadow::RenderCaster(eShadowTemplate const& t, eDynamicGeom const& caster, float h,
                           eCamera const& recordCamera) const
{
    eRenderTarget* pTarget = t.m_renderTarget.Get();
    // A target without pixels selects nothing; one of fewer than 3 x 3
    // texels has nothing inside its border to render into.
    eRenderTargetData const* pData = pTarget ? pTarget->m_pData : nullptr;
    if (!pData || pData->m_nWidth < 3 || pData->m_nHeight < 3)
        return;
    // A border of one texel stays at the clear value on every side. The
    // size is the one the pixels were made for, whatever a later copy of
    // the texture's fields says.
    eViewport const viewport(1, 1, pData->m_nWidth - 2, pData->m_nHeight - 2);
    // The smallest target accepted, 3 x 3, leaves a viewport of one texel at (1, 1); one of 256 x
    // 256 leaves 254 x 254.
    pTarget->Select(cHandleT<eTexture>(), true, false, 0, &viewport);
    // Whether the selection took hold is read from this flag, so the test must follow Select. The
    // video camera has not been changed yet, so this exit has no camera to restore.
    if (!pData->m_bReserved) {
        // Refused: nothing was redirected, so nothing is drawn into it.
        pTarget->Unselect();
        return;
    }
    eCamera camera;
    eCameraBins bins(kCasterQueueMask, nullptr);
    mFrustum cube;
    // Near is -h and far is h, so the volume reaches equally far behind and in front of the
    // shadow's origin. With h = 3 it is a cube of side 6, which takes in parts of the caster on
    // both sides.
    cube.SetOrtho(-h, h, -h, h, h, -h);
    camera.SetCameraToWorld(m_localToWorld, true);
    camera.SetFrustum(cube);
    camera.SetViewport(&viewport, true);
    eVideo::SetCamera(camera);
    unsigned int const nCullId = eWorld::GetNextCullId();
    // The image is made at full opacity. The record's opacity is applied later, to the receivers,
    // so a half-faded shadow is not faded twice.
    caster.CullAttached(caster.GetType(), nCullId, camera, camera.m_worldFrustum, &bins, kCasterClipMask, 1,
                        &t.m_casterMaterial, 1.0f);
    // The queue's records point at the camera: drawn before it goes.
    bins.Draw(true);
    // The target is released before the record's camera is made current again. The receivers are
    // seen through that camera, and the local one ceases to exist when this method returns.
    pTarget->Unselect();
    eVideo::SetCamera(recordCamera);
}

void eShadow::Draw(eDrawInfo const& info) const
{
    eShadowTemplate const* pTemplate = GetShadowTemplate();
    eDynamicGeom const* pCaster = GetParent();
    // A non-empty list is also what makes taking the address of its first material valid in the
    // cull below.
    if (!pTemplate || !pCaster || !info.m_pCamera || pTemplate->m_materials.GetSize() == 0)
        return;
    eShadowTemplate const& t = *pTemplate;
    float const h = GetHalfSize(*pCaster);
    mFrustum frustum;
    // With h = 3 and the default distances of 0.1 and 4, the box is 6 wide, 6 high and 3.9 deep
    // along the forward axis.
    frustum.SetOrtho(t.m_fNear, t.m_fFar, -h, h, h, -h);
    // Runs before the projection set-up because it switches both the drawing target and the video
    // camera. It reports no result: when it skips, the receivers are still drawn.
    if (t.m_bRenderToTexture)
        RenderCaster(t, *pCaster, h, *info.m_pCamera);
    eCameraBins bins(kReceiverQueueMask, nullptr);
    eSetUpProjection(*info.m_pCamera, m_localToWorld, frustum, true, t.m_fNear, t.m_fFar);
    mFrustum world;
    eXformFrustum(frustum, m_localToWorld, &world);
    if (m_pWorld) {
        if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
            const_cast<eShadow*>(this)->UpdateLocalToWorld();
        m_pWorld->Cull(*info.m_pCamera, world, m_localToWorld.position, &bins, t.m_materials.GetSize(),
                       &t.m_materials[0], info.m_fOpacity);
    }
    // Draws the receivers while the local queue still exists; without a world nothing was
    // gathered.
    bins.Draw(true);
}
