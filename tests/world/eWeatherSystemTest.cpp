#include "world/eWeatherSystem.h"

#include "core/cRand.h"
#include "core/cWriteBlock.h"
#include "math/mIRand.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/world/eWeatherSystemFixture.h"
#include "world/eStaticGeomTemplate.h"
#include "world/eWorld.h"

#include <bit>
#include <cmath>
#include <memory>
#include <utility>

C_TYPE_DEFINE(TestWeatherMtl, eWeatherEffectMtl, .m_nTypeId = 942);
C_TYPE_DEFINE(TestPlainMtl, eGeomMtl, .m_nTypeId = 943);

namespace {

// A geometry template of another family.
class TestOtherTemplate : public eStaticGeomTemplate {
public:
    C_TYPE(TestOtherTemplate)
    explicit TestOtherTemplate(cBase* pOwner) : eStaticGeomTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cType const* GetInstanceType() const override { return eWeatherEffect::Type(); }
};
C_TYPE_DEFINE(TestOtherTemplate, eStaticGeomTemplate, .m_nTypeId = 944);

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

mVec3 Dir(float h, float p)
{
    mVec3 v;
    v.SetHP(h, p);
    return v;
}

using Edges = std::vector<std::pair<cBase*, cBase*>>;
void Record(cBase* pFrom, cBase* pTo, void* pData) { static_cast<Edges*>(pData)->emplace_back(pFrom, pTo); }

// Holds the console-local source in a state of the test's choosing and puts
// it back afterwards.
class WeatherSystemTest : public WeatherTest {
protected:
    void SetUp() override
    {
        WeatherTest::SetUp();
        cIRand(); // takes the clock seed first, so that the state set here stays
        m_nIRandSeed = nIRandSeed.load();
        m_nIRandCounter = nIRandCounter.load();
    }
    void TearDown() override
    {
        nIRandSeed = m_nIRandSeed;
        nIRandCounter = m_nIRandCounter;
        WeatherTest::TearDown();
    }
    uint32_t m_nIRandSeed = 0, m_nIRandCounter = 0;
};

} // namespace

TEST_F(WeatherSystemTest, RegistrationDefaultsAndTheLiveSystem)
{
    struct Case {
        cType const* pType;
        unsigned int nId;
        cType const* pParent;
    } const cases[] = {
        {eWeatherSystem::Type(), 405, cBase::Type()},
        {eWeatherEffectTemplate::Type(), 401, eGeomTemplate::Type()},
        {eWeatherEffect::Type(), 402, eGeom::Type()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nId);
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType(), c.pParent);
        EXPECT_NE(c.pType->GetNewFunc(), nullptr);
    }
    EXPECT_STREQ(eWeatherEffectTemplate::Type()->GetDataDir(), "GeomTemplates");
    EXPECT_STREQ(eWeatherEffectTemplate::Type()->GetFileExt(), "gt");
    EXPECT_EQ(eWeatherEffectTemplate::Type()->GetFlags(), 5u);
    EXPECT_EQ(eWeatherEffectTemplate(nullptr).GetInstanceType(), eWeatherEffect::Type());

    Owned<eWeatherSystem> pSystem = System({});
    EXPECT_EQ(eWeatherSystem::s_pWeatherSystem, pSystem.get());
    EXPECT_EQ(pSystem->m_fWindHeading, 0.0f);
    EXPECT_EQ(pSystem->m_fWindHeadingRange, 45.0f);
    EXPECT_EQ(pSystem->m_fWindPitch, -45.0f);
    EXPECT_EQ(pSystem->m_fWindPitchRange, 30.0f);
    EXPECT_EQ(pSystem->m_fWindSpeed, 5.0f);
    EXPECT_EQ(pSystem->m_fWindSpeedVariation, 0.0f);
    EXPECT_EQ(pSystem->m_nWindChangePeriod, 0);
    EXPECT_EQ(pSystem->m_fWindPeriodVariation, 0.5f);
    EXPECT_TRUE(VecNear(pSystem->m_windDirection, Dir(0.0f, -45.0f), 0.0f));
    EXPECT_EQ(pSystem->m_fCurWindSpeed, 5.0f);
    EXPECT_EQ(pSystem->m_fTargetWindSpeed, 5.0f);

    // A copy becomes the live system; deleting it does not leave the
    // particle systems without wind while the map's own system lives on.
    Owned<eWeatherSystem> pCopy(static_cast<eWeatherSystem*>(pSystem->Copy(&m_pool, nullptr)));
    EXPECT_EQ(eWeatherSystem::s_pWeatherSystem, pCopy.get());
    eWeatherSystem::s_pWeatherSystem = pSystem.get();
    pCopy.reset();
    EXPECT_EQ(eWeatherSystem::s_pWeatherSystem, pSystem.get());
    pSystem.reset();
    EXPECT_EQ(eWeatherSystem::s_pWeatherSystem, nullptr);
}

// The block as bytes: the template handles, six floats, the period and its
// variation, unaligned after the header.
TEST_F(WeatherSystemTest, BlockLayoutAndRead)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    Owned<eWeatherSystem> pSource = System({});
    pSource->m_fWindHeading = 10.0f;
    pSource->m_fWindHeadingRange = 20.0f;
    pSource->m_fWindPitch = -30.0f;
    pSource->m_fWindPitchRange = 5.0f;
    pSource->m_fWindSpeed = 7.0f;
    pSource->m_fWindSpeedVariation = 50.0f;
    pSource->m_nWindChangePeriod = 1200;
    pSource->m_fWindPeriodVariation = 25.0f;
    WriteFile("w.bin", [&](cFile& file) { pSource->Write(file); });
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(56, 2).U32(0);
    for (float f : {10.0f, 20.0f, -30.0f, 5.0f, 7.0f, 50.0f})
        expected.U32(Bits(f));
    expected.U32(1200).U32(Bits(25.0f)).BlockEnd();
    std::vector<uint8_t> const bytes = m_disc.GetFile("w.bin");
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());

    // With a template, the read's Reset makes its effect.
    pSource->m_effectTemplates.SetSize(1, cHandleT<eGeomTemplate>(pTemplate));
    WriteFile("t.bin", [&](cFile& file) { pSource->Write(file); });
    Owned<eWeatherSystem> pRead = System({});
    ASSERT_TRUE(ReadFile("t.bin", *pRead));
    EXPECT_EQ(pRead->m_fWindSpeedVariation, 50.0f);
    EXPECT_EQ(pRead->m_nWindChangePeriod, 1200);
    ASSERT_EQ(pRead->m_effects.GetSize(), 1);
    ASSERT_NE(pRead->m_effects[0], nullptr);
    EXPECT_EQ(pRead->m_effects[0]->GetTemplate(), pTemplate);
    EXPECT_TRUE(VecNear(pRead->m_windDirection, Dir(10.0f, -30.0f), 0.0f));

    // Version 1 or 3 is refused and changes no setting.
    for (unsigned int nVersion : {1u, 3u}) {
        SCOPED_TRACE(nVersion);
        std::vector<uint8_t> other = bytes;
        other[19] = static_cast<uint8_t>(nVersion);
        m_disc.PutFile("v.bin", other);
        Owned<eWeatherSystem> pRefused = System({});
        EXPECT_FALSE(ReadFile("v.bin", *pRefused));
        EXPECT_EQ(pRefused->m_fWindSpeed, 5.0f);
    }
}

// A handle to anything but a weather effect template gives an empty slot,
// which every operation skips.
TEST_F(WeatherSystemTest, OnlyWeatherTemplatesMakeEffects)
{
    eWeatherEffectTemplate* pRain = Template(1);
    TestOtherTemplate* pOther = Create<TestOtherTemplate>(2);
    Owned<eWeatherSystem> pSystem = System({pRain, pOther, nullptr});
    ASSERT_EQ(pSystem->m_effects.GetSize(), 3);
    ASSERT_NE(pSystem->m_effects[0], nullptr);
    EXPECT_EQ(pSystem->m_effects[0]->GetOwner(), pSystem.get());
    EXPECT_EQ(pSystem->m_effects[1], nullptr);
    EXPECT_EQ(pSystem->m_effects[2], nullptr);

    eWorld world;
    pSystem->AddToWorld(&world);
    pSystem->Update(cTimeValue(20));
    pSystem->RemoveFromWorld();
    EXPECT_EQ(pSystem->m_effects[1], nullptr);

    // A second reset keeps the effect of an unchanged template.
    eWeatherEffect* pEffect = pSystem->m_effects[0];
    pSystem->Reset(&m_pool, false);
    EXPECT_EQ(pSystem->m_effects[0], pEffect);

    // An effect given another family's template (as a stored sky instance
    // can be) acts as one without a template: no particles, nothing queued.
    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, pOther, &pGeom);
    Owned<eWeatherEffect> pStray(dcast<eWeatherEffect*>(pGeom));
    ASSERT_NE(pStray, nullptr);
    EXPECT_EQ(pStray->GetWeatherTemplate(), nullptr);
    EXPECT_EQ(pStray->m_particles.GetSize(), 0);
    pStray->Update(cTimeValue(20), mVec3(1.0f, 0.0f, 0.0f));
    auto pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
    eCamera camera;
    pStray->Cull(1, camera, camera.m_worldFrustum, pBins.get(), 0, 0, nullptr, 1.0f);
    EXPECT_EQ(pBins->GetNumDrawInfos(), 0);
}

// With period 0 every update draws a new target from four cIRand values:
// period, pitch, heading, speed, each as 1 - 2u.
TEST_F(WeatherSystemTest, EveryUpdateWithPeriodZeroDrawsATarget)
{
    Owned<eWeatherSystem> pSystem = System({});
    pSystem->m_fWindSpeedVariation = 40.0f;
    nIRandSeed = 1234u;
    nIRandCounter = 0u;
    float t[4];
    for (float& v : t)
        v = mIRandTol();
    nIRandSeed = 1234u;
    nIRandCounter = 0u;
    pSystem->Update(cTimeValue(20));
    EXPECT_EQ(nIRandCounter.load(), 4u);
    EXPECT_TRUE(VecNear(pSystem->m_targetWindDirection, Dir(45.0f * t[2], -45.0f + 30.0f * t[1]), 1e-6f));
    EXPECT_FLOAT_EQ(pSystem->m_fTargetWindSpeed, 5.0f + std::max(0.0f, 5.0f * 0.4f * t[3]));
    EXPECT_EQ(pSystem->m_nTimeToNextChange, -20) << "a zero period is due again at once";
    pSystem->Update(cTimeValue(20));
    EXPECT_EQ(nIRandCounter.load(), 8u);
}

TEST_F(WeatherSystemTest, TargetsAreClampedAndPeriodsLengthened)
{
    struct Case {
        float fHeading, fPitch, fRange;
        int nPeriod;
        float fPeriodVariation;
        mVec3 target;
        int nMinNext, nMaxNext;
    } const cases[] = {
        // Beyond the poles and past the back: held at +-90 and +-180.
        {-200.0f, 100.0f, 5.0f, 600, 0.0f, Dir(-180.0f, 90.0f), 580, 580},
        {200.0f, -100.0f, 5.0f, 600, 0.0f, Dir(180.0f, -90.0f), 580, 580},
        // 600 ticks and 50 percent: one to one and a half seconds (less the
        // step).
        {0.0f, 0.0f, 0.0f, 600, 50.0f, Dir(0.0f, 0.0f), 580, 880},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fHeading);
        Owned<eWeatherSystem> pSystem = System({});
        pSystem->m_fWindHeading = c.fHeading;
        pSystem->m_fWindHeadingRange = c.fRange;
        pSystem->m_fWindPitch = c.fPitch;
        pSystem->m_fWindPitchRange = c.fRange;
        pSystem->m_nWindChangePeriod = c.nPeriod;
        pSystem->m_fWindPeriodVariation = c.fPeriodVariation;
        pSystem->Update(cTimeValue(20));
        EXPECT_TRUE(VecNear(pSystem->m_targetWindDirection, c.target, 1e-6f));
        EXPECT_GE(pSystem->m_nTimeToNextChange, c.nMinNext);
        EXPECT_LE(pSystem->m_nTimeToNextChange, c.nMaxNext);
        // No new target until the time has run out.
        uint32_t const nDraws = nIRandCounter.load();
        pSystem->Update(cTimeValue(20));
        EXPECT_EQ(nIRandCounter.load(), nDraws);
    }
}

// The wind moves 2% of the way to its target per update, whatever the
// step; the step only scales the particles' displacement.
TEST_F(WeatherSystemTest, TheBlendIsPerUpdate)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    pTemplate->m_nParticleCount = 1;
    pTemplate->m_fFallSpeed = 0.0f;
    pTemplate->m_fWindVariation = 0.0f;
    pTemplate->m_fWindFactor = 2.0f;
    for (int nStep : {1, 600}) {
        SCOPED_TRACE(nStep);
        Owned<eWeatherSystem> pSystem = System({pTemplate});
        eWeatherEffect* pEffect = pSystem->m_effects[0];
        pEffect->m_particles[0] = eWeatherParticle();
        pSystem->m_nTimeToNextChange = 100000;
        pSystem->m_windDirection = mVec3(1.0f, 0.0f, 0.0f);
        pSystem->m_targetWindDirection = mVec3(0.0f, 1.0f, 0.0f);
        pSystem->m_fCurWindSpeed = 10.0f;
        pSystem->m_fTargetWindSpeed = 20.0f;
        pSystem->Update(cTimeValue(nStep));
        mVec3 expected(0.98f, 0.02f, 0.0f);
        expected.Normalize();
        EXPECT_TRUE(VecNear(pSystem->m_windDirection, expected, 1e-7f));
        EXPECT_FLOAT_EQ(pSystem->m_fCurWindSpeed, 10.2f);
        EXPECT_EQ(pSystem->m_nTimeToNextChange, 100000 - nStep);
        float const fSeconds = cTimeValue(nStep).GetSeconds();
        EXPECT_NEAR(pEffect->m_particles[0].x, 2.0f * 10.2f * expected.x * fSeconds, 1e-4f);
        EXPECT_NEAR(pEffect->m_particles[0].y, 2.0f * 10.2f * expected.y * fSeconds, 1e-5f);
    }
}

TEST_F(WeatherSystemTest, AddAndRemoveFromTheWorld)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    Owned<eWeatherSystem> pSystem = System({pTemplate, nullptr});
    eWeatherEffect* pEffect = pSystem->m_effects[0];
    // Flagged for an update while in no world, so not on the list yet.
    pEffect->ApplyLocalToWorld(mOCS::Identity());
    ASSERT_FALSE(pEffect->IsOnUpdateList());
    eWorld world;
    pSystem->AddToWorld(&world);
    EXPECT_EQ(pEffect->m_pWorld, &world);
    EXPECT_EQ(world.GetBinRing(eWorld::BIN_WEATHER), pEffect);
    EXPECT_EQ(pEffect->GetGeomFlags() & 0x0C, 0x0Cu);
    EXPECT_TRUE(pEffect->IsOnUpdateList());
    pSystem->RemoveFromWorld();
    EXPECT_EQ(pEffect->m_pWorld, nullptr);
    EXPECT_EQ(world.GetBinRing(eWorld::BIN_WEATHER), nullptr);
    eGeom::CleanNeedsUpdateList();
    EXPECT_FALSE(pEffect->IsOnUpdateList());
}

// A copy has copies of the effects and the same template handles; the walk
// follows the templates (and through them the materials), not the effects.
TEST_F(WeatherSystemTest, CopyAndWalk)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    pTemplate->m_nParticleCount = 3;
    Owned<eWeatherSystem> pSystem = System({pTemplate});
    pSystem->m_fWindPitchRange = 12.0f;
    pSystem->Update(cTimeValue(20));
    Owned<eWeatherSystem> pCopy(static_cast<eWeatherSystem*>(pSystem->Copy(&m_pool, nullptr)));
    eWeatherSystem::s_pWeatherSystem = pSystem.get();
    ASSERT_EQ(pCopy->m_effectTemplates.GetSize(), 1);
    EXPECT_EQ(pCopy->m_effectTemplates[0].m_nHandle, pSystem->m_effectTemplates[0].m_nHandle);
    EXPECT_EQ(pCopy->m_fWindPitchRange, 12.0f);
    EXPECT_EQ(pCopy->m_nTimeToNextChange, pSystem->m_nTimeToNextChange);
    EXPECT_TRUE(VecNear(pCopy->m_targetWindDirection, pSystem->m_targetWindDirection, 0.0f));
    EXPECT_EQ(pCopy->m_fCurWindSpeed, pSystem->m_fCurWindSpeed);
    ASSERT_EQ(pCopy->m_effects.GetSize(), 1);
    eWeatherEffect const* pCopied = pCopy->m_effects[0];
    ASSERT_NE(pCopied, nullptr);
    EXPECT_NE(pCopied, pSystem->m_effects[0]);
    EXPECT_EQ(pCopied->GetOwner(), pCopy.get());
    EXPECT_EQ(pCopied->GetTemplate(), pTemplate);
    ASSERT_EQ(pCopied->m_particles.GetSize(), 3);
    EXPECT_EQ(pCopied->m_particles[2].x, pSystem->m_effects[0]->m_particles[2].x);

    Edges edges;
    pSystem->VisitReferences(0x0800, nullptr, Record, &edges, 0);
    Edges const expected = {{nullptr, pSystem.get()}, {pSystem.get(), pTemplate}, {pTemplate, Material(pTemplate)}};
    EXPECT_EQ(edges, expected);
    // Marked now: a second walk with the mask only reports the template.
    edges.clear();
    pCopy->VisitReferences(0x0800, nullptr, Record, &edges, 0);
    EXPECT_EQ(edges, (Edges{{nullptr, pCopy.get()}, {pCopy.get(), pTemplate}}));
}
