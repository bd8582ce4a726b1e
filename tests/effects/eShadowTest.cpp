#include "effects/eShadow.h"

#include "core/cEndian.h"
#include "core/cFile.h"
#include "render/eOnePassModelMtl.h"
#include "render/eProjectedModelMtl.h"
#include "render/eRenderTarget.h"
#include "render/eShadowFillModelMtl.h"
#include "tests/fixtures/effects/EffectPassFixture.h"
#include "tests/fixtures/GoldenFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The outer block's version word, after the file header and its marker and
// end position.
constexpr size_t kOuterVersionAt = 16;
constexpr size_t kInnerEndAt = 24;

class ShadowTest : public EffectPassTest {
protected:
    void SetUp() override
    {
        EffectPassTest::SetUp();
        m_pTemplate.reset(static_cast<eShadowTemplate*>(eShadowTemplate::New(&m_pool, nullptr)));
        m_pCasterMtl = Create<eShadowFillModelMtl>(1);
        m_pReceiverMtl = Create<eProjectedModelMtl>(2);
        m_pTarget = Create<eRenderTarget>(3);
        // Clamped: outside the square the border's clear value goes on.
        bool bSentinel = false;
        ASSERT_TRUE(RenderTargetFixture::Read(
            *m_pTarget, TargetFile(3, TextureBlock(64, 64, eTexture::WRAP_CLAMP, 1), {0, 0, 0}), &bSentinel));
        ASSERT_NE(m_pTarget->m_pData, nullptr);
        m_pTemplate->m_renderTarget = cHandleT<eRenderTarget>(m_pTarget);
        m_pTemplate->m_casterMaterial = cHandleT<eMaterial>(m_pCasterMtl);
        m_pTemplate->m_materials.SetSize(1, cHandleT<eMaterial>(m_pReceiverMtl));
    }
    void TearDown() override
    {
        m_pTemplate.reset();
        EffectPassTest::TearDown();
    }
    // A caster probe with a template at a position (radius 2, scale 3
    // unless changed) and its shadow looking down from it.
    eShadow* CasterAndShadow(mVec3 const& at)
    {
        m_pCaster = Probe(At(at.x, at.y, at.z), 0.5f);
        m_pCaster->m_pTemplate = &m_casterTemplate;
        m_pCaster->m_fRadius = 2.0f;
        m_pCaster->m_fScale = 3.0f;
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, m_pTemplate.get(), &pGeom);
        auto* pShadow = static_cast<eShadow*>(pGeom);
        m_geoms.emplace_back(pShadow);
        Place(pShadow, LookingDown(at.x, at.y, at.z));
        m_pCaster->AddChild(pShadow, -1);
        pShadow->ApplyLocalToWorld(LookingDown(at.x, at.y, at.z));
        eGeom::CleanNeedsUpdateList();
        return pShadow;
    }
    // An attachment of the caster, of the probe's class or another.
    PassProbe* Attach(PassProbe* pProbe)
    {
        m_geoms.emplace_back(pProbe);
        pProbe->m_pTemplate = &m_casterTemplate;
        m_pCaster->AddChild(pProbe, -1);
        return pProbe;
    }
    eDrawInfo Record(eShadow const& shadow, float fOpacity = 1.0f)
    {
        eCameraBins bins(0x01, nullptr);
        shadow.Cull(eWorld::GetNextCullId(), m_camera, m_camera.m_worldFrustum, &bins, 0, 0, nullptr, fOpacity);
        EXPECT_EQ(bins.GetNumDrawInfos(), 1);
        return bins.GetDrawInfo(0);
    }
    // The culls of the caster queue and of the receiver queue.
    static std::vector<ProbeCull> Culls(unsigned short nQueueMask)
    {
        std::vector<ProbeCull> culls;
        for (ProbeCull const& c : PassProbe::Log())
            if (c.nQueueMask == nQueueMask)
                culls.push_back(c);
        return culls;
    }
    std::vector<uint8_t> TemplateBytes()
    {
        return Written([&](cFile& file) { m_pTemplate->Write(file); });
    }

    Owned<eShadowTemplate> m_pTemplate;
    eShadowFillModelMtl* m_pCasterMtl = nullptr;
    eProjectedModelMtl* m_pReceiverMtl = nullptr;
    eRenderTarget* m_pTarget = nullptr;
    PassProbeTemplate m_casterTemplate;
    PassProbe* m_pCaster = nullptr;
};

TEST(ShadowType, Defaults)
{
    eShadowTemplate t(nullptr);
    EXPECT_EQ(t.m_fFadeDistance, 20.0f);
    EXPECT_TRUE(t.m_bRenderToTexture);
    EXPECT_EQ(t.m_fNear, 0.1f);
    EXPECT_EQ(t.m_fFar, 4.0f);
    EXPECT_EQ(t.m_fSizeFactor, 1.0f);
    eShadow shadow(nullptr);
    EXPECT_EQ(shadow.GetDynamicGeomFlags(), 0x14u);
}

TEST_F(ShadowTest, TemplateRoundTripsOnlyAtVersion5)
{
    m_pTemplate->m_bRenderToTexture = false;
    m_pTemplate->m_fNear = 0.5f;
    m_pTemplate->m_fFar = 7.0f;
    m_pTemplate->m_fSizeFactor = 0.25f;
    std::vector<uint8_t> const bytes = TemplateBytes();
    Owned<eShadowTemplate> pRead(static_cast<eShadowTemplate*>(eShadowTemplate::New(&m_pool, nullptr)));
    bool bAtEnd = false;
    ASSERT_TRUE(ReadBack(
        bytes, [&](cFile& file) { return pRead->Read(file, &m_pool); }, &bAtEnd));
    EXPECT_TRUE(bAtEnd);
    EXPECT_FALSE(pRead->m_bRenderToTexture);
    EXPECT_EQ(pRead->m_renderTarget.Get(), m_pTarget);
    EXPECT_EQ(pRead->m_casterMaterial.Get(), m_pCasterMtl);
    ASSERT_EQ(pRead->m_materials.GetSize(), 1);
    EXPECT_EQ(pRead->m_materials[0].Get(), m_pReceiverMtl);
    EXPECT_EQ(pRead->m_fNear, 0.5f);
    EXPECT_EQ(pRead->m_fFar, 7.0f);
    EXPECT_EQ(pRead->m_fSizeFactor, 0.25f);

    Owned<eShadowTemplate> pCopy(static_cast<eShadowTemplate*>(eShadowTemplate::New(&m_pool, nullptr)));
    pCopy->AssignCopy(pRead.get());
    EXPECT_EQ(pCopy->m_renderTarget.Get(), m_pTarget);
    EXPECT_EQ(pCopy->m_casterMaterial.Get(), m_pCasterMtl);
    EXPECT_EQ(pCopy->m_materials.GetSize(), 1);
    EXPECT_EQ(pCopy->m_fSizeFactor, 0.25f);
    std::vector<cBase*> visited;
    pCopy->VisitReferences(
        ~0u, nullptr,
        [](cBase*, cBase* pChild, void* pData) { static_cast<std::vector<cBase*>*>(pData)->push_back(pChild); },
        &visited, 0);
    for (cBase* p :
         {static_cast<cBase*>(m_pTarget), static_cast<cBase*>(m_pCasterMtl), static_cast<cBase*>(m_pReceiverMtl)})
        EXPECT_NE(std::find(visited.begin(), visited.end(), p), visited.end());

    for (uint32_t nVersion : {4u, 6u, 1u}) {
        SCOPED_TRACE(nVersion);
        std::vector<uint8_t> other = bytes;
        cStoreBigEndian(other.data() + kOuterVersionAt, nVersion);
        EXPECT_FALSE(ReadBack(
            other, [&](cFile& file) { return pRead->Read(file, &m_pool); }, &bAtEnd));
        EXPECT_TRUE(bAtEnd);
    }
}

// A material count larger than the bytes left fails the read at the
// block's end; the count follows the flag and the two handle records.
TEST_F(ShadowTest, AMaterialCountPastTheBlockFails)
{
    m_pTemplate->m_renderTarget = cHandleT<eRenderTarget>();
    m_pTemplate->m_casterMaterial = cHandleT<eMaterial>();
    m_pTemplate->m_materials.RemoveAll();
    std::vector<uint8_t> bytes = TemplateBytes();
    // The flag byte, then two records of no object (FF FF FF FF each).
    size_t const nCountAt = cLoadBigEndian<uint32_t>(bytes.data() + kInnerEndAt) + 4 + 1 + 8;
    ASSERT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + nCountAt - 4), 0xFFFFFFFFu);
    ASSERT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + nCountAt), 0u);
    cStoreBigEndian(bytes.data() + nCountAt, uint32_t{1000});
    Owned<eShadowTemplate> pRead(static_cast<eShadowTemplate*>(eShadowTemplate::New(&m_pool, nullptr)));
    bool bAtEnd = false;
    EXPECT_FALSE(ReadBack(
        bytes, [&](cFile& file) { return pRead->Read(file, &m_pool); }, &bAtEnd));
    EXPECT_TRUE(bAtEnd);
    EXPECT_EQ(pRead->m_materials.GetSize(), 0);
}

TEST_F(ShadowTest, ResetTakesTheFarDistance)
{
    m_pTemplate->m_fFar = 6.5f;
    eShadow* pShadow = CasterAndShadow({0.0f, 0.0f, 2.0f});
    EXPECT_EQ(pShadow->m_fRadius, 6.5f);
    EXPECT_EQ(pShadow->m_nCullMask, 1);
    pShadow->m_pTemplate = nullptr;
    pShadow->Reset(&m_pool, true);
    EXPECT_EQ(pShadow->m_fRadius, -1.0f);
}

// A caster of radius 2 and scale 3: a fixed texture of size factor 0.5
// projects a square of half-size 3, a rendered one of 6 (the factor is
// ignored); the receivers' box spans x and z (world x and y here) +-h.
TEST_F(ShadowTest, TheHalfSizeOfTheProjectedSquare)
{
    m_pTemplate->m_fSizeFactor = 0.5f;
    for (bool bRender : {false, true}) {
        SCOPED_TRACE(bRender);
        m_pTemplate->m_bRenderToTexture = bRender;
        float const h = bRender ? 6.0f : 3.0f;
        eShadow* pShadow = CasterAndShadow({10.0f, 0.0f, 2.0f});
        EXPECT_EQ(pShadow->GetHalfSize(*m_pCaster), h);
        PassProbe* pReceiver = Probe(At(10.0f, 0.0f, 0.0f), 0.1f);
        eDrawInfo const info = Record(*pShadow);
        PassProbe::Log().clear();
        pShadow->Draw(info);
        std::vector<ProbeCull> const receivers = Culls(0x82);
        auto const it =
            std::find_if(receivers.begin(), receivers.end(), [&](ProbeCull const& c) { return c.pGeom == pReceiver; });
        ASSERT_NE(it, receivers.end());
        mFrustum const& box = it->frustum;
        EXPECT_NEAR(box.planes[mFrustum::kRight].Distance(mVec3(10.0f + h, 0.0f, 1.0f)), 0.0f, 1e-4f);
        EXPECT_NEAR(box.planes[mFrustum::kLeft].Distance(mVec3(10.0f - h, 0.0f, 1.0f)), 0.0f, 1e-4f);
        EXPECT_NEAR(box.planes[mFrustum::kTop].Distance(mVec3(10.0f, h, 1.0f)), 0.0f, 1e-4f);
        EXPECT_NEAR(box.planes[mFrustum::kFar].Distance(mVec3(10.0f, 0.0f, 2.0f - 4.0f)), 0.0f, 1e-4f);
        pShadow->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
        m_pCaster->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
        pReceiver->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
    }
}

// The caster pass into a 64 x 64 target: the 62 x 62 viewport at (1, 1),
// the caster and its attachments of exactly its class culled with the
// caster material at opacity 1 through a camera of its own; then the
// receivers with the record's camera and faded opacity.
TEST_F(ShadowTest, TheCasterPassThenTheReceivers)
{
    eShadow* pShadow = CasterAndShadow({0.0f, 0.0f, 2.0f});
    PassProbe* pSame = Attach(new (&m_pool) PassProbe());
    PassProbe* pOther = Attach(new (&m_pool) OtherProbe());
    PassProbe* pFloor = Probe(At(0.0f, 0.0f, 0.0f), 1.0f);
    eDrawInfo const info = Record(*pShadow, 0.5f);
    PassProbe::Log().clear();
    GXHostClearRecord();
    pShadow->Draw(info);

    bool bCasterViewport = false;
    for (GXHostCall const& call : Calls("GXSetViewport"))
        bCasterViewport |= call.args[0] == 1.0 && call.args[1] == 1.0 && call.args[2] == 62.0 && call.args[3] == 62.0;
    EXPECT_TRUE(bCasterViewport);
    EXPECT_FALSE(m_pTarget->m_bSelected);

    std::vector<ProbeCull> const casters = Culls(0x01);
    ASSERT_EQ(casters.size(), 2u);
    EXPECT_EQ(casters[0].pGeom, m_pCaster);
    EXPECT_EQ(casters[1].pGeom, pSame);
    for (ProbeCull const& c : casters) {
        EXPECT_NE(c.pCamera, &m_camera);
        EXPECT_EQ(c.nClipFlags, 0x40u);
        EXPECT_EQ(c.nNumOverrides, 1);
        EXPECT_EQ(c.pFirstOverride, m_pCasterMtl);
        EXPECT_EQ(c.fOpacity, 1.0f);
        // The caster's camera looks down the shadow's axis over the cube.
        EXPECT_NEAR(c.frustum.planes[mFrustum::kRight].Distance(mVec3(6.0f, 0.0f, 2.0f)), 0.0f, 1e-4f);
    }
    std::vector<ProbeCull> const receivers = Culls(0x82);
    auto const floor =
        std::find_if(receivers.begin(), receivers.end(), [&](ProbeCull const& c) { return c.pGeom == pFloor; });
    ASSERT_NE(floor, receivers.end());
    EXPECT_EQ(floor->pCamera, &m_camera);
    EXPECT_FLOAT_EQ(floor->fOpacity, info.m_fOpacity);
    EXPECT_EQ(floor->pFirstOverride, m_pReceiverMtl);
    for (ProbeCull const& c : PassProbe::Log())
        EXPECT_NE(c.pGeom, pOther) << "another class is not rendered into the image";
    EXPECT_EQ(PassProbe::Log().front().nQueueMask, 0x01) << "the caster first";
}

// A target that does not resolve, has no texel inside its border or refuses
// the selection skips the caster pass; the receivers are drawn. An empty
// list draws nothing at all.
TEST_F(ShadowTest, WithoutATargetOrMaterialsTheCasterPassIsSkipped)
{
    struct Case {
        char const* pWhat;
        bool bTarget, bTiny, bRoom, bMaterials;
        size_t nCasters;
        bool bReceivers;
    } const cases[] = {
        {"all there", true, false, true, true, 1, true},
        {"no target", false, false, true, true, 0, true},
        {"a 2 x 2 target", true, true, true, true, 0, true},
        {"no room to save the corner", true, false, false, true, 0, true},
        {"no materials", true, false, true, false, 0, false},
    };
    eRenderTarget* pTiny = Create<eRenderTarget>(4);
    bool bSentinel = false;
    ASSERT_TRUE(RenderTargetFixture::Read(*pTiny, TargetFile(3, TextureBlock(2, 2, 1, 1), {0, 0, 0}), &bSentinel));
    ASSERT_NE(pTiny->m_pData, nullptr);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        eRenderTarget* pTarget = c.bTiny ? pTiny : m_pTarget;
        m_pTemplate->m_renderTarget = c.bTarget ? cHandleT<eRenderTarget>(pTarget) : cHandleT<eRenderTarget>();
        if (!c.bMaterials)
            m_pTemplate->m_materials.RemoveAll();
        eShadow* pShadow = CasterAndShadow({0.0f, 0.0f, 2.0f});
        eDrawInfo const info = Record(*pShadow);
        PassProbe::Log().clear();
        eRenderTargetData::s_nOffset = c.bRoom ? 0 : eVideoPlatform::s_nStencilSize;
        pShadow->Draw(info);
        eRenderTargetData::s_nOffset = 0;
        EXPECT_EQ(Culls(0x01).size(), c.nCasters);
        EXPECT_EQ(!Culls(0x82).empty(), c.bReceivers);
        EXPECT_FALSE(pTarget->m_bSelected);
        pShadow->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
        m_pCaster->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
    }
}

// A dome above a checkered floor casts a rendered shadow down and to the
// right: its image, drawn grey into the target, is subtracted from the
// floor and the dome inside the projection box.
TEST_F(ShadowTest, GoldenFrameOfARenderedShadow)
{
    PassTexture* pChecker = Texture(10, [](uint32_t x, uint32_t y) {
        return ((x / 4 + y / 4) & 1) ? GXColor{150, 150, 170, 255} : GXColor{90, 120, 90, 255};
    });
    PassTexture* pRamp = Texture(
        12,
        [](uint32_t, uint32_t y) {
            uint8_t const n = static_cast<uint8_t>(std::min(255u, 60 + 255 * y / 15));
            return GXColor{n, n, n, 255};
        },
        true);
    auto* pFloorMtl = Create<eOnePassModelMtl>(13);
    pFloorMtl->m_textures[0] = cHandleT<eTexture>(pChecker);
    pFloorMtl->m_nDrawLayer = 1;
    PassProbe* pFloor = Probe(At(0.0f, 0.0f, 0.0f), 4.0f);
    pFloor->m_material = cHandleT<eMaterial>(pFloorMtl);
    auto* pDomeMtl = Create<eOnePassModelMtl>(14);
    pDomeMtl->m_textures[0] = cHandleT<eTexture>(pChecker);
    pDomeMtl->m_nDrawLayer = 1;
    m_pCasterMtl->m_color = eColor(0xFF606060u);
    m_pReceiverMtl->m_nBlendMode = eMaterial::BLEND_SUBTRACTIVE;
    m_pReceiverMtl->m_nModeFlags = eGeomMtl::MODE_NO_DEPTH_WRITE;
    m_pReceiverMtl->m_textures[0] = cHandleT<eTexture>(m_pTarget);
    m_pReceiverMtl->m_textures[1] = cHandleT<eTexture>(pRamp);
    m_pTemplate->m_fFar = 5.0f;
    eShadow* pShadow = CasterAndShadow({1.0f, 0.5f, 2.0f});
    m_pCaster->m_nShape = PassProbe::SHAPE_DOME;
    m_pCaster->m_fSize = 0.8f;
    m_pCaster->m_fRadius = 1.0f;
    m_pCaster->m_fScale = 1.0f;
    m_pCaster->m_material = cHandleT<eMaterial>(pDomeMtl);
    // Cast to the right at 30 degrees from straight down, so that the view
    // from above sees the shadow beside the dome.
    mOCS slanted = LookingDown(1.0f, 0.5f, 2.0f);
    slanted.right = mVec3(0.8660254f, 0.0f, 0.5f);
    slanted.forward = mVec3(0.5f, 0.0f, -0.8660254f);
    pShadow->ApplyLocalToWorld(slanted);
    eGeom::CleanNeedsUpdateList();
    GXHostSetRecording(false);
    BeginFrame(0xFF000000u);
    CullAndDraw();
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 3) << "the floor, the dome and the shadow";
    EXPECT_GOLDEN_FRAME("rendered_shadow_on_a_floor");
}

} // namespace
