#include "models/eHeightmap.h"

#include "core/cFile.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "math/mCollideInfo.h"
#include "math/mFrustum.h"
#include "math/mRay.h"
#include "models/eHeightmapData.h"
#include "models/eHeightmapTemplate.h"
#include "models/eNormalTable.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/eCollisionInfo.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eHeightmapMtl.h"
#include "render/eTexture.h"
#include "sdk/gx.h"
#include "tests/fixtures/HeightmapTerrain.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/models/HeightmapDrawingFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <set>
#include <vector>

namespace {

// What one ApplyDynamic call received.
struct AppliedDraw {
    eCamera const* pCamera;
    eWorld const* pWorld;
    mVec3 position;
    float fPosScale;
    float fOpacity;
    mVec3 colorVector;
    float fValue;
    int nValue;
    eTexture const* pTexture;
    unsigned int nFlags;
};

// A heightmap material that records its per-draw set-up.
class TestHeightmapMtl : public eHeightmapMtl {
public:
    TestHeightmapMtl() : eHeightmapMtl(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
    void ApplyDynamic(eCamera const& camera, eWorld const* pWorld, mOCS const& frame, float fPosScale, float fOpacity,
                      mVec3 const& colorVector, float fValue, int nValue, eTexture const* pTexture,
                      unsigned int nFlags) const override
    {
        m_applied.push_back(
            {&camera, pWorld, frame.position, fPosScale, fOpacity, colorVector, fValue, nValue, pTexture, nFlags});
    }
    mutable std::vector<AppliedDraw> m_applied;
};

// A geometry material of another family: never a heightmap override.
class TestOtherMtl : public eGeomMtl {
public:
    TestOtherMtl() : eGeomMtl(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
};

class TestHeightmapTexture : public eTexture {
public:
    TestHeightmapTexture() : eTexture(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Apply(int, eCamera const*, eWorld const*) const override {}
};

class TestHeightmapSurface : public eSurface {
public:
    TestHeightmapSurface() : eSurface(nullptr) {}
    void AssignCopy(cBase const*) override {}
};

// A shape that reports which query reached it and with what.
class RecordingShape : public eHeightmapShape {
public:
    RecordingShape() : eHeightmapShape(nullptr) {}
    bool CastRay(mRay const& ray, eCollisionInfo const&, mVec3* pPoint, mVec3*, float* pT) const override
    {
        m_calls.push_back("ray");
        *pPoint = ray.origin;
        *pT = 0.25f;
        return true;
    }
    bool CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const&, mVec3*, mVec3*,
                    float* pT) const override
    {
        m_calls.push_back("sphere");
        m_sphere = sphere;
        m_move = move;
        *pT = 0.5f;
        return true;
    }
    bool GetSweptContacts(int count, mSphere const*, mCollideInfo const*, eCollisionInfo const&,
                          eContactCollector*) const override
    {
        m_calls.push_back("swept");
        return count == 2;
    }
    bool GetEmbedContacts(int count, mSphere const*, eCollisionInfo const&, eContactCollector*) const override
    {
        m_calls.push_back("embed");
        return count == 3;
    }
    mutable std::vector<std::string> m_calls;
    mutable mSphere m_sphere;
    mutable mCollideInfo m_move{};
};

// A world frustum that is the box x -10..10, y 0..20, z -50..50.
mFrustum ViewBox(float fLeft = -10.0f, float fRight = 10.0f, float fNear = 0.0f, float fFar = 20.0f,
                 float fBottom = -50.0f, float fTop = 50.0f)
{
    mFrustum f;
    f.SetOrtho(fNear, fFar, fLeft, fRight, fTop, fBottom);
    return f;
}

// A queue's geometry cull flags without bit 0x10, which would take only
// tiles whose material has it.
constexpr unsigned short kQueueFlags = 0x0F;

mBox Box(float x0, float y0, float z0, float x1, float y1, float z1) { return mBox{{x0, y0, z0}, {x1, y1, z1}}; }

class HeightmapTest : public testing::Test {
protected:
    HeightmapTest()
    {
        m_pool.SetValue(cMemPool::s_videoPoolKey, &m_video);
        for (cObject* p : {static_cast<cObject*>(&m_material), static_cast<cObject*>(&m_override),
                           static_cast<cObject*>(&m_other), static_cast<cObject*>(&m_texture)})
            cManager::Add(p);
        m_pBins = std::make_unique<eCameraBins>(kQueueFlags, nullptr);
        eCameraBins::s_pLastDrawnGeom = nullptr;
    }
    ~HeightmapTest() override
    {
        eCameraBins::s_pLastDrawnGeom = nullptr;
        m_pool.SetValue(cMemPool::s_videoPoolKey, nullptr);
    }

    // A registered template of T x T tiles of spacing s with the heights
    // fHeight gives, each tile's height range from its samples and
    // m_material on every tile.
    void MakeTerrain(int nTiles, float fSpacing, std::function<float(float, float)> fHeight = {})
    {
        m_terrain = std::make_unique<HeightmapTerrain>(&m_pool, nTiles, fSpacing, fHeight);
        eHeightmapTemplate& t = m_terrain->Template();
        eHeightmapShape const& shape = m_terrain->Shape();
        float fMin = 0.0f, fMax = 0.0f;
        for (int i = 0; i < t.m_tiles.GetSize(); ++i) {
            float const* p = &shape.m_heights[25 * i];
            t.m_tiles[i].m_fMinHeight = *std::min_element(p, p + 25);
            t.m_tiles[i].m_fMaxHeight = *std::max_element(p, p + 25);
            t.m_tiles[i].m_material = cHandleT<eHeightmapMtl>(&m_material);
            fMin = std::min(fMin, t.m_tiles[i].m_fMinHeight);
            fMax = std::max(fMax, t.m_tiles[i].m_fMaxHeight);
        }
        t.m_fMinHeight = fMin;
        t.m_fMaxHeight = fMax;
        t.m_texture = cHandleT<eTexture>(&m_texture);
        m_drawing = HeightmapDrawing::Grid(nTiles, fSpacing, fHeight);
    }

    // A heightmap of the pool on the terrain, its drawing data read from
    // m_drawing, Reset.
    Owned<eHeightmap> NewHeightmap(mOCS const& frame = mOCS::Identity())
    {
        Owned<eHeightmap> p(new (&m_pool) eHeightmap(nullptr));
        std::vector<uint8_t> bytes = WrittenWithDrawing(frame);
        EXPECT_TRUE(Read(*p, bytes));
        // Stored handles resolve through a loading factory, which these
        // tests do not have: the batches take m_drawing's handles directly.
        for (uint32_t i = 0; p->m_pData && i < p->m_pData->m_nBatches && i < m_drawing.batches.size(); ++i)
            p->m_pData->m_pBatches[i].m_material.m_nHandle = m_drawing.batches[i].material.m_nHandle;
        p->m_pTemplate = m_terrain ? &m_terrain->Template() : nullptr;
        p->Reset(&m_pool, true);
        return p;
    }

    std::vector<uint8_t> WrittenWithDrawing(mOCS const& frame)
    {
        return WrittenFile([&](cFile& file) { WriteHeightmapWithDrawing(file, frame, m_drawing); });
    }
    std::vector<uint8_t> WrittenFile(std::function<void(cFile&)> const& write)
    {
        cFile file;
        EXPECT_TRUE(file.Create("h.bin"));
        write(file);
        WriteMarkerBlock(file);
        file.Close(false);
        return m_disc.GetFile("h.bin");
    }
    // Reads bytes into heightmap; the marker block must follow.
    bool Read(eHeightmap& heightmap, std::vector<uint8_t> const& bytes)
    {
        m_disc.PutFile("h.bin", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("h.bin"));
        bool const bRead = heightmap.Read(file, &m_pool);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    std::vector<uint16_t> UserValues() const
    {
        std::vector<uint16_t> values;
        for (int i = 0; i < m_pBins->GetNumDrawInfos(); ++i)
            values.push_back(m_pBins->GetDrawInfo(i).m_nUserValue);
        return values;
    }
    unsigned int VideoUsed() const { return m_video.GetAllocator()->GetUsedSize(); }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"HeightmapTest", 1024 * 1024, 0};
    cDynamicMemPool m_video{"HeightmapTestVideo", 1024 * 1024, 0};
    TestHeightmapMtl m_material;
    TestHeightmapMtl m_override;
    TestOtherMtl m_other;
    TestHeightmapTexture m_texture;
    std::unique_ptr<HeightmapTerrain> m_terrain;
    HeightmapDrawing m_drawing;
    std::unique_ptr<eCameraBins> m_pBins;
    eCamera m_camera;
};

// ---------------------------------------------------------------------------
// Type and blocks

TEST_F(HeightmapTest, RegistersUnderItsIdAndIsCreatedWithoutDrawingData)
{
    EXPECT_EQ(eHeightmap::Type()->GetTypeId(), 85u);
    EXPECT_EQ(eHeightmap::Type()->GetParentType(), eStaticGeom::Type());
    Owned<cBase> pBase(eHeightmap::GetNewFunc()(&m_pool, nullptr));
    auto* pHeightmap = dcast<eHeightmap*>(pBase.get());
    ASSERT_NE(pHeightmap, nullptr);
    EXPECT_EQ(pHeightmap->m_pData, nullptr);
    EXPECT_EQ(pHeightmap->GetRadius(), -1.0f);
}

// The writer's bytes, spelled out: the heightmap block of version 1 holding
// the eStaticGeom block (which holds the empty eGeom block), the frame's
// position and rows, then an empty platform block (version 1, presence 0).
// Before the mend the writer left the platform block out and what it wrote
// failed to read.
TEST_F(HeightmapTest, WritesTheFrameAndAnEmptyPlatformBlockThatReadsBack)
{
    eHeightmap heightmap(nullptr);
    heightmap.m_localToWorld.right = {0.0f, 1.0f, 0.0f};
    heightmap.m_localToWorld.forward = {-1.0f, 0.0f, 0.0f};
    heightmap.m_localToWorld.position = {10.0f, -2.5f, 0.5f};
    {
        cFile file;
        ASSERT_TRUE(file.Create("w.bin"));
        heightmap.Write(file);
        file.Close(true);
    }
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(120, 1).BlockBegin(48, 1).BlockBegin(44, 1).BlockEnd().BlockEnd();
    for (float f : {10.0f, -2.5f, 0.5f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        expected.U32(std::bit_cast<uint32_t>(f));
    expected.BlockBegin(116, 1).U8(0).Pad4().BlockEnd().BlockEnd().FileTrailer();
    EXPECT_EQ(m_disc.GetFile("w.bin"), expected.Get());

    Owned<eHeightmap> pBack(new (&m_pool) eHeightmap(nullptr));
    ASSERT_TRUE(Read(*pBack, WrittenFile([&](cFile& file) { heightmap.Write(file); })));
    EXPECT_TRUE(VecNear(pBack->m_localToWorld.position, heightmap.m_localToWorld.position, 0.0f));
    EXPECT_TRUE(VecNear(pBack->m_localToWorld.right, heightmap.m_localToWorld.right, 0.0f));
    EXPECT_TRUE(VecNear(pBack->m_localToWorld.forward, heightmap.m_localToWorld.forward, 0.0f));
    EXPECT_TRUE(VecNear(pBack->m_localToWorld.up, heightmap.m_localToWorld.up, 0.0f));
    EXPECT_EQ(pBack->m_pData, nullptr);
}

// Other versions of the block or of its eStaticGeom block are refused with
// the file left at the next block and the heightmap as it was; a platform
// block of version 0 is stepped over whole.
TEST_F(HeightmapTest, RefusesOtherVersionsAndSkipsAVersionZeroPlatformBlock)
{
    auto file = [](uint32_t nOuter, uint32_t nStaticGeom, uint32_t nPlatform) {
        BigEndianBytes b;
        b.FileHeader().BlockBegin(124, nOuter).BlockBegin(48, nStaticGeom).BlockBegin(44, 1).BlockEnd().BlockEnd();
        for (int i = 0; i < 12; ++i)
            b.U32(std::bit_cast<uint32_t>(7.0f));
        // Version 0 carries bytes that are no presence byte.
        b.BlockBegin(120, nPlatform).U32(0x01FFFFFF).U32(0xFFFFFFFF).BlockEnd().BlockEnd();
        b.BlockBegin(140, kMarkerBlockVersion).BlockEnd().FileTrailer();
        return b.Get();
    };
    struct Case {
        uint32_t nOuter, nStaticGeom, nPlatform;
        bool bRead;
    };
    for (Case const& c : {Case{2, 1, 0, false}, Case{0, 1, 0, false}, Case{1, 2, 0, false}, Case{1, 1, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.nOuter << " " << c.nStaticGeom);
        Owned<eHeightmap> p(new (&m_pool) eHeightmap(nullptr));
        EXPECT_EQ(Read(*p, file(c.nOuter, c.nStaticGeom, c.nPlatform)), c.bRead);
        EXPECT_EQ(p->m_localToWorld.position.x, c.bRead ? 7.0f : 0.0f);
        EXPECT_EQ(p->m_pData, nullptr);
    }
}

TEST_F(HeightmapTest, ReadsTheDrawingDataIntoTheVideoPoolOfItsPool)
{
    MakeTerrain(2, 1.0f);
    m_drawing.AddStrip(Box(-8, -8, 0, 8, 8, 1), cHandle(&m_material), 0, 4);
    unsigned int const nUsed = VideoUsed();
    Owned<eHeightmap> p = NewHeightmap();
    ASSERT_NE(p->m_pData, nullptr);
    EXPECT_EQ(p->m_pData->m_nPositions, 100u);
    EXPECT_EQ(p->m_pData->m_nBatches, 1u);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(p->m_pData), &m_video);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(p->m_pData->m_pPositions), &m_video);
    p.reset();
    EXPECT_EQ(VideoUsed(), nUsed);
}

// The pipeline's arrays carry no length: data whose display list indexes
// past the vertices or the normal table, whose own normal indices (sent by
// the tile form) pass the table, or whose primitives name another vertex
// format than the one terrain draws with (their elements would be read at
// other sizes than the arrays hold), is dropped at read. The file reads on.
TEST_F(HeightmapTest, DropsDrawingDataThatIndexesPastItsArrays)
{
    MakeTerrain(2, 1.0f);
    unsigned int const nUsed = VideoUsed();
    struct Case {
        char const* pName;
        std::function<void(HeightmapDrawing&)> damage;
    };
    Case const cases[] = {
        {"position index", [](HeightmapDrawing& d) { d.batches[0].list[3 + 7 * 3 + 1] = 100; }},
        {"colour index", [](HeightmapDrawing& d) { d.batches[0].list[3 + 3] = 1; }},
        {"list normal", [](HeightmapDrawing& d) { d.batches[0].list[3 + 2] = 252; }},
        {"vertex normal", [](HeightmapDrawing& d) { d.normals[99] = 255; }},
        {"vertex count", [](HeightmapDrawing& d) { d.batches[0].list[2] = 200; }},
        {"another vertex format",
         [](HeightmapDrawing& d) { d.batches[0].list[0] = static_cast<uint8_t>((d.batches[0].list[0] & ~7) | 2); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        HeightmapDrawing drawing = m_drawing;
        drawing.AddStrip(Box(-8, -8, 0, 8, 8, 1), cHandle(&m_material), 96, 4);
        c.damage(drawing);
        Owned<eHeightmap> p(new (&m_pool) eHeightmap(nullptr));
        EXPECT_TRUE(
            Read(*p, WrittenFile([&](cFile& file) { WriteHeightmapWithDrawing(file, mOCS::Identity(), drawing); })));
        EXPECT_EQ(p->m_pData, nullptr);
        EXPECT_EQ(VideoUsed(), nUsed);
    }
}

TEST_F(HeightmapTest, WithoutAVideoPoolReadsOnWithoutDrawingData)
{
    MakeTerrain(2, 1.0f);
    m_pool.SetValue(cMemPool::s_videoPoolKey, nullptr);
    Owned<eHeightmap> p(new (&m_pool) eHeightmap(nullptr));
    EXPECT_TRUE(Read(*p, WrittenWithDrawing(mOCS::Identity())));
    EXPECT_EQ(p->m_pData, nullptr);
}

// ---------------------------------------------------------------------------
// Reset and copies

// The sphere holds the farthest corner of the grid, which is centred on the
// origin, from the lowest to the highest height: T = 16, s = 4 spans x and y
// from -128 to 128. Before the mend the radius was half the diagonal of a
// box from the origin to (256, 256, H): 187.80 for heights 0 to 100, which
// left the far corners (206.80 away) outside the sphere.
TEST_F(HeightmapTest, TheRadiusReachesTheFarthestCornerOfTheCentredGrid)
{
    struct Case {
        int nTiles;
        float fSpacing, fMin, fMax, fRadius;
    };
    Case const cases[] = {
        {16, 4.0f, 0.0f, 100.0f, 206.80425f},
        {16, 4.0f, 0.0f, 0.0f, 181.01934f},
        {16, 4.0f, -100.0f, 20.0f, 206.80425f}, // the lowest height is the farther one
        {3, 1.0f, 0.0f, 0.0f, 11.313708f},      // odd T: x from -4 to 8
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nTiles << " " << c.fMin << ".." << c.fMax);
        MakeTerrain(c.nTiles, c.fSpacing);
        m_terrain->Template().m_fMinHeight = c.fMin;
        m_terrain->Template().m_fMaxHeight = c.fMax;
        eHeightmap heightmap(nullptr);
        heightmap.m_pTemplate = &m_terrain->Template();
        heightmap.Reset(&m_pool, true);
        EXPECT_NEAR(heightmap.GetRadius(), c.fRadius, 1e-3f);
        EXPECT_TRUE(heightmap.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    }
}

TEST_F(HeightmapTest, ResetFlagsAChangedRadiusAndGathersTheTileMaterialsCullBits)
{
    MakeTerrain(2, 1.0f);
    TestHeightmapMtl second;
    cManager::Add(&second);
    m_material.m_nBinMask = 0x01;
    second.m_nBinMask = 0x12;
    m_terrain->Template().m_tiles[3].m_material = cHandleT<eHeightmapMtl>(&second);
    m_terrain->Template().m_tiles[2].m_material = cHandleT<eHeightmapMtl>();

    eHeightmap heightmap(nullptr);
    heightmap.Reset(&m_pool, true);
    EXPECT_EQ(heightmap.GetRadius(), -1.0f);
    EXPECT_FALSE(heightmap.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE) << "an unchanged radius";

    heightmap.m_pTemplate = &m_terrain->Template();
    heightmap.Reset(&m_pool, true);
    EXPECT_EQ(heightmap.m_nCullMask, 0x13);
    EXPECT_TRUE(heightmap.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    heightmap.GetLocalToWorld();
    heightmap.Reset(&m_pool, true);
    EXPECT_FALSE(heightmap.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE) << "the same radius again";
}

// The copy refers to its source's drawing data; the last of the two to let
// go frees it, whichever is destroyed first.
TEST_F(HeightmapTest, ACopySharesTheDrawingDataAndTheLastHolderFreesIt)
{
    MakeTerrain(2, 1.0f);
    m_drawing.AddStrip(Box(-8, -8, 0, 8, 8, 1), cHandle(&m_material), 0, 4);
    unsigned int const nUsed = VideoUsed();
    for (bool bSourceFirst : {true, false}) {
        SCOPED_TRACE(bSourceFirst ? "source first" : "copy first");
        mOCS frame = mOCS::Identity();
        frame.position = {1.0f, 2.0f, 3.0f};
        Owned<eHeightmap> pSource = NewHeightmap(frame);
        pSource->m_fScale = 2.0f;
        Owned<eHeightmap> pCopy(new (&m_pool) eHeightmap(nullptr));
        pCopy->AssignCopy(pSource.get());
        EXPECT_EQ(pCopy->m_pData, pSource->m_pData);
        EXPECT_EQ(pCopy->GetTemplate(), pSource->GetTemplate());
        EXPECT_TRUE(VecNear(pCopy->m_localToWorld.position, frame.position, 0.0f));
        EXPECT_EQ(pCopy->GetRadius(), pSource->GetRadius());
        eHeightmapData const* pData = pCopy->m_pData;
        (bSourceFirst ? pSource : pCopy).reset();
        eHeightmap const& kept = bSourceFirst ? *pCopy : *pSource;
        ASSERT_EQ(kept.m_pData, pData);
        EXPECT_EQ(kept.m_pData->m_pBatches[0].m_nEntries, 1u) << "still readable";
        pSource.reset();
        pCopy.reset();
        EXPECT_EQ(VideoUsed(), nUsed);
    }

    // A copy assigned another heightmap lets go of the first one's data.
    Owned<eHeightmap> pA = NewHeightmap();
    Owned<eHeightmap> pB(new (&m_pool) eHeightmap(nullptr));
    pB->AssignCopy(pA.get());
    Owned<eHeightmap> pEmpty(new (&m_pool) eHeightmap(nullptr));
    pB->AssignCopy(pEmpty.get());
    EXPECT_EQ(pB->m_pData, nullptr);
    pA.reset();
    EXPECT_EQ(VideoUsed(), nUsed);
    TestOtherMtl notAHeightmap;
    pEmpty->AssignCopy(&notAHeightmap);
    EXPECT_EQ(pEmpty->m_pData, nullptr);
}

// ---------------------------------------------------------------------------
// Culling

class HeightmapCullTest : public HeightmapTest {
protected:
    void SetUp() override
    {
        MakeTerrain(16, 4.0f);
        // Batch i spans tile column i of the grid's first row.
        for (int i = 0; i < 6; ++i) {
            float const x = -128.0f + 16.0f * float(i);
            m_drawing.AddStrip(Box(x, -128, 0, x + 16, -112, 0), cHandle(&m_material), static_cast<uint16_t>(i), 3);
        }
        m_pHeightmap = NewHeightmap();
        ASSERT_NE(m_pHeightmap->m_pData, nullptr);
        ASSERT_EQ(m_pHeightmap->m_pData->m_nBatches, 6u);
    }

    void Cull(unsigned int nCullId, mFrustum const& frustum, unsigned int nClipFlags = 0x40,
              std::vector<cHandleT<eMaterial>> const& overrides = {}, float fOpacity = 1.0f)
    {
        m_pHeightmap->Cull(nCullId, m_camera, frustum, m_pBins.get(), nClipFlags, static_cast<int>(overrides.size()),
                           overrides.data(), fOpacity);
    }
    std::vector<cHandleT<eMaterial>> Overrides(std::initializer_list<eMaterial*> materials)
    {
        std::vector<cHandleT<eMaterial>> handles;
        for (eMaterial* p : materials)
            handles.push_back(cHandleT<eMaterial>(p));
        return handles;
    }
    static uint16_t Tile(int nColumn, int nRow) { return static_cast<uint16_t>((nRow << 4) | nColumn); }

    Owned<eHeightmap> m_pHeightmap;
};

// A view box over batches 1 and 2 (x -110..-90 in the first row): each box
// the frustum reaches is queued with bit 15; clip flags 0x7F take them all.
TEST_F(HeightmapCullTest, QueuesTheBatchesTheFrustumReachesOncePerCullId)
{
    mFrustum const view = ViewBox(-110.0f, -90.0f, -130.0f, -100.0f);
    Cull(1, view);
    EXPECT_EQ(UserValues(), (std::vector<uint16_t>{0x8001, 0x8002}));
    Cull(1, view);
    EXPECT_EQ(m_pBins->GetNumDrawInfos(), 2) << "the same cull id again";
    Cull(2, view, 0x7F);
    EXPECT_EQ(UserValues(), (std::vector<uint16_t>{0x8001, 0x8002, 0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005}));
    eDrawInfo const& info = m_pBins->GetDrawInfo(0);
    EXPECT_EQ(info.m_pMaterial, &m_material);
    EXPECT_EQ(info.m_pGeom, m_pHeightmap.get());
    EXPECT_EQ(info.m_pCamera, &m_camera);
}

TEST_F(HeightmapCullTest, SkipsBatchesWhoseMaterialDoesNotResolveAndHasNoBatchesWithoutData)
{
    m_pHeightmap->m_pData->m_pBatches[2].m_material = cHandleT<eHeightmapMtl>();
    {
        TestHeightmapMtl gone;
        cManager::Add(&gone);
        m_pHeightmap->m_pData->m_pBatches[4].m_material = cHandleT<eHeightmapMtl>(&gone);
    }
    Cull(1, ViewBox(), 0x7F);
    EXPECT_EQ(UserValues(), (std::vector<uint16_t>{0x8000, 0x8001, 0x8003, 0x8005}));
    m_pHeightmap->PlatformFree();
    Cull(2, ViewBox(), 0x7F);
    EXPECT_EQ(m_pBins->GetNumDrawInfos(), 4);
}

// d = |camera - heightmap| x the field-of-view scalar, 0 for an orthographic
// camera; the record keeps 5 d and the opacity.
TEST_F(HeightmapCullTest, TheDistanceIsScaledByTheFieldOfViewAndZeroWhenOrthographic)
{
    mOCS pose = mOCS::Identity();
    pose.position = {30.0f, 40.0f, 0.0f};
    m_camera.SetCameraToWorld(pose, true);
    m_camera.m_fFOVScale = 2.0f;
    Cull(1, ViewBox(), 0x7F, {}, 0.5f);
    EXPECT_EQ(m_pBins->GetDrawInfo(0).m_nDistanceKey, 500);
    EXPECT_EQ(m_pBins->GetDrawInfo(0).m_fOpacity, 0.5f);
    m_camera.SetOrtho(100.0f);
    Cull(2, ViewBox(), 0x7F, {}, 0.5f);
    EXPECT_EQ(m_pBins->GetDrawInfo(m_pBins->GetNumDrawInfos() - 1).m_nDistanceKey, 0);
}

// T = 16, s = 4: first column trunc(-10/16 + 8) = 7, bound trunc(10/16 + 8)
// + 1 = 9; first row 8, bound trunc(20/16 + 8) + 1 = 10; row by row.
TEST_F(HeightmapCullTest, TheTileFormVisitsTheGridCellsUnderTheViewBox)
{
    Cull(1, ViewBox(), 0x40, Overrides({&m_override}));
    EXPECT_EQ(UserValues(), (std::vector<uint16_t>{Tile(7, 8), Tile(8, 8), Tile(7, 9), Tile(8, 9)}));
    for (int i = 0; i < m_pBins->GetNumDrawInfos(); ++i)
        EXPECT_EQ(m_pBins->GetDrawInfo(i).m_pMaterial, &m_override);
    Cull(1, ViewBox(), 0x40, Overrides({&m_override}));
    EXPECT_EQ(m_pBins->GetNumDrawInfos(), 4) << "the same cull id again";

    // Truncation towards zero, then the clamp to [0, T]: a box over the
    // grid's corner and one beyond it.
    struct Case {
        mFrustum view;
        std::vector<uint16_t> tiles;
    };
    Case const cases[] = {
        {ViewBox(-200.0f, -110.0f, 125.0f, 300.0f), {Tile(0, 15), Tile(1, 15)}},
        // -130/16 + 8 = -0.125 truncates to 0: its bound 1 takes column 0.
        {ViewBox(-200.0f, -130.0f, 0.0f, 10.0f), {Tile(0, 8)}},
        {ViewBox(130.0f, 200.0f, 0.0f, 10.0f), {}},
        {ViewBox(-300.0f, -200.0f, -300.0f, -200.0f), {}},
    };
    unsigned int nCullId = 2;
    for (Case const& c : cases) {
        m_pBins = std::make_unique<eCameraBins>(kQueueFlags, nullptr);
        Cull(nCullId++, c.view, 0x40, Overrides({&m_override}));
        EXPECT_EQ(UserValues(), c.tiles);
    }
}

// The tile form tests heights, not planes: a tile whose range lies above or
// below the view box is skipped though its cell is in range.
TEST_F(HeightmapCullTest, TheTileFormSkipsTilesAboveOrBelowTheViewBox)
{
    eHeightmapTemplate& t = m_terrain->Template();
    t.m_tiles[t.GetTileIndex(8, 8)].m_fMinHeight = 60.0f;
    t.m_tiles[t.GetTileIndex(8, 8)].m_fMaxHeight = 70.0f;
    t.m_tiles[t.GetTileIndex(7, 9)].m_fMinHeight = -90.0f;
    t.m_tiles[t.GetTileIndex(7, 9)].m_fMaxHeight = -51.0f;
    t.m_tiles[t.GetTileIndex(8, 9)].m_fMaxHeight = 50.0f; // touching counts
    Cull(1, ViewBox(), 0x40, Overrides({&m_override}));
    EXPECT_EQ(UserValues(), (std::vector<uint16_t>{Tile(7, 8), Tile(8, 9)}));
}

// The first override that is a heightmap material draws; the cull bits are
// the tile material's; none among the overrides queues nothing.
TEST_F(HeightmapCullTest, TheTileFormDrawsTheFirstHeightmapOverrideWithTheTileMaterialsCullBits)
{
    m_material.m_nBinMask = 0x03;
    m_override.m_nBinMask = 0x80;
    Cull(1, ViewBox(), 0x40, Overrides({&m_other, nullptr, &m_override, &m_material}));
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 4);
    EXPECT_EQ(m_pBins->GetDrawInfo(0).m_pMaterial, &m_override);

    Cull(2, ViewBox(), 0x40, Overrides({&m_other}));
    EXPECT_EQ(m_pBins->GetNumDrawInfos(), 4);

    // Queue bit 0x10 takes only tiles whose own material has it.
    eCameraBins bins10(0x10, nullptr);
    auto overrides = Overrides({&m_override});
    m_pHeightmap->Cull(3, m_camera, ViewBox(), &bins10, 0x40, 1, overrides.data(), 1.0f);
    EXPECT_EQ(bins10.GetNumDrawInfos(), 0);
    m_material.m_nBinMask = 0x13;
    m_pHeightmap->Cull(4, m_camera, ViewBox(), &bins10, 0x40, 1, overrides.data(), 1.0f);
    EXPECT_EQ(bins10.GetNumDrawInfos(), 4);

    // A tile without a material is skipped alone.
    m_pBins = std::make_unique<eCameraBins>(kQueueFlags, nullptr);
    m_terrain->Template().m_tiles[m_terrain->Template().GetTileIndex(7, 8)].m_material = cHandleT<eHeightmapMtl>();
    Cull(5, ViewBox(), 0x40, Overrides({&m_override}));
    EXPECT_EQ(UserValues(), (std::vector<uint16_t>{Tile(8, 8), Tile(7, 9), Tile(8, 9)}));
}

// The user value holds 4 bits of column: past 16 tiles a side a tile would
// draw another (column 16 is column 0 of the next row) or read past the
// arrays. Such a terrain, or one whose template or drawing data hold fewer
// tiles than its grid, queues no tiles; the batched form is unaffected.
TEST_F(HeightmapTest, TheTileFormQueuesNothingItCannotAddress)
{
    struct Case {
        char const* pName;
        int nTiles;
        std::function<void(eHeightmapTemplate&, HeightmapDrawing&)> change;
    };
    Case const cases[] = {
        {"17 tiles a side", 17, [](eHeightmapTemplate&, HeightmapDrawing&) {}},
        {"too few tile records", 4, [](eHeightmapTemplate& t, HeightmapDrawing&) { t.m_tiles.SetSize(15, {}); }},
        {"too few vertices", 4,
         [](eHeightmapTemplate&, HeightmapDrawing& d) {
             d.positions.resize(3 * 399);
             d.normals.resize(399);
             d.colors.resize(399);
             d.texCoords.resize(2 * 399);
         }},
        {"no template", 4, [](eHeightmapTemplate&, HeightmapDrawing&) {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        MakeTerrain(c.nTiles, 1.0f);
        c.change(m_terrain->Template(), m_drawing);
        Owned<eHeightmap> p = NewHeightmap();
        if (std::string(c.pName) == "no template")
            p->m_pTemplate = nullptr;
        ASSERT_NE(p->m_pData, nullptr);
        m_pBins = std::make_unique<eCameraBins>(kQueueFlags, nullptr);
        cHandleT<eMaterial> override(&m_override);
        p->Cull(1, m_camera, ViewBox(-100, 100, -100, 100, -100, 100), m_pBins.get(), 0x40, 1, &override, 1.0f);
        EXPECT_EQ(m_pBins->GetNumDrawInfos(), 0);
        EXPECT_FALSE(p->CanAddressTiles());
    }
    // The largest addressable terrain queues every tile.
    MakeTerrain(16, 1.0f);
    Owned<eHeightmap> p = NewHeightmap();
    m_pBins = std::make_unique<eCameraBins>(kQueueFlags, nullptr);
    cHandleT<eMaterial> override(&m_override);
    p->Cull(1, m_camera, ViewBox(-100, 100, -100, 100, -100, 100), m_pBins.get(), 0x40, 1, &override, 1.0f);
    EXPECT_EQ(m_pBins->GetNumDrawInfos(), 256);
}

// ---------------------------------------------------------------------------
// Drawing, on the kit's recorder

class HeightmapDrawTest : public HeightmapCullTest {
protected:
    void SetUp() override
    {
        HeightmapCullTest::SetUp();
        GXHostReset();
        GXHostSetRasterizing(false);
        eVideoPlatform::ConfigureVertexFormats();
        // Forget the cached format so that format 1 is described afresh.
        eVideoPlatform::s_rstate.vertexFormat = eVideoPlatform::VERTEX_FORMAT_NUM;
        GXHostSetRecording(true);
        GXHostClearRecord();
        eVideo::s_nRenderedStaticTris = 0;
    }
    void TearDown() override
    {
        GXHostReset();
        eVideo::s_nRenderedStaticTris = 0;
    }

    eDrawInfo Record(uint16_t nValue, eMaterial const* pMaterial, float fOpacity = 0.75f) const
    {
        eDrawInfo info{};
        info.m_nUserValue = nValue;
        info.m_pMaterial = pMaterial;
        info.m_pGeom = m_pHeightmap.get();
        info.m_pCamera = &m_camera;
        info.m_fOpacity = fOpacity;
        return info;
    }
    void ExpectArraysBound() const
    {
        GXHostState const& state = GXHostGetState();
        eHeightmapData const& data = *m_pHeightmap->m_pData;
        EXPECT_EQ(state.arrayBase[GX_VA_POS], data.m_pPositions);
        EXPECT_EQ(state.arrayStride[GX_VA_POS], 6);
        EXPECT_EQ(state.arrayBase[GX_VA_NRM], eNormalTable::s_normalTable);
        EXPECT_EQ(state.arrayStride[GX_VA_NRM], 16);
        EXPECT_EQ(state.arrayBase[GX_VA_TEX0], data.m_pTexCoords);
        EXPECT_EQ(state.arrayStride[GX_VA_TEX0], 4);
        EXPECT_EQ(state.arrayBase[GX_VA_CLR0], data.m_pColors);
        EXPECT_EQ(state.arrayStride[GX_VA_CLR0], 2);
        EXPECT_EQ(eVideoPlatform::s_rstate.vertexFormat, eVideoPlatform::VERTEX_FORMAT_STATIC);
    }
};

// 0x8003 calls batch 3's display list (its strip over vertices 3, 4, 5)
// and counts its triangles; the material's set-up gets the record's camera
// and opacity, the frame, 1/128, zeros, the template's texture and flag 1
// for a geometry other than the last drawn one.
TEST_F(HeightmapDrawTest, ABatchRecordCallsThatBatchsDisplayList)
{
    m_pHeightmap->Draw(Record(0x8003, &m_material));
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    EXPECT_TRUE(draw.fromDisplayList);
    EXPECT_EQ(draw.primitive, GX_TRIANGLESTRIP);
    EXPECT_EQ(draw.vtxFmt, GX_VTXFMT1);
    ASSERT_EQ(draw.vertices.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(draw.vertices[i].idx[0], 3 + i);
    EXPECT_EQ(eVideo::s_nRenderedStaticTris, 40);
    ExpectArraysBound();

    ASSERT_EQ(m_material.m_applied.size(), 1u);
    AppliedDraw const& applied = m_material.m_applied[0];
    EXPECT_EQ(applied.pCamera, &m_camera);
    EXPECT_EQ(applied.fPosScale, 1.0f / 128.0f);
    EXPECT_EQ(applied.fOpacity, 0.75f);
    EXPECT_TRUE(VecNear(applied.colorVector, mVec3(0.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_EQ(applied.fValue, 0.0f);
    EXPECT_EQ(applied.nValue, 0);
    EXPECT_EQ(applied.pTexture, &m_texture);
    EXPECT_EQ(applied.nFlags, 1u);

    // Drawn again right after itself, the frame is already loaded.
    eCameraBins::s_pLastDrawnGeom = m_pHeightmap.get();
    m_pHeightmap->Draw(Record(0x8003, &m_material));
    EXPECT_EQ(m_material.m_applied.back().nFlags, 0u);
}

// 0x0025 is column 5, row 2: four strips of ten vertices, strip r taking
// (r + 1) x 5 + c then r x 5 + c for c = 0..4, each vertex four indices of
// base + n with the vertex's own normal index; no triangles counted.
TEST_F(HeightmapDrawTest, ATileRecordDrawsFourStripsOfItsVertices)
{
    m_pHeightmap->Draw(Record(0x0025, &m_override));
    ASSERT_EQ(GXHostGetDraws().size(), 4u);
    int const nBase = (5 + 2 * 16) * 25;
    eHeightmapData const& data = *m_pHeightmap->m_pData;
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        GXHostDraw const& draw = GXHostGetDraws()[r];
        EXPECT_FALSE(draw.fromDisplayList);
        EXPECT_EQ(draw.primitive, GX_TRIANGLESTRIP);
        EXPECT_EQ(draw.vtxFmt, GX_VTXFMT1);
        ASSERT_EQ(draw.vertices.size(), 10u);
        for (int c = 0; c < 5; ++c) {
            for (int k = 0; k < 2; ++k) {
                GXHostVertex const& v = draw.vertices[2 * c + k];
                int const n = nBase + (k == 0 ? (r + 1) * 5 + c : r * 5 + c);
                EXPECT_EQ(v.idx[0], n);
                EXPECT_EQ(v.idx[1], data.m_pNormals[n]);
                EXPECT_EQ(v.idx[2], n);
                EXPECT_EQ(v.idx[3], n);
            }
        }
    }
    EXPECT_EQ(eVideo::s_nRenderedStaticTris, 0);
    ExpectArraysBound();
    ASSERT_EQ(m_override.m_applied.size(), 1u);
    EXPECT_TRUE(m_material.m_applied.empty());
}

TEST_F(HeightmapDrawTest, TheGeometryScaleMultipliesThePositionScale)
{
    m_pHeightmap->m_fScale = 2.0f;
    m_pHeightmap->Draw(Record(0x8000, &m_material));
    ASSERT_EQ(m_material.m_applied.size(), 1u);
    EXPECT_EQ(m_material.m_applied[0].fPosScale, 1.0f / 64.0f);
}

// A record that no longer fits the data (another platform block read since
// the cull) or whose material is of another family draws nothing.
TEST_F(HeightmapDrawTest, ARecordOutsideTheDataDrawsNothing)
{
    for (uint16_t nValue : {uint16_t{0x8006}, uint16_t{0xFFFF}, Tile(0, 16)})
        m_pHeightmap->Draw(Record(nValue, &m_material));
    m_pHeightmap->Draw(Record(0x8000, &m_other));
    EXPECT_TRUE(GXHostGetDraws().empty());
    EXPECT_TRUE(m_material.m_applied.empty());
}

// The cull's records drawn by the queue's hand-back reach the right parts.
TEST_F(HeightmapDrawTest, CulledRecordsDrawTheirOwnTiles)
{
    Cull(1, ViewBox(), 0x40, Overrides({&m_override}));
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 4);
    for (int i = 0; i < 4; ++i)
        m_pHeightmap->Draw(m_pBins->GetDrawInfo(i));
    ASSERT_EQ(GXHostGetDraws().size(), 16u);
    std::set<int> firsts;
    for (int i = 0; i < 4; ++i)
        firsts.insert(GXHostGetDraws()[4 * i].vertices[0].idx[0] / 25);
    EXPECT_EQ(firsts, (std::set<int>{7 + 8 * 16, 8 + 8 * 16, 7 + 9 * 16, 8 + 9 * 16}));
}

// ---------------------------------------------------------------------------
// Collision and surfaces

TEST_F(HeightmapTest, CollisionQueriesGoToTheShapeTheInfoNames)
{
    eHeightmap heightmap(nullptr);
    RecordingShape shape;
    eCollisionInfo info;
    info.m_pGeom = &heightmap;
    mRay const ray{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, 4.0f};
    mCollideHit hit{};
    EXPECT_FALSE(heightmap.CastRay(info, ray, &hit)) << "no shape named";
    EXPECT_EQ(heightmap.GetEmbedContacts(info, 3, nullptr, nullptr), 0);

    info.m_pShape = &shape;
    EXPECT_TRUE(heightmap.CastRay(info, ray, &hit));
    EXPECT_TRUE(VecNear(hit.position, ray.origin, 0.0f));
    EXPECT_EQ(hit.t, 0.25f);
    EXPECT_TRUE(heightmap.CastSphere(info, ray, 0.5f, &hit));
    EXPECT_TRUE(VecNear(shape.m_sphere.GetCenter(), ray.origin, 0.0f));
    EXPECT_EQ(shape.m_sphere.GetRadius(), 0.5f);
    EXPECT_TRUE(VecNear(shape.m_move.end, mVec3(1.0f, 2.0f, -1.0f), 0.0f));
    EXPECT_EQ(shape.m_move.length, 4.0f);
    EXPECT_EQ(hit.t, 0.5f);
    EXPECT_EQ(heightmap.GetSweptContacts(info, 2, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(heightmap.GetEmbedContacts(info, 3, nullptr, nullptr), 1);
    EXPECT_EQ(shape.m_calls, (std::vector<std::string>{"ray", "sphere", "swept", "embed"}));
}

TEST_F(HeightmapTest, TheSurfaceIsTheTileRecordsAndNoneOutsideTheTiles)
{
    MakeTerrain(2, 1.0f);
    TestHeightmapSurface surface;
    cManager::Add(&surface);
    m_terrain->Template().m_tiles[3].m_surface = cHandleT<eSurface>(&surface);
    eHeightmap heightmap(nullptr);
    EXPECT_EQ(heightmap.GetSurface(0), nullptr) << "no template";
    heightmap.m_pTemplate = &m_terrain->Template();
    EXPECT_EQ(heightmap.GetSurface(3), &surface);
    EXPECT_EQ(heightmap.GetSurface(2), nullptr);
    EXPECT_EQ(heightmap.GetSurface(4), nullptr);
    EXPECT_EQ(heightmap.GetSurface(-1), nullptr);
}

} // namespace
