#include "models/eStaticMesh.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "physics/collision/eMeshShape.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/StaticMeshFile.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "tests/physics/collision/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace static_mesh_file;

uint32_t FloatBits(float f)
{
    uint32_t n;
    std::memcpy(&n, &f, sizeof n);
    return n;
}

// Static meshes read from files laid out field by field here (the mesh
// base through its own writer), with a marker block after each.
class StaticMeshFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video));
        BuildMesh(m_floor, Floor(-1, -1, 1, 1, 0.25f));
    }

    // A file of one static mesh block (see WriteStaticMesh) and a marker.
    void Put(unsigned int nVersion, std::vector<Level> const& levels, Platform const* pPlatform,
             cBase const* pShape = nullptr, int nExtra = 0, std::function<void(cWriteBlock&)> const& boxCount = {})
    {
        cFile file;
        ASSERT_TRUE(file.Create("s.msh"));
        WriteStaticMesh(file, nVersion, levels, pPlatform, pShape, nExtra, boxCount);
        WriteMarkerBlock(file);
        file.Close(true);
    }

    // Reads the file into mesh: whether it read; the marker must follow.
    bool Read(eStaticMesh& mesh, cMemPool* pPool = nullptr)
    {
        cFile file;
        EXPECT_TRUE(file.Open("s.msh"));
        bool const bRead = mesh.Read(file, pPool ? pPool : &m_loading);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    unsigned int VideoUsed() const { return m_video.GetAllocator()->GetUsedSize(); }
    unsigned int LoadingUsed() const { return m_loading.GetAllocator()->GetUsedSize(); }

    Platform const m_small = SmallPlatform();
    eMeshShape m_floor{nullptr};
    TestDisc m_disc;
    cDynamicMemPool m_loading{"MeshLoad", 64 * 1024, 0};
    cDynamicMemPool m_video{"MeshVideo", 64 * 1024, 0};
};

TEST_F(StaticMeshFileTest, DrawingDataInTheVideoPool)
{
    Put(6, {SmallLevel()}, &m_small);
    eStaticMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    EXPECT_EQ(mesh.m_nSlotCount, 4);
    ASSERT_EQ(mesh.m_lods.GetSize(), 1);
    eStaticMeshVisLOD const& lod = mesh.m_lods[0];
    EXPECT_EQ(lod.m_nReserved, 11);
    EXPECT_EQ(lod.m_nNumDisplayLists, 2);
    ASSERT_EQ(lod.m_nodes.GetSize(), 2);
    EXPECT_EQ(lod.m_nodes[0].m_nChildren, 0x8001);
    EXPECT_EQ(lod.m_nodes[1].m_nFirstDisplayList, 1);
    ASSERT_EQ(lod.m_boxes.GetSize(), 2);
    EXPECT_EQ(lod.m_boxes[1].max.z, 0.5f);

    eStaticMeshVisData const* pData = mesh.GetVisData();
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pData), &m_video);
    ASSERT_EQ(pData->m_nNumPositions, 3u);
    EXPECT_EQ(pData->m_pPositions[3], -4);
    EXPECT_EQ(pData->m_pPositions[6], 300);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pData->m_pPositions), &m_video);
    ASSERT_EQ(pData->m_nNumTexCoords, 2u);
    EXPECT_EQ(pData->m_pTexCoords[2], -512);
    ASSERT_EQ(pData->m_nNumDisplayLists, 2u);
    eStaticMeshDisplayList const& list = pData->m_pDisplayLists[1];
    EXPECT_EQ(list.m_nMaterial, 0x8005);
    EXPECT_EQ(list.m_nTriangles, 3u);
    EXPECT_EQ(list.m_nSize, 32u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list.m_pData) % 32, 0u);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(list.m_pData), &m_video);
    // Display-list bytes stay as stored.
    EXPECT_EQ(std::memcmp(list.m_pData, SmallPlatform().lists[1].bytes.data(), 32), 0);
}

// Version 4 and 5 interleave nodes and boxes under one count; version 4 has
// no shape and ends where its block ends even when its platform data ends
// earlier.
TEST_F(StaticMeshFileTest, InterleavedVersions)
{
    for (unsigned int nVersion : {4u, 5u}) {
        Put(nVersion, {SmallLevel(), {0, 1, 1, {}}}, &m_small, nullptr, nVersion == 4 ? 3 : 0);
        eStaticMesh mesh(nullptr);
        ASSERT_TRUE(Read(mesh)) << nVersion;
        ASSERT_EQ(mesh.m_lods.GetSize(), 2) << nVersion;
        EXPECT_EQ(mesh.m_lods[0].m_nodes[1].m_nFirstDisplayList, 1) << nVersion;
        EXPECT_EQ(mesh.m_lods[0].m_boxes[0].min.y, -1.0f) << nVersion;
        EXPECT_EQ(mesh.m_lods[0].m_boxes[1].max.x, 0.5f) << nVersion;
        // A level without nodes draws through its range alone.
        EXPECT_EQ(mesh.m_lods[1].m_nodes.GetSize(), 0) << nVersion;
        EXPECT_EQ(mesh.m_lods[1].m_boxes.GetSize(), 0) << nVersion;
        EXPECT_NE(mesh.GetVisData(), nullptr) << nVersion;
        EXPECT_EQ(mesh.GetCollisionShape(), nullptr) << nVersion;
    }
}

// From version 5 on the shape follows the levels; rereading releases the
// first shape.
TEST_F(StaticMeshFileTest, ShapeIsReadByItsTypeId)
{
    for (unsigned int nVersion : {5u, 6u}) {
        Put(nVersion, {SmallLevel()}, &m_small, &m_floor);
        eStaticMesh mesh(nullptr);
        unsigned int const nBefore = LoadingUsed();
        ASSERT_TRUE(Read(mesh)) << nVersion;
        eMeshShape const* pShape = mesh.GetCollisionShape();
        ASSERT_NE(pShape, nullptr) << nVersion;
        EXPECT_TRUE(pShape->IsExactlyA(eMeshShape::Type()));
        EXPECT_EQ(pShape->m_triangles.GetSize(), 2) << nVersion;
        EXPECT_EQ(pShape->GetRootBox().max.z, 0.25f) << nVersion;
        EXPECT_EQ(cMemPool::GetPoolFromPtr(pShape), &m_loading);
        unsigned int const nOnce = LoadingUsed();
        ASSERT_TRUE(Read(mesh)) << nVersion;
        EXPECT_EQ(LoadingUsed(), nOnce) << nVersion;
        EXPECT_NE(mesh.GetVisData(), nullptr) << nVersion;
        mesh.Free();
        EXPECT_EQ(LoadingUsed(), nBefore) << nVersion;
        EXPECT_EQ(mesh.GetCollisionShape(), nullptr);
    }
}

TEST_F(StaticMeshFileTest, UnknownVersionsKeepWhatTheMeshHeld)
{
    Put(6, {SmallLevel()}, &m_small);
    eStaticMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    for (unsigned int nVersion : {3u, 7u}) {
        Put(nVersion, {}, nullptr);
        EXPECT_FALSE(Read(mesh)) << nVersion;
        EXPECT_EQ(mesh.m_lods.GetSize(), 1) << nVersion;
        EXPECT_NE(mesh.GetVisData(), nullptr) << nVersion;
    }
}

// No drawing data, and the file reads on: presence 0, a platform block of
// version 0, a pool that names no video pool.
TEST_F(StaticMeshFileTest, MeshesWithoutDrawingData)
{
    Platform absent;
    absent.nPresent = 0;
    Put(6, {SmallLevel()}, &absent);
    eStaticMesh mesh(nullptr);
    EXPECT_TRUE(Read(mesh));
    EXPECT_EQ(mesh.GetVisData(), nullptr);
    EXPECT_EQ(mesh.m_lods.GetSize(), 1);

    Put(6, {SmallLevel()}, &m_small);
    cDynamicMemPool plain{"NoVideo", 16 * 1024, 0};
    EXPECT_TRUE(Read(mesh, &plain));
    EXPECT_EQ(mesh.GetVisData(), nullptr);
    EXPECT_EQ(mesh.m_lods.GetSize(), 1);
}

TEST_F(StaticMeshFileTest, ListOfSizeZeroReadsNoBytes)
{
    Platform p = SmallPlatform();
    p.lists.insert(p.lists.begin() + 1, List{0x0003, 0, {}});
    Level level = SmallLevel();
    level.nNumLists = 3;
    level.nodes[1].nFirstList = 1;
    Put(6, {level}, &p);
    eStaticMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    ASSERT_NE(mesh.GetVisData(), nullptr);
    ASSERT_EQ(mesh.GetVisData()->m_nNumDisplayLists, 3u);
    eStaticMeshDisplayList const& empty = mesh.GetVisData()->m_pDisplayLists[1];
    EXPECT_EQ(empty.m_nSize, 0u);
    EXPECT_NE(empty.m_pData, nullptr);
    EXPECT_EQ(mesh.GetVisData()->m_pDisplayLists[2].m_nMaterial, 0x8005);
}

// Reading again releases the first drawing data and shape; a failed read
// leaves nothing behind in either pool.
TEST_F(StaticMeshFileTest, RereadingReleasesTheFirst)
{
    Put(6, {SmallLevel()}, &m_small);
    eStaticMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    unsigned int const nOnce = VideoUsed();
    EXPECT_GT(nOnce, 0u);
    ASSERT_TRUE(Read(mesh));
    EXPECT_EQ(VideoUsed(), nOnce);
    mesh.Free();
    EXPECT_EQ(VideoUsed(), 0u);
    EXPECT_EQ(mesh.GetVisData(), nullptr);
}

// Damaged platform blocks: the mesh reads without drawing data, the file
// reads on, and the video pool holds nothing afterwards.
TEST_F(StaticMeshFileTest, DamagedPlatformBlocksLeaveNoDrawingData)
{
    struct Case {
        char const* pWhat;
        std::function<void(Platform&)> damage;
    } const cases[] = {
        {"positions past the block", [](Platform& p) { p.nStoredPositions = 0x20000000; }},
        {"coordinates past the block", [](Platform& p) { p.nStoredTexCoords = 0x40000000; }},
        {"lists past the block", [](Platform& p) { p.nStoredLists = 0x10000000; }},
        {"list bytes past the block", [](Platform& p) { p.lists[1].nStoredSize = 0x7FFFFFF0; }},
        {"position index 3 of 3",
         [](Platform& p) {
             p.lists[0].bytes = Strip({{3, 0, 0, 0}});
         }},
        {"normal index 252",
         [](Platform& p) {
             p.lists[0].bytes = Strip({{0, 252, 0, 0}});
         }},
        {"colour index 9 of 3 positions",
         [](Platform& p) {
             p.lists[1].bytes = Strip({{0, 0, 9, 0}});
         }},
        {"coordinate index 2 of 2",
         [](Platform& p) {
             p.lists[1].bytes = Strip({{0, 0, 0, 2}});
         }},
        {"unknown command", [](Platform& p) { p.lists[0].bytes = {0x00, 0x61, 0, 0, 0, 0}; }},
        {"primitive past the list", [](Platform& p) { p.lists[0].bytes = {0x98 | 1, 0, 2, 0, 0, 0, 0, 0, 0, 0}; }},
        {"count cut short",
         [](Platform& p) {
             p.lists[0].bytes = {0x00, 0x98};
         }},
    };
    for (Case const& c : cases) {
        Platform p = SmallPlatform();
        c.damage(p);
        Put(6, {SmallLevel()}, &p);
        eStaticMesh mesh(nullptr);
        EXPECT_TRUE(Read(mesh)) << c.pWhat;
        EXPECT_EQ(mesh.GetVisData(), nullptr) << c.pWhat;
        EXPECT_EQ(mesh.m_lods.GetSize(), 1) << c.pWhat;
        EXPECT_EQ(VideoUsed(), 0u) << c.pWhat;
    }
}

// A file cut short anywhere fails cleanly: nothing read is kept and both
// pools are as they were.
TEST_F(StaticMeshFileTest, TruncatedFilesFailCleanly)
{
    Put(6, {SmallLevel()}, &m_small, &m_floor);
    std::vector<uint8_t> const whole = m_disc.GetFile("s.msh");
    unsigned int const nLoading = LoadingUsed();
    // The marker block (16 bytes) and the trailer follow the mesh block.
    size_t const nMeshEnd = whole.size() - 16 - 4;
    for (size_t nCut = 8; nCut < nMeshEnd; ++nCut) {
        m_disc.PutFile("cut.msh", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(nCut)));
        eStaticMesh mesh(nullptr);
        cFile file;
        ASSERT_TRUE(file.Open("cut.msh"));
        EXPECT_FALSE(mesh.Read(file, &m_loading)) << nCut;
        file.Close(false);
        EXPECT_EQ(mesh.m_lods.GetSize(), 0) << nCut;
        EXPECT_EQ(mesh.GetVisData(), nullptr) << nCut;
        EXPECT_EQ(mesh.GetCollisionShape(), nullptr) << nCut;
        EXPECT_EQ(VideoUsed(), 0u) << nCut;
        EXPECT_EQ(LoadingUsed(), nLoading) << nCut;
    }
}

// Every other primitive code and no-operations between primitives pass the
// index walk; the highest index of each array is in range.
TEST_F(StaticMeshFileTest, IndexWalkAcceptsEveryPrimitive)
{
    Platform p = SmallPlatform();
    std::vector<uint8_t> bytes;
    for (uint8_t nPrimitive : {0x80, 0x90, 0xA0, 0xA8, 0xB0, 0xB8}) {
        std::vector<uint8_t> const one = Strip({{2, 251, 8, 1}}, static_cast<uint8_t>(nPrimitive | 1));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    p.lists[0].bytes = bytes;
    Put(6, {SmallLevel()}, &p);
    eStaticMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    EXPECT_NE(mesh.GetVisData(), nullptr);
}

// A video pool too small for the data: no drawing data, nothing kept.
TEST_F(StaticMeshFileTest, FullVideoPoolLeavesNoDrawingData)
{
    Platform p = SmallPlatform();
    p.lists[1].bytes.assign(32 * 1024, 0);
    Level level = SmallLevel();
    Put(6, {level}, &p);
    cDynamicMemPool loading{"SmallLoad", 16 * 1024, 0};
    cDynamicMemPool video{"SmallVideo", 16 * 1024, 0};
    ASSERT_TRUE(loading.SetValue(cMemPool::s_videoPoolKey, &video));
    eStaticMesh mesh(nullptr);
    EXPECT_TRUE(Read(mesh, &loading));
    EXPECT_EQ(mesh.GetVisData(), nullptr);
    EXPECT_EQ(video.GetAllocator()->GetUsedSize(), 0u);
}

// A tree whose inner node is always the last child: the cull walk's stack
// grows by two per inner level, and 16 inner levels need 33 entries.
Level DeepLevel(int nInner)
{
    Level level{0, 2, 0, {}};
    // Node 0 is the root; inner node k has children 3k+1, 3k+2, 3k+3 and
    // the inner node after it is 3k+3.
    int nInnerIndex = 0;
    level.nodes.resize(static_cast<size_t>(3 * nInner + 1), Node{0xFFFF, 0, 0.0f, 0.0f});
    for (int k = 0; k < nInner; ++k) {
        level.nodes[static_cast<size_t>(nInnerIndex)].nChildren = static_cast<uint16_t>(0xE000 | (3 * k + 1));
        nInnerIndex = 3 * k + 3;
    }
    return level;
}

// Damaged levels fail the read and leave the mesh empty; the file reads on
// and the video pool holds nothing.
TEST_F(StaticMeshFileTest, DamagedLevelsFailTheRead)
{
    struct Case {
        char const* pWhat;
        Level level;
    };
    Level childPast = SmallLevel();
    childPast.nodes[0].nChildren = 0xC001; // children 1 and 2 of 2 nodes
    Level runOutside = SmallLevel();
    runOutside.nNumLists = 1;
    Level rangePast = SmallLevel();
    rangePast.nFirstList = 1;
    Level negative = SmallLevel();
    negative.nNumLists = -1;
    Level cycle = SmallLevel();
    cycle.nodes.push_back({0xFFFF, 0x8000 | 1, 0.0f, 0.0f});
    cycle.nodes[1].nChildren = 0x8000 | 2;
    Case const cases[] = {
        {"child past the nodes", childPast},
        {"run outside its level", runOutside},
        {"range past the lists", rangePast},
        {"negative list count", negative},
        {"a cycle", cycle},
        {"33 walk entries", DeepLevel(16)},
    };
    for (Case const& c : cases) {
        Put(6, {SmallLevel(), c.level}, &m_small);
        eStaticMesh mesh(nullptr);
        EXPECT_FALSE(Read(mesh)) << c.pWhat;
        EXPECT_EQ(mesh.m_lods.GetSize(), 0) << c.pWhat;
        EXPECT_EQ(mesh.GetVisData(), nullptr) << c.pWhat;
        EXPECT_EQ(VideoUsed(), 0u) << c.pWhat;
    }
    // Fifteen inner levels need 31 entries: the walk holds them.
    Put(6, {DeepLevel(15)}, &m_small);
    eStaticMesh deep(nullptr);
    EXPECT_TRUE(Read(deep));
}

// A run whose last list lacks the last-flag: the node would draw into the
// next node's lists.
TEST_F(StaticMeshFileTest, RunWithoutItsLastFlagFails)
{
    Platform p = SmallPlatform();
    p.lists[1].nMaterial = 5;
    Put(6, {SmallLevel()}, &p);
    eStaticMesh mesh(nullptr);
    EXPECT_FALSE(Read(mesh));
    EXPECT_EQ(VideoUsed(), 0u);
}

TEST_F(StaticMeshFileTest, NodeAndBoxCountsMustMatch)
{
    Put(6, {SmallLevel()}, &m_small, nullptr, 0, [](cWriteBlock& block) { block.Write(1); });
    eStaticMesh mesh(nullptr);
    EXPECT_FALSE(Read(mesh));
    EXPECT_EQ(mesh.m_lods.GetSize(), 0);
}

// A node count past the block fails without allocating its arrays.
TEST_F(StaticMeshFileTest, CountsPastTheBlockFail)
{
    Level level = SmallLevel();
    Put(6, {level}, &m_small, nullptr, 0, [](cWriteBlock& block) { block.Write(0x7FFFFFFF); });
    eStaticMesh mesh(nullptr);
    EXPECT_FALSE(Read(mesh));
    EXPECT_EQ(mesh.m_lods.GetSize(), 0);
}

TEST_F(StaticMeshFileTest, ShapeOfAnotherClassFails)
{
    TestRecord record;
    TestRecord::s_nDestroyed = 0;
    Put(5, {SmallLevel()}, &m_small, &record);
    eStaticMesh mesh(nullptr);
    EXPECT_FALSE(Read(mesh));
    EXPECT_EQ(mesh.GetCollisionShape(), nullptr);
    EXPECT_EQ(mesh.m_lods.GetSize(), 0);
    // A stored shape of another class is never made.
    EXPECT_EQ(TestRecord::s_nDestroyed, 0);
}

// The system's own writer and reader: the written file reads back (its
// platform block says "none"), with the same levels.
TEST_F(StaticMeshFileTest, WriterAndReaderRoundTrip)
{
    Put(6, {SmallLevel(), {3, 0, 2, {}}}, &m_small, &m_floor);
    eStaticMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    {
        cFile file;
        ASSERT_TRUE(file.Create("s.msh"));
        mesh.Write(file);
        WriteMarkerBlock(file);
        file.Close(true);
    }
    eStaticMesh back(nullptr);
    ASSERT_TRUE(Read(back));
    EXPECT_EQ(back.m_nSlotCount, 4);
    EXPECT_EQ(back.GetVisData(), nullptr);
    ASSERT_EQ(back.m_lods.GetSize(), 2);
    EXPECT_EQ(back.m_lods[0].m_nReserved, 11);
    EXPECT_EQ(back.m_lods[0].m_nodes[0].m_nChildren, 0x8001);
    EXPECT_EQ(back.m_lods[0].m_boxes[0].min.x, -1.0f);
    EXPECT_EQ(back.m_lods[1].m_nReserved, 3);
    EXPECT_EQ(back.m_lods[1].m_nFirstDisplayList, 2);
    ASSERT_NE(back.GetCollisionShape(), nullptr);
    EXPECT_EQ(back.GetCollisionShape()->m_vertices.GetSize(), 6);
}

// The bytes after the mesh base: levels in the version-6 layout, no shape,
// an empty platform block.
TEST_F(StaticMeshFileTest, WrittenLayout)
{
    eStaticMesh mesh(nullptr);
    ASSERT_TRUE(mesh.m_lods.SetSize(1, eStaticMeshVisLOD()));
    eStaticMeshVisLOD& lod = mesh.m_lods[0];
    lod.m_nReserved = 7;
    lod.m_nNumDisplayLists = 2;
    lod.m_nFirstDisplayList = 1;
    ASSERT_TRUE(lod.m_nodes.SetSize(1, eStaticMeshVisNode{3, 0x2005}));
    ASSERT_TRUE(lod.m_boxes.SetSize(1, mBox{{1, 2, 3}, {4, 5, 6}}));
    {
        cFile file;
        ASSERT_TRUE(file.Create("base.msh"));
        mesh.eMesh::Write(file);
        file.Close(true);
        ASSERT_TRUE(file.Create("s.msh"));
        mesh.Write(file);
        file.Close(true);
    }
    // The base block sits after the file header and the mesh block's header.
    size_t const nBase = m_disc.GetFile("base.msh").size() - 8 - 4;
    std::vector<uint8_t> const bytes = m_disc.GetFile("s.msh");
    uint32_t const nOwn = static_cast<uint32_t>(8 + 12 + nBase);
    BigEndianBytes b;
    b.U32(1).U32(7).U32(2).U32(1).U32(1).U16(3).U16(0x2005).U32(1);
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        b.U32(FloatBits(f));
    b.U32(0xFFFFFFFF);
    uint32_t const nPlatform = nOwn + static_cast<uint32_t>(b.Size());
    b.BlockBegin(nPlatform + 16, 1).U8(0).Bytes({0, 0, 0}).BlockEnd();
    b.BlockEnd().FileTrailer();
    ASSERT_EQ(bytes.size(), nOwn + b.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + nOwn, bytes.end()), b.Get());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 20), (std::vector<uint8_t>{0, 0, 0, 6}));
}

// A copy shares the source's drawing data and shape; whichever of the two
// goes first, they stay for the other and are released once, by the last.
TEST_F(StaticMeshFileTest, CopiesShareTheDrawingDataAndReleaseItOnce)
{
    Put(6, {SmallLevel()}, &m_small, &m_floor);
    unsigned int const nLoading = LoadingUsed();
    for (bool bSourceFirst : {true, false}) {
        auto* pSource = new (&m_loading) eStaticMesh(nullptr);
        ASSERT_TRUE(Read(*pSource));
        auto* pCopy = new (&m_loading) eStaticMesh(nullptr);
        auto* pThird = new (&m_loading) eStaticMesh(nullptr);
        pCopy->AssignCopy(pSource);
        pThird->AssignCopy(pCopy);
        EXPECT_EQ(pCopy->GetVisData(), pSource->GetVisData());
        EXPECT_EQ(pThird->GetVisData(), pSource->GetVisData());
        EXPECT_EQ(pCopy->GetCollisionShape(), pSource->GetCollisionShape());
        EXPECT_EQ(pThird->GetCollisionShape(), pSource->GetCollisionShape());
        EXPECT_EQ(pCopy->m_nSlotCount, 4);
        ASSERT_EQ(pCopy->m_lods.GetSize(), 1);
        EXPECT_NE(pCopy->m_lods[0].m_nodes.GetData(), pSource->m_lods[0].m_nodes.GetData());
        unsigned int const nUsed = VideoUsed();

        eStaticMesh* pFirst = bSourceFirst ? pSource : pCopy;
        eStaticMesh* pSecond = bSourceFirst ? pCopy : pSource;
        delete pFirst;
        EXPECT_EQ(VideoUsed(), nUsed) << bSourceFirst;
        ASSERT_NE(pSecond->GetVisData(), nullptr);
        EXPECT_EQ(pSecond->GetVisData()->m_pPositions[3], -4);
        ASSERT_NE(pSecond->GetCollisionShape(), nullptr);
        EXPECT_EQ(pSecond->GetCollisionShape()->m_triangles.GetSize(), 2);
        // A new read of one holder leaves the shared data to the other.
        ASSERT_TRUE(Read(*pThird));
        EXPECT_NE(pThird->GetVisData(), pSecond->GetVisData());
        EXPECT_NE(pThird->GetCollisionShape(), pSecond->GetCollisionShape());
        delete pSecond;
        delete pThird;
        EXPECT_EQ(VideoUsed(), 0u) << bSourceFirst;
        EXPECT_EQ(LoadingUsed(), nLoading) << bSourceFirst;
    }
}

TEST_F(StaticMeshFileTest, CopyingAMeshOverOneThatHoldsData)
{
    Put(6, {SmallLevel()}, &m_small);
    eStaticMesh source(nullptr);
    eStaticMesh target(nullptr);
    ASSERT_TRUE(Read(source));
    ASSERT_TRUE(Read(target));
    unsigned int const nTwo = VideoUsed();
    target.AssignCopy(&source);
    EXPECT_LT(VideoUsed(), nTwo);
    EXPECT_EQ(target.GetVisData(), source.GetVisData());
    target.AssignCopy(&target);
    EXPECT_EQ(target.GetVisData(), source.GetVisData());
}

} // namespace
