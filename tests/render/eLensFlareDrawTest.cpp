// Drawing lens flares: the sprites along the line through the screen centre
// and the light's image, the fade, the roll, and the sun's placement of its
// flare. A sprite material that records its per-draw set-up shows each
// sprite's frame and opacity.
#include "render/eLensFlare.h"

#include "effects/eSprite.h"
#include "platform/eDynamicVertChunk.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"
#include "tests/render/CameraEffectFixture.h"
#include "world/eStaticLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A sprite material that notes every ApplyDynamic.
class FlareRecordingMtl : public eSpriteMtl {
public:
    C_TYPE(FlareRecordingMtl)
    explicit FlareRecordingMtl(cBase* pOwner) : eSpriteMtl(pOwner) {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
    void ApplyDynamic(eCamera const&, mOCS const& frame, eColor, float fOpacity) const override
    {
        s_draws.push_back({frame, fOpacity});
    }
    struct Record {
        mOCS frame;
        float fOpacity;
    };
    static inline std::vector<Record> s_draws;
};

C_TYPE_DEFINE(FlareRecordingMtl, eSpriteMtl, .m_nTypeId = 964);

namespace {

class LensFlareDrawTest : public CameraEffectTest {
protected:
    void SetUp() override
    {
        CameraEffectTest::SetUp();
        ASSERT_TRUE(eDisplayList::Initialize());
        FlareRecordingMtl::s_draws.clear();
        m_pMaterial = Create<FlareRecordingMtl>(0x31);
        m_pSprite = Create<eSprite>(0x32);
        m_pSprite->m_material = cHandleT<eSpriteMtl>(m_pMaterial);
        m_view.SetFOV(90.0f, 1.0f, 2000.0f);
        m_screen.MakeOrtho(&m_view, false);
        float n, f, l, r, t, b;
        m_screen.m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
        m_fHalfWidth = 0.5f * std::fabs(r - l);
        m_fHalfHeight = 0.5f * std::fabs(t - b);
    }
    void TearDown() override
    {
        eDisplayList::Uninitialize();
        FlareRecordingMtl::s_draws.clear();
        CameraEffectTest::TearDown();
    }
    eLensFlareSprite* AddEntry(eLensFlare& flare, float fOffset, uint32_t nFlags = 0, float fRotation = 180.0f)
    {
        auto* pEntry = static_cast<eLensFlareSprite*>(eLensFlareSprite::New(&m_pool, &flare));
        pEntry->m_sprite = cHandleT<eSprite>(m_pSprite);
        pEntry->m_fOffset = fOffset;
        pEntry->m_nFlags = nFlags;
        pEntry->m_fRotation = fRotation;
        EXPECT_TRUE(flare.m_sprites.Add(pEntry));
        return pEntry;
    }
    // The light's image on the viewing camera's screen.
    mVec3 Image(mVec3 const& light) const
    {
        mVec3 p;
        EXPECT_TRUE(m_view.XformWorldToScreen(light, &p, -1, -1));
        return p;
    }
    void Draw(eLensFlare const& flare, mVec3 const& light)
    {
        FlareRecordingMtl::s_draws.clear();
        flare.Draw(nullptr, m_view, m_screen, light, mVec3(0.0f, -1.0f, 0.0f));
    }

    FlareRecordingMtl* m_pMaterial = nullptr;
    eSprite* m_pSprite = nullptr;
    eCamera m_view;
    eCamera m_screen;
    float m_fHalfWidth = 0.0f, m_fHalfHeight = 0.0f;
};

} // namespace

TEST_F(LensFlareDrawTest, AnImageAtTheCentreDrawsEverySpriteThereAtFullFade)
{
    eLensFlare flare(nullptr);
    AddEntry(flare, 1.0f);
    AddEntry(flare, -0.5f, eLensFlareSprite::FLAG_ROTATE)->m_fScale = 2.0f;
    AddEntry(flare, 0.25f)->m_fAlpha = 0.1f; // alpha is not the opacity
    // Camera space looks along +y: a light straight ahead is at the centre.
    Draw(flare, mVec3(0.0f, 500.0f, 0.0f));
    ASSERT_EQ(FlareRecordingMtl::s_draws.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        auto const& d = FlareRecordingMtl::s_draws[i];
        EXPECT_FLOAT_EQ(d.fOpacity, 1.0f) << i;
        EXPECT_NEAR(d.frame.position.x, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(d.frame.position.z, 0.0f, 1e-4f) << i;
    }
    // Scale 2, no roll at the centre.
    EXPECT_NEAR(FlareRecordingMtl::s_draws[1].frame.right.x, 2.0f, 1e-5f);
    EXPECT_NEAR(FlareRecordingMtl::s_draws[1].frame.right.z, 0.0f, 1e-5f);
    EXPECT_NEAR(FlareRecordingMtl::s_draws[1].frame.up.z, 2.0f, 1e-5f);

    // Nothing without sprites, and an entry whose sprite does not resolve is
    // passed over.
    eLensFlare empty(nullptr);
    Draw(empty, mVec3(0.0f, 500.0f, 0.0f));
    EXPECT_TRUE(FlareRecordingMtl::s_draws.empty());
    flare.m_sprites[0]->m_sprite = cHandleT<eSprite>();
    Draw(flare, mVec3(0.0f, 500.0f, 0.0f));
    EXPECT_EQ(FlareRecordingMtl::s_draws.size(), 2u);
}

TEST_F(LensFlareDrawTest, SpritesLieAlongTheLineAndFadeWithDistance)
{
    eLensFlare flare(nullptr);
    AddEntry(flare, 1.0f);
    AddEntry(flare, -1.0f);
    mVec3 const light(60.0f, 500.0f, 30.0f);
    mVec3 const p = Image(light);
    float const r = std::sqrt(p.x * p.x + p.y * p.y);
    float const m = std::min(m_fHalfWidth, m_fHalfHeight);
    ASSERT_GT(r, 0.0f);
    ASSERT_LT(r, m);
    Draw(flare, light);
    ASSERT_EQ(FlareRecordingMtl::s_draws.size(), 2u);
    auto const& atImage = FlareRecordingMtl::s_draws[0];
    auto const& mirrored = FlareRecordingMtl::s_draws[1];
    EXPECT_NEAR(atImage.frame.position.x, p.x, 1e-3f);
    EXPECT_NEAR(atImage.frame.position.z, p.y, 1e-3f);
    EXPECT_EQ(atImage.frame.position.y, 0.0f);
    // Offset -1 mirrors the image through the centre.
    EXPECT_NEAR(mirrored.frame.position.x, -p.x, 1e-3f);
    EXPECT_NEAR(mirrored.frame.position.z, -p.y, 1e-3f);
    EXPECT_NEAR(atImage.fOpacity, 1.0f - r / m, 1e-5f);
    EXPECT_NEAR(mirrored.fOpacity, 1.0f - r / m, 1e-5f);
}

TEST_F(LensFlareDrawTest, NothingAtTheFadeEdgeOffScreenOrBehind)
{
    eLensFlare flare(nullptr);
    AddEntry(flare, 1.0f);
    float const m = std::min(m_fHalfWidth, m_fHalfHeight);
    // Along the shorter half axis past m: on screen but faded out. Find the
    // lights whose images land at m and beyond, by the projection itself.
    bool const bWide = m_fHalfWidth >= m_fHalfHeight;
    mVec3 edge(0.0f, 500.0f, 0.0f);
    mVec3 p;
    for (float s = 0.0f; s < 2000.0f; s += 0.5f) {
        edge = bWide ? mVec3(0.0f, 500.0f, s) : mVec3(s, 500.0f, 0.0f);
        m_view.XformWorldToScreen(edge, &p, -1, -1);
        if (std::sqrt(p.x * p.x + p.y * p.y) >= m)
            break;
    }
    ASSERT_GE(std::sqrt(p.x * p.x + p.y * p.y), m);
    Draw(flare, edge);
    EXPECT_TRUE(FlareRecordingMtl::s_draws.empty());
    // Behind the camera, and far off to the side.
    Draw(flare, mVec3(0.0f, -500.0f, 0.0f));
    EXPECT_TRUE(FlareRecordingMtl::s_draws.empty());
    Draw(flare, mVec3(5000.0f, 10.0f, 0.0f));
    EXPECT_TRUE(FlareRecordingMtl::s_draws.empty());
}

TEST_F(LensFlareDrawTest, RotatingSpritesRollWithTheirPlaceAcrossTheScreen)
{
    eLensFlare flare(nullptr);
    // q.x = offset x p.x: an offset that puts the sprite at hw rolls it by
    // the whole rotation.
    mVec3 const light(40.0f, 500.0f, 0.0f);
    mVec3 const p = Image(light);
    ASSERT_GT(p.x, 0.0f);
    AddEntry(flare, m_fHalfWidth / p.x, eLensFlareSprite::FLAG_ROTATE, 180.0f);
    AddEntry(flare, 0.5f * m_fHalfWidth / p.x, eLensFlareSprite::FLAG_ROTATE, 180.0f);
    AddEntry(flare, m_fHalfWidth / p.x, 0, 180.0f);
    Draw(flare, light);
    ASSERT_EQ(FlareRecordingMtl::s_draws.size(), 3u);
    mBasis half, quarter;
    half.SetHPR(0.0f, 0.0f, 180.0f);
    quarter.SetHPR(0.0f, 0.0f, 90.0f);
    auto const& a = FlareRecordingMtl::s_draws[0].frame;
    auto const& b = FlareRecordingMtl::s_draws[1].frame;
    auto const& c = FlareRecordingMtl::s_draws[2].frame;
    EXPECT_NEAR(a.position.x, m_fHalfWidth, 1e-2f);
    EXPECT_NEAR(a.right.x, half.right.x, 1e-4f);
    EXPECT_NEAR(a.right.z, half.right.z, 1e-4f);
    EXPECT_NEAR(a.up.z, half.up.z, 1e-4f);
    EXPECT_NEAR(b.right.x, quarter.right.x, 1e-4f);
    EXPECT_NEAR(b.right.z, quarter.right.z, 1e-4f);
    // Without the flag, upright.
    EXPECT_NEAR(c.right.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.up.z, 1.0f, 1e-5f);
}

TEST_F(LensFlareDrawTest, TheSunDrawsItsFlareAgainstItsTravel)
{
    auto* pFlare = Create<eLensFlare>(0x33);
    AddEntry(*pFlare, 1.0f);
    eStaticSunLight sun(nullptr);
    sun.m_lensFlare = cHandleT<eLensFlare>(pFlare);
    // Heading 180, pitch 0: the light travels along -y, so the sun stands
    // straight ahead of a camera looking along +y.
    sun.m_fHeading = 180.0f;
    FlareRecordingMtl::s_draws.clear();
    sun.DrawLensFlare(nullptr, m_view, m_screen);
    ASSERT_EQ(FlareRecordingMtl::s_draws.size(), 1u);
    EXPECT_NEAR(FlareRecordingMtl::s_draws[0].frame.position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(FlareRecordingMtl::s_draws[0].fOpacity, 1.0f, 1e-5f);

    // Behind the camera (travelling along +y), switched off, or without a
    // flare: nothing.
    sun.m_fHeading = 0.0f;
    FlareRecordingMtl::s_draws.clear();
    sun.DrawLensFlare(nullptr, m_view, m_screen);
    EXPECT_TRUE(FlareRecordingMtl::s_draws.empty());
    sun.m_fHeading = 180.0f;
    sun.m_bDrawLensFlare = false;
    sun.DrawLensFlare(nullptr, m_view, m_screen);
    EXPECT_TRUE(FlareRecordingMtl::s_draws.empty());
    sun.m_bDrawLensFlare = true;
    sun.m_lensFlare = cHandleT<eLensFlare>();
    sun.DrawLensFlare(nullptr, m_view, m_screen);
    EXPECT_TRUE(FlareRecordingMtl::s_draws.empty());
}

TEST_F(LensFlareDrawTest, AWallBetweenEyeAndLightHidesTheFlare)
{
    eLensFlare flare(nullptr);
    AddEntry(flare, 1.0f);
    // Room A of the scene is [0,10]^3; the eye stands in it looking along +y
    // at a light far beyond the room.
    mOCS pose = mOCS::Identity();
    pose.position = mVec3(5.0f, 1.0f, 5.0f);
    m_view.SetCameraToWorld(pose, true);
    mVec3 const light(5.0f, 600.0f, 5.0f);
    mVec3 const direction(0.0f, -1.0f, 0.0f);

    CollisionWalkScene open;
    FlareRecordingMtl::s_draws.clear();
    flare.Draw(&open.World(), m_view, m_screen, light, direction);
    EXPECT_EQ(FlareRecordingMtl::s_draws.size(), 1u);

    CollisionWalkScene walled;
    eMeshShape shape(nullptr);
    mVec3 const at(5.0f, 6.0f, 5.0f);
    BuildMesh(shape, Around(WallY(6.0f, 2.0f, 8.0f, 2.0f, 8.0f, false), at));
    ASSERT_NE(walled.AddStaticModel(at, walled.ReadStaticMesh(shape), 5.0f, nullptr), nullptr);
    FlareRecordingMtl::s_draws.clear();
    flare.Draw(&walled.World(), m_view, m_screen, light, direction);
    EXPECT_TRUE(FlareRecordingMtl::s_draws.empty());
    // The flare's flags are the ray's mask: a wall outside them hides
    // nothing.
    flare.m_nOcclusionFlags = 0x2;
    flare.Draw(&walled.World(), m_view, m_screen, light, direction);
    EXPECT_EQ(FlareRecordingMtl::s_draws.size(), 1u);
}
