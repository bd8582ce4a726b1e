#include "effects/eSprite.h"

#include "platform/eColor.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eStandardSpriteMtl.h"

#include <cmath>

C_TYPE_DEFINE(eSprite, cObject, .m_nTypeId = 61, .m_pDataDir = "Sprites", .m_pFileExt = "spr", .m_nFlags = 5);

void eSprite::Draw(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset,
                   float fOpacity) const
{
    eSpriteMtl const* pMaterial = m_material.Get();
    if (!pMaterial)
        return;
    float const w = pSize ? pSize->x : m_size.x;
    float const h = pSize ? pSize->y : m_size.y;
    if (w <= 0.0f || h <= 0.0f || fOpacity == 0.0f)
        return;
    float x = -0.5f * w + m_centreOffset.x;
    float y = -0.5f * h + m_centreOffset.y;
    if (pOffset) {
        x += pOffset->x;
        y += pOffset->y;
    }

    eColor const white(eColor::s_nWhite);
    eMaterial::Select(pMaterial, &camera, nullptr);
    pMaterial->ApplyDynamic(camera, frame, white, fOpacity);

    eDynamicVertChunk chunk;
    if (!chunk.BeginQuads(1, 0.5f * std::sqrt(w * w + h * h), mVec3(0.0f, 0.0f, 0.0f)))
        return;
    // Texture corners of lower-left, lower-right, upper-right, upper-left by
    // rotation; (ua, va) is the top-left of the texture rectangle.
    float const ua = m_texCoord1.x, va = m_texCoord1.y, ub = m_texCoord2.x, vb = m_texCoord2.y;
    mVec2 const corners[3][4] = {
        {{ua, vb}, {ub, vb}, {ub, va}, {ua, va}},
        {{ub, vb}, {ub, va}, {ua, va}, {ua, vb}},
        {{ua, va}, {ua, vb}, {ub, vb}, {ub, va}},
    };
    mVec2 const* uv = corners[m_nTexRotation == 1 || m_nTexRotation == 2 ? m_nTexRotation : 0];
    chunk.AddVertex(x, 0.0f, y, white, uv[0].x, uv[0].y);
    chunk.AddVertex(x + w, 0.0f, y, white, uv[1].x, uv[1].y);
    chunk.AddVertex(x + w, 0.0f, y + h, white, uv[2].x, uv[2].y);
    chunk.AddVertex(x, 0.0f, y + h, white, uv[3].x, uv[3].y);
    chunk.End(nullptr);
    chunk.Draw();
}
