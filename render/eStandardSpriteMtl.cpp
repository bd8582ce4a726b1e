#include "render/eStandardSpriteMtl.h"

#include "core/cSaturate.h"
#include "platform/eVideoPlatform.h"

C_TYPE_DEFINE(eSpriteMtl, eMaterial, .m_nTypeId = 63);
C_TYPE_DEFINE(eStandardSpriteMtl, eSpriteMtl, .m_nTypeId = 66);

void eStandardSpriteMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    // Texture coordinates pass through untransformed: the generator of mode 1
    // is not built yet, and mode 0 is the identity.
    eVideoPlatform::SetTextures(m_textures[0].Get(), nullptr, pCamera, pWorld);
    eVideoPlatform::SetAlphaBlendEnable(true);
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    eVideoPlatform::SetZMode(!(m_nSpriteFlags & FLAG_NO_DEPTH_WRITE), !(m_nSpriteFlags & FLAG_NO_DEPTH_TEST), GX_LESS);
    eVideoPlatform::SetAlphaRef((m_nSpriteFlags & FLAG_ALPHA_TEST) != 0, 63);
    eVideoPlatform::SetAmbientColorVC(eColor(0));
    eVideoPlatform::EnableLighting(false);
    eVideoPlatform::SetCullMode(GX_CULL_NONE, false);
}

eColor eStandardSpriteMtl::GetDrawColour(eColor colour, float fOpacity) const
{
    unsigned const nRed = colour.GetRed() * m_colour.GetRed() / 255;
    unsigned const nGreen = colour.GetGreen() * m_colour.GetGreen() / 255;
    unsigned const nBlue = colour.GetBlue() * m_colour.GetBlue() / 255;
    unsigned const nAlpha = colour.GetAlpha() * m_colour.GetAlpha() / 255;
    // The opacity comes from the caller (a script's fade may overshoot): the
    // product saturates rather than wrap.
    float const fAlpha = 255.0f * (static_cast<float>(nAlpha) / 255.0f) * fOpacity;
    return eColor::FromRGBA(nRed, nGreen, nBlue, cTruncSat<uint8_t>(fAlpha));
}

void eStandardSpriteMtl::ApplyDynamic(eCamera const&, mOCS const& frame, eColor colour, float fOpacity) const
{
    eVideoPlatform::SetLocalToWorld(frame, mVec3(1.0f, 1.0f, 1.0f));
    eVideoPlatform::SetMaterialColor(GetDrawColour(colour, fOpacity));
}
