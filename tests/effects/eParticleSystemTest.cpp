#include "effects/eParticleSystem.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "effects/eParticleSystemTemplate.h"
#include "math/mIRand.h"
#include "math/mOCS.h"
#include "platform/eVideo.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "world/eWeatherSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// The next n draws of cIRand as r in [0, 1), leaving the source where it was.
std::vector<float> Draws(int n)
{
    uint32_t const nSeed = nIRandSeed;
    uint32_t const nCounter = nIRandCounter;
    std::vector<float> r;
    for (int i = 0; i < n; ++i)
        r.push_back(mIRand());
    nIRandSeed = nSeed;
    nIRandCounter = nCounter;
    return r;
}

// A template and one instance made from it, at a fixed random state.
class ParticleSystemTest : public testing::Test {
protected:
    void SetUp() override { m_template.m_bLocalSpace = false; }
    void TearDown() override { delete m_pGeom; }

    eParticleSystem& Instance()
    {
        if (!m_pGeom)
            eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, &m_template, &m_pGeom);
        return *static_cast<eParticleSystem*>(m_pGeom);
    }
    // One static step on a private array of nSize records.
    float Step(cTimeValue dt) { return eParticleSystem::Update(&m_template, m_frame, &m_particles, &m_info, dt); }
    void Size(int n) { m_particles.SetSize(n, eParticle{}); }

    IRandAt m_rand{0x1234567, 1000};
    cDynamicMemPool m_pool{"ParticleTest", 256 * 1024, 0};
    eParticleSystemTemplate m_template{nullptr};
    eGeom* m_pGeom = nullptr;
    mOCS m_frame = mOCS::Identity();
    cArray<eParticle> m_particles;
    eParticleSystemUpdateInfo m_info;
};

// At 30 per second a step of 1/60 s is not more than one interval.
TEST_F(ParticleSystemTest, TenTicksAtTheDefaultsEmitNothing)
{
    Size(10);
    EXPECT_EQ(Step(10), -1.0f);
    EXPECT_EQ(m_info.nLiveCount, 0);
    EXPECT_EQ(int{m_info.systemTime}, 10);
    // Two intervals later one particle is due, and the clock keeps the
    // leftover ahead of the system time.
    Step(11);
    EXPECT_EQ(m_info.nLiveCount, 1);
    // 21 ticks less one interval of 20 leaves about one tick, added.
    EXPECT_GE(int{m_info.lastEmissionTime}, 21);
    EXPECT_LE(int{m_info.lastEmissionTime}, 22);
}

// One emitted particle, its fields computed here from the draw order.
TEST_F(ParticleSystemTest, AnEmittedParticleTakesItsDrawsInTheFixedOrder)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 1;
    m_template.m_fSpinRate = 100.0f;
    m_template.m_fSpinTolerance = 50.0f;
    m_template.m_bRandomStartAngle = true;
    m_template.m_fSizeTolerance = 40.0f;
    m_template.m_fLifeTolerance = 30.0f;
    m_template.m_bRandomStartFrame = true;
    m_template.m_nFirstFrame = 2;
    m_template.m_nLastFrame = 9;
    m_template.m_fStartSpeed = 2.0f;
    m_template.m_fSpeedTolerance = 20.0f;
    m_template.m_emissionBox = {2.0f, 4.0f, 6.0f};
    m_frame.position = {10.0f, 20.0f, 30.0f};
    Size(1);
    std::vector<float> const r = Draws(13);
    auto s = [&](int i) { return 1.0f - 2.0f * r[i]; };
    ASSERT_GT(Step(1), 0.0f);
    ASSERT_EQ(m_info.nLiveCount, 1);
    eParticle const& p = m_particles[0];
    float fSpin = 100.0f * (1.0f + 0.01f * 50.0f * s(0));
    EXPECT_FLOAT_EQ(p.spinAngle, 360.0f * r[1]);
    if (r[2] > 0.5f)
        fSpin = -fSpin;
    EXPECT_FLOAT_EQ(p.spinRate, fSpin);
    EXPECT_FLOAT_EQ(p.size, 1.0f * (1.0f + 0.01f * 40.0f * s(3)));
    float const fLife = 2.0f;
    EXPECT_EQ(int{p.life}, static_cast<int>((fLife + fLife * 0.01f * 30.0f * s(4)) * 600.0f));
    EXPECT_EQ(p.frame, std::min(9, 2 + static_cast<int>(8 * r[5])));
    float const fPitch = s(6) * 90.0f * kPi / 180.0f;
    float const fHeading = s(7) * 180.0f * kPi / 180.0f;
    float const fSpeed = 2.0f * (1.0f + 0.01f * 20.0f * s(8));
    EXPECT_NEAR(p.velocity.x, -std::sin(fHeading) * std::cos(fPitch) * fSpeed, 1e-4);
    EXPECT_NEAR(p.velocity.y, std::cos(fHeading) * std::cos(fPitch) * fSpeed, 1e-4);
    EXPECT_NEAR(p.velocity.z, std::sin(fPitch) * fSpeed, 1e-4);
    EXPECT_FLOAT_EQ(p.position.x, 10.0f + 0.5f * s(9) * 2.0f);
    EXPECT_FLOAT_EQ(p.position.y, 20.0f + 0.5f * s(10) * 4.0f);
    EXPECT_FLOAT_EQ(p.position.z, 30.0f + 0.5f * s(11) * 6.0f);
    EXPECT_EQ(int{p.age}, 0) << "not moved on the step that emits it";
    EXPECT_EQ(p.color.GetValue(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(mIRand(), r[12]) << "exactly twelve draws";
}

// Which draws happen depends on the settings: each case counts them.
TEST_F(ParticleSystemTest, OptionalDrawsAreTakenOnlyWhenTheyApply)
{
    struct Case {
        char const* pName;
        bool bRandomAngle;
        int nSpinDirection;
        int nLife;
        bool bRandomFrame;
        int nDraws;
    };
    Case const cases[] = {
        {"plain", false, 0, 1200, false, 9},
        {"random angle", true, 0, 1200, false, 10},
        {"random spin sign", false, 2, 1200, false, 10},
        {"negated spin", false, 1, 1200, false, 9},
        {"immortal", false, 0, 0, false, 8},
        {"random frame", false, 0, 1200, true, 10},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        m_template.m_nEmissionRate = 0;
        m_template.m_nMaxParticles = 1;
        m_template.m_bRandomStartAngle = c.bRandomAngle;
        m_template.m_nSpinDirection = c.nSpinDirection;
        m_template.m_particleLife = c.nLife;
        m_template.m_bRandomStartFrame = c.bRandomFrame;
        Size(1);
        m_info = {};
        std::vector<float> const r = Draws(c.nDraws + 1);
        Step(1);
        EXPECT_FLOAT_EQ(mIRand(), r[c.nDraws]);
    }
}

TEST_F(ParticleSystemTest, SpinDirectionOneNegatesAndOthersKeep)
{
    for (int nDirection : {0, 1, 3}) {
        SCOPED_TRACE(nDirection);
        m_template.m_nEmissionRate = 0;
        m_template.m_fSpinRate = 30.0f;
        m_template.m_nSpinDirection = nDirection;
        Size(10);
        m_info = {};
        Step(1);
        ASSERT_EQ(m_info.nLiveCount, 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(m_particles[i].spinRate, nDirection == 1 ? -30.0f : 30.0f);
    }
}

// Rate 0 tops up to the maximum on every update, replacing the dead.
TEST_F(ParticleSystemTest, RateZeroTopsUpAndADyingParticleTakesTheLastRecord)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 3;
    m_template.m_fStartSpeed = 0.0f;
    m_template.m_fEndSpeed = 0.0f;
    Size(3);
    Step(1);
    ASSERT_EQ(m_info.nLiveCount, 3);
    // Record 0 dies on the next step; the last moves in and is updated too.
    m_particles[0].life = 1;
    m_particles[0].size = 100.0f;
    m_particles[2].size = 7.0f;
    m_particles[2].life = 0;
    m_template.m_nMaxParticles = 2; // so the top-up adds nothing after the death
    Step(1);
    ASSERT_EQ(m_info.nLiveCount, 2);
    EXPECT_EQ(m_particles[0].size, 7.0f);
    EXPECT_EQ(int{m_particles[0].age}, 1) << "the moved particle is processed at the same index";
    EXPECT_EQ(int{m_particles[1].age}, 1);
    m_template.m_nMaxParticles = 3;
    Step(1);
    EXPECT_EQ(m_info.nLiveCount, 3);
}

// Life 0: never dies, keeps the start colour, size and speed do not change.
TEST_F(ParticleSystemTest, LifeZeroNeverDiesAndKeepsItsStart)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 2;
    m_template.m_particleLife = 0;
    m_template.m_startColor = eColor(0xFF102030u);
    m_template.m_endColor = eColor(0x00000000u);
    m_template.m_fEndSize = 9.0f;
    m_template.m_fEndSpeed = 0.0f;
    m_template.m_fMaxSpeed = 5.0f;
    Size(2);
    Step(1);
    for (int n = 0; n < 100; ++n)
        Step(600);
    ASSERT_EQ(m_info.nLiveCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_particles[i].color.GetValue(), 0xFF102030u);
        EXPECT_FLOAT_EQ(m_particles[i].size, 1.0f);
        float const fSpeed = std::sqrt(m_particles[i].velocity.Dot(m_particles[i].velocity));
        EXPECT_NEAR(fSpeed, 1.0f, 1e-5);
    }
}

// A fade-in starts at alpha 0 and rises with age.
TEST_F(ParticleSystemTest, FadeInStartsTransparentAndRises)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 1;
    m_template.m_particleLife = 0;
    m_template.m_fadeInTime = 600;
    Size(1);
    Step(1);
    EXPECT_EQ(m_particles[0].color.GetAlpha(), 0);
    Step(299); // at age 0 the factor is 0; the age becomes 299
    EXPECT_EQ(m_particles[0].color.GetAlpha(), 0);
    Step(1); // age 299: trunc(255 x 299 / 600) = 127
    EXPECT_EQ(m_particles[0].color.GetAlpha(), 127);
}

// Jitter period 0 kicks on every step: three draws per particle.
TEST_F(ParticleSystemTest, JitterPeriodZeroKicksEveryStep)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 1;
    m_template.m_particleLife = 0;
    m_template.m_bJitter = true;
    m_template.m_jitterAmount = {1.0f, 2.0f, 3.0f};
    m_template.m_fMaxSpeed = 100.0f;
    Size(1);
    Step(1);
    for (int n = 0; n < 3; ++n) {
        mVec3 const v = m_particles[0].velocity;
        std::vector<float> const r = Draws(4);
        Step(6);
        mVec3 const after = m_particles[0].velocity;
        EXPECT_NEAR(after.x, v.x + (1.0f - 2.0f * r[0]) * 1.0f, 1e-4);
        EXPECT_NEAR(after.y, v.y + (1.0f - 2.0f * r[1]) * 2.0f, 1e-4);
        EXPECT_NEAR(after.z, v.z + (1.0f - 2.0f * r[2]) * 3.0f, 1e-4);
        EXPECT_FLOAT_EQ(mIRand(), r[3]);
    }
}

// Gravity pulls along world -z; a local system has it in its own axes.
TEST_F(ParticleSystemTest, LocalSpaceTurnsGravityIntoTheFrame)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 1;
    m_template.m_particleLife = 0;
    m_template.m_fStartSpeed = 0.0f;
    m_template.m_fEndSpeed = 0.0f;
    m_template.m_fMaxSpeed = 100.0f;
    m_template.m_fGravityScale = 1.0f;
    // The frame's Y axis points down the world's Z.
    m_frame.right = {1.0f, 0.0f, 0.0f};
    m_frame.forward = {0.0f, 0.0f, -1.0f};
    m_frame.up = {0.0f, 1.0f, 0.0f};
    for (bool bLocal : {false, true}) {
        SCOPED_TRACE(bLocal);
        m_template.m_bLocalSpace = bLocal;
        Size(1);
        m_info = {};
        Step(1);
        m_particles[0].velocity = {0.0f, 0.0f, 0.0f};
        Step(600);
        mVec3 const v = m_particles[0].velocity;
        EXPECT_NEAR(v.x, 0.0f, 1e-5);
        EXPECT_NEAR(v.y, bLocal ? 9.8f : 0.0f, 1e-4);
        EXPECT_NEAR(v.z, bLocal ? 0.0f : -9.8f, 1e-4);
    }
}

// The wind counts only with a scale above 0.
TEST_F(ParticleSystemTest, WindOnlyWithAPositiveScale)
{
    eWeatherSystem weather(nullptr);
    weather.m_windDirection = {1.0f, 0.0f, 0.0f};
    weather.m_fCurWindSpeed = 2.0f;
    eWeatherSystem* const pOld = eWeatherSystem::s_pWeatherSystem;
    eWeatherSystem::s_pWeatherSystem = &weather;
    for (float fScale : {-1.0f, 0.0f, 0.5f}) {
        SCOPED_TRACE(fScale);
        m_template.m_nEmissionRate = 0;
        m_template.m_nMaxParticles = 1;
        m_template.m_particleLife = 0;
        m_template.m_fStartSpeed = m_template.m_fEndSpeed = 0.0f;
        m_template.m_fMaxSpeed = 100.0f;
        m_template.m_fWindScale = fScale;
        Size(1);
        m_info = {};
        Step(1);
        m_particles[0].velocity = {0.0f, 0.0f, 0.0f};
        Step(600);
        EXPECT_NEAR(m_particles[0].velocity.x, fScale > 0.0f ? 1.0f : 0.0f, 1e-5);
    }
    eWeatherSystem::s_pWeatherSystem = pOld;
}

// Speeds stay within the maximum; the attractor pulls towards its point.
TEST_F(ParticleSystemTest, TheAttractorPullsAtTheMaximumSpeed)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 1;
    m_template.m_particleLife = 0;
    m_template.m_fMaxSpeed = 2.0f;
    m_template.m_fStartSpeed = m_template.m_fEndSpeed = 0.0f;
    m_template.m_bAttractor = true;
    m_template.m_fAttractorStrength = 1.0f;
    m_info.attractorPos = {0.0f, 5.0f, 0.0f};
    m_template.m_bLocalSpace = true;
    Size(1);
    Step(1);
    m_particles[0].position = {0.0f, 0.0f, 0.0f};
    m_particles[0].velocity = {0.0f, 0.0f, 0.0f};
    Step(60); // v' = 0 - (0,-1,0) x 2 = (0,2,0); dv = v' x 0.1
    EXPECT_NEAR(m_particles[0].velocity.y, 0.2f, 1e-5);
    for (int n = 0; n < 100; ++n)
        Step(60);
    EXPECT_LE(std::sqrt(m_particles[0].velocity.Dot(m_particles[0].velocity)), 2.0f + 1e-5);

    mVec3 out;
    eParticle p;
    p.position = {3.0f, 0.0f, 0.0f};
    p.velocity = {1.0f, 1.0f, 1.0f};
    eParticleSystemAttractorVelocity(&p, &m_template, {0.0f, 0.0f, 0.0f}, &out);
    EXPECT_FLOAT_EQ(out.x, 1.0f - 2.0f);
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    eParticleSystemAttractorVelocity(&p, &m_template, p.position, &out);
    EXPECT_FLOAT_EQ(out.x, 1.0f) << "a zero offset stays zero";
}

// The bound covers the particles grown by the largest size; none is -1.
TEST_F(ParticleSystemTest, TheBoundIsMinusOneWhenEmptyOrAtTheEmitter)
{
    Size(10);
    EXPECT_EQ(Step(0), -1.0f);
    EXPECT_EQ(int{m_info.systemTime}, 0) << "a zero step changes nothing";
    EXPECT_EQ(Step(1), -1.0f);

    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 1;
    m_template.m_fStartSize = 0.0f;
    m_template.m_fStartSpeed = 0.0f;
    m_info = {};
    EXPECT_EQ(Step(1), -1.0f) << "one particle of size 0 at the emitter";

    m_template.m_fStartSize = 1.0f;
    m_info = {};
    EXPECT_FLOAT_EQ(Step(1), std::sqrt(3.0f));
}

// Emission stops at the emitter duration and while flag bit 0 is set.
TEST_F(ParticleSystemTest, DurationAndTheFlagStopEmission)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_emitterDuration = 5;
    Size(10);
    m_info.systemTime = 4;
    Step(1);
    EXPECT_EQ(m_info.nLiveCount, 0);
    m_template.m_emitterDuration = 0;
    m_info.nFlags = eParticleSystem::UPDATE_NO_EMISSION;
    Step(1);
    EXPECT_EQ(m_info.nLiveCount, 0);
}

// A negative rate emits nothing; a rate tolerance that is not a number
// counts as 0, so the loop ends with the plain count.
TEST_F(ParticleSystemTest, NegativeRatesAndNaNTolerancesEnd)
{
    Size(10);
    m_template.m_nEmissionRate = -30;
    Step(600);
    EXPECT_EQ(m_info.nLiveCount, 0);

    m_template.m_nEmissionRate = 2;
    m_template.m_fRateTolerance = std::numeric_limits<float>::quiet_NaN();
    m_info = {};
    Step(600); // elapsed 1 s > 0.5 s once: one due
    EXPECT_EQ(m_info.nLiveCount, 1);
}

// A rate from a file so high that the interval no longer moves the elapsed
// time would count for billions of draws: the count stops at its ceiling and
// the emission clock catches up instead of keeping a second of leftover.
TEST_F(ParticleSystemTest, AHugeRateCountsToTheCeilingAndTheClockCatchesUp)
{
    Size(10);
    m_template.m_nEmissionRate = std::numeric_limits<int32_t>::max();
    Step(600);
    EXPECT_EQ(m_info.nLiveCount, 10);
    EXPECT_EQ(int{m_info.lastEmissionTime}, 600);
    Step(1);
    EXPECT_EQ(int{m_info.lastEmissionTime}, 601);
}

// The array's own size bounds emission, whatever the maximum says.
TEST_F(ParticleSystemTest, EmissionStopsAtTheArraysEnd)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 1 << 30;
    Size(3);
    Step(1);
    EXPECT_EQ(m_info.nLiveCount, 3);
    m_info.nLiveCount = 50; // a count past the array is held to it
    Step(1);
    EXPECT_EQ(m_info.nLiveCount, 3);
}

TEST_F(ParticleSystemTest, SpinAngleStaysWithinOneTurn)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 1;
    m_template.m_particleLife = 0;
    m_template.m_nSpinDirection = 0;
    m_template.m_fSpinRate = -90.0f;
    Size(1);
    Step(1);
    Step(600);
    EXPECT_FLOAT_EQ(m_particles[0].spinAngle, 270.0f);
    m_particles[0].spinRate = 1e30f;
    Step(600);
    EXPECT_GE(m_particles[0].spinAngle, 0.0f);
    EXPECT_LT(m_particles[0].spinAngle, 360.0f);
}

TEST(ParticleTolerance, FloatAndTimeTolerances)
{
    IRandAt at(99, 5);
    std::vector<float> const r = Draws(4);
    float const s0 = 1.0f - 2.0f * r[0];
    EXPECT_FLOAT_EQ(eParticleSystemFloatTol(-2.0f, 50.0f, false), -2.0f * (1.0f + 0.5f * s0));
    EXPECT_EQ(eParticleSystemFloatTol(-2.0f, 50.0f, true), 0.0f);
    EXPECT_EQ(int{eParticleSystemTimeValueTol(600, 0.0f)}, 600);
    EXPECT_FLOAT_EQ(mIRand(), r[3]) << "every call draws, even at tolerance 0";
    EXPECT_EQ(int{eParticleSystemTimeValueTol(600, -1000.0f)}, 0);
}

// The instance: reset, the radius, the shared simulation and the attractor.
TEST_F(ParticleSystemTest, ResetSizesTheArrayAndTakesTheAttractor)
{
    m_template.m_attractorPos = {1.0f, 2.0f, 3.0f};
    eParticleSystem& system = Instance();
    EXPECT_EQ(system.m_particles.GetSize(), 10);
    EXPECT_FLOAT_EQ(system.m_updateInfo.attractorPos.z, 3.0f);
    EXPECT_EQ(system.m_nCullMask, 0) << "no material";
    system.m_updateInfo.nFlags = 1;
    system.m_updateInfo.nLiveCount = 4;
    m_template.m_bSharedSimulation = true;
    system.Reset(&m_pool, true);
    EXPECT_EQ(system.m_particles.GetSize(), 0);
    EXPECT_EQ(system.m_updateInfo.nLiveCount, 0);
    EXPECT_EQ(system.m_updateInfo.nFlags, 0u);
}

TEST_F(ParticleSystemTest, TheRadiusGrowsWhileParticlesLiveAndIsMinusOneWithout)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_particleLife = 60;
    m_template.m_emitterDuration = 2;
    eParticleSystem& system = Instance();
    system.Update(1);
    float const fFirst = system.GetRadius();
    EXPECT_GT(fFirst, 0.0f);
    system.Update(1);
    EXPECT_GE(system.GetRadius(), fFirst);
    system.Update(100);
    EXPECT_EQ(system.m_updateInfo.nLiveCount, 0);
    EXPECT_EQ(system.GetRadius(), -1.0f);
}

TEST_F(ParticleSystemTest, ASharedSimulationRunsOncePerVideoFrame)
{
    m_template.m_bSharedSimulation = true;
    m_template.m_nEmissionRate = 0;
    m_template.Reset(&m_pool, false);
    eParticleSystem& first = Instance();
    eGeom* pSecond = nullptr;
    eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, &m_template, &pSecond);
    int const nFrame = eVideo::s_nCurFrame;
    eVideo::s_nCurFrame = nFrame + 1;
    first.Update(5);
    static_cast<eParticleSystem*>(pSecond)->Update(5);
    EXPECT_EQ(int{m_template.m_sharedUpdateInfo.systemTime}, 5);
    EXPECT_EQ(m_template.m_sharedUpdateInfo.nLiveCount, 10);
    EXPECT_EQ(int{first.m_updateInfo.systemTime}, 0) << "an instance's own counters stay";
    EXPECT_EQ(pSecond->GetRadius(), m_template.m_fSharedBound);
    eVideo::s_nCurFrame = nFrame + 2;
    static_cast<eParticleSystem*>(pSecond)->Update(5);
    EXPECT_EQ(int{m_template.m_sharedUpdateInfo.systemTime}, 10);
    eVideo::s_nCurFrame = nFrame;
    delete pSecond;
}

TEST_F(ParticleSystemTest, SetAttractorPosKeepsThePointInTheEmittersFrame)
{
    eParticleSystem& system = Instance();
    mOCS frame = mOCS::Identity();
    frame.right = {0.0f, 1.0f, 0.0f};
    frame.forward = {-1.0f, 0.0f, 0.0f};
    frame.position = {10.0f, 0.0f, 0.0f};
    system.ApplyLocalToWorld(frame);
    system.SetAttractorPos({10.0f, 3.0f, 1.0f});
    EXPECT_FLOAT_EQ(system.m_updateInfo.attractorPos.x, 3.0f);
    EXPECT_FLOAT_EQ(system.m_updateInfo.attractorPos.y, 0.0f);
    EXPECT_FLOAT_EQ(system.m_updateInfo.attractorPos.z, 1.0f);

    m_template.m_bLocalSpace = true;
    m_template.m_attractorPos = {4.0f, 4.0f, 4.0f};
    system.Reset(&m_pool, true);
    system.SetAttractorPos({0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(system.m_updateInfo.attractorPos.x, 4.0f) << "a local system keeps its attractor";
}

// Made by New (or read) an instance has no template: nothing happens.
TEST(ParticleSystemInstance, WithoutATemplateUpdateAndAttractorDoNothing)
{
    cDynamicMemPool pool("ParticleBare", 64 * 1024, 0);
    Owned<eParticleSystem> pSystem(static_cast<eParticleSystem*>(eParticleSystem::New(&pool, nullptr)));
    pSystem->Reset(&pool, true);
    pSystem->Update(10);
    pSystem->SetAttractorPos({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(pSystem->m_particles.GetSize(), 0);
    EXPECT_EQ(pSystem->m_updateInfo.attractorPos.x, 0.0f);
    EXPECT_EQ(pSystem->GetRadius(), -1.0f);
}

// The block: version 1 around version 1 around version 1, no fields.
TEST(ParticleSystemInstance, WritesAndReadsTheEmptyNestedBlocks)
{
    TestDisc disc;
    eParticleSystem system(nullptr);
    {
        cFile file;
        ASSERT_TRUE(file.Create("s.bin"));
        system.Write(file);
        WriteMarkerBlock(file);
        file.Close(false);
    }
    std::vector<uint8_t> const bytes = disc.GetFile("s.bin");
    ASSERT_GE(bytes.size(), 44u);
    auto word = [&](size_t at) { return BigEndianWordAt(bytes, at); };
    for (size_t at : {8u, 20u, 32u}) {
        EXPECT_EQ(word(at), kBlockBeginMarker);
        EXPECT_EQ(word(at + 8), 1u);
    }
    {
        cFile file;
        ASSERT_TRUE(file.Open("s.bin"));
        eParticleSystem read(nullptr);
        EXPECT_TRUE(read.Read(file, TestRecordPool()));
        ExpectMarkerBlock(file);
        file.Close(false);
    }
    // Any other version in the chain fails, at the outer block's end.
    for (size_t at : {16u, 28u, 40u}) {
        std::vector<uint8_t> changed = bytes;
        changed[at + 3] = 2;
        disc.PutFile("c.bin", changed);
        cFile file;
        ASSERT_TRUE(file.Open("c.bin"));
        eParticleSystem read(nullptr);
        EXPECT_FALSE(read.Read(file, TestRecordPool()));
        ExpectMarkerBlock(file);
        file.Close(false);
    }
}

TEST_F(ParticleSystemTest, AssignCopyTakesTheParticlesAndCounters)
{
    m_template.m_nEmissionRate = 0;
    eParticleSystem& source = Instance();
    source.Update(1);
    eGeom* pCopy = nullptr;
    eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, &m_template, &pCopy);
    m_template.m_nMaxParticles = 3;
    auto* pSystem = static_cast<eParticleSystem*>(pCopy);
    pSystem->Reset(&m_pool, true);
    pSystem->AssignCopy(&source);
    ASSERT_EQ(pSystem->m_particles.GetSize(), 10);
    EXPECT_EQ(pSystem->m_updateInfo.nLiveCount, 10);
    EXPECT_EQ(pSystem->m_particles[4].velocity.x, source.m_particles[4].velocity.x);
    EXPECT_NE(pSystem->m_particles.GetData(), source.m_particles.GetData());
    delete pCopy;
}

// A copy whose pool cannot hold a second array of the source's size keeps
// no records, so it must not count the source's live ones: its next update
// would walk past the array.
TEST_F(ParticleSystemTest, AssignCopyRefusedStorageLeavesNoLiveParticles)
{
    m_template.m_nEmissionRate = 0;
    m_template.m_nMaxParticles = 3000;
    eParticleSystem& source = Instance();
    ASSERT_EQ(source.m_particles.GetSize(), 3000);
    source.Update(1);
    ASSERT_EQ(source.m_updateInfo.nLiveCount, 3000);
    auto* pCopy = static_cast<eParticleSystem*>(eParticleSystem::New(&m_pool, nullptr));
    ASSERT_NE(pCopy, nullptr);
    pCopy->AssignCopy(&source);
    EXPECT_EQ(pCopy->m_particles.GetSize(), 0);
    EXPECT_EQ(pCopy->m_updateInfo.nLiveCount, 0);
    EXPECT_EQ(pCopy->GetParticleTemplate(), &m_template);
    pCopy->Update(1);
    EXPECT_LE(pCopy->m_updateInfo.nLiveCount, pCopy->m_particles.GetSize());
    delete pCopy;
}

} // namespace
