#include "render/eDynamicLightModelMtl.h"

#include "math/mOCS.h"
#include "math/mVec3.h"
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"
#include "render/eMaterialBlocks.h"
#include "world/eGeom.h"

namespace {
constexpr unsigned int kDynamicLightModelMtlVersion = 1;
// Alpha 255, black: only light 0 adds colour.
constexpr uint32_t kBlackAmbient = 0xFF000000u;

// The position scale in each axis, times the geometry's own scale in the
// axes its flags name.
mVec3 PerAxisScale(eGeom const* pGeom, float fPosScale)
{
    mVec3 scale(fPosScale, fPosScale, fPosScale);
    if (pGeom) {
        unsigned int const nGeomFlags = pGeom->GetGeomFlags();
        if (nGeomFlags & eGeom::FLAG_SCALE_X)
            scale.x *= pGeom->m_fScale;
        if (nGeomFlags & eGeom::FLAG_SCALE_Y)
            scale.y *= pGeom->m_fScale;
        if (nGeomFlags & eGeom::FLAG_SCALE_Z)
            scale.z *= pGeom->m_fScale;
    }
    return scale;
}
} // namespace

C_TYPE_DEFINE(eDynamicLightModelMtl, eModelMtl, .m_nTypeId = 96);

eDynamicLightModelMtl::eDynamicLightModelMtl(cBase* pOwner) : eModelMtl(pOwner)
{
    m_nBlendMode = BLEND_ADDITIVE;
    m_nModeFlags = MODE_NO_DEPTH_WRITE;
}

void eDynamicLightModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kDynamicLightModelMtlVersion, [&](cWriteBlock&) { eModelMtl::Write(file); });
}

bool eDynamicLightModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadMaterialBlock(
        file, pPool, kDynamicLightModelMtlVersion, [&] { return eModelMtl::Read(file, pPool); },
        [](cReadBlock&) { return true; });
}

void eDynamicLightModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eDynamicLightModelMtl const*>(pSource);
    if (!pOther || pOther == this)
        return;
    AssignModelMtl(*pOther);
}

void eDynamicLightModelMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    ApplyDepthMode(GX_LEQUAL);
    eVideoPlatform::SetTextures(nullptr, nullptr, pCamera, pWorld);
    ApplyCullMode();
    // EnableLighting keeps the state cache's lighting flag right; the
    // channels it chose (three lights, no attenuation) are replaced here
    // behind the cache's back, which Unapply's lighting off undoes.
    eVideoPlatform::EnableLighting(true);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumChans(1);
}

void eDynamicLightModelMtl::Unapply() const { eVideoPlatform::EnableLighting(false); }

void eDynamicLightModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                                         eColor) const
{
    // Unlike the shared model set-up, geometry that travels with the camera
    // keeps its own frame here.
    if (nFlags & DRAW_LOAD_TRANSFORM)
        eVideoPlatform::SetLocalToWorld(frame, PerAxisScale(info.m_pGeom, fPosScale));
    ApplyMaterialColor(m_color, info.m_fOpacity);
    eVideoPlatform::SetAmbientColorDL(eColor(kBlackAmbient));
}
