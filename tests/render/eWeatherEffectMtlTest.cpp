/*
 * Checks the weather effect material on its own and in the draw queue. The first fixture makes
 * materials through the concrete type's New and compares the video state left by Apply and
 * ApplyDynamic, then the bytes written, read back and patched. The second draws three records with
 * one sort key, the material under test in the middle, and compares the blend enables that the
 * first and third records find. Its two tests belong together: one shows the enables set again
 * after the weather material, the other shows them left changed after a particle material.
 */
#include "render/eWeatherEffectMtl.h"

#include "render/eParticleSystemMtl.h"
#include "tests/render/CameraBinsFixture.h"
#include "tests/render/EffectMtlFixture.h"

#include <gtest/gtest.h>

namespace {

class WeatherEffectMtlTest : public ModelMtlTest {
protected:
    // New hands back a base pointer. The downcast holds because New is called on
    // eStandardWeatherEffectMtl itself, and Owned takes the object over.
    Owned<eStandardWeatherEffectMtl> NewWeather()
    {
        return Owned<eStandardWeatherEffectMtl>(
            static_cast<eStandardWeatherEffectMtl*>(eStandardWeatherEffectMtl::New(&m_pool, nullptr)));
    }
};

} // namespace

TEST_F(WeatherEffectMtlTest, RegistersWithItsDefaults)
{
    EXPECT_EQ(eWeatherEffectMtl::Type()->GetTypeId(), 403u);
    EXPECT_EQ(eWeatherEffectMtl::Type()->GetParentType(), eGeomMtl::Type());
    // No creation function: the base type cannot be made through its type entry, only the standard
    // type below it can.
    EXPECT_EQ(eWeatherEffectMtl::Type()->GetNewFunc(), nullptr);
    EXPECT_EQ(eStandardWeatherEffectMtl::Type()->GetTypeId(), 404u);
    EXPECT_EQ(eStandardWeatherEffectMtl::Type()->GetParentType(), eWeatherEffectMtl::Type());
    Owned<eStandardWeatherEffectMtl> pWeather = NewWeather();
    EXPECT_EQ(pWeather->m_nModeFlags, 0x08);
    EXPECT_EQ(pWeather->m_color.GetValue(), 0xFFFFFFFFu);
}

TEST_F(WeatherEffectMtlTest, ApplyTakesCullingFromTheMaterial)
{
    // Flags and cull mode change together from row to row, and all four expected values differ
    // between the rows, so state left over from the first case cannot satisfy the second.
    struct Case {
        uint8_t nModeFlags, nCullMode;
        EffectApplyState expected;
    } const cases[] = {
        {0x08, 0, {false, true, false, GX_CULL_FRONT}},
        {0x01, 1, {true, true, true, GX_CULL_NONE}},
    };
    ModelMtlTestTexture* pTexture = Texture(1);
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.nModeFlags));
        Restart();
        Owned<eStandardWeatherEffectMtl> pWeather = NewWeather();
        pWeather->m_nModeFlags = c.nModeFlags;
        pWeather->m_nCullMode = c.nCullMode;
        pWeather->m_textures[0] = cHandleT<eTexture>(pTexture);
        pWeather->Apply(&m_camera, nullptr);
        ExpectEffectApplyState(c.expected, eMaterial::BLEND_ALPHA, pTexture);
        EXPECT_EQ(eVideoPlatform::s_rstate.texGenMatrix[0], static_cast<uint32_t>(GX_IDENTITY));
    }
}

// The first float scales the alpha alone: 255 x 0.5 = 127.5, truncated to 0x7F, with 405060
// untouched. At 2.0 the product is 510, which would wrap to 0xFE in eight bits, so the clamp to
// 255 shows.
TEST_F(WeatherEffectMtlTest, TheFirstFloatFadesTheColourAndTheFrameIsUnscaled)
{
    Owned<eStandardWeatherEffectMtl> pWeather = NewWeather();
    pWeather->m_color = eColor(0xFF405060);
    IdentityView();
    struct Case {
        float fFirst, f1, f2, f3, f4;
        uint32_t nColour;
    } const cases[] = {
        {0.5f, 0.0f, 0.01f, 9999.99f, 10000.0f, 0x7F405060}, // halved
        {0.5f, 7.0f, -3.0f, 0.0f, 1.0f, 0x7F405060},         // the other four change nothing
        {2.0f, 0.0f, 0.01f, 9999.99f, 10000.0f, 0xFF405060}, // held at 255, not wrapped
        {0.0f, 0.0f, 0.01f, 9999.99f, 10000.0f, 0x00405060},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fFirst);
        pWeather->ApplyDynamic(m_camera, mOCS::Identity(), c.fFirst, c.f1, c.f2, c.f3, c.f4);
        EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), c.nColour);
        // View and frame are both identity, so the diagonal stays 1 unless one of the floats is
        // taken as a scale; the second row's -3 and 0 would show there.
        float const(&m)[3][4] = GXHostGetState().posMtx[0];
        EXPECT_EQ(m[0][0], 1.0f);
        EXPECT_EQ(m[2][2], 1.0f);
    }
}

TEST_F(WeatherEffectMtlTest, WritesReadsBackAndRefusesOtherVersions)
{
    ModelMtlTestTexture* pTexture = Texture(2);
    Owned<eStandardWeatherEffectMtl> pWeather = NewWeather();
    FillGeomFields(*pWeather);
    pWeather->m_color = eColor(0x80112233);
    pWeather->m_textures[0] = cHandleT<eTexture>(pTexture);
    FileBytes const bytes = Write([&](cFile& file) { pWeather->Write(file); });
    EffectLayout const at(bytes);
    // Two version words are stored, one for the concrete class and one for its base, and each is
    // checked when reading.
    EXPECT_EQ(Load32(bytes, at.nConcreteVersion), 1u);
    EXPECT_EQ(Load32(bytes, at.nBaseVersion), 1u);
    EXPECT_EQ(Load32(bytes, at.nColour), 0x80112233u);

    for (bool bPlatform : {false, true}) {
        SCOPED_TRACE(bPlatform ? "with a platform block" : "without a platform block");
        Owned<eStandardWeatherEffectMtl> pBack = NewWeather();
        ASSERT_TRUE(Read(bPlatform ? WithPlatformBlock(bytes) : bytes, *pBack));
        ExpectSameGeomFields(*pBack, *pWeather);
        EXPECT_EQ(pBack->m_color.GetValue(), 0x80112233u);
        EXPECT_EQ(pBack->m_textures[0].Get(), pTexture);
    }
    // Each patch spoils one version and leaves the other at 1, so a refusal can come only from the
    // patched word: 2 is too new for the concrete class, 0 too old for the base.
    for (auto [nAt, nVersion] : {std::pair{at.nConcreteVersion, 2u}, std::pair{at.nBaseVersion, 0u}}) {
        SCOPED_TRACE(testing::Message() << "version " << nVersion << " at " << nAt);
        Owned<eStandardWeatherEffectMtl> pBack = NewWeather();
        EXPECT_FALSE(ReadPatched(bytes, nAt, nVersion, *pBack));
    }
    TestGeomMtl other(nullptr);
    Owned<eStandardWeatherEffectMtl> pCopy = NewWeather();
    pCopy->AssignCopy(pWeather.get());
    ExpectSameGeomFields(*pCopy, *pWeather);
    pCopy->AssignCopy(&other);
    // A new material starts with 0x08, so 0x29 shows both that the first copy arrived and that the
    // refused one left it alone.
    EXPECT_EQ(pCopy->m_nModeFlags, 0x29) << "another class is refused";
}

namespace {

// Geometry that draws as a weather effect does: with blending and alpha
// writes of its own, behind the draw queue's back.
class BlendingGeom : public TestDrawGeom {
public:
    // The enables are flipped rather than set to fixed values, so they end up different from what
    // the queue chose, whichever way that was.
    void Draw(eDrawInfo const& info) const override
    {
        TestDrawGeom::Draw(info);
        eVideo::SetAlphaBlendEnable(!eVideoPlatform::s_rstate.bAlphaBlend);
        eVideo::SetAlphaWriteEnable(!eVideoPlatform::s_rstate.bAlphaWrite);
    }
};

class WeatherQueueTest : public CameraBinsTest {
protected:
    // The queue sets its blend enables through the state cache.
    void SetUp() override
    {
        ResetVideoStatics();
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        CameraBinsTest::SetUp();
    }
    // The base tears down first, while the video state it was set up on is still there; the
    // statics are reset last, so nothing carries over to the next test.
    void TearDown() override
    {
        CameraBinsTest::TearDown();
        ResetVideoStatics();
    }
    // The queue's blend enables as the record after the middle one finds
    // them, the three records sharing one sort key.
    std::pair<RenderLogEntry, RenderLogEntry> DrawAround(eGeomMtl* pMiddle)
    {
        pMiddle->SetGUID(cGUID(0x57450001, 7));
        EXPECT_TRUE(cManager::Add(pMiddle));
        TestGeomMtl* pOther = Material(2);
        Add(pOther, &m_geom[0]);
        Add(pMiddle, &m_blending);
        Add(pOther, &m_geom[1]);
        m_pBins->Draw(false);
        std::vector<RenderLogEntry> const draws = Draws();
        EXPECT_EQ(draws.size(), 3u);
        // Equal keys are the precondition of both tests: if the third record had another key, the
        // queue could set its enables for that reason alone, whatever the middle material's
        // Unapply did.
        EXPECT_EQ(draws[0].m_info.m_nSortKey, draws[2].m_info.m_nSortKey);
        EXPECT_EQ(draws[1].m_info.m_nSortKey, draws[2].m_info.m_nSortKey);
        return {draws[0], draws[2]};
    }
    BlendingGeom m_blending;
};

} // namespace

TEST_F(WeatherQueueTest, AfterTheWeatherMaterialTheNextRecordSetsItsBlendEnablesAgain)
{
    eStandardWeatherEffectMtl weather(nullptr);
    // Flags of 0 in place of the default 0x08, so that the material's sort key matches that of the
    // records around it, as DrawAround demands.
    weather.m_nModeFlags = 0;
    auto [first, after] = DrawAround(&weather);
    EXPECT_EQ(after.m_bAlphaBlend, first.m_bAlphaBlend);
    EXPECT_EQ(after.m_bAlphaWrite, first.m_bAlphaWrite);
    weather.Unapply();
    // Unapply makes the queue forget the sort flags it remembered, and so the next record with the
    // same key sets its state afresh.
    EXPECT_EQ(eCameraBins::s_nLastSortFlags, 0xFFFFu);
}

TEST_F(WeatherQueueTest, AnotherMaterialLeavesTheBlendEnablesAsTheEffectLeftThem)
{
    // The fixture shows what the weather material mends: with a material
    // whose Unapply does nothing the record after finds the effect's state.
    eStandardParticleSystemMtl particles(nullptr);
    // The same flags as in the weather test, which leaves the material's class as the difference
    // between the two.
    particles.m_nModeFlags = 0;
    auto [first, after] = DrawAround(&particles);
    // Also proves that the flips in BlendingGeom reach the following record; without that the
    // weather test would pass with any material.
    EXPECT_NE(after.m_bAlphaBlend, first.m_bAlphaBlend);
    EXPECT_NE(after.m_bAlphaWrite, first.m_bAlphaWrite);
}
