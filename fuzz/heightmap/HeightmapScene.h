#pragma once
// What the heightmap target and its seeds share: a registered terrain
// template of 4 x 4 tiles (spacing 2, heights rising along x) whose tiles
// draw with a heightmap material, and the material itself, made once per
// run so that the seeds' batch handles name it when the target reads them.
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "render/eHeightmapMtl.h"
#include "tests/fixtures/HeightmapTerrain.h"

#include <memory>

// A heightmap material whose set-up does nothing: the target checks the
// pipeline's input, not the material family.
class FuzzHeightmapMtl : public eHeightmapMtl {
public:
    FuzzHeightmapMtl() : eHeightmapMtl(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
    void ApplyDynamic(eCamera const&, eWorld const*, mOCS const&, float, float, mVec3 const&, float, int,
                      eTexture const*, unsigned int) const override
    {
        ++m_nApplied;
    }
    mutable unsigned int m_nApplied = 0;
};

struct HeightmapFuzzScene {
    static constexpr int kTiles = 4;
    static constexpr float kSpacing = 2.0f;

    HeightmapFuzzScene()
    {
        cManager::Add(&m_material);
        m_pTerrain =
            std::make_unique<HeightmapTerrain>(&m_scene, kTiles, kSpacing, [](float x, float) { return 0.25f * x; });
        eHeightmapTemplate& t = m_pTerrain->Template();
        for (int i = 0; i < t.m_tiles.GetSize(); ++i) {
            float const x = 4.0f * kSpacing * float(i % kTiles - kTiles / 2);
            t.m_tiles[i].m_fMinHeight = 0.25f * x;
            t.m_tiles[i].m_fMaxHeight = 0.25f * (x + 4.0f * kSpacing);
            t.m_tiles[i].m_material = cHandleT<eHeightmapMtl>(&m_material);
        }
        t.m_fMinHeight = -4.0f;
        t.m_fMaxHeight = 4.0f;
    }

    cDynamicMemPool m_scene{"Fuzz heightmap scene", 256 * 1024, 0};
    FuzzHeightmapMtl m_material;
    std::unique_ptr<HeightmapTerrain> m_pTerrain;
};

inline HeightmapFuzzScene& GetHeightmapScene()
{
    static HeightmapFuzzScene s_scene;
    return s_scene;
}
