#pragma once
// What the sky and weather target and its seeds share: the kinds the
// input's last byte chooses among, and the factory the files read in, which
// holds a weather material and a weather effect template under fixed GUIDs
// (so that the seeds' handles resolve there; the template also serves as a
// sky's layer and piece template, its instances being weather effects).
#include "core/cMemPool.h"
#include "render/eWeatherEffectMtl.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eWeatherEffectTemplate.h"

#include <cstdint>

namespace fuzz_sky_weather {

enum Kind : uint8_t { KIND_SKY = 0, KIND_SYSTEM = 1, KIND_TEMPLATE = 2, NUM_KINDS = 3 };

inline constexpr unsigned int kMaterialGroup = 17;
inline constexpr unsigned int kTemplateGroup = 31;
inline constexpr unsigned int kSkyGroup = 474;

// The factory and its two objects.
struct Scene {
    explicit Scene(cMemPool& pool)
    {
        m_pFactory = TestFactory::Create(&pool, {kMaterialGroup, kTemplateGroup, kSkyGroup});
        m_pMaterial = static_cast<eStandardWeatherEffectMtl*>(
            m_pFactory->CreateObject(eStandardWeatherEffectMtl::Type(), cGUID(0x5E0001u, 1), false, 0, false));
        m_pTemplate = static_cast<eWeatherEffectTemplate*>(
            m_pFactory->CreateObject(eWeatherEffectTemplate::Type(), cGUID(0x5E0002u, 1), false, 0, false));
        m_pTemplate->m_material = cHandleT<eMaterial>(m_pMaterial);
        m_pTemplate->m_nParticleCount = 40;
    }
    ~Scene()
    {
        m_pFactory->Clean(false);
        delete m_pFactory;
    }
    Scene(Scene const&) = delete;
    Scene& operator=(Scene const&) = delete;

    TestFactory* m_pFactory;
    eStandardWeatherEffectMtl* m_pMaterial;
    eWeatherEffectTemplate* m_pTemplate;
};

} // namespace fuzz_sky_weather
