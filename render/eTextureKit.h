#pragma once
// The kit's sampling of a texture's stored wrap and filter bytes, shared by
// the texture classes that describe their pixels to the kit.
#include "render/eTexture.h"
#include "sdk/gx.h"

// Wrap bytes outside 0..3 repeat in both directions.
inline void eTextureKitWrap(int8_t nWrap, GXTexWrapMode* pS, GXTexWrapMode* pT)
{
    *pS = nWrap == eTexture::WRAP_CLAMP || nWrap == eTexture::WRAP_CLAMP_S ? GX_CLAMP : GX_REPEAT;
    *pT = nWrap == eTexture::WRAP_CLAMP || nWrap == eTexture::WRAP_CLAMP_T ? GX_CLAMP : GX_REPEAT;
}
