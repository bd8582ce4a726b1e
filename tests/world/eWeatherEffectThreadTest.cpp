#include "world/eWeatherEffect.h"

#include "core/cMemPool.h"
#include "core/cRand.h"
#include "tests/fixtures/LoaderThread.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eWeatherEffectTemplate.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr unsigned int kGeomTemplates = 31;
constexpr int kParticles = 100;

// A weather system of one effect template, the gameplay stream held in a
// state of the test's choosing and put back afterwards.
class WeatherLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        cGetRandomSeed(&m_nSavedSeed, &m_nSavedCounter);
        cSetRandomSeed(0x5EED, 0);
        m_pFactory.reset(TestFactory::Create(&m_pool, {kGeomTemplates}));
        m_pTemplate = static_cast<eWeatherEffectTemplate*>(
            m_pFactory->CreateObject(eWeatherEffectTemplate::Type(), cGUID(0x3E100001u, 2), false, 0, false));
        m_pTemplate->m_nParticleCount = kParticles;
    }
    void TearDown() override
    {
        m_pFactory.reset();
        cSetRandomSeed(m_nSavedSeed, m_nSavedCounter);
    }

    Owned<eWeatherSystem> System()
    {
        Owned<eWeatherSystem> pSystem(static_cast<eWeatherSystem*>(eWeatherSystem::New(&m_pool, nullptr)));
        pSystem->m_effectTemplates.SetSize(1, cHandleT<eGeomTemplate>(m_pTemplate));
        return pSystem;
    }
    static unsigned int Counter()
    {
        unsigned int nSeed = 0, nCounter = 0;
        cGetRandomSeed(&nSeed, &nCounter);
        return nCounter;
    }

    cDynamicMemPool m_pool{"WeatherLoad", 512 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    eWeatherEffectTemplate* m_pTemplate = nullptr;
    unsigned int m_nSavedSeed = 0, m_nSavedCounter = 0;
};

} // namespace

// A weather system reset on the loader (as reading a map resets it) while the
// main thread draws gameplay numbers: the loader draws none of them, and the
// effect's particles are scattered when the system joins the world, on the
// main thread, exactly as a reset there would have scattered them.
TEST_F(WeatherLoadTest, TheLoadersResetLeavesTheGameplayStreamToTheMainThread)
{
    constexpr unsigned int kGameplayDraws = 20000;
    Owned<eWeatherSystem> pLoaded = System();
    LoaderThread loader;
    loader.StartJob([&] { pLoaded->Reset(&m_pool, false); });
    for (unsigned int i = 0; i < kGameplayDraws; ++i)
        cRand();
    loader.WaitForFinish();
    EXPECT_EQ(Counter(), kGameplayDraws);
    eWeatherEffect const* pEffect = pLoaded->m_effects[0];
    ASSERT_NE(pEffect, nullptr);
    ASSERT_EQ(pEffect->m_particles.GetSize(), kParticles);
    for (int i = 0; i < kParticles; ++i)
        ASSERT_EQ(pEffect->m_particles[i].x, 0.0f) << i;

    eWorld world;
    pLoaded->AddToWorld(&world);
    EXPECT_EQ(Counter(), kGameplayDraws + 3 * kParticles);
    pLoaded->AddToWorld(&world);
    EXPECT_EQ(Counter(), kGameplayDraws + 3 * kParticles) << "scattered once";

    // The same draws as a reset on the main thread from the same state.
    cSetRandomSeed(0x5EED, kGameplayDraws);
    Owned<eWeatherSystem> pMain = System();
    pMain->Reset(&m_pool, false);
    eWeatherEffect const* pMainEffect = pMain->m_effects[0];
    float const fHalf = 0.5f * 1.4142f * m_pTemplate->m_fBoxSize;
    for (int i = 0; i < kParticles; ++i) {
        eWeatherParticle const& p = pEffect->m_particles[i];
        eWeatherParticle const& q = pMainEffect->m_particles[i];
        ASSERT_EQ(p.x, q.x) << i;
        ASSERT_EQ(p.y, q.y) << i;
        ASSERT_EQ(p.z, q.z) << i;
        ASSERT_LE(std::fabs(p.x), fHalf) << i;
    }
    pLoaded->RemoveFromWorld();
}
