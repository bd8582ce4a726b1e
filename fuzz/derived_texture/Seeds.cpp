// Seeds of the derived texture target: each class written by its own writer
// with its source naming the scene's render target, the filtered texture
// with every filter (bloom, blur, a sprite filter on the sprite material, a
// water filter on the trail materials, an empty slot) and with each alone,
// a reflection of a version-1 block, and a bump offset map followed by its
// platform block. The first byte picks the class, as the target reads it.
#include "fuzz/derived_texture/FuzzDerivedScene.h"

#include "render/eBlurFilter.h"
#include "render/eBumpOffsetMap.h"
#include "render/eFilteredTexture.h"
#include "render/eFrameBufferTexture.h"
#include "render/eReflectionTexture.h"
#include "render/eShadowVolumeTexture.h"
#include "render/eSpriteFilter.h"
#include "render/eWaterFilter.h"

#include <string>

namespace {

FuzzBytes Seed(uint8_t nClass, std::function<void(cFile&)> const& write)
{
    FuzzBytes bytes = FuzzSeeds::WriteFile(write);
    bytes.insert(bytes.begin(), nClass);
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz derived seeds", 1u << 20, 0);
    cDynamicMemPool video("Fuzz derived seeds video", 1u << 20, 0);
    pool.SetValue(cMemPool::s_videoPoolKey, &video);
    fuzz_derived_texture::Scene scene(pool);
    cHandle const target(scene.m_pTarget);

    auto const filters = [&](eFilteredTexture& texture, int nOnly) {
        eTextureFilter* all[5] = {new (&pool) eBloomFilter(nullptr), new (&pool) eBlurFilter(nullptr),
                                  new (&pool) eSpriteFilter(nullptr), new (&pool) eWaterFilter(nullptr), nullptr};
        for (eTextureFilter* pFilter : all)
            if (pFilter) {
                // Filters before the last draw into their own target.
                pFilter->m_source = cHandleT<eTexture>(scene.m_pTarget);
                pFilter->m_target = cHandleT<eRenderTarget>(scene.m_pTarget);
            }
        static_cast<eSpriteFilter*>(all[2])->m_material = cHandleT<eMaterial>(scene.m_pSprite);
        static_cast<eWaterFilter*>(all[3])->m_material1 = cHandleT<eMaterial>(scene.m_pTrail1);
        static_cast<eWaterFilter*>(all[3])->m_material2 = cHandleT<eMaterial>(scene.m_pTrail2);
        for (int i = 0; i < 5; ++i) {
            if (nOnly < 0 || i == nOnly)
                static_cast<cBaseArray&>(texture.m_filters).Add(all[i]);
            else
                delete all[i];
        }
    };
    for (int nOnly = -1; nOnly < 4; ++nOnly) {
        eFilteredTexture texture(nullptr);
        texture.m_hSource = target;
        filters(texture, nOnly);
        seeds.Add("filtered_" + std::to_string(nOnly + 1), Seed(0, [&](cFile& file) { texture.Write(file); }));
    }
    {
        eFrameBufferTexture texture(nullptr);
        texture.m_hSource = target;
        seeds.Add("frame_buffer", Seed(1, [&](cFile& file) { texture.Write(file); }));
    }
    {
        eReflectionTexture texture(nullptr);
        texture.m_hSource = target;
        texture.m_fPlaneOffset = 5.0f;
        seeds.Add("reflection", Seed(2, [&](cFile& file) { texture.Write(file); }));
        seeds.Add("reflection_v1", Seed(2, [&](cFile& file) {
                      cWriteBlock block(file, 1);
                      texture.eVirtualTexture::Write(file);
                      for (float f : {0.0f, 0.0f, 1.0f, 2.0f})
                          block.Write(f);
                      block.End();
                  }));
    }
    {
        eShadowVolumeTexture texture(nullptr);
        texture.m_hSource = target;
        seeds.Add("shadow_volume", Seed(3, [&](cFile& file) { texture.Write(file); }));
    }
    {
        eBumpOffsetMap map(nullptr);
        seeds.Add("bump_offset", Seed(4, [&](cFile& file) { map.Write(file); }));
    }
}
