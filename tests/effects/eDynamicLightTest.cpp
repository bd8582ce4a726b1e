/*
 * Checks a dynamic light and its template: defaults, reset, drawing, file format, copying and a
 * golden frame. Most drawing tests go the same way: the template is filled in, a light is made
 * from it, a cull yields the light's draw record, and drawing that record runs a second cull of
 * the world whose calls the probes log. The file tests write a good block, overwrite single words
 * at known offsets and read it back, checking both the result and where the file position ends up.
 */
#include "effects/eDynamicLight.h"

#include "core/cFile.h"
#include "render/eDynamicLightModelMtl.h"
#include "render/eOnePassModelMtl.h"
#include "tests/fixtures/effects/EffectPassFixture.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Overwrites four bytes in place, so the size and all other offsets in the block stay as they
// were.
void SetWord(std::vector<uint8_t>& bytes, size_t nAt, uint32_t n) { cStoreBigEndian(bytes.data() + nAt, n); }

// The outer block starts after the 8-byte file header; the inner
// (eDynamicGeomTemplate) block after the outer one's 12-byte header.
constexpr size_t kOuterVersionAt = 16;
// This header word holds the file offset at which the inner block ends, which gives a way to find
// the outer block's own fields.
constexpr size_t kInnerEndAt = 24;
constexpr size_t kInnerVersionAt = 28;

// Holds one template and two light materials, which are distinct so that tests can check the order
// of a material list.
class DynamicLightTest : public EffectPassTest {
protected:
    void SetUp() override
    {
        EffectPassTest::SetUp();
        m_pTemplate.reset(static_cast<eDynamicLightTemplate*>(eDynamicLightTemplate::New(&m_pool, nullptr)));
        m_pLightMtl = Create<eDynamicLightModelMtl>(1);
        m_pOtherMtl = Create<eDynamicLightModelMtl>(2);
    }
    void TearDown() override
    {
        // The template is released while the base fixture is still up, the reverse of the order in
        // SetUp.
        m_pTemplate.reset();
        EffectPassTest::TearDown();
    }
    // A light of the test's template at a frame, in the world when asked.
    eDynamicLight* Light(mOCS const& frame, bool bInWorld = true)
    {
        // The instance is reset as it is created, and the reset copies the template's radius, so a
        // test sets m_fRadius before calling this. The light goes into m_geoms; callers do not
        // delete the returned pointer.
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, m_pTemplate.get(), &pGeom);
        auto* pLight = static_cast<eDynamicLight*>(pGeom);
        m_geoms.emplace_back(pLight);
        if (bInWorld)
            Place(pLight, frame);
        else
            pLight->ApplyLocalToWorld(frame);
        return pLight;
    }
    // The record the light's cull adds at an opacity argument.
    eDrawInfo Record(eDynamicLight const& light, float fOpacity = 1.0f)
    {
        // Each call takes a new cull id, so an earlier pass cannot keep the light out of this one.
        // The record is returned by value because the bins end with the function.
        eCameraBins bins(0x01, nullptr);
        light.Cull(eWorld::GetNextCullId(), m_camera, m_camera.m_worldFrustum, &bins, 0, 0, nullptr, fOpacity);
        EXPECT_EQ(bins.GetNumDrawInfos(), 1);
        return bins.GetDrawInfo(0);
    }
    void SetMaterials(std::initializer_list<eMaterial*> materials)
    {
        // Sizes the list to the exact count first, which drops entries left from an earlier call;
        // the same material may be given more than once.
        m_pTemplate->m_materials.SetSize(int(materials.size()), cHandleT<eMaterial>());
        int i = 0;
        for (eMaterial* pMaterial : materials)
            m_pTemplate->m_materials[i++] = cHandleT<eMaterial>(pMaterial);
    }
    std::vector<uint8_t> TemplateBytes(eDynamicLightTemplate const& t)
    {
        return Written([&](cFile& file) { t.Write(file); });
    }
    // The return value tells whether the block was accepted; pbAtEnd separately reports whether
    // the file was left at its end, which must hold for refused blocks too.
    bool ReadTemplate(std::vector<uint8_t> const& bytes, eDynamicLightTemplate& t, bool* pbAtEnd)
    {
        return ReadBack(
            bytes, [&](cFile& file) { return t.Read(file, &m_pool); }, pbAtEnd);
    }

    Owned<eDynamicLightTemplate> m_pTemplate;
    eDynamicLightModelMtl* m_pLightMtl = nullptr;
    eDynamicLightModelMtl* m_pOtherMtl = nullptr;
};

TEST(DynamicLightType, Defaults)
{
    eDynamicLightTemplate t(nullptr);
    EXPECT_EQ(t.m_fFadeDistance, 50.0f);
    EXPECT_EQ(t.m_fRadius, 1.0f);
    EXPECT_EQ(t.m_materials.GetSize(), 0);
    eDynamicLight light(nullptr);
    EXPECT_EQ(light.GetDynamicGeomFlags(), 0x10u);
    EXPECT_EQ(light.m_fOpacityScale, 1.0f);
    EXPECT_EQ(light.GetSubObject(), -1);
}

TEST_F(DynamicLightTest, ResetTakesTheTemplatesRadius)
{
    m_pTemplate->m_fRadius = 3.0f;
    eDynamicLight* pLight = Light(At(0, 0, 0), false);
    EXPECT_EQ(pLight->m_nCullMask, 1);
    EXPECT_EQ(pLight->m_fRadius, 3.0f);
    // The light keeps its own copy of the radius, so losing the template shows only after another
    // Reset, which then falls back to -1.
    pLight->m_pTemplate = nullptr;
    pLight->Reset(&m_pool, true);
    EXPECT_EQ(pLight->m_fRadius, -1.0f);
}

// Scale 2 and radius 3: the hardware light reaches 6, white; the cube the
// world is culled with stays at half-size 3 about the light, with a
// fog-free copy of the record's camera, the record's opacity and the list.
TEST_F(DynamicLightTest, ThePassLightsWithTheScaledRadiusAndCullsTheUnscaledCube)
{
    m_pTemplate->m_fRadius = 3.0f;
    SetMaterials({m_pLightMtl, m_pOtherMtl});
    eDynamicLight* pLight = Light(At(1.0f, 2.0f, 0.5f));
    pLight->m_fScale = 2.0f;
    // The light is at x = 1, so the unscaled cube ends at 1 + 3 = 4. The first probe, around 3.8,
    // lies within it; the second, around 4.3, lies beyond it but within the scaled reach of 1 + 6
    // = 7, so it would be logged if the cull used the scale.
    PassProbe* pInside = Probe(At(3.8f, 2.0f, 0.5f), 0.1f);
    PassProbe* pOutside = Probe(At(4.3f, 2.0f, 0.5f), 0.1f);
    m_camera.m_nFlags |= eCamera::FLAG_FOG;
    eDrawInfo const info = Record(*pLight, 0.7f);
    // Cleared after the record is taken, so the log holds only the culls that Draw itself makes.
    PassProbe::Log().clear();
    GXHostClearRecord();
    pLight->Draw(info);

    // The distance attenuation of a point light of radius r: 4 / r, 20 / r^2.
    GXLightObj const& light0 = GXHostGetState().lights[0];
    // The scaled radius is 3 x 2 = 6, which gives about 0.667 for the linear term and 0.556 for
    // the quadratic one.
    EXPECT_FLOAT_EQ(light0.k[1], 4.0f / 6.0f);
    EXPECT_FLOAT_EQ(light0.k[2], 20.0f / 36.0f);
    EXPECT_EQ(eVideoPlatform::s_rstate.light0Color.GetValue(), 0xFFFFFFFFu);

    std::vector<ProbeCull> const& log = PassProbe::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].pGeom, pInside);
    // The pass must use a camera of its own, since turning fog off on the shared one would also
    // affect whatever is drawn with it later.
    EXPECT_NE(log[0].pCamera, &m_camera);
    EXPECT_FALSE(log[0].bFog);
    EXPECT_EQ(log[0].nNumOverrides, 2);
    EXPECT_EQ(log[0].pFirstOverride, m_pLightMtl);
    // Compared with the record's opacity and not with 0.7, because the cull may have changed the
    // argument on its way into the record.
    EXPECT_FLOAT_EQ(log[0].fOpacity, info.m_fOpacity);
    EXPECT_EQ(log[0].nQueueMask, 0x91);
    // A point at x = 4 lies on the right plane, so the half-size is the unscaled 3.
    EXPECT_NEAR(log[0].frustum.planes[mFrustum::kRight].Distance(mVec3(4.0f, 2.0f, 0.5f)), 0.0f, 1e-5f);
    (void)pOutside;
}

// Without materials the light draws nothing and leaves light 0 alone; out
// of a world it still sets light 0 and draws its empty queue.
TEST_F(DynamicLightTest, AnEmptyListSetsNothingAndNoWorldCullsNothing)
{
    eDynamicLight* pLight = Light(At(0.0f, 0.0f, 0.0f));
    Probe(At(0.5f, 0.0f, 0.0f), 0.1f);
    // The cull queues a record even though the material list is still empty; it is Draw that
    // checks the list. The same record serves both halves of the test.
    eDrawInfo const info = Record(*pLight);
    PassProbe::Log().clear();
    GXHostClearRecord();
    // A colour other than white, so that any write by Draw would show.
    eVideoPlatform::s_rstate.light0Color = eColor(0x12345678u);
    pLight->Draw(info);
    EXPECT_EQ(eVideoPlatform::s_rstate.light0Color.GetValue(), 0x12345678u);
    EXPECT_TRUE(PassProbe::Log().empty());

    SetMaterials({m_pLightMtl});
    // The flag and the pointer are both cleared by hand, which leaves the light and its earlier
    // record usable for a Draw without a world.
    pLight->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
    pLight->m_pWorld = nullptr;
    pLight->Draw(info);
    EXPECT_EQ(eVideoPlatform::s_rstate.light0Color.GetValue(), 0xFFFFFFFFu);
    EXPECT_TRUE(PassProbe::Log().empty());
}

TEST_F(DynamicLightTest, TemplateRoundTripsAndResizesItsList)
{
    m_pTemplate->m_fFadeDistance = 12.5f;
    m_pTemplate->m_fRadius = 4.0f;
    SetMaterials({m_pOtherMtl, m_pLightMtl});
    std::vector<uint8_t> const bytes = TemplateBytes(*m_pTemplate);
    // One set of bytes is read into lists that are shorter, longer and equal in size, so the read
    // has to grow, shrink and reuse the list.
    struct Case {
        char const* pWhat;
        int nBefore;
    } const cases[] = {{"from empty", 0}, {"from a longer list", 5}, {"from the same count", 2}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Owned<eDynamicLightTemplate> pRead(
            static_cast<eDynamicLightTemplate*>(eDynamicLightTemplate::New(&m_pool, nullptr)));
        // Filled with the light material while the file's first entry is the other one, so a stale
        // entry 0 would be noticed.
        pRead->m_materials.SetSize(c.nBefore, cHandleT<eMaterial>(m_pLightMtl));
        bool bAtEnd = false;
        ASSERT_TRUE(ReadTemplate(bytes, *pRead, &bAtEnd));
        EXPECT_TRUE(bAtEnd);
        EXPECT_EQ(pRead->m_fFadeDistance, 12.5f);
        EXPECT_EQ(pRead->m_fRadius, 4.0f);
        ASSERT_EQ(pRead->m_materials.GetSize(), 2);
        EXPECT_EQ(pRead->m_materials[0].Get(), m_pOtherMtl);
        EXPECT_EQ(pRead->m_materials[1].Get(), m_pLightMtl);
    }
}

// A stored count of 0 or less empties the list and the read goes on; a
// count larger than the bytes left fails cleanly, at the block's end.
TEST_F(DynamicLightTest, StoredCountsAreOutsideInput)
{
    // Differs from the default of 1, so finding 4 after a read proves that the field came from the
    // file.
    m_pTemplate->m_fRadius = 4.0f;
    std::vector<uint8_t> const empty = TemplateBytes(*m_pTemplate);
    // The count follows the inner block by one word, hence the 4. The assertion below confirms the
    // offset by finding the empty list's 0 there.
    size_t const nCountAt = BigEndianWordAt(empty, kInnerEndAt) + 4;
    ASSERT_EQ(BigEndianWordAt(empty, nCountAt), 0u);
    // The count is taken as signed: 0xFFFFFFFF is -1 and 0x80000000 is the lowest negative value,
    // so both mean an empty list. Even 2 is too many here, because the bytes come from a template
    // that stored no materials.
    struct Case {
        uint32_t nCount;
        bool bRead;
    } const cases[] = {{0, true}, {0xFFFFFFFFu, true}, {0x80000000u, true}, {2, false}, {0x7FFFFFFFu, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nCount);
        std::vector<uint8_t> bytes = empty;
        SetWord(bytes, nCountAt, c.nCount);
        Owned<eDynamicLightTemplate> pRead(
            static_cast<eDynamicLightTemplate*>(eDynamicLightTemplate::New(&m_pool, nullptr)));
        // Three entries beforehand tell the outcomes apart: an accepted count leaves 0, a failed
        // read leaves all 3.
        pRead->m_materials.SetSize(3, cHandleT<eMaterial>(m_pLightMtl));
        bool bAtEnd = false;
        EXPECT_EQ(ReadTemplate(bytes, *pRead, &bAtEnd), c.bRead);
        EXPECT_TRUE(bAtEnd);
        if (c.bRead) {
            EXPECT_EQ(pRead->m_materials.GetSize(), 0);
            EXPECT_EQ(pRead->m_fRadius, 4.0f);
        } else {
            EXPECT_EQ(pRead->m_materials.GetSize(), 3) << "the list is kept";
        }
    }
}

TEST_F(DynamicLightTest, OtherVersionsAreRefusedAtTheBlocksEnd)
{
    std::vector<uint8_t> const good = TemplateBytes(*m_pTemplate);
    // Each case changes one version word, to a value on either side of 1 for the outer block and
    // of 2 for the inner one, so older and newer versions are both covered.
    struct Case {
        size_t nAt;
        uint32_t nVersion;
    } const cases[] = {{kOuterVersionAt, 2}, {kOuterVersionAt, 0}, {kInnerVersionAt, 1}, {kInnerVersionAt, 3}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.nAt) + " v" + std::to_string(c.nVersion));
        std::vector<uint8_t> bytes = good;
        SetWord(bytes, c.nAt, c.nVersion);
        Owned<eDynamicLightTemplate> pRead(
            static_cast<eDynamicLightTemplate*>(eDynamicLightTemplate::New(&m_pool, nullptr)));
        bool bAtEnd = false;
        EXPECT_FALSE(ReadTemplate(bytes, *pRead, &bAtEnd));
        // A refused block must still be skipped whole, or whatever follows it in the file would be
        // read from the wrong place.
        EXPECT_TRUE(bAtEnd);
    }
    // The light's own three nested blocks, each only at version 1.
    eDynamicLight light(nullptr);
    std::vector<uint8_t> const lightBytes = Written([&](cFile& file) { light.Write(file); });
    // The first block starts after the 8-byte file header and has its version 8 bytes in, at 16;
    // each nested block adds a 12-byte header, giving 28 and 40.
    for (size_t nAt : {size_t(16), size_t(28), size_t(40)}) {
        SCOPED_TRACE(nAt);
        std::vector<uint8_t> bytes = lightBytes;
        ASSERT_EQ(BigEndianWordAt(bytes, nAt), 1u);
        bool bAtEnd = false;
        // The unchanged bytes are read first, so the refusal that follows can only come from the
        // altered version.
        EXPECT_TRUE(ReadBack(
            bytes, [&](cFile& file) { return light.Read(file, &m_pool); }, &bAtEnd));
        SetWord(bytes, nAt, 2);
        EXPECT_FALSE(ReadBack(
            bytes, [&](cFile& file) { return light.Read(file, &m_pool); }, &bAtEnd));
        EXPECT_TRUE(bAtEnd);
    }
}

TEST_F(DynamicLightTest, CopiesTakeEveryFieldAndWalkEveryMaterial)
{
    m_pTemplate->m_fFadeDistance = 7.0f;
    m_pTemplate->m_fRadius = 2.5f;
    // The light material appears twice, so the copy must keep duplicates and their order to reach
    // a count of 3 with the other material in the middle.
    SetMaterials({m_pLightMtl, m_pOtherMtl, m_pLightMtl});
    Owned<eDynamicLightTemplate> pCopy(
        static_cast<eDynamicLightTemplate*>(eDynamicLightTemplate::New(&m_pool, nullptr)));
    pCopy->AssignCopy(m_pTemplate.get());
    EXPECT_EQ(pCopy->m_fFadeDistance, 7.0f);
    EXPECT_EQ(pCopy->m_fRadius, 2.5f);
    ASSERT_EQ(pCopy->m_materials.GetSize(), 3);
    EXPECT_EQ(pCopy->m_materials[1].Get(), m_pOtherMtl);

    // The callback captures nothing, so the vector reaches it through the user data pointer. The
    // search below accepts any order, repeats and further children.
    std::vector<cBase*> visited;
    pCopy->VisitReferences(
        ~0u, nullptr,
        [](cBase*, cBase* pChild, void* pData) { static_cast<std::vector<cBase*>*>(pData)->push_back(pChild); },
        &visited, 0);
    for (eMaterial* pMaterial : {static_cast<eMaterial*>(m_pLightMtl), static_cast<eMaterial*>(m_pOtherMtl)})
        EXPECT_NE(std::find(visited.begin(), visited.end(), pMaterial), visited.end());

    // Both lights are built without a template, so the values checked can only come from the
    // source's own fields.
    eDynamicLight source(nullptr);
    source.m_fOpacityScale = 0.25f;
    source.m_localFrame.position = mVec3(1, 2, 3);
    eDynamicLight target(nullptr);
    target.AssignCopy(&source);
    EXPECT_EQ(target.m_fOpacityScale, 0.25f);
    EXPECT_EQ(target.m_localFrame.position.z, 3.0f);
}

// A light over a dim checkered floor: the floor drawn, then the light's
// pass adds light 0's contribution within its cube.
TEST_F(DynamicLightTest, GoldenFrameOfALight)
{
    // Squares of 4 x 4 texels: at (0, 0) the sum is 0 and gives the greenish colour, at (4, 0) it
    // is 1 and gives the lighter one.
    PassTexture* pChecker = Texture(10, [](uint32_t x, uint32_t y) {
        return ((x / 4 + y / 4) & 1) ? GXColor{60, 60, 70, 255} : GXColor{30, 40, 30, 255};
    });
    auto* pFloorMtl = Create<eOnePassModelMtl>(11);
    pFloorMtl->m_textures[0] = cHandleT<eTexture>(pChecker);
    pFloorMtl->m_nDrawLayer = 1;
    PassProbe* pFloor = Probe(At(0.0f, 0.0f, 0.0f), 4.0f);
    pFloor->m_material = cHandleT<eMaterial>(pFloorMtl);
    m_pLightMtl->m_color = eColor(0xFFFFC080u);
    SetMaterials({m_pLightMtl});
    m_pTemplate->m_fRadius = 3.0f;
    Light(At(1.0f, 0.5f, 0.8f));
    // This test compares pixels, so no record of the graphics calls is needed.
    GXHostSetRecording(false);
    BeginFrame(0xFF000000u);
    CullAndDraw();
    // Checked before the image, so a floor or light that was never queued is reported as such and
    // not as a picture mismatch.
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 2) << "the floor and the light";
    EXPECT_GOLDEN_FRAME("light_over_a_floor");
}

} // namespace
