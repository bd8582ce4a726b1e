#pragma once
// What the camera effect stream target and its seeds share: the camera
// effect target's factory (a sprite material, a model material, a sprite)
// with two loaded camera effects added under known GUIDs, each of one layer
// of the sprite material, so that the slots' handle keys resolve there. The
// keys of the other objects resolve to objects of another class.
#include "fuzz/camera_effect/FuzzCameraEffects.h"
#include "render/eCameraEffect.h"

namespace fuzz_effect_stream {

inline cGUID EffectGuid(int i) { return cGUID(0x43465820u + static_cast<unsigned int>(i), 0x61); }
inline constexpr int kNumEffects = 2;

struct Scene {
    explicit Scene(cMemPool& pool)
    {
        m_pFactory = FuzzCameraEffectFactory(&pool);
        if (!m_pFactory)
            return;
        auto* pSprite = static_cast<eMaterial const*>(
            m_pFactory->FindObject(eStandardSpriteMtl::Type(), FuzzSpriteMaterialGuid(), false));
        for (int i = 0; i < kNumEffects; ++i) {
            auto* pEffect = static_cast<eCameraEffect*>(
                m_pFactory->CreateObject(eCameraEffect::Type(), EffectGuid(i), false, 0, true));
            if (!pEffect)
                continue;
            auto* pLayer = static_cast<eCameraEffectLayer*>(eCameraEffectLayer::New(&pool, pEffect));
            pLayer->m_material = cHandleT<eMaterial>(pSprite);
            pLayer->m_nDrawLayer = 2 + 3 * i;
            pEffect->m_layers.Add(pLayer);
            pEffect->SetLoadResult(true);
            m_pEffects[i] = pEffect;
        }
    }
    ~Scene()
    {
        if (!m_pFactory)
            return;
        m_pFactory->Clean(false);
        delete m_pFactory;
    }
    Scene(Scene const&) = delete;
    Scene& operator=(Scene const&) = delete;

    TestFactory* m_pFactory = nullptr;
    eCameraEffect* m_pEffects[kNumEffects] = {};
};

} // namespace fuzz_effect_stream
