// The set-up steps that the geometry and sprite material families share.
#include "core/cSaturate.h"
#include "platform/eVideoPlatform.h"
#include "math/mOCS.h"
#include "render/eGeomMtl.h"

void eGeomMtl::ApplyDepthMode(GXCompare compare) const
{
    eVideoPlatform::SetZMode(!(m_nModeFlags & MODE_NO_DEPTH_WRITE), !(m_nModeFlags & MODE_NO_DEPTH_TEST), compare);
}

void eGeomMtl::ApplyAlphaTest() const
{
    eVideoPlatform::SetAlphaRef((m_nModeFlags & MODE_ALPHA_TEST) != 0, s_nAlphaRef);
}

void eGeomMtl::ApplyCullMode() const
{
    eVideoPlatform::SetCullMode(m_nCullMode == s_nCullBoth ? GX_CULL_NONE : GX_CULL_FRONT, false);
}

void eGeomMtl::ApplyIdentityTexCoords()
{
    eVideoPlatform::SetTextureMatrixType(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
}

void eGeomMtl::ApplyUnlit()
{
    eVideoPlatform::EnableLighting(false);
    eVideoPlatform::SetAmbientColorVC(eColor(0));
}

void eGeomMtl::ApplyOneTexture(eCamera const* pCamera, eWorld const* pWorld) const
{
    eVideoPlatform::SetTextures(m_textures[0].Get(), nullptr, pCamera, pWorld);
}

void eGeomMtl::ApplyOneTexturePass(eCamera const* pCamera, eWorld const* pWorld) const
{
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    ApplyDepthMode(GX_LEQUAL);
    ApplyOneTexture(pCamera, pWorld);
    ApplyCullMode();
}

void eGeomMtl::ApplyEffectPass(eCamera const* pCamera, eWorld const* pWorld) const
{
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    ApplyUnlit();
    ApplyAlphaTest();
    ApplyDepthMode(GX_LEQUAL);
    ApplyOneTexture(pCamera, pWorld);
}

void eGeomMtl::ApplyUniformLocalToWorld(mOCS const& localToWorld, float fScale)
{
    eVideoPlatform::SetLocalToWorld(localToWorld, mVec3(fScale, fScale, fScale));
}

uint8_t eGeomMtl::ModulatedAlpha(uint8_t nAlpha, float fOpacity)
{
    // Single precision throughout, truncated toward zero; an opacity outside
    // 0..1 saturates instead of wrapping.
    float const f = 255.0f * (static_cast<float>(nAlpha) / 255.0f) * fOpacity;
    return cTruncSat<uint8_t>(f);
}

void eGeomMtl::ApplyMaterialColor(eColor color, float fOpacity)
{
    color.SetAlpha(ModulatedAlpha(color.GetAlpha(), fOpacity));
    eVideoPlatform::SetMaterialColor(color);
}
