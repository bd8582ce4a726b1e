#include "effects/eDecalSystem.h"

#include "core/cFile.h"
#include "core/cManager.h"
#include "core/cRand.h"
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eMaterial.h"
#include "sdk/gx.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eParticleSystemMtl.h"
#include "tests/fixtures/DrawnQuads.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "tests/platform/VideoFixture.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

mOCS FrameAt(mVec3 const& position)
{
    mOCS frame = mOCS::Identity();
    frame.position = position;
    return frame;
}

void ExpectNear(mVec3 const& actual, mVec3 const& expected, char const* pWhat)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << pWhat;
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << pWhat;
    EXPECT_NEAR(actual.z, expected.z, 1e-5) << pWhat;
}

// A decal system in a pool, 17 particle materials (one more than the lists),
// the display lists up and the default camera.
class DecalSystemTest : public testing::Test {
protected:
    static constexpr int kMaterials = eDecalSystem::kNumLists + 1;

    void SetUp() override
    {
        ResetVideoStatics();
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        ASSERT_TRUE(eDisplayList::Initialize());
        for (int i = 0; i < kMaterials; ++i) {
            m_materials.push_back(new (&m_pool) eStandardParticleSystemMtl(nullptr));
            // Registered so that handles name it.
            m_materials.back()->SetGUID(cGUID(0x3E1D0000u + static_cast<uint32_t>(i), 9));
            ASSERT_TRUE(cManager::Add(m_materials.back()));
            m_materials.back()->m_nBinMask = 0x04;
        }
        m_pSystem = new (&m_pool) eDecalSystem(nullptr);
    }
    void TearDown() override
    {
        delete m_pSystem;
        for (eStandardParticleSystemMtl* pMaterial : m_materials)
            delete pMaterial;
        m_materials.clear();
        eDisplayList::Uninitialize();
        ResetVideoStatics();
    }

    cHandleT<eMaterial> Material(int i) const { return cHandleT<eMaterial>(m_materials[i]); }
    eDecalSystem& System() { return *m_pSystem; }
    void Spawn(int nMaterial, mOCS const& frame = mOCS::Identity(), float fSize = 2.0f)
    {
        System().SpawnDecal(frame, fSize, false, 0.0f, Material(nMaterial));
    }
    // The records one culling pass queues.
    std::vector<eDrawInfo> Culled(unsigned int nCullId, int nOverrides = 0,
                                  cHandleT<eMaterial> const* pOverrides = nullptr)
    {
        m_pBins = std::make_unique<eCameraBins>(0x04, nullptr);
        System().Cull(nCullId, m_camera, m_camera.m_worldFrustum, m_pBins.get(), 0, nOverrides, pOverrides, 0.5f);
        std::vector<eDrawInfo> infos;
        for (int i = 0; i < m_pBins->GetNumDrawInfos(); ++i)
            infos.push_back(m_pBins->GetDrawInfo(i));
        return infos;
    }
    // Draws list nList as its record would and decodes the chunk it wrote.
    std::vector<DrawnVertex> Draw(int nList)
    {
        eDrawInfo info{};
        info.m_pMaterial = m_materials[0];
        info.m_pCamera = &m_camera;
        info.m_pGeom = &System();
        info.m_nUserValue = static_cast<uint16_t>(nList);
        info.m_fOpacity = 1.0f;
        return DrawQuads(System(), info);
    }
    // The pool indices of list nList's ring, walked from its head.
    std::vector<int> Ring(int nList)
    {
        std::vector<int> indices;
        eDecalList const& list = System().m_lists[nList];
        eDecalParticle const* p = list.pHead;
        for (int n = 0; n < list.nCount && p; ++n, p = p->pNext)
            indices.push_back(static_cast<int>(p - &System().m_decals[0]));
        return indices;
    }

    cDynamicMemPool m_pool{"DecalTest", 256 * 1024, 0};
    std::vector<eStandardParticleSystemMtl*> m_materials;
    eDecalSystem* m_pSystem = nullptr;
    eCamera m_camera;
    std::unique_ptr<eCameraBins> m_pBins;
};

TEST_F(DecalSystemTest, ConstructsWithTheFullPoolAndRegistersItsType)
{
    EXPECT_EQ(System().m_decals.GetSize(), eDecalSystem::kPoolSize);
    EXPECT_EQ(System().m_lists.GetSize(), eDecalSystem::kNumLists);
    EXPECT_EQ(System().m_nCullMask, 1);
    EXPECT_EQ(System().GetLiveCount(), 0);
    cType const* pType = eDecalSystem::Type();
    EXPECT_EQ(pType->GetTypeId(), 409u);
    EXPECT_EQ(pType->GetFlags(), 2u);
    EXPECT_EQ(pType->GetParentType(), eGeom::Type());
    cBase* pMade = pType->GetNewFunc()(&m_pool, nullptr);
    ASSERT_NE(dcast<eDecalSystem*>(pMade), nullptr);
    EXPECT_EQ(static_cast<eDecalSystem*>(pMade)->m_decals.GetSize(), 500);
    delete pMade;
}

// Size 2 on the identity frame at the origin: the corners lie 0.02 up the Y
// axis, and the quad is drawn C0, C2, C3, C1 with the whole texture and full
// alpha.
TEST_F(DecalSystemTest, ASpawnedDecalLiesOnItsFrameAndDrawsInQuadOrder)
{
    Spawn(0);
    eDecalParticle const& decal = System().m_decals[0];
    ExpectNear(decal.corners[0], {1.0f, 0.02f, 1.0f}, "C0");
    ExpectNear(decal.corners[1], {-1.0f, 0.02f, 1.0f}, "C1");
    ExpectNear(decal.corners[2], {1.0f, 0.02f, -1.0f}, "C2");
    ExpectNear(decal.corners[3], {-1.0f, 0.02f, -1.0f}, "C3");
    EXPECT_EQ(static_cast<int>(decal.life), 6000);
    EXPECT_EQ(decal.nList, 0);

    std::vector<DrawnVertex> const v = Draw(0);
    ASSERT_EQ(v.size(), 4u);
    int const order[4] = {0, 2, 3, 1};
    float const uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        ExpectNear(v[i].position, decal.corners[order[i]], "vertex");
        EXPECT_EQ(v[i].s, uv[i][0]);
        EXPECT_EQ(v[i].t, uv[i][1]);
        EXPECT_EQ(v[i].rgba[0], 255);
        EXPECT_EQ(v[i].rgba[1], 255);
        EXPECT_EQ(v[i].rgba[2], 255);
        EXPECT_EQ(v[i].rgba[3], 255);
    }
}

// Alpha is (life x 255) / 600 in integers over the last 600 ticks, 0 below 0.
TEST_F(DecalSystemTest, AlphaFadesOverTheLastSecond)
{
    struct Case {
        int nLife;
        uint8_t nAlpha;
    };
    Case const cases[] = {{6000, 255}, {600, 255}, {599, 254}, {300, 127}, {1, 0}, {0, 0}, {-5, 0}};
    Spawn(0);
    for (Case const& c : cases) {
        System().m_decals[0].life = c.nLife;
        std::vector<DrawnVertex> const v = Draw(0);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0].rgba[3], c.nAlpha) << "life " << c.nLife;
    }
    // Reached through Update: 300 ticks left.
    System().m_decals[0].life = 6000;
    System().Update(5700);
    EXPECT_EQ(Draw(0)[3].rgba[3], 127);
}

// With spin one cRand draw turns the quad about the frame's Y axis by
// 180 x (1 - 2r); without, no draw is taken.
TEST_F(DecalSystemTest, ARandomSpinTurnsAboutTheFramesYAxis)
{
    cSetRandomSeed(0x1234u, 7u);
    uint32_t const nFirst = cRand();
    float const r = static_cast<float>(nFirst) * 2.3283060e-10f;
    uint32_t const nNext = cRand();
    float const fAngle = 180.0f * (1.0f - 2.0f * r) * 3.14159265358979f / 180.0f;

    mOCS const frame = FrameAt({5.0f, 1.0f, -2.0f});
    cSetRandomSeed(0x1234u, 7u);
    System().SpawnDecal(frame, 2.0f, true, 123.0f, Material(0));
    EXPECT_EQ(cRand(), nNext) << "exactly one draw";
    eDecalParticle const& decal = System().m_decals[0];
    mVec3 const centre(5.0f, 1.02f, -2.0f);
    mVec3 c0;
    c0.Sub(decal.corners[0], centre);
    EXPECT_NEAR(c0.y, 0.0f, 1e-5) << "stays in the frame's X-Z plane";
    EXPECT_NEAR(std::sqrt(c0.Dot(c0)), std::sqrt(2.0f), 1e-5);
    // C0 started at (1, 0, 1) from the centre; the turn keeps its length and
    // moves it by the angle (either sense about Y keeps |cos|).
    EXPECT_NEAR((c0.x + c0.z) / 2.0f, std::cos(fAngle), 1e-4);
    mVec3 c3;
    c3.Sub(decal.corners[3], centre);
    ExpectNear(c3, {-c0.x, -c0.y, -c0.z}, "C3 opposite C0");

    cSetRandomSeed(0x1234u, 7u);
    Spawn(0, frame);
    EXPECT_EQ(cRand(), nFirst) << "no draw without spin";
}

// 500 live decals fill the pool; after the oldest expires the next spawn
// takes the record after the newest (wrapping to 0).
TEST_F(DecalSystemTest, TheFullPoolRefusesUntilTheOldestExpires)
{
    Spawn(0);
    System().Update(1);
    for (int i = 1; i < eDecalSystem::kPoolSize; ++i)
        Spawn(0);
    EXPECT_EQ(System().GetLiveCount(), 500);
    Spawn(1);
    EXPECT_EQ(System().GetLiveCount(), 500) << "the 501st is refused";
    EXPECT_EQ(System().m_lists[1].nCount, 0);

    System().Update(5999);
    EXPECT_EQ(System().GetLiveCount(), 499);
    EXPECT_EQ(System().GetRingStart(), 1);
    EXPECT_EQ(Ring(0).front(), 1) << "the head moved on";
    Spawn(0, FrameAt({0.0f, 0.0f, 9.0f}));
    EXPECT_EQ(System().GetLiveCount(), 500);
    EXPECT_EQ(static_cast<int>(System().m_decals[0].life), 6000);
    EXPECT_FLOAT_EQ(System().m_decals[0].corners[0].z, 10.0f);
    std::vector<int> const ring = Ring(0);
    ASSERT_EQ(ring.size(), 500u);
    EXPECT_EQ(ring.back(), 0) << "newest at the ring's tail";
}

// Lists: one per material whatever its count; a 17th material is refused
// while 16 lists hold live materials; after 6000 ticks every list is free
// and another material takes list 0.
TEST_F(DecalSystemTest, ListsAreBoundPerMaterialAndFreedWhenEmpty)
{
    Spawn(3);
    Spawn(3, FrameAt({1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(System().m_lists[0].nCount, 2);
    EXPECT_EQ(Ring(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(Culled(1).size(), 1u) << "one material, one record";
    EXPECT_EQ(Draw(0).size(), 8u);

    for (int i = 0; i < eDecalSystem::kNumLists; ++i)
        if (i != 3)
            Spawn(i);
    for (int i = 0; i < eDecalSystem::kNumLists; ++i)
        EXPECT_EQ(System().m_lists[i].material, Material(i == 0 ? 3 : i <= 3 ? i - 1 : i)) << i;
    EXPECT_EQ(System().GetLiveCount(), 17);
    Spawn(16);
    EXPECT_EQ(System().GetLiveCount(), 17) << "a 17th material";

    System().Update(5999);
    EXPECT_EQ(System().GetLiveCount(), 17);
    System().Update(1);
    EXPECT_EQ(System().GetLiveCount(), 0);
    EXPECT_EQ(System().GetRingStart(), 17);
    for (int i = 0; i < eDecalSystem::kNumLists; ++i) {
        eDecalList const& list = System().m_lists[i];
        EXPECT_EQ(list.nCount, 0);
        EXPECT_EQ(list.pHead, nullptr);
        EXPECT_EQ(list.material.Get(), nullptr);
    }
    Spawn(16);
    EXPECT_EQ(System().m_lists[0].material, Material(16));
    EXPECT_EQ(System().m_decals[17].nList, 0) << "record ring start + live count";
}

// A decal leaving the middle of a ring joins its neighbours.
TEST_F(DecalSystemTest, ExpiryUnlinksInWalkOrder)
{
    Spawn(0);
    System().Update(100);
    Spawn(1);
    Spawn(0);
    System().Update(5900);
    EXPECT_EQ(Ring(0), (std::vector<int>{2}));
    EXPECT_EQ(Ring(1), (std::vector<int>{1}));
    eDecalParticle const& left = System().m_decals[2];
    EXPECT_EQ(left.pNext, &left);
    EXPECT_EQ(left.pPrev, &left);
    EXPECT_EQ(System().m_decals[0].pNext, nullptr);
    EXPECT_EQ(System().GetRingStart(), 1);
}

// A material that stops resolving: its decals leave ageing and drawing but
// stay counted until Reset; the free list may be taken by another material.
TEST_F(DecalSystemTest, AListWhoseMaterialGoesIsDroppedButStaysCounted)
{
    Spawn(0);
    Spawn(0);
    Spawn(1);
    delete m_materials[0];
    m_materials[0] = nullptr;
    System().Update(10);
    EXPECT_EQ(System().m_lists[0].nCount, 0);
    EXPECT_EQ(System().m_lists[0].pHead, nullptr);
    EXPECT_EQ(System().m_decals[0].nList, -1);
    EXPECT_EQ(System().m_decals[1].nList, -1);
    EXPECT_EQ(static_cast<int>(System().m_decals[2].life), 5990);
    EXPECT_EQ(System().GetLiveCount(), 3);
    EXPECT_TRUE(Draw(0).empty());
    EXPECT_EQ(Culled(1).size(), 1u);

    Spawn(2);
    EXPECT_EQ(System().m_lists[0].material, Material(2));
    EXPECT_EQ(System().m_decals[3].nList, 0);
    System().Update(6000);
    EXPECT_EQ(System().GetLiveCount(), 2) << "the dropped two stay counted";
    System().Reset(&m_pool, true);
    EXPECT_EQ(System().GetLiveCount(), 0);
    EXPECT_EQ(System().GetRingStart(), 0);
    EXPECT_EQ(System().m_decals[0].nList, 0);
}

// One record per list per pass, with the list as sub-index, depth 0 and
// the pass's opacity; none in override passes or when empty.
TEST_F(DecalSystemTest, CullQueuesOneRecordPerListInPlainPasses)
{
    EXPECT_TRUE(Culled(1).empty());
    Spawn(0);
    Spawn(5, FrameAt({0.0f, 1000.0f, 0.0f}));
    std::vector<eDrawInfo> const infos = Culled(2);
    ASSERT_EQ(infos.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(infos[i].m_nUserValue, i);
        EXPECT_EQ(infos[i].m_pGeom, &System());
        EXPECT_EQ(infos[i].m_nDistanceKey, 0);
        EXPECT_FLOAT_EQ(infos[i].m_fOpacity, 0.5f);
    }
    EXPECT_EQ(infos[1].m_pMaterial, m_materials[5]);
    EXPECT_TRUE(Culled(2).empty()) << "the same pass again";
    cHandleT<eMaterial> overrides[1];
    EXPECT_TRUE(Culled(3, 1).empty());
    EXPECT_TRUE(Culled(4, 0, overrides).empty());
    EXPECT_EQ(Culled(5).size(), 2u);
    EXPECT_TRUE(Draw(7).empty());
    EXPECT_TRUE(Draw(100).empty());
}

// The copy's links and heads point at its own records; it lives on after
// the source is gone.
TEST_F(DecalSystemTest, AssignCopyLinksTheCopysOwnRecords)
{
    Spawn(0);
    Spawn(1);
    Spawn(0);
    auto* pCopy = new (&m_pool) eDecalSystem(nullptr);
    pCopy->AssignCopy(&System());
    delete m_pSystem;
    m_pSystem = pCopy;
    EXPECT_EQ(System().GetLiveCount(), 3);
    EXPECT_EQ(System().m_lists[0].pHead, &System().m_decals[0]);
    EXPECT_EQ(System().m_decals[0].pNext, &System().m_decals[2]);
    EXPECT_EQ(System().m_decals[2].pPrev, &System().m_decals[0]);
    EXPECT_EQ(System().m_lists[1].pHead, &System().m_decals[1]);
    EXPECT_EQ(Draw(0).size(), 8u);
    System().Update(6000);
    EXPECT_EQ(System().GetLiveCount(), 0);
}

// Bin 2 while in the world; destroyed there, it leaves the bin.
TEST_F(DecalSystemTest, LivesInTheWorldsDecalBin)
{
    eWorld world;
    System().m_pWorld = &world;
    System().OnAddedToWorld();
    EXPECT_EQ(world.GetBinRing(eWorld::BIN_DECALS), &System());
    System().OnRemovedFromWorld();
    EXPECT_EQ(world.GetBinRing(eWorld::BIN_DECALS), nullptr);
    System().OnAddedToWorld();
    delete m_pSystem;
    m_pSystem = nullptr;
    EXPECT_EQ(world.GetBinRing(eWorld::BIN_DECALS), nullptr);
    m_pSystem = new (&m_pool) eDecalSystem(nullptr);
}

// Three decals seen from above in screen pixels: a plain one, one spun at
// a fixed seed and one in its fade, drawn through their material over a
// blue background (the standard particle material takes its colour, not
// the vertices' alpha).
TEST_F(DecalSystemTest, DrawsItsDecalsAsAGoldenFrame)
{
    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXSetViewport(0.0f, 0.0f, 640.0f, 456.0f, 0.0f, 1.0f);
    GXSetScissor(0, 0, 640, 456);
    // World x along the rows, world z up the screen, world y towards the
    // viewer.
    eVideoPlatform::s_rstate.viewMatrix = mMatrix4{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};
    ClearFrameBuffer(GXColor{40, 80, 160, 255});

    m_materials[0]->m_color = eColor(0xFFFFC040u);
    m_materials[0]->m_nCullMode = eGeomMtl::s_nCullBoth;
    cSetRandomSeed(0x5EEDu, 0u);
    Spawn(0, FrameAt({160.0f, 0.0f, -228.0f}), 120.0f);
    System().SpawnDecal(FrameAt({320.0f, 0.0f, -228.0f}), 120.0f, true, 0.0f, Material(0));
    Spawn(0, FrameAt({480.0f, 0.0f, -228.0f}), 120.0f);
    System().m_decals[2].life = 300;
    eMaterial::Select(m_materials[0], &m_camera, nullptr);
    EXPECT_EQ(Draw(0).size(), 12u);
    eMaterial::Flip();
    GXColor const background = GXHostGetFrameBufferPixel(20, 20);
    EXPECT_NEAR(background.b, 160, 4);
    GXColor const plain = GXHostGetFrameBufferPixel(160, 228);
    EXPECT_NEAR(plain.r, 255, 4);
    EXPECT_NEAR(plain.b, 64, 4);
    GXColor const gap = GXHostGetFrameBufferPixel(240, 228);
    EXPECT_NEAR(gap.b, 160, 4) << "between two decals";
    EXPECT_GOLDEN_FRAME("three_decals");
}

// Block of version 1 around the eGeom block of version 1; decals are not
// stored, and any other version fails at the block's end.
TEST(DecalSystemFile, WritesAndReadsAnEmptyBlock)
{
    TestDisc disc;
    cMemPool* pPool = TestRecordPool();
    auto* pSystem = new (pPool) eDecalSystem(nullptr);
    pSystem->SpawnDecal(mOCS::Identity(), 1.0f, false, 0.0f, cHandleT<eMaterial>());
    {
        cFile file;
        ASSERT_TRUE(file.Create("d.bin"));
        pSystem->Write(file);
        WriteMarkerBlock(file);
        file.Close(false);
    }
    delete pSystem;
    std::vector<uint8_t> const bytes = disc.GetFile("d.bin");
    ASSERT_GE(bytes.size(), 32u);
    auto word = [&](size_t at) { return BigEndianWordAt(bytes, at); };
    for (size_t at : {8u, 20u}) {
        EXPECT_EQ(word(at), kBlockBeginMarker);
        EXPECT_EQ(word(at + 8), 1u);
    }
    {
        cFile file;
        ASSERT_TRUE(file.Open("d.bin"));
        auto* pRead = new (pPool) eDecalSystem(nullptr);
        EXPECT_TRUE(pRead->Read(file, pPool));
        EXPECT_EQ(pRead->GetLiveCount(), 0);
        ExpectMarkerBlock(file);
        file.Close(false);
        delete pRead;
    }
    for (size_t at : {16u, 28u}) {
        std::vector<uint8_t> changed = bytes;
        changed[at + 3] = 2;
        disc.PutFile("c.bin", changed);
        cFile file;
        ASSERT_TRUE(file.Open("c.bin"));
        auto* pRead = new (pPool) eDecalSystem(nullptr);
        EXPECT_FALSE(pRead->Read(file, pPool));
        ExpectMarkerBlock(file);
        file.Close(false);
        delete pRead;
    }
}

} // namespace
