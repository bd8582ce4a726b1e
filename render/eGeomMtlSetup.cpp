// The set-up steps that the geometry and sprite material families share.
#include "core/cSaturate.h"
#include "platform/eVideoPlatform.h"
#include "math/mMatrix4.h"
#include "math/mOCS.h"
#include "render/eGeomMtl.h"

void eGeomMtl::ApplyDepthMode(GXCompare compare) const
{
    // The bits switch things off, so each is inverted: flags 0 turn writes and test on, 0x08 keeps
    // the test but stops writes, and 0x18 turns both off.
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

void eGeomMtl::ApplySpotLitUntextured(eCamera const* pCamera, eWorld const* pWorld) const
{
    eVideoPlatform::SetTextures(nullptr, nullptr, pCamera, pWorld);
    ApplyCullMode();
    eVideoPlatform::EnableLighting(true);
    // These calls go past the platform's cache and must follow EnableLighting, which could
    // otherwise put the cache's own lit channel in their place.
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumChans(1);
}

void eGeomMtl::ApplyProjectedPass(GXCompare compare, eCamera const* pCamera, eWorld const* pWorld) const
{
    // Texture coordinates are not set here. They depend on the placement of each draw and come
    // from LoadProjectedTextureMatrices.
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    eVideoPlatform::SetSecondPassBlendMode(eVideoPlatform::SECOND_PASS_MODULATE);
    ApplyDepthMode(compare);
    eVideoPlatform::SetTextures(m_textures[0].Get(), m_textures[1].Get(), pCamera, pWorld);
    ApplyCullMode();
}

void eGeomMtl::LoadProjectedTextureMatrices(mOCS const& frame, float fPosScale)
{
    // The coordinates come from the model-space position, so the model's
    // own placement (with its position scale) goes first.
    mMatrix4 placed;
    placed.SetFrame(frame);
    mMatrix4 scaled;
    scaled.Scale(placed, fPosScale, fPosScale, fPosScale);
    mMatrix4 projection, clip;
    // Both matrices start from the same placed frame, so the two textures stay aligned on the
    // surface. GX_MTX3x4 yields a third coordinate by which the hardware divides the other two, as
    // a perspective projection needs.
    projection.Xform(scaled, eVideoPlatform::GetTextureProjectionMatrix());
    clip.Xform(scaled, eVideoPlatform::GetTextureClipMatrix());
    eVideoPlatform::SetTextureMatrix(0, projection, GX_TEXMTX0, GX_MTX3x4);
    eVideoPlatform::SetTextureMatrix(1, clip, GX_TEXMTX1, GX_MTX3x4);
}

void eGeomMtl::ApplyIdentityTexCoords()
{
    // Texture coordinate set-up persists between draws, so even the plain case has to be set to
    // replace what an earlier material left.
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
    // Lighting and the alpha test are left out; the standard terrain material sets them for each
    // draw in ApplyCommonDynamic.
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    ApplyDepthMode(GX_LEQUAL);
    ApplyOneTexture(pCamera, pWorld);
    ApplyCullMode();
}

void eGeomMtl::ApplyEffectPass(eCamera const* pCamera, eWorld const* pWorld) const
{
    // Culling is left to the caller, since trails override the cull byte and draw both faces.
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
    // Alpha 255 at opacity 0.5 is 127.5 and becomes 127; at opacity 2 the product 510 becomes 255,
    // and a negative one becomes 0.
    return cTruncSat<uint8_t>(f);
}

void eGeomMtl::ApplyMaterialColor(eColor color, float fOpacity)
{
    // The colour is a copy passed by value, so the material's stored colour keeps its full alpha
    // and fades do not add up from draw to draw.
    color.SetAlpha(ModulatedAlpha(color.GetAlpha(), fOpacity));
    eVideoPlatform::SetMaterialColor(color);
}
