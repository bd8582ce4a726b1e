#include "world/eWeatherEffect.h"

#include "core/cRand.h"
#include "platform/eConfigBase.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/DrawnQuads.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/platform/VideoFixture.h"
#include "tests/world/eWeatherSystemFixture.h"

#include <bit>
#include <cmath>
#include <memory>

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Weather effects with the display lists up, a camera at the origin looking
// along +Y (right +X, up +Z) and a queue.
class WeatherEffectTest : public WeatherTest {
protected:
    void SetUp() override
    {
        WeatherTest::SetUp();
        ResetVideoStatics();
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        ASSERT_TRUE(eDisplayList::Initialize());
        m_pBins = std::make_unique<eCameraBins>(0x04, nullptr);
    }
    void TearDown() override
    {
        eDisplayList::Uninitialize();
        ResetVideoStatics();
        WeatherTest::TearDown();
    }

    // An effect of pTemplate made and reset as a weather system makes it.
    Owned<eWeatherEffect> Effect(eWeatherEffectTemplate* pTemplate)
    {
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, pTemplate, &pGeom);
        return Owned<eWeatherEffect>(static_cast<eWeatherEffect*>(pGeom));
    }
    static void Place(eWeatherEffect& effect, std::vector<mVec3> const& positions)
    {
        effect.m_particles.SetSize(static_cast<int>(positions.size()), eWeatherParticle());
        for (size_t i = 0; i < positions.size(); ++i) {
            eWeatherParticle& p = effect.m_particles[static_cast<int>(i)];
            p.x = positions[i].x;
            p.y = positions[i].y;
            p.z = positions[i].z;
        }
    }
    // Draws the effect as its record would and decodes the chunk it wrote.
    std::vector<DrawnVertex> Draw(eWeatherEffect const& effect, float fOpacity = 1.0f)
    {
        eDrawInfo info{};
        info.m_pMaterial = effect.GetWeatherTemplate()->m_material.Get();
        info.m_pCamera = &m_camera;
        info.m_pGeom = &effect;
        info.m_fOpacity = fOpacity;
        return DrawQuads(effect, info);
    }

    eCamera m_camera;
    std::unique_ptr<eCameraBins> m_pBins;
};

} // namespace

// The fields follow the geometry template's block in the order of the file,
// which is not the order of the class.
TEST_F(WeatherEffectTest, TemplateBlockLayoutAndRead)
{
    eWeatherEffectTemplate source(nullptr);
    source.m_nParticleCount = 321;
    source.m_fBoxSize = 40.0f;
    source.m_fFallHeading = 10.0f;
    source.m_fFallPitch = -80.0f;
    source.m_fFallSpeed = 3.0f;
    source.m_fNearDistance = 1.0f;
    source.m_fFarFade = 5.0f;
    source.m_fNearFade = 2.0f;
    source.m_fParticleSize = 0.2f;
    source.m_fWindFactor = 0.5f;
    source.m_fWindVariation = 4.0f;
    source.m_bStreaks = true;
    source.m_fStreakScale = 6.0f;
    source.m_fStreakMin = 1.5f;
    source.m_fStreakFull = 8.0f;
    source.m_fStreakMax = 50.0f;
    WriteFile("t.gt", [&](cFile& file) { source.Write(file); });
    std::vector<uint8_t> bytes = m_disc.GetFile("t.gt");
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 4u);
    EXPECT_EQ(BigEndianWordAt(bytes, 28), 1u) << "the geometry template's block";
    size_t const nFields = BigEndianWordAt(bytes, 24) + 4;
    BigEndianBytes fields;
    fields.U32(0xFFFFFFFF).U32(321);
    for (float f : {40.0f, 10.0f, -80.0f, 3.0f, 1.0f, 5.0f, 2.0f, 0.2f, 0.5f, 4.0f})
        fields.U32(Bits(f));
    fields.U8(1);
    for (float f : {6.0f, 1.5f, 8.0f, 50.0f})
        fields.U32(Bits(f));
    fields.Pad4().BlockEnd();
    ASSERT_LE(nFields + fields.Size(), bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(nFields),
                                   bytes.begin() + static_cast<long>(nFields + fields.Size())),
              fields.Get());

    // Any non-zero streak byte reads as true.
    bytes[nFields + 52] = 0x02;
    m_disc.PutFile("t2.gt", bytes);
    eWeatherEffectTemplate read(nullptr);
    ASSERT_TRUE(ReadFile("t2.gt", read));
    EXPECT_EQ(read.m_nParticleCount, 321);
    EXPECT_EQ(read.m_fBoxSize, 40.0f);
    EXPECT_EQ(read.m_fFallPitch, -80.0f);
    EXPECT_EQ(read.m_fNearDistance, 1.0f);
    EXPECT_EQ(read.m_fFarFade, 5.0f);
    EXPECT_EQ(read.m_fNearFade, 2.0f);
    EXPECT_EQ(read.m_fWindVariation, 4.0f);
    EXPECT_TRUE(read.m_bStreaks);
    EXPECT_EQ(read.m_fStreakMax, 50.0f);

    // Version 3 is refused and changes nothing.
    bytes[19] = 3;
    m_disc.PutFile("t3.gt", bytes);
    eWeatherEffectTemplate refused(nullptr);
    EXPECT_FALSE(ReadFile("t3.gt", refused));
    EXPECT_EQ(refused.m_nParticleCount, 500);
    EXPECT_FALSE(refused.m_bStreaks);
}

// The copy takes every field and shares the material; the walk follows the
// material.
TEST_F(WeatherEffectTest, TemplateCopyAndWalk)
{
    eWeatherEffectTemplate* pSource = Template(1);
    pSource->m_nParticleCount = 7;
    pSource->m_fStreakFull = 3.0f;
    pSource->m_bStreaks = true;
    Owned<eWeatherEffectTemplate> pCopy(
        static_cast<eWeatherEffectTemplate*>(eWeatherEffectTemplate::New(&m_pool, nullptr)));
    pCopy->AssignCopy(pSource);
    EXPECT_EQ(pCopy->m_nParticleCount, 7);
    EXPECT_EQ(pCopy->m_fStreakFull, 3.0f);
    EXPECT_TRUE(pCopy->m_bStreaks);
    EXPECT_EQ(pCopy->m_material.m_nHandle, pSource->m_material.m_nHandle);

    std::vector<std::pair<cBase*, cBase*>> edges;
    pSource->VisitReferences(
        0x1000, nullptr,
        [](cBase* pFrom, cBase* pTo, void* p) {
            static_cast<std::vector<std::pair<cBase*, cBase*>>*>(p)->emplace_back(pFrom, pTo);
        },
        &edges, 0);
    EXPECT_EQ(edges, (std::vector<std::pair<cBase*, cBase*>>{{nullptr, pSource}, {pSource, Material(pSource)}}));
}

// Particles start spread over the cube, drawn z, y, x from cRand; the cull
// mask is the weather material's bin mask.
TEST_F(WeatherEffectTest, ResetScattersTheParticles)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    cSetRandomSeed(0xC0FFEEu, 3);
    float u[3];
    for (float& v : u)
        v = static_cast<float>(cRand()) * 2.3283060e-10f;
    cSetRandomSeed(0xC0FFEEu, 3);
    Owned<eWeatherEffect> pEffect = Effect(pTemplate);
    ASSERT_EQ(pEffect->m_particles.GetSize(), 500);
    float const fHalf = 0.5f * 1.4142f * 50.0f;
    EXPECT_NEAR(fHalf, 35.355f, 1e-3f);
    EXPECT_EQ(pEffect->m_particles[0].z, fHalf * (1.0f - 2.0f * u[0]));
    EXPECT_EQ(pEffect->m_particles[0].y, fHalf * (1.0f - 2.0f * u[1]));
    EXPECT_EQ(pEffect->m_particles[0].x, fHalf * (1.0f - 2.0f * u[2]));
    unsigned int nSeed, nCounter;
    cGetRandomSeed(&nSeed, &nCounter);
    EXPECT_EQ(nCounter, 3u + 3 * 500);
    for (int i = 0; i < 500; ++i) {
        eWeatherParticle const& p = pEffect->m_particles[i];
        ASSERT_LE(std::fabs(p.x), fHalf);
        ASSERT_LE(std::fabs(p.y), fHalf);
        ASSERT_LE(std::fabs(p.z), fHalf);
        ASSERT_EQ(p.w, 0.0f);
    }
    EXPECT_EQ(pEffect->m_nCullMask, 0x05);

    // A material of another family leaves the mask 0.
    Owned<eWeatherEffect> pPlain = Effect(Template(2, Create<TestPlainMtl>(50)));
    EXPECT_EQ(pPlain->m_nCullMask, 0);
}

// Each update moves by the fall and the wind and wraps once per bound: one
// cRand draw per update.
TEST_F(WeatherEffectTest, UpdateMovesAndWraps)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    pTemplate->m_fWindVariation = 0.0f;
    pTemplate->m_fWindFactor = 1.0f;
    Owned<eWeatherEffect> pEffect = Effect(pTemplate);
    float const fEdge = 1.4142f * 50.0f, fHalf = 0.5f * fEdge;
    Place(*pEffect, {{0.0f, 0.0f, 0.0f}, {fHalf - 0.1f, 0.0f, 0.0f}, {0.0f, -fHalf + 0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    unsigned int nSeed, nBefore, nAfter;
    cGetRandomSeed(&nSeed, &nBefore);
    // One second: the default fall drops one unit; the wind adds 0.3 on x.
    pEffect->Update(cTimeValue(600), mVec3(0.3f, -0.3f, 0.0f));
    cGetRandomSeed(&nSeed, &nAfter);
    EXPECT_EQ(nAfter, nBefore + 1);
    EXPECT_TRUE(VecNear(mVec3(pEffect->m_particles[0].x, pEffect->m_particles[0].y, pEffect->m_particles[0].z),
                        mVec3(0.3f, -0.3f, -1.0f), 1e-5f));
    EXPECT_NEAR(pEffect->m_particles[1].x, -fHalf + 0.2f, 1e-4f) << "past +H: back by one edge";
    EXPECT_NEAR(pEffect->m_particles[2].y, fHalf - 0.2f, 1e-4f) << "past -H: on by one edge";
    // A move of two edges wraps only once.
    pEffect->Update(cTimeValue(0), mVec3(2.0f * fEdge, 0.0f, 0.0f));
    EXPECT_NEAR(pEffect->m_particles[3].x, 0.3f + fEdge, 1e-3f) << "from 0.3, 2S on, S back";

    // The wind factor grows by up to the variation's percentage.
    pTemplate->m_fWindVariation = 50.0f;
    Place(*pEffect, {{0.0f, 0.0f, 0.0f}});
    pTemplate->m_fFallSpeed = 0.0f;
    pEffect->Update(cTimeValue(600), mVec3(1.0f, 0.0f, 0.0f));
    EXPECT_GE(pEffect->m_particles[0].x, 1.0f);
    EXPECT_LE(pEffect->m_particles[0].x, 1.5f);
}

TEST_F(WeatherEffectTest, CullQueuesOneRecordThroughTheWeatherMaterial)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    Owned<eWeatherEffect> pEffect = Effect(pTemplate);
    cHandleT<eMaterial> overrides[1];
    struct Case {
        char const* pName;
        float fWeatherScale;
        int nOverrides;
        cHandleT<eMaterial> const* pOverrides;
        bool bQueued;
    } const cases[] = {
        {"plain", 0.5f, 0, nullptr, true},
        {"weather hidden", 0.0f, 0, nullptr, false},
        {"override count", 1.0f, 1, nullptr, false},
        {"override list", 1.0f, 0, overrides, false},
    };
    unsigned int nCullId = 10;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        m_pBins = std::make_unique<eCameraBins>(0x04, nullptr);
        m_camera.m_fWeatherScale = c.fWeatherScale;
        ++nCullId;
        pEffect->Cull(nCullId, m_camera, m_camera.m_worldFrustum, m_pBins.get(), 0, c.nOverrides, c.pOverrides, 0.8f);
        pEffect->Cull(nCullId, m_camera, m_camera.m_worldFrustum, m_pBins.get(), 0, 0, nullptr, 0.8f);
        ASSERT_EQ(m_pBins->GetNumDrawInfos(), c.bQueued ? 1 : 0);
        if (!c.bQueued)
            continue;
        eDrawInfo const& info = m_pBins->GetDrawInfo(0);
        EXPECT_EQ(info.m_pMaterial, Material(pTemplate));
        EXPECT_EQ(info.m_pGeom, pEffect.get());
        EXPECT_EQ(info.m_pCamera, &m_camera);
        EXPECT_FLOAT_EQ(info.m_fOpacity, 0.4f);
        EXPECT_EQ(info.m_nFade, 255);
        EXPECT_EQ(info.m_nUserValue, 0);
    }

    // Without a weather material nothing is queued; the particles still move.
    m_camera.m_fWeatherScale = 1.0f;
    for (eMaterial* pMaterial : {static_cast<eMaterial*>(Create<TestPlainMtl>(60)), static_cast<eMaterial*>(nullptr)}) {
        m_pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
        pTemplate->m_material = cHandleT<eMaterial>(pMaterial);
        pEffect->Cull(++nCullId, m_camera, m_camera.m_worldFrustum, m_pBins.get(), 0, 0, nullptr, 1.0f);
        EXPECT_EQ(m_pBins->GetNumDrawInfos(), 0);
    }
    float const fBefore = pEffect->m_particles[0].z;
    pEffect->Update(cTimeValue(60), mVec3(0.0f, 0.0f, 0.0f));
    EXPECT_NE(pEffect->m_particles[0].z, fBefore);
}

// The cube's copy around the camera: for x = -100 and box size 50 the camera
// sits at e = -29.29 in the copy centred on O = -70.71.
TEST_F(WeatherEffectTest, TheCubeFollowsTheCamera)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    Owned<eWeatherEffect> pEffect = Effect(pTemplate);
    pEffect->m_fScale = 0.75f;
    // A particle at e + 10 along the view, which the draw keeps where it is.
    Place(*pEffect, {{-29.2893f, 10.0f, 0.0f}});
    mOCS pose = mOCS::Identity();
    pose.position = mVec3(-100.0f, 0.0f, 0.0f);
    m_camera.m_cameraToWorld = pose;
    std::vector<DrawnVertex> const vertices = Draw(*pEffect);
    std::vector<WeatherApplied> const& applied = Material(pTemplate)->m_applied;
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_NEAR(applied[0].frame.position.x, -70.7107f, 1e-3f);
    EXPECT_EQ(applied[0].frame.position.y, 0.0f);
    EXPECT_EQ(applied[0].frame.position.z, 0.0f);
    EXPECT_TRUE(BasisNear(applied[0].frame, mBasis::Identity(), 0.0f));
    EXPECT_EQ(applied[0].fGeomScale, 0.75f);
    EXPECT_EQ(applied[0].f1, 0.0f);
    EXPECT_EQ(applied[0].f2, 0.01f);
    EXPECT_EQ(applied[0].f3, 9999.99f);
    EXPECT_EQ(applied[0].f4, 10000.0f);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_NEAR(vertices[0].position.x, -29.2893f - 0.05f, 1e-3f);

    // A particle behind the camera is moved into the view box by one edge.
    Material(pTemplate)->m_applied.clear();
    m_camera.m_cameraToWorld = mOCS::Identity();
    Place(*pEffect, {{0.0f, -25.0f, 0.0f}});
    std::vector<DrawnVertex> const moved = Draw(*pEffect);
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_NEAR(moved[0].position.y, -25.0f + 1.4142f * 50.0f, 1e-3f);
}

// Quads around each visible particle in the camera's right and up axes,
// white with the faded alpha, in red, green, blue, alpha byte order.
TEST_F(WeatherEffectTest, QuadsAndFades)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    Owned<eWeatherEffect> pEffect = Effect(pTemplate);
    Place(*pEffect, {{1.0f, 10.0f, 2.0f}});
    std::vector<DrawnVertex> const quad = Draw(*pEffect);
    ASSERT_EQ(quad.size(), 4u);
    struct Corner {
        float x, z, s, t;
    } const corners[] = {{0.95f, 1.95f, 0, 1}, {1.05f, 1.95f, 1, 1}, {1.05f, 2.05f, 1, 0}, {0.95f, 2.05f, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(VecNear(quad[static_cast<size_t>(i)].position, mVec3(corners[i].x, 10.0f, corners[i].z), 1e-6f));
        EXPECT_EQ(quad[static_cast<size_t>(i)].s, corners[i].s);
        EXPECT_EQ(quad[static_cast<size_t>(i)].t, corners[i].t);
        uint8_t const white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(std::memcmp(quad[static_cast<size_t>(i)].rgba, white, 4), 0);
    }

    struct Case {
        float fNear, fNearFade, fFarFade, fDepth, fOpacity;
        int nAlpha; // -1: not drawn
    } const cases[] = {
        {0, 0, 10, 10, 1.0f, 255},  {0, 0, 10, 45, 1.0f, 127}, {0, 0, 10, 50, 1.0f, 0},     {0, 0, 10, 55, 1.0f, -1},
        {5, 10, 10, 10, 1.0f, 127}, {5, 10, 10, 3, 1.0f, -1},  {0, 0, 0, 49.9f, 1.0f, 255}, {0, 0, 0, 0.01f, 1.0f, 255},
        {0, 0, 10, 10, 0.5f, 127},  {0, 0, 10, 10, 3.0f, 255},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fNear << " " << c.fNearFade << " " << c.fFarFade << " " << c.fDepth);
        pTemplate->m_fNearDistance = c.fNear;
        pTemplate->m_fNearFade = c.fNearFade;
        pTemplate->m_fFarFade = c.fFarFade;
        Place(*pEffect, {{0.0f, c.fDepth, 0.0f}});
        std::vector<DrawnVertex> const drawn = Draw(*pEffect, c.fOpacity);
        if (c.nAlpha < 0) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn.size(), 4u);
        EXPECT_EQ(drawn[0].rgba[3], c.nAlpha);
        EXPECT_EQ(drawn[0].rgba[0], 0xFF);
    }
}

// Streaks: a still camera's relative motion is the fall reversed, s = (0, 0,
// 0.33), below the minimum, so quads stay square; with a full length below
// it the quad's long axis is s itself.
TEST_F(WeatherEffectTest, StreaksFollowTheRelativeMotion)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    pTemplate->m_bStreaks = true;
    Owned<eWeatherEffect> pEffect = Effect(pTemplate);
    Place(*pEffect, {{0.0f, 10.0f, 0.0f}});
    std::vector<DrawnVertex> const square = Draw(*pEffect);
    ASSERT_EQ(square.size(), 4u);
    EXPECT_TRUE(VecNear(square[0].position, mVec3(-0.05f, 10.0f, -0.05f), 1e-6f));

    pTemplate->m_fStreakMin = 0.1f;
    pTemplate->m_fStreakFull = 0.2f;
    std::vector<DrawnVertex> const streak = Draw(*pEffect);
    ASSERT_EQ(streak.size(), 4u);
    // R = s, U = s x F normalised = -X: p - qR - qU = p + (0.05, 0, -0.0165).
    EXPECT_TRUE(VecNear(streak[0].position, mVec3(0.05f, 10.0f, -0.0165f), 1e-5f));

    // Halfway between minimum and full: R blends the right axis and s.
    pTemplate->m_fStreakMin = 0.0f;
    pTemplate->m_fStreakFull = 0.66f;
    std::vector<DrawnVertex> const blend = Draw(*pEffect);
    ASSERT_EQ(blend.size(), 4u);
    // R = (0.5, 0, 0.165), U = R x F normalised = (-0.31338, 0, 0.94963).
    EXPECT_TRUE(VecNear(blend[1].position, mVec3(0.040669f, 10.0f, -0.039232f), 1e-5f));
}

// More than 2,500 visible particles: the first 2,500 in index order are
// drawn. A batch that does not fit the list draws nothing and sets no
// material state.
TEST_F(WeatherEffectTest, TheVisibleListAndAFailedBatch)
{
    eWeatherEffectTemplate* pTemplate = Template(1);
    Owned<eWeatherEffect> pEffect = Effect(pTemplate);
    std::vector<mVec3> positions(3000, mVec3(0.0f, 10.0f, 0.0f));
    positions[0] = mVec3(1.0f, 10.0f, 0.0f);
    positions[2999] = mVec3(-3.0f, 10.0f, 0.0f);
    Place(*pEffect, positions);
    std::vector<DrawnVertex> const drawn = Draw(*pEffect);
    ASSERT_EQ(drawn.size(), 4u * 2500);
    EXPECT_NEAR(drawn[0].position.x, 0.95f, 1e-6f);
    EXPECT_EQ(Material(pTemplate)->m_applied.size(), 1u);

    eDisplayList::Uninitialize();
    eConfigWii config(nullptr);
    config.m_nDisplayListVerts = 100;
    ASSERT_TRUE(eDisplayList::Initialize());
    Material(pTemplate)->m_applied.clear();
    EXPECT_TRUE(Draw(*pEffect).empty());
    EXPECT_TRUE(Material(pTemplate)->m_applied.empty());
    eConfigBase::s_pInstance = nullptr;
}
