#include "effects/eParticleSystem.h"

#include "effects/eParticleSystemTemplate.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eParticleSystemMtl.h"
#include "platform/eVideo.h"
#include "sdk/gx.h"
#include "tests/fixtures/DrawnQuads.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/effects/GoldenScreen.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/platform/VideoFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A particle system with a standard particle material in a factory, the
// display lists up and the default camera (at the origin, right +X,
// forward +Y, up +Z).
class ParticleDrawTest : public testing::Test {
protected:
    static constexpr unsigned int kMaterials = 17;

    void SetUp() override
    {
        ResetVideoStatics();
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        ASSERT_TRUE(eDisplayList::Initialize());
        m_pFactory.reset(TestFactory::Create(&m_pool, {kMaterials}));
        m_pMaterial = static_cast<eStandardParticleSystemMtl*>(
            m_pFactory->CreateObject(eStandardParticleSystemMtl::Type(), cGUID(0x3E100000u, 2), false, 0, false));
        ASSERT_NE(m_pMaterial, nullptr);
        m_pMaterial->m_nBinMask = 0x05;
        m_template.m_material = cHandleT<eMaterial>(m_pMaterial);
        m_template.m_nEmissionRate = 0;
        m_template.m_particleLife = 0;
        m_template.m_nMaxParticles = 1;
        m_pBins = std::make_unique<eCameraBins>(0x04, nullptr);
    }
    void TearDown() override
    {
        delete m_pGeom;
        m_template.m_material = cHandleT<eMaterial>();
        m_pFactory.reset();
        eDisplayList::Uninitialize();
        ResetVideoStatics();
    }

    eParticleSystem& System()
    {
        if (!m_pGeom)
            eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, &m_template, &m_pGeom);
        return *static_cast<eParticleSystem*>(m_pGeom);
    }
    // One particle at p with velocity v, size and spin angle.
    void Place(mVec3 const& p, mVec3 const& v, float fSize, float fSpin = 0.0f, eColor color = eColor(0xFFFFFFFFu))
    {
        eParticleSystem& system = System();
        system.m_particles.SetSize(1, eParticle{});
        eParticle& particle = system.m_particles[0];
        particle.position = p;
        particle.velocity = v;
        particle.size = fSize;
        particle.spinAngle = fSpin;
        particle.color = color;
        system.m_updateInfo.nLiveCount = 1;
    }
    // Draws the system as its record would and decodes the chunk it wrote.
    std::vector<DrawnVertex> Draw(float fOpacity = 1.0f)
    {
        eDrawInfo info{};
        info.m_pMaterial = m_pMaterial;
        info.m_pCamera = &m_camera;
        info.m_pGeom = &System();
        info.m_fOpacity = fOpacity;
        return DrawQuads(System(), info);
    }
    static void ExpectAt(DrawnVertex const& v, mVec3 const& p)
    {
        EXPECT_NEAR(v.position.x, p.x, 1e-5);
        EXPECT_NEAR(v.position.y, p.y, 1e-5);
        EXPECT_NEAR(v.position.z, p.z, 1e-5);
    }
    int Culled(unsigned int nCullId, int nOverrides = 0, cHandleT<eMaterial> const* pOverrides = nullptr)
    {
        m_pBins = std::make_unique<eCameraBins>(0x04, nullptr);
        System().Cull(nCullId, m_camera, m_camera.m_worldFrustum, m_pBins.get(), 0, nOverrides, pOverrides, 1.0f);
        return m_pBins->GetNumDrawInfos();
    }

    cDynamicMemPool m_pool{"ParticleDraw", 1024 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    eStandardParticleSystemMtl* m_pMaterial = nullptr;
    eParticleSystemTemplate m_template{nullptr};
    eGeom* m_pGeom = nullptr;
    eCamera m_camera;
    std::unique_ptr<eCameraBins> m_pBins;
};

// Camera-facing quads of size 2 at (0, 5, 0): corners in the x-z plane in
// the order V0..V3 with the whole texture; mode 7 acts as mode 0.
TEST_F(ParticleDrawTest, CameraFacingQuadsAndUnknownModesAsZero)
{
    for (int nMode : {0, 7}) {
        SCOPED_TRACE(nMode);
        m_template.m_nFacingMode = nMode;
        Place({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 2.0f);
        std::vector<DrawnVertex> const v = Draw();
        ASSERT_EQ(v.size(), 4u);
        ExpectAt(v[0], {-1.0f, 5.0f, -1.0f});
        ExpectAt(v[1], {1.0f, 5.0f, -1.0f});
        ExpectAt(v[2], {1.0f, 5.0f, 1.0f});
        ExpectAt(v[3], {-1.0f, 5.0f, 1.0f});
        float const st[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].s, st[i][0]);
            EXPECT_EQ(v[i].t, st[i][1]);
        }
    }
    // The width scale stretches the width only.
    m_template.m_nFacingMode = 0;
    m_template.m_fWidthScale = 2.0f;
    std::vector<DrawnVertex> const v = Draw();
    ASSERT_EQ(v.size(), 4u);
    ExpectAt(v[0], {-2.0f, 5.0f, -1.0f});
}

// Rotate to velocity turns the quad even when the angle is 0: the height
// axis becomes the velocity's screen direction.
TEST_F(ParticleDrawTest, RotationBySpinAndByVelocity)
{
    Place({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 2.0f, 90.0f);
    std::vector<DrawnVertex> spun = Draw();
    ASSERT_EQ(spun.size(), 4u);
    // 90 degrees about +Y: the width axis +X turns to -Z or +Z, never stays.
    EXPECT_NEAR(std::fabs(spun[1].position.x - spun[0].position.x), 0.0f, 1e-5);

    m_template.m_bRotateToVelocity = true;
    Place({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 2.0f, 45.0f); // atan2(0, 1) = 0: unrotated, spin ignored
    std::vector<DrawnVertex> v = Draw();
    ASSERT_EQ(v.size(), 4u);
    ExpectAt(v[0], {-1.0f, 0.0f, -1.0f});
    ExpectAt(v[2], {1.0f, 0.0f, 1.0f});
}

// Mode 4: at rest along the camera's right; slow and fast streaks at the
// minimum and maximum lengths; m = min(h, 1).
TEST_F(ParticleDrawTest, StreaksClampTheirLength)
{
    m_template.m_nFacingMode = 4;
    m_template.m_fStreakMinLength = 0.5f;
    m_template.m_fStreakMaxLength = 3.0f;
    struct Case {
        char const* pName;
        mVec3 velocity;
        float fSize;
        mVec3 streakEnd; // V0 - V1, that is m x A
    } const cases[] = {
        {"at rest", {0.0f, 0.0f, 0.0f}, 1.0f, {0.5f, 0.0f, 0.0f}},
        {"slow", {0.0f, 0.0f, 0.1f}, 2.0f, {0.0f, 0.0f, 0.5f}},
        {"fast", {0.0f, 0.0f, 10.0f}, 2.0f, {0.0f, 0.0f, 3.0f}},
        {"size 4", {0.0f, 0.0f, 2.0f}, 4.0f, {0.0f, 0.0f, 2.0f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        Place({0.0f, 5.0f, 0.0f}, c.velocity, c.fSize);
        std::vector<DrawnVertex> const v = Draw();
        ASSERT_EQ(v.size(), 4u);
        mVec3 d;
        d.Sub(v[0].position, v[1].position);
        EXPECT_NEAR(d.x, c.streakEnd.x, 1e-4);
        EXPECT_NEAR(d.y, c.streakEnd.y, 1e-4);
        EXPECT_NEAR(d.z, c.streakEnd.z, 1e-4);
        // V1 and V2 straddle the particle across the height axis.
        EXPECT_NEAR(v[1].position.y + v[2].position.y, 10.0f, 1e-4);
    }
}

// First frame 3, last 0, 4 per second: frames cycle 0..3 from the particle's
// own; with 2 columns and 2 rows index 3 is column 1, row 1.
TEST_F(ParticleDrawTest, TextureFramesCycleThroughTheGrid)
{
    m_template.m_bTextureFrames = true;
    m_template.m_nFrameColumns = 2;
    m_template.m_nFrameRows = 2;
    m_template.m_nFirstFrame = 3;
    m_template.m_nLastFrame = 0;
    m_template.m_nFramesPerSecond = 4;
    Place({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f);
    System().m_particles[0].frame = 1;
    struct Cell {
        float left, top;
    } const cells[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
    int const expected[] = {1, 2, 3, 0, 1};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        System().m_particles[0].age = cTimeValue(150 * n); // a quarter second a frame
        std::vector<DrawnVertex> const v = Draw();
        ASSERT_EQ(v.size(), 4u);
        Cell const& cell = cells[expected[n]];
        EXPECT_FLOAT_EQ(v[3].s, cell.left);
        EXPECT_FLOAT_EQ(v[3].t, cell.top);
        EXPECT_FLOAT_EQ(v[1].s, cell.left + 0.5f);
        EXPECT_FLOAT_EQ(v[1].t, cell.top + 0.5f);
    }
    // Columns and rows below 1 are taken as 1.
    m_template.m_nFrameColumns = 0;
    m_template.m_nFrameRows = -3;
    std::vector<DrawnVertex> const v = Draw();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(std::isfinite(v[0].s));
}

// A parent's sampled colour tints the channels; alpha comes from the
// particle and the record's opacity.
TEST_F(ParticleDrawTest, AParentTintHalvesRedAndLeavesAlpha)
{
    struct Parent : eDynamicGeom {
        explicit Parent(cBase* pOwner) : eDynamicGeom(pOwner) {}
        void AssignCopy(cBase const*) override {}
        void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
                  cHandleT<eMaterial> const*, float) const override
        {
        }
        void Draw(eDrawInfo const&) const override {}
        void Update(cTimeValue) override {}
    } parent(nullptr);
    parent.m_lightColor = eColor(0x00804020u); // alpha 0, red 128
    parent.SetDynamicGeomFlagsOnOff(0x40, 0);
    Place({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, eColor(0xC8FFFFFFu));
    parent.AddChild(&System(), -1);
    std::vector<DrawnVertex> const v = Draw(0.5f);
    System().Detach();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].rgba[0], 128);
    EXPECT_EQ(v[0].rgba[1], 0x40);
    EXPECT_EQ(v[0].rgba[2], 0x20);
    EXPECT_EQ(v[0].rgba[3], 100);
}

TEST_F(ParticleDrawTest, NoLiveParticleDrawsNothing)
{
    System();
    eMaterial::s_pLastMaterial = nullptr;
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(eMaterial::s_pLastMaterial, nullptr);
}

// One record per pass, only in plain passes and with a material.
TEST_F(ParticleDrawTest, CullQueuesOncePerPassInPlainPasses)
{
    System().ApplyLocalToWorld([] {
        mOCS f = mOCS::Identity();
        f.position = {0.0f, 10.0f, 0.0f};
        return f;
    }());
    System().m_fRadius = 1.0f;
    EXPECT_EQ(Culled(1), 1);
    eDrawInfo const& info = m_pBins->GetDrawInfo(0);
    EXPECT_EQ(info.m_pMaterial, m_pMaterial);
    EXPECT_EQ(info.m_pGeom, &System());
    EXPECT_EQ(info.m_nDistanceKey, 50);
    EXPECT_TRUE(info.m_nSortKey & eDrawInfo::KEY_DEPTH_SORT);
    m_pBins = std::make_unique<eCameraBins>(0x04, nullptr);
    System().Cull(1, m_camera, m_camera.m_worldFrustum, m_pBins.get(), 0, 0, nullptr, 1.0f);
    EXPECT_EQ(m_pBins->GetNumDrawInfos(), 0) << "the same pass again";
    cHandleT<eMaterial> overrides[1];
    EXPECT_EQ(Culled(2, 1, nullptr), 0);
    EXPECT_EQ(Culled(3, 0, overrides), 0);
    System().m_fOpacityScale = 0.0f;
    EXPECT_EQ(Culled(4), 0);
    System().m_fOpacityScale = 1.0f;
    m_template.m_material = cHandleT<eMaterial>();
    EXPECT_EQ(Culled(5), 0);
}

// Near fade 3 with radius 1: hidden at 2, half at 3.5; camera flag 0x10
// turns it off; an orthographic camera sorts at depth 0.
TEST_F(ParticleDrawTest, NearFadeAndOrthographicDepth)
{
    m_template.m_fNearFadeDistance = 3.0f;
    System().m_fRadius = 1.0f;
    struct Case {
        float fDistance;
        uint32_t nFlags;
        int nQueued;
        float fOpacity;
    } const cases[] = {{2.0f, 0, 0, 0.0f}, {3.5f, 0, 1, 0.5f}, {5.0f, 0, 1, 1.0f}, {2.0f, 0x10, 1, 1.0f}};
    unsigned int nCullId = 10;
    uint32_t const nFlags = m_camera.m_nFlags;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fDistance);
        mOCS f = mOCS::Identity();
        f.position = {0.0f, c.fDistance, 0.0f};
        System().ApplyLocalToWorld(f);
        System().m_fRadius = 1.0f;
        m_camera.m_nFlags = nFlags | c.nFlags;
        ASSERT_EQ(Culled(++nCullId), c.nQueued);
        if (c.nQueued) {
            EXPECT_FLOAT_EQ(m_pBins->GetDrawInfo(0).m_fOpacity, c.fOpacity);
        }
    }
    m_camera.m_nFlags = nFlags;
    m_template.m_fNearFadeDistance = 0.0f;
    m_camera.m_localFrustum.planes[mFrustum::kLeft].normal = {1.0f, 0.0f, 0.0f};
    m_camera.m_localFrustum.planes[mFrustum::kRight].normal = {-1.0f, 0.0f, 0.0f};
    ASSERT_EQ(Culled(++nCullId), 1);
    EXPECT_EQ(m_pBins->GetDrawInfo(0).m_nDistanceKey, 0);
}

// Ten steps of 20 ticks at a fixed seed from an emitter 10 units ahead of a
// 70 degree camera: 60 a second, a spray in every direction at 12 units a
// second, squares of 0.6 (about 27 pixels) red at birth turning to yellow
// over a life of 240 ticks, culled and drawn through the queue with the
// untextured material over a dark blue background.
TEST_F(ParticleDrawTest, DrawsParticlesAfterStepsAsAGoldenFrame)
{
    IRandAt at(0x5EEDu, 0u);
    m_template.m_nMaxParticles = 16;
    m_template.m_nEmissionRate = 60;
    m_template.m_particleLife = 240;
    m_template.m_fStartSpeed = 12.0f;
    m_template.m_fEndSpeed = 12.0f;
    m_template.m_fMaxSpeed = 12.0f;
    m_template.m_fSpeedTolerance = 0.0f;
    m_template.m_startColor = eColor(0xFFFF2020u);
    m_template.m_endColor = eColor(0xFFFFFF20u);
    m_template.m_fStartSize = 0.6f;
    m_template.m_fEndSize = 0.6f;
    m_pMaterial->m_nCullMode = eGeomMtl::s_nCullBoth;
    System().ApplyLocalToWorld([] {
        mOCS f = mOCS::Identity();
        f.position = {0.0f, 10.0f, 0.0f};
        return f;
    }());
    for (int i = 0; i < 10; ++i)
        System().Update(cTimeValue(20));
    // 10 live (ages 0 to 180 ticks), none old enough to die.
    ASSERT_EQ(System().m_updateInfo.nLiveCount, 10);

    SetUpGoldenScreen(m_camera);

    m_pBins = std::make_unique<eCameraBins>(0x04, nullptr);
    ASSERT_TRUE(m_pBins->AddCamera(&m_camera));
    System().Cull(1, m_camera, m_camera.m_worldFrustum, m_pBins.get(), 0, 0, nullptr, 1.0f);
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 1);
    m_pBins->Draw(true);

    // Where a particle's centre falls on the 640 x 456 screen; the
    // vertical angle is the horizontal one scaled by the screen's shape.
    float const fTan = std::tan(35.0f * 3.14159265f / 180.0f);
    auto pixel = [&](int i) {
        mVec3 const& p = System().m_particles[i].position;
        return GXHostGetFrameBufferPixel(static_cast<uint32_t>(320.0f + 320.0f * p.x / p.y / fTan),
                                         static_cast<uint32_t>(228.0f - 228.0f * p.z / p.y / (fTan * 456.0f / 640.0f)));
    };
    GXColor const background = GXHostGetFrameBufferPixel(20, 20);
    EXPECT_NEAR(background.b, 64, 4);
    // The newest, at the emitter in the middle, still red; the oldest, up
    // and to the left, two thirds of the way to yellow (a step takes the
    // colour of the age it starts from: 160 of 240 ticks).
    GXColor const newest = pixel(9);
    EXPECT_NEAR(newest.r, 255, 4);
    EXPECT_NEAR(newest.g, 0x20, 4);
    EXPECT_NEAR(newest.b, 0x20, 4);
    GXColor const oldest = pixel(0);
    EXPECT_NEAR(oldest.r, 255, 4);
    EXPECT_NEAR(oldest.g, 0xB4, 4);
    EXPECT_NEAR(oldest.b, 0x20, 4);
    EXPECT_GOLDEN_FRAME("particles_after_ten_steps");
}

} // namespace
