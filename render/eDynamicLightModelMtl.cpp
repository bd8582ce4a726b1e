/*
 * Supplies the render state for an extra lit pass over models, on top of what eModelMtl provides.
 * Apply sets the state shared by the pass, ApplyDynamic then sets transform, colour and ambient
 * for each record, and Unapply ends the lighting. The class stores no fields of its own, so
 * reading, writing and copying pass straight to the model material part.
 */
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
} // namespace

C_TYPE_DEFINE(eDynamicLightModelMtl, eModelMtl, .m_nTypeId = 96);

eDynamicLightModelMtl::eDynamicLightModelMtl(cBase* pOwner) : eModelMtl(pOwner)
{
    // These are only defaults for a newly created material.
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
    // The blend mode comes from the field, so a loaded or copied value replaces the additive
    // default.
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    ApplyDepthMode(GX_LEQUAL);
    ApplySpotLitUntextured(pCamera, pWorld);
}

void eDynamicLightModelMtl::Unapply() const { eVideoPlatform::EnableLighting(false); }

void eDynamicLightModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                                         eColor) const
{
    // Unlike the shared model set-up, geometry that travels with the camera
    // keeps its own frame here.
    if (nFlags & DRAW_LOAD_TRANSFORM)
        eVideoPlatform::SetLocalToWorld(frame, PerAxisScale(info.m_pGeom, fPosScale));
    // Colour and ambient are set for every record, even when the flag above leaves the transform
    // alone.
    ApplyMaterialColor(m_color, info.m_fOpacity);
    eVideoPlatform::SetAmbientColorDL(eColor(kBlackAmbient));
}
