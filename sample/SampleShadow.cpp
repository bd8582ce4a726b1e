#include "sample/SampleShadow.h"

#include "sample/SampleParts.h"

#include "core/cMemPool.h"
#include "effects/eShadow.h"
#include "entity/controllers/gcSubGeomConfigs.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "render/eGeomMtl.h"
#include "render/eMaterial.h"
#include "render/eProjectedModelMtl.h"
#include "render/eTextureMap.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sample_game {
namespace {

constexpr uint32_t kFirstWord = 0x5A4D0000;
constexpr cGUID kDiscTexture{kFirstWord, 0xC01};
constexpr cGUID kRampTexture{kFirstWord, 0xC02};
constexpr cGUID kDiscMaterial{kFirstWord, 0xC03};
constexpr uint16_t kSide = 16;
// The bin of the shadows' receivers.
constexpr uint8_t kShadowReceiverBin = 0x02;
// How much light the disc takes away at its middle.
constexpr float kDiscDepth = 110.0f;

// A clamped 16 x 16 texture of the colours texel gives, in its own file.
eTextureMap* ClampedTexture(gcMap& map, cMemPool& pool, std::filesystem::path const& folder, cGUID const& guid,
                            std::function<GXColor(uint32_t, uint32_t)> const& texel)
{
    auto* pTexture = Create<eTextureMap>(map, guid, nullptr);
    if (!pTexture || !GiveTexturePixels(*pTexture, pool, folder, kSide, kSide, texel))
        return nullptr;
    pTexture->m_nWrapMode = eTexture::WRAP_CLAMP;
    return pTexture->Save() ? pTexture : nullptr;
}

} // namespace

bool AddShadowToMap(gcMap& map, cMemPool& pool, std::filesystem::path const& folder)
{
    // The disc: full depth in the middle, falling off to nothing at 6
    // texels out; the outer ring stays empty, as the clamp repeats it.
    eTextureMap* pDisc = ClampedTexture(map, pool, folder, kDiscTexture, [](uint32_t x, uint32_t y) {
        float const dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
        float const fFall = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / 6.5f, 0.0f, 1.0f);
        auto const n = static_cast<uint8_t>(std::lround(kDiscDepth * std::min(1.0f, 1.6f * fFall)));
        return GXColor{n, n, n, 255};
    });
    // The ramp along the projection's depth: nothing over the first half,
    // then all of the disc.
    eTextureMap* pRamp = pDisc ? ClampedTexture(map, pool, folder, kRampTexture,
                                                [](uint32_t, uint32_t y) {
                                                    uint8_t const n = y < kSide / 2 ? 0 : 255;
                                                    return GXColor{n, n, n, 255};
                                                })
                               : nullptr;
    auto* pMaterial = pRamp ? Create<eProjectedModelMtl>(map, kDiscMaterial, "ShadowDisc") : nullptr;
    if (!pMaterial)
        return false;
    pMaterial->m_nBlendMode = eMaterial::BLEND_SUBTRACTIVE;
    pMaterial->m_nModeFlags = eGeomMtl::MODE_NO_DEPTH_WRITE;
    pMaterial->m_textures[0] = cHandleT<eTexture>(pDisc);
    pMaterial->m_textures[1] = cHandleT<eTexture>(pRamp);
    auto* pShadow = pMaterial->Save() ? Create<eShadowTemplate>(map, kFigureShadow, "FigureShadow") : nullptr;
    if (!pShadow || !pShadow->m_materials.SetSize(1, cHandleT<eMaterial>(pMaterial)))
        return false;
    pShadow->m_bRenderToTexture = false;
    pShadow->m_fNear = kShadowNear;
    pShadow->m_fFar = kShadowFar;
    pShadow->m_fSizeFactor = kShadowSizeFactor;
    return pShadow->Save();
}

bool ReceiveShadows(eGeomMtl& material)
{
    material.m_nBinMask |= kShadowReceiverBin;
    return material.Save();
}

bool AddShadow(gcMap& map, cMemPool& pool, gcEntityTemplate& figure)
{
    auto* pShadow = static_cast<eShadowTemplate*>(map.FindObject(eShadowTemplate::Type(), kFigureShadow, false));
    auto* pConfig = pShadow ? static_cast<gcShadowConfig*>(gcShadowConfig::New(&pool, &figure)) : nullptr;
    if (!pConfig)
        return false;
    pConfig->m_geomTemplate = cHandleT<eGeomTemplate>(pShadow);
    pConfig->m_offset[2] = kShadowHeight;
    // Pitched straight down: the shadow's forward axis, its projection's.
    pConfig->m_orientation[1] = -90.0f;
    pConfig->m_bControllable = true;
    return figure.m_geomConfigs.Add(pConfig);
}

} // namespace sample_game
