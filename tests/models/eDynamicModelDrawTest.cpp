/*
 * Checks how a dynamic model is culled, skinned and drawn, against a recorded graphics state
 * instead of a screen. Culling queues draw records per material slot into bins, skins vertices
 * into the per-frame cache and builds the shadow volume; drawing then turns one record into bound
 * arrays, a vertex list and an applied material. Both halves meet in the skinning stamps and the
 * shadow chunk handle, which count just for the frame that wrote them, so a record drawn after the
 * frame counter moves on yields no geometry. Frame counter, vertex cache, display lists and the
 * draw records are static state, which is why tests clear or reset them in mid-course.
 */
#include "models/eDynamicModel.h"

#include "models/eDynamicModelTemplate.h"
#include "models/eNormalTable.h"
#include "platform/eDynamicVertCache.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eMaterialSet.h"
#include "tests/fixtures/models/DynamicDrawFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dynamic_draw_fixture;
using dynamic_model_fixture::TestModelMtl;

// In mesh units, at 1024 to the model unit, this is 255.5. The odd half shows how skinned
// positions lose their fraction: -2 + 255.5 = 253.5 is expected as 253.
constexpr float kT = 255.5f / 1024.0f;

// Gives the tests short access to one scene and decodes the packed skinning stamps. GoogleTest
// constructs a new fixture per test, so changes to the model, camera or materials do not reach the
// next one.
class DynamicDrawTest : public testing::Test {
protected:
    eDynamicModel& Model() { return *m.m_pModel; }
    eDynamicMesh const* Mesh() const { return m.m_scene.m_pMesh; }
    eDynamicMeshVisData const& Vis() const { return *Mesh()->GetVisData(); }
    // A stamp packs two values: the low 16 bits of the frame number in its upper half and the
    // slot's first vertex in the cache in its lower half.
    unsigned int Stamp(int s) const { return m.m_pModel->m_skinningStamps[s]; }
    // Cut to 16 bits because a stamp has no more room for it; a comparison with the full counter
    // would fail once the counter passed 0xFFFF.
    static unsigned int Frame() { return static_cast<unsigned int>(eVideo::s_nCurFrame) & 0xFFFF; }
    static bool SkinnedThisFrame(unsigned int nStamp) { return nStamp >> 16 == Frame(); }

    // The pass-0 record of slot s (null when none); records of other passes
    // are listed by Records.
    static eDrawInfo const* Main(eCameraBins const& bins, int s)
    {
        // The first match wins, so during a cross-fade, where a slot can own two pass-0 records,
        // the current set's one is returned. The pointer leads into the bins and must not outlive
        // them.
        for (int i = 0; i < bins.GetNumDrawInfos(); ++i)
            if (bins.GetDrawInfo(i).m_nUserValue == s && (bins.GetDrawInfo(i).m_nSortKey & eDrawInfo::KEY_PASS) == 0)
                return &bins.GetDrawInfo(i);
        return nullptr;
    }
    // Copies the records in queue order, further passes included, so tests can filter them freely.
    static std::vector<eDrawInfo> Records(eCameraBins const& bins)
    {
        std::vector<eDrawInfo> records;
        for (int i = 0; i < bins.GetNumDrawInfos(); ++i)
            records.push_back(bins.GetDrawInfo(i));
        return records;
    }
    cHandleT<eMaterial> Handle(eMaterial* p) const { return cHandleT<eMaterial>(p); }
    // Supplies a material that culling and drawing must reject: its type lies outside the family a
    // model accepts.
    eMaterial* NotModelMaterial() { return static_cast<eMaterial*>(m.m_scene.Create(TestModelMtl::Type())); }

    // The next video frame: cache and lists flipped.
    static void NextFrame()
    {
        // Raising the counter is what ages the stamps, since their upper half no longer equals
        // Frame().
        ++eVideo::s_nCurFrame;
        eDynamicVertCache::Flip();
        eDisplayList::Flip();
    }

    // Bone 0 identity, bone 1 moved by kT along x, bone 2 turned 90 degrees
    // about z (x to y) and moved by kT along x.
    static std::vector<mOCS> TestBones()
    {
        std::vector<mOCS> bones(3, mOCS::Identity());
        bones[1].position.Set(kT, 0, 0);
        // The three axes are the images of x, y and z. A point (1, 2, 3) becomes 1 x (0, 1, 0) + 2
        // x (-1, 0, 0) + 3 x (0, 0, 1) = (-2, 1, 3) before the move.
        bones[2].right.Set(0, 1, 0);
        bones[2].forward.Set(-1, 0, 0);
        bones[2].up.Set(0, 0, 1);
        bones[2].position.Set(kT, 0, 0);
        return bones;
    }
    int16_t const* CachePositions(int s) const
    {
        // Three components per vertex, hence the factor 3 on the stamp's first vertex. The current
        // buffer is read, so the result fits the stamp just until the cache is flipped.
        return eDynamicVertCache::s_pPosCache[eDynamicVertCache::s_nCurBuffer] + 3 * (Stamp(s) & 0xFFFF);
    }
    int8_t const* CacheNormals(int s) const
    {
        return eDynamicVertCache::s_pNormCache[eDynamicVertCache::s_nCurBuffer] + 3 * (Stamp(s) & 0xFFFF);
    }

    DrawScene m;
};

// --- Cull ------------------------------------------------------------------

TEST_F(DynamicDrawTest, CullQueuesEverySlotSkinsTheDrawnOnesAndBuildsTheShadowOnce)
{
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    ASSERT_EQ(pBins->GetNumDrawInfos(), kDrawSlots);
    for (int s = 0; s < kDrawSlots; ++s) {
        // Indexing by slot also fixes the order: record s must belong to slot s.
        eDrawInfo const& info = pBins->GetDrawInfo(s);
        EXPECT_EQ(info.m_pMaterial, m.m_materials[s]);
        EXPECT_EQ(info.m_nUserValue, s);
        EXPECT_EQ(info.m_pGeom, m.m_pModel.get());
        EXPECT_EQ(info.m_pCamera, &m.m_camera);
        EXPECT_EQ(info.m_nSortKey & eDrawInfo::KEY_PASS, 0);
        EXPECT_FLOAT_EQ(info.m_fOpacity, 1.0f);
        EXPECT_EQ(info.m_nDistanceKey, 50) << "5 x the distance 10";
        EXPECT_EQ(info.m_nFade, 255);
    }
    // Both skinned slots in list order; the shadow volume of this frame.
    EXPECT_EQ(Stamp(0), Frame() << 16 | 0);
    // Slot 0 has three vertices at 0 to 2, so slot 1 starts at 3 and the next free vertex is 6.
    EXPECT_EQ(Stamp(1), Frame() << 16 | 3);
    EXPECT_EQ(eDynamicVertCache::s_nNext, 6);
    EXPECT_TRUE(eDynamicVertChunk::IsHandleValid(Model().m_shadowChunk));

    // The same cull id again: nothing.
    Model().Cull(m.m_nCullId, m.m_camera, m.m_camera.m_worldFrustum, pBins.get(), 0, 0, nullptr, 1.0f);
    // The bins are the same ones, so a second pass through the slots would have doubled the count.
    // The model is called directly here because m.Cull can be repeated within a frame and still
    // queue records.
    EXPECT_EQ(pBins->GetNumDrawInfos(), kDrawSlots);
}

// Zero opacity has to end the cull before any of its side effects: no record, no cache space, no
// shadow chunk. A stamp of 0 is that of a slot not skinned yet.
TEST_F(DynamicDrawTest, FadedOutModelQueuesAndSkinsNothing)
{
    auto pBins = DrawScene::NewBins();
    Model().m_fOpacityScale = 0.0f;
    m.Cull(pBins.get());
    EXPECT_EQ(pBins->GetNumDrawInfos(), 0);
    EXPECT_EQ(Stamp(0), 0u);
    EXPECT_EQ(eDynamicVertCache::s_nNext, 0);
    EXPECT_FALSE(eDynamicVertChunk::IsHandleValid(Model().m_shadowChunk));
}

TEST_F(DynamicDrawTest, DistanceAndDetailFadeIgnoreTheFieldOfView)
{
    float const fRadius = Model().GetRadius();
    // Puts the camera, at distance 10, two radii past the fade distance, which is the middle of
    // the fade: 255 x 0.5 = 127.5, stored as 127.
    m.m_scene.m_pTemplate->m_fDetailFadeDistance = 10.0f - 2.0f * fRadius;
    // Were the distance scaled by this factor, the key would leave 5 x 10 = 50 and the fade would
    // leave its middle.
    m.m_camera.m_fFOVScale = 2.0f;
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    ASSERT_EQ(pBins->GetNumDrawInfos(), kDrawSlots);
    EXPECT_EQ(pBins->GetDrawInfo(0).m_nDistanceKey, 50);
    EXPECT_EQ(pBins->GetDrawInfo(0).m_nFade, 127) << "half-way through the detail fade";
}

// A non-zero override count replaces the slots' own materials entirely. If the list yields no
// model material, nothing is queued; there is no return to the set's materials.
TEST_F(DynamicDrawTest, OverrideListTakesTheFirstModelMaterialOrQueuesNothing)
{
    TestDrawMtl* pOverride = m.NewMaterial();
    // One material of the wrong family and one empty handle: neither may be taken, and the empty
    // one must be passed over without harm.
    cHandleT<eMaterial> const withoutModel[] = {Handle(NotModelMaterial()), cHandleT<eMaterial>()};
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get(), 1.0f, 2, withoutModel);
    EXPECT_EQ(pBins->GetNumDrawInfos(), 0);
    // A count of 1 with a null list must be handled like a list without a usable entry.
    m.Cull(pBins.get(), 1.0f, 1, nullptr);
    EXPECT_EQ(pBins->GetNumDrawInfos(), 0);

    // A slot whose set lists no model material stays skipped.
    m.m_sets[0]->m_materials[1] = Handle(NotModelMaterial());
    // The search passes over the first entry and stops at the second, so the third, although a
    // valid model material, must not show up in a record.
    cHandleT<eMaterial> const list[] = {Handle(NotModelMaterial()), Handle(pOverride), Handle(m.m_materials[0])};
    m.Cull(pBins.get(), 1.0f, 3, list);
    ASSERT_EQ(pBins->GetNumDrawInfos(), kDrawSlots - 1);
    for (eDrawInfo const& info : Records(*pBins)) {
        EXPECT_EQ(info.m_pMaterial, pOverride);
        EXPECT_NE(info.m_nUserValue, 1);
    }
}

TEST_F(DynamicDrawTest, MissingMaterialsSkipTheirSlotsAlone)
{
    // Slot 1 lists a material of another family, slot 2 a stale handle,
    // slot 3 lies past the set's list.
    m.m_sets[0]->m_materials[1] = Handle(NotModelMaterial());
    // The handle has to be taken while the object lives; deleting the object afterwards is what
    // makes the handle stale.
    cObject* pGone = m.m_scene.Create(TestDrawMtl::Type());
    m.m_sets[0]->m_materials[2] = Handle(static_cast<eMaterial*>(pGone));
    delete pGone;
    // Shrinking to three entries leaves indices 0 to 2, so slot 3 has no entry to read. Only slot
    // 0 is left with a usable material.
    m.m_sets[0]->m_materials.SetSize(3, cHandleT<eMaterial>());
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    ASSERT_EQ(pBins->GetNumDrawInfos(), 1);
    EXPECT_EQ(pBins->GetDrawInfo(0).m_nUserValue, 0);
}

// The camera holds an index, and each slot's material holds the list it points into. A missing or
// unsuitable entry leaves the slot's own material in place instead of dropping the slot.
TEST_F(DynamicDrawTest, CameraOverrideReplacesTheSlotMaterialOnlyWithAModelMaterial)
{
    TestDrawMtl* pOther = m.NewMaterial();
    m.m_materials[0]->m_overrideMaterials.SetSize(1, Handle(pOther));
    m.m_materials[1]->m_overrideMaterials.SetSize(1, Handle(NotModelMaterial()));
    m.m_camera.m_nMaterialOverride = 0;
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    ASSERT_EQ(pBins->GetNumDrawInfos(), kDrawSlots);
    EXPECT_EQ(Main(*pBins, 0)->m_pMaterial, pOther);
    EXPECT_EQ(Main(*pBins, 1)->m_pMaterial, m.m_materials[1]) << "not a model material: ignored";
    // Slot 2's material was given no override list here, so index 0 finds nothing in it.
    EXPECT_EQ(Main(*pBins, 2)->m_pMaterial, m.m_materials[2]);

    // Index past the list: none.
    m.m_camera.m_nMaterialOverride = 1;
    auto pBins2 = DrawScene::NewBins();
    m.Cull(pBins2.get());
    EXPECT_EQ(Main(*pBins2, 0)->m_pMaterial, m.m_materials[0]);
}

// Bit 0x10 in the bins' mask acts as a demand on the material. Slot 0's material alone is given
// it, so one record remains out of the four slots.
TEST_F(DynamicDrawTest, QueueMaskBit0x10NeedsItOnTheListedMaterial)
{
    m.m_materials[0]->m_nBinMask = 0x11;
    auto pBins = DrawScene::NewBins(0x11);
    m.Cull(pBins.get());
    ASSERT_EQ(pBins->GetNumDrawInfos(), 1);
    EXPECT_EQ(pBins->GetDrawInfo(0).m_nUserValue, 0);
}

TEST_F(DynamicDrawTest, ExtraPassesFollowTheModeBitOrTheDetailFade)
{
    // The fade distances below are built from the radius; a radius of 0 would collapse the fade
    // range and make the half-way case meaningless.
    float const fRadius = Model().GetRadius();
    ASSERT_GT(fRadius, 0.0f);
    TestDrawMtl* pPass = m.NewMaterial();
    // Index 0 is of another family and index 1 stale: only index 2 queues,
    // as pass 3.
    cObject* pGone = m.m_scene.Create(TestDrawMtl::Type());
    cHandleT<eMaterial> const stale(static_cast<eMaterial*>(pGone));
    delete pGone;
    // The pass number in the sort key is the list index plus one, as 0 marks the main record.
    // Entries that cannot be used keep their number: index 2 stays pass 3 although nothing is
    // queued for 0 and 1.
    m.m_materials[0]->m_passMaterials.SetSize(3, Handle(NotModelMaterial()));
    m.m_materials[0]->m_passMaterials[1] = stale;
    m.m_materials[0]->m_passMaterials[2] = Handle(pPass);
    // Without the mode bit the pass opacity is the detail fade f itself, not f times the main
    // opacity: half-way it is 0.5, not 0.4. With the bit it is the main 0.8, and the pass survives
    // f = 0.
    struct Case {
        uint8_t nMode;
        float fDetailFadeDistance;
        bool bPass;
        float fPassOpacity;
        float fFade;
    } const cases[] = {
        {0x00, 1000.0f, true, 1.0f, 1.0f},                        // f = 1: the pass at f
        {0x02, 1000.0f, true, 0.8f, 1.0f},                        // mode bit: at the main opacity
        {0x00, 10.0f - fRadius - fRadius, true, 0.5f, 0.5f},      // half-way through the fade
        {0x00, 10.0f - 3.0f * fRadius - 1.0f, false, 0.0f, 0.0f}, // f = 0: no pass
        {0x02, 10.0f - 3.0f * fRadius - 1.0f, true, 0.8f, 0.0f},  // the mode bit still passes
    };
    for (Case const& c : cases) {
        m.m_materials[0]->m_nModeFlags = c.nMode;
        m.m_scene.m_pTemplate->m_fDetailFadeDistance = c.fDetailFadeDistance;
        // New bins per case, so that the pass count is not mixed with records of the case before.
        auto pBins = DrawScene::NewBins();
        m.Cull(pBins.get(), 0.8f);
        std::vector<eDrawInfo> passes;
        for (eDrawInfo const& info : Records(*pBins))
            if (info.m_nSortKey & eDrawInfo::KEY_PASS)
                passes.push_back(info);
        ASSERT_EQ(passes.size(), c.bPass ? 1u : 0u) << int(c.nMode) << " " << c.fDetailFadeDistance;
        // The detail fade touches the extra pass and m_nFade; the main record's opacity stays as
        // passed to the cull.
        EXPECT_NEAR(Main(*pBins, 0)->m_fOpacity, 0.8f, 1e-6f);
        if (!c.bPass)
            continue;
        EXPECT_EQ(passes[0].m_pMaterial, pPass);
        EXPECT_EQ(passes[0].m_nSortKey & eDrawInfo::KEY_PASS, 3);
        EXPECT_EQ(passes[0].m_nUserValue, 0);
        EXPECT_NEAR(passes[0].m_fOpacity, c.fPassOpacity, 1e-5f);
        // The cast drops the fraction, as the expected value must: 255 x 0.5 gives 127.
        EXPECT_EQ(passes[0].m_nFade, static_cast<uint8_t>(255.0f * c.fFade));
    }
}

// While two sets are blended a slot normally gets two records, the current set's first. If both
// materials carry bit 0x40, one record of the current set replaces the pair.
TEST_F(DynamicDrawTest, CrossFadeQueuesBothSetsUnlessBothAreOpaque)
{
    Model().SetMaterialSet(1, cTimeValue(40));
    Model().Update(cTimeValue(30));
    float fCurrent = 0.0f, fNext = 0.0f;
    Model().GetMaterialSetWeights(&fCurrent, &fNext);
    // At 30 of 40 time units the next set already has its full weight while the current one is
    // still fading. The two weights therefore do not add up to 1, and the checks below can tell
    // them apart.
    ASSERT_LT(fCurrent, 1.0f);
    ASSERT_FLOAT_EQ(fNext, 1.0f);
    struct Case {
        uint8_t nCurrentBits;
        uint8_t nNextBits;
        bool bBothOpaque;
    } const cases[] = {{0x41, 0x41, true}, {0x41, 0x01, false}, {0x01, 0x41, false}, {0x01, 0x01, false}};
    for (Case const& c : cases) {
        for (int s = 0; s < kDrawSlots; ++s) {
            m.m_materials[s]->m_nBinMask = c.nCurrentBits;
            // The second set's materials follow the first set's in the same array, offset by
            // kDrawSlots.
            m.m_materials[kDrawSlots + s]->m_nBinMask = c.nNextBits;
        }
        auto pBins = DrawScene::NewBins();
        m.Cull(pBins.get());
        std::vector<eDrawInfo> const records = Records(*pBins);
        ASSERT_EQ(records.size(), c.bBothOpaque ? 4u : 8u) << int(c.nCurrentBits) << " " << int(c.nNextBits);
        for (int s = 0; s < kDrawSlots; ++s) {
            std::vector<eDrawInfo> slot;
            for (eDrawInfo const& info : records)
                if (info.m_nUserValue == s)
                    slot.push_back(info);
            ASSERT_EQ(slot.size(), c.bBothOpaque ? 1u : 2u);
            EXPECT_EQ(slot[0].m_pMaterial, m.m_materials[s]);
            if (c.bBothOpaque) {
                // Full opacity although the current set's weight is below 1: the weights are not
                // applied when both are opaque.
                EXPECT_FLOAT_EQ(slot[0].m_fOpacity, 1.0f);
                continue;
            }
            EXPECT_FLOAT_EQ(slot[0].m_fOpacity, fCurrent);
            EXPECT_EQ(slot[0].m_nSortKey & 0x30, 0x10) << "the current set's record: 0x10 on, 0x20 off";
            EXPECT_EQ(slot[1].m_pMaterial, m.m_materials[kDrawSlots + s]);
            EXPECT_FLOAT_EQ(slot[1].m_fOpacity, fNext);
            EXPECT_TRUE(slot[1].m_nSortKey & 0x20);
        }
    }
}

// Skinning and the shadow belong to the first cull of a frame that needs them; later cameras reuse
// the result. The price is that a slot first seen by the second camera has no vertices until the
// next frame.
TEST_F(DynamicDrawTest, SecondCameraQueuesWithoutSkinningOrANewShadow)
{
    // The first camera's queue takes slot 0 alone.
    m.m_materials[0]->m_nBinMask = 0x11;
    auto pFirst = DrawScene::NewBins(0x11);
    m.Cull(pFirst.get());
    ASSERT_EQ(pFirst->GetNumDrawInfos(), 1);
    EXPECT_TRUE(SkinnedThisFrame(Stamp(0)));
    EXPECT_EQ(Stamp(1), 0u);
    eDynamicChunkHandle const shadow = Model().m_shadowChunk;
    ASSERT_TRUE(eDynamicVertChunk::IsHandleValid(shadow));
    // An unmoved cursor later proves that the second cull wrote nothing into the display list,
    // which comparing the chunk handle alone would not show.
    uint8_t const* pCursor = eDisplayList::s_pCurDisplayList->m_pCursor;

    auto pSecond = DrawScene::NewBins();
    m.Cull(pSecond.get());
    EXPECT_EQ(pSecond->GetNumDrawInfos(), kDrawSlots);
    // Slot 0 was skinned this frame: slot 1, queued by the second camera
    // alone, waits for the next frame.
    EXPECT_EQ(Stamp(1), 0u);
    // Slot 0's three vertices and no more: they were neither written again nor joined by slot 1's.
    EXPECT_EQ(eDynamicVertCache::s_nNext, 3);
    EXPECT_EQ(eDisplayList::s_pCurDisplayList->m_pCursor, pCursor);
    EXPECT_EQ(Model().m_shadowChunk.m_nOffset, shadow.m_nOffset);

    NextFrame();
    auto pNext = DrawScene::NewBins();
    m.Cull(pNext.get());
    EXPECT_TRUE(SkinnedThisFrame(Stamp(0)));
    EXPECT_TRUE(SkinnedThisFrame(Stamp(1)));
    EXPECT_TRUE(eDynamicVertChunk::IsHandleValid(Model().m_shadowChunk));
}

// Per-node and per-slot arrays can be shorter than the current mesh asks for. Each access has to
// be checked against the array's size, and a part that is not covered is left out while the rest
// goes on.
TEST_F(DynamicDrawTest, CullAfterAMeshChangeUsesOnlyWhatTheArraysCover)
{
    // Node transforms of a one-node mesh: no bone can be posed, so nothing
    // is skinned and the shell (bound to node 0 only) still builds.
    Model().m_nodeTransforms.SetSize(1, mOCS::Identity());
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    EXPECT_EQ(pBins->GetNumDrawInfos(), kDrawSlots);
    EXPECT_EQ(Stamp(0), 0u);
    EXPECT_EQ(eDynamicVertCache::s_nNext, 0);
    EXPECT_TRUE(eDynamicVertChunk::IsHandleValid(Model().m_shadowChunk));
    // The rigid chunk's node is not covered: the record draws nothing.
    Model().Draw(*Main(*pBins, kRigidSlot));
    // Not even the material is applied, so the node check has to come before any state is set.
    EXPECT_TRUE(AppliedDraws().empty());
    EXPECT_TRUE(GXHostGetDraws().empty());

    // Stamps of a one-slot mesh: slot 0 skins, slot 1 has no stamp to keep
    // and neither skins nor draws skinned geometry.
    NextFrame();
    // Reset and Update restore the node transforms cut above, so the stamp array, shortened last,
    // is the one that falls short in this half.
    Model().Reset(&m.m_scene.m_pool, true);
    Model().Update(cTimeValue(0));
    Model().m_skinningStamps.SetSize(1, 0u);
    auto pNext = DrawScene::NewBins();
    m.Cull(pNext.get());
    EXPECT_TRUE(SkinnedThisFrame(Stamp(0)));
    EXPECT_EQ(eDynamicVertCache::s_nNext, 3);
    Model().Draw(*Main(*pNext, 1));
    EXPECT_TRUE(GXHostGetDraws().empty());
}

// --- Skinning ----------------------------------------------------------------

TEST_F(DynamicDrawTest, SkinningRunsShareTheirBoneAndTheFourthWeightIsTheRest)
{
    // The bones are passed in by hand, so the expected numbers do not depend on the model's pose.
    std::vector<mOCS> const bones = TestBones();
    Model().FillDynamicVertices(Mesh(), bones.data(), 0);
    ASSERT_TRUE(SkinnedThisFrame(Stamp(0)));
    int16_t const* p = CachePositions(0);
    int8_t const* n = CacheNormals(0);
    // Both run vertices take bone 2 (turned and moved), though the second
    // names bone 0: (1, 2, 3) -> (-2, 1, 3) + 255.5 along x.
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(p[3 * v + 0], 253) << v;
        EXPECT_EQ(p[3 * v + 1], 1) << v;
        EXPECT_EQ(p[3 * v + 2], 3) << v;
        // A unit normal is stored as 64. Bone 2 turns y into -x, so a normal along +y comes out as
        // (-64, 0, 0); the bone's move must not affect it.
        EXPECT_EQ(n[3 * v + 0], -64) << v;
        EXPECT_EQ(n[3 * v + 1], 0) << v;
        EXPECT_EQ(n[3 * v + 2], 0) << v;
    }
    // Weights 100, 50, 50 on bone 0 and 55/255 on bone 1, the moved one:
    // -4 + 55/255 x 255.5 = 51.1.
    EXPECT_EQ(p[6], 51);
    // The weights add up to 255, but each product is rounded, hence the tolerance of one unit.
    EXPECT_NEAR(p[7], 5, 1);
    EXPECT_NEAR(p[8], -6, 1);
    EXPECT_NEAR(n[6], 64, 1);
    // The cache must be unlocked again when the fill returns.
    EXPECT_EQ(eDynamicVertCache::s_bLocked, false);
}

// The offset is added to a copy before the bones are applied, so mesh data shared through Mesh()
// stays as loaded and a later fill does not add the offset twice.
TEST_F(DynamicDrawTest, MorphsSkinFromAScratchCopy)
{
    std::vector<mOCS> const bones = TestBones();
    ASSERT_EQ(Model().m_morphState.m_weights.GetSize(), 1);
    Model().m_morphState.m_nMask = 1;
    Model().m_morphState.m_weights[0] = 1.0f;
    // Vertex 2 hangs on bones 0 and 1, which turn nothing, so the offset passes through whole: -4
    // + 5120 + 55.1 = 5171.1, kept as 5171.
    Model().FillDynamicVertices(Mesh(), bones.data(), 0);
    // Vertex 2 moves by 10 x 0.5 x 1.0 = 5 model units (5120 mesh units).
    EXPECT_EQ(CachePositions(0)[6], 5171);
    EXPECT_EQ(CachePositions(0)[0], 253) << "other vertices as without morphs";
    EXPECT_EQ(Vis().m_pSkinVertices[2].m_position[0], -4) << "the mesh keeps its vertices";

    // A weight of 0.5 moves half as far; a mask bit past the weights (a
    // model not Reset since its mesh changed) moves nothing.
    NextFrame();
    Model().m_morphState.m_weights[0] = 0.5f;
    Model().FillDynamicVertices(Mesh(), bones.data(), 0);
    EXPECT_EQ(CachePositions(0)[6], 51 + 2560);
    NextFrame();
    // The mask still has bit 0 set, but there is no weight 0 left to read.
    Model().m_morphState.m_weights.RemoveAll();
    Model().FillDynamicVertices(Mesh(), bones.data(), 0);
    EXPECT_EQ(CachePositions(0)[6], 51);
}

// A slot is skinned whole or not at all. On lack of room the next free vertex and the stamp stay
// untouched, so the old stamp goes on telling which frame its vertices are from.
TEST_F(DynamicDrawTest, FullCacheSkipsTheSlotAndKeepsItsStamp)
{
    std::vector<mOCS> const bones = TestBones();
    // A recognisable value, so that any write to the stamp would be noticed.
    Model().m_skinningStamps[0] = 0x00001234u;
    // Two vertices free where slot 0 needs three: the largest shortage that still has some room.
    eDynamicVertCache::s_nNext = eDynamicVertCache::s_nAllocatedVerts - 2;
    Model().FillDynamicVertices(Mesh(), bones.data(), 0);
    EXPECT_EQ(Stamp(0), 0x00001234u);
    EXPECT_EQ(eDynamicVertCache::s_nNext, eDynamicVertCache::s_nAllocatedVerts - 2);
    // Room for exactly three: skinned.
    eDynamicVertCache::s_nNext = eDynamicVertCache::s_nAllocatedVerts - 3;
    Model().FillDynamicVertices(Mesh(), bones.data(), 0);
    EXPECT_TRUE(SkinnedThisFrame(Stamp(0)));
    // A slot without skinned chunks is left alone.
    Model().FillDynamicVertices(Mesh(), bones.data(), kRigidSlot);
    // The cache is now exactly full, and the rigid slot asked for nothing.
    EXPECT_EQ(eDynamicVertCache::s_nNext, eDynamicVertCache::s_nAllocatedVerts);
}

// One stamp stands for the whole list, and its order decides. Slots without skinned chunks are
// passed over; if none is left, the answer is true.
TEST_F(DynamicDrawTest, NeedsSkinningAsksTheFirstListedSlotWithASkinnedChunk)
{
    // Safe for frame 0 too: the unsigned subtraction wraps, and the shifted stamp still differs
    // from the current frame.
    Model().m_skinningStamps[0] = (Frame() - 1) << 16;
    Model().m_skinningStamps[1] = Frame() << 16;
    struct Case {
        std::vector<int> slots;
        bool bNeeds;
    } const cases[] = {
        {{kRigidSlot, 1, 0}, false}, // slot 1 decides: skinned this frame
        {{kRigidSlot, 0, 1}, true},  // slot 0 decides: an older frame
        {{kRigidSlot, kShadowSlot}, true},
        {{}, true},
    };
    // For the empty list the count is 0 and data() may be null, so the pointer must not be read.
    for (Case const& c : cases)
        EXPECT_EQ(Model().NeedsSkinning(Mesh(), static_cast<int>(c.slots.size()), c.slots.data()), c.bNeeds)
            << c.slots.size();
}

// --- Draw --------------------------------------------------------------------

TEST_F(DynamicDrawTest, SkinnedSlotDrawsTheCacheInFormat0)
{
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    // Drops whatever culling recorded, so that the checks see the work of Draw alone.
    GXHostClearRecord();
    eVideo::s_nRenderedDynamicTris = 0;
    Model().Draw(*Main(*pBins, 1));
    GXHostState const& state = GXHostGetState();
    // The array starts at the slot's own first vertex instead of the cache's start. That is why
    // the display list can keep its fixed indices 0 to 2 wherever the slot lands in the cache.
    EXPECT_EQ(state.arrayBase[GX_VA_POS], CachePositions(1));
    EXPECT_EQ(state.arrayStride[GX_VA_POS], 6);
    EXPECT_EQ(state.arrayBase[GX_VA_NRM], CacheNormals(1));
    EXPECT_EQ(state.arrayStride[GX_VA_NRM], 3);
    EXPECT_EQ(state.arrayBase[GX_VA_TEX0], Vis().m_pSkinTexCoords);
    EXPECT_EQ(state.arrayStride[GX_VA_TEX0], 4);
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    EXPECT_EQ(eVideoPlatform::s_rstate.vertexFormat, eVideoPlatform::VERTEX_FORMAT_SKINNED);
    EXPECT_TRUE(draw.fromDisplayList);
    ASSERT_EQ(draw.vertices.size(), 3u);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(draw.vertices[v].idx[0], v);
    ASSERT_EQ(AppliedDraws().size(), 1u);
    AppliedDraw const& applied = AppliedDraws()[0];
    EXPECT_EQ(applied.pMaterial, m.m_materials[1]);
    EXPECT_EQ(applied.frame.position.y, 10.0f) << "the model's frame";
    // Cached positions are still in 1024ths, so the scale has to bring them back to model units.
    EXPECT_FLOAT_EQ(applied.fPosScale, 1.0f / 1024.0f);
    EXPECT_EQ(applied.nFlags, 5u);
    EXPECT_EQ(applied.nColor, Model().m_lightColor.GetValue());
    EXPECT_EQ(eVideo::s_nRenderedDynamicTris, 3);

    // In the next frame the stamp is old: no skinned geometry.
    NextFrame();
    GXHostClearRecord();
    AppliedDraws().clear();
    // The record itself is unchanged; it is the stamp's frame that stops the draw, before the
    // material is applied.
    Model().Draw(*Main(*pBins, 1));
    EXPECT_TRUE(GXHostGetDraws().empty());
    EXPECT_TRUE(AppliedDraws().empty());
}

// Rigid chunks read the mesh's own arrays and move with their node, so no stamp is involved.
// Instance colours swap the colour array, clear flag 0x4 and replace the light colour with
// 0xFF000000.
TEST_F(DynamicDrawTest, RigidSlotDrawsInFormat1LitOrWithInstanceColours)
{
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    uint16_t colors[3] = {0xF800, 0x07E0, 0x001F};
    eModelInstanceColors instance{3, colors};
    struct Case {
        bool bInstance;
        unsigned int nFlags;
        uint32_t nColor;
    } const cases[] = {{false, 5u, Model().m_lightColor.GetValue()}, {true, 1u, 0xFF000000u}};
    for (Case const& c : cases) {
        m.m_scene.m_pMesh->m_bInstanceColors = c.bInstance;
        Model().m_pInstanceColors = c.bInstance ? &instance : nullptr;
        GXHostClearRecord();
        AppliedDraws().clear();
        Model().Draw(*Main(*pBins, kRigidSlot));
        // The colours live on the test's stack while the model lives in the fixture, so the
        // pointer is taken back right after the draw.
        Model().m_pInstanceColors = nullptr;
        GXHostState const& state = GXHostGetState();
        EXPECT_EQ(state.arrayBase[GX_VA_POS], Vis().m_pRigidPositions);
        EXPECT_EQ(state.arrayStride[GX_VA_POS], 6);
        EXPECT_EQ(state.arrayBase[GX_VA_NRM], eNormalTable::s_normalTable);
        EXPECT_EQ(state.arrayStride[GX_VA_NRM], 16);
        EXPECT_EQ(state.arrayBase[GX_VA_TEX0], Vis().m_pRigidTexCoords);
        EXPECT_EQ(state.arrayStride[GX_VA_TEX0], 4);
        // Without instance colours the colour array is based on the rigid positions; that base
        // marks the fallback here and in the last case below.
        EXPECT_EQ(state.arrayBase[GX_VA_CLR0],
                  c.bInstance ? static_cast<void const*>(colors) : static_cast<void const*>(Vis().m_pRigidPositions));
        EXPECT_EQ(state.arrayStride[GX_VA_CLR0], 2);
        ASSERT_EQ(GXHostGetDraws().size(), 1u);
        EXPECT_EQ(eVideoPlatform::s_rstate.vertexFormat, eVideoPlatform::VERTEX_FORMAT_STATIC);
        EXPECT_EQ(GXHostGetDraws()[0].vertices.size(), 3u);
        ASSERT_EQ(AppliedDraws().size(), 1u);
        AppliedDraw const& applied = AppliedDraws()[0];
        EXPECT_EQ(applied.frame.position.x, Model().m_nodeTransforms[2].position.x) << "node 2's transform";
        EXPECT_EQ(applied.frame.position.y, Model().m_nodeTransforms[2].position.y);
        EXPECT_FLOAT_EQ(applied.fPosScale, 1.0f / 1024.0f);
        EXPECT_EQ(applied.nFlags, c.nFlags);
        EXPECT_EQ(applied.nColor, c.nColor);
    }
    // Instance colours too few for the list's colour indices (up to 2) are
    // not bound.
    eModelInstanceColors few{2, colors};
    m.m_scene.m_pMesh->m_bInstanceColors = true;
    Model().m_pInstanceColors = &few;
    AppliedDraws().clear();
    Model().Draw(*Main(*pBins, kRigidSlot));
    Model().m_pInstanceColors = nullptr;
    EXPECT_EQ(GXHostGetState().arrayBase[GX_VA_CLR0], Vis().m_pRigidPositions);
    ASSERT_EQ(AppliedDraws().size(), 1u);
    EXPECT_EQ(AppliedDraws()[0].nFlags, 5u);
}

// Draw checks the record it is given and does not rely on the cull having filtered it.
TEST_F(DynamicDrawTest, RecordOfAnotherMaterialFamilyDrawsNothing)
{
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    // A copy, so the record in the bins stays intact while fields are spoiled one at a time.
    eDrawInfo info = *Main(*pBins, 0);
    info.m_pMaterial = NotModelMaterial();
    GXHostClearRecord();
    Model().Draw(info);
    // The valid material is put back first, so that slot 40, beyond the mesh's four, is the sole
    // reason for drawing nothing.
    info.m_pMaterial = m.m_materials[0];
    info.m_nUserValue = 40;
    Model().Draw(info);
    EXPECT_TRUE(GXHostGetDraws().empty());
    EXPECT_TRUE(AppliedDraws().empty());
}

// The volume is drawn from the chunk built during the cull, and its handle holds for that frame
// only; a record kept longer finds no volume.
TEST_F(DynamicDrawTest, ShadowSlotDrawsThisFramesVolume)
{
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    GXHostClearRecord();
    Model().Draw(*Main(*pBins, kShadowSlot));
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    EXPECT_EQ(GXHostGetDraws()[0].vtxFmt, eVideoPlatform::VERTEX_FORMAT_DYNAMIC);
    EXPECT_EQ(GXHostGetDraws()[0].vertexCount, 72) << "24 triangles";
    ASSERT_EQ(AppliedDraws().size(), 1u);
    // The volume's vertices are already in model units, unlike the 1024ths of the mesh arrays.
    EXPECT_FLOAT_EQ(AppliedDraws()[0].fPosScale, 1.0f);
    EXPECT_EQ(AppliedDraws()[0].nFlags, 5u);
    EXPECT_EQ(AppliedDraws()[0].frame.position.y, 10.0f);

    NextFrame();
    GXHostClearRecord();
    AppliedDraws().clear();
    Model().Draw(*Main(*pBins, kShadowSlot));
    EXPECT_TRUE(GXHostGetDraws().empty());
    EXPECT_TRUE(AppliedDraws().empty());
}

// The outline is made by writing moved vertices to a second array and binding that one for the
// draw; the cache itself keeps the skinned positions. The width runs from near to far with the
// record's distance.
TEST_F(DynamicDrawTest, SilhouetteMaterialInflatesAlongTheNormals)
{
    auto* pSilhouette = static_cast<TestSilhouetteMtl*>(m.m_scene.Create(TestSilhouetteMtl::Type()));
    pSilhouette->m_nBinMask = 0x21;
    pSilhouette->m_fNearWidth = 0.25f;
    pSilhouette->m_fFarWidth = 0.5f;
    // Must be in the set before the cull, which picks the material and skins the slot.
    m.m_sets[0]->m_materials[0] = Handle(pSilhouette);
    auto pBins = DrawScene::NewBins();
    m.Cull(pBins.get());
    eDrawInfo info = *Main(*pBins, 0);
    ASSERT_EQ(info.m_pMaterial, pSilhouette);
    // The distance is the key divided by 5, so 50 means 10. Between 5 and 15 that is half-way:
    // 0.25 + 0.5 x (0.5 - 0.25) = 0.375. Equal distances leave a range of 0, so they must work as
    // a step: key 50 is still near, key 51 (10.2) is far.
    struct Case {
        float fNear, fFar;
        int16_t nDistanceKey;
        float fWidth;
    } const cases[] = {
        {0.5f, 5.0f, 50, 0.5f},    // beyond the far distance
        {0.5f, 5.0f, 1, 0.25f},    // below the near distance
        {5.0f, 15.0f, 50, 0.375f}, // half-way
        {10.0f, 10.0f, 50, 0.25f}, // equal distances: the near width at them
        {10.0f, 10.0f, 51, 0.5f},  // and the far width beyond
    };
    for (Case const& c : cases) {
        pSilhouette->m_fNearDistance = c.fNear;
        pSilhouette->m_fFarDistance = c.fFar;
        info.m_nDistanceKey = c.nDistanceKey;
        Model().Draw(info);
        auto const* pAlt = static_cast<int16_t const*>(GXHostGetState().arrayBase[GX_VA_POS]);
        // Inflating in place would spoil the cache for other draws of the frame, so the base has
        // to differ.
        ASSERT_NE(pAlt, CachePositions(0));
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(pAlt[3 * v + k] - CachePositions(0)[3 * v + k],
                            CacheNormals(0)[3 * v + k] / 64.0f * c.fWidth * 1024.0f, 1.0f)
                    << c.fNear << " " << c.fFar << " " << c.nDistanceKey;
    }
    // Without the silhouette bit, or with the alternate vertices used up:
    // the cache itself.
    eDynamicVertCache::s_nNextAlt = eDynamicVertCache::s_nAllocatedVerts;
    Model().Draw(info);
    EXPECT_EQ(GXHostGetState().arrayBase[GX_VA_POS], CachePositions(0));
    // Makes room again, so that the cleared bit alone accounts for the next result.
    eDynamicVertCache::s_nNextAlt = 0;
    pSilhouette->m_nBinMask = 0x01;
    Model().Draw(info);
    EXPECT_EQ(GXHostGetState().arrayBase[GX_VA_POS], CachePositions(0));
    // Bit 0x20 on a material of another kind inflates nothing.
    m.m_materials[1]->m_nBinMask = 0x21;
    Model().Draw(*Main(*pBins, 1));
    EXPECT_EQ(GXHostGetState().arrayBase[GX_VA_POS], CachePositions(1));
}

} // namespace
