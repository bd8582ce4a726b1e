/*
 * Checks reading, writing and copying of skinned meshes against files built from an editable
 * description. A test takes the full description, changes a detail, writes it to disc with a
 * marker block behind it and reads it back; the marker shows that the reader stopped at the right
 * place, even when it refused the mesh. Three outcomes are kept apart: damage in the mesh block
 * fails the read and empties the mesh, damage in the platform block only drops the drawing data,
 * and an unknown version leaves the earlier content alone. Drawing data is allocated from a
 * separate video pool whose used size must return to zero.
 */
#include "models/eDynamicMesh.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "physics/collision/eSphereShape.h"
#include "tests/fixtures/DynamicMeshFile.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace dynamic_mesh_file;

// Skinned meshes read from files laid out field by field (the mesh base
// through its own writer), with a marker block after each.
class DynamicMeshFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The reader is given only the loading pool and finds the video pool through this key.
        // Without the entry the drawing data would have no pool of its own to be counted in.
        ASSERT_TRUE(m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video));
        m_hip.m_name.Set("hip");
        // Nodes 1 and 2 both exist in the three-node hierarchy of the full mesh, so the shapes are
        // valid until a test changes them.
        m_hip.m_nNodeIndex = 1;
        m_hip.SetRadius(0.5f);
        m_head.SetRadius(0.25f);
        m_head.m_name.Set("head");
        m_head.m_nNodeIndex = 2;
    }

    // Overwrites the same file on each call, so a test can write and read several variants in
    // turn. The marker goes directly behind the mesh.
    void Put(Mesh const& m)
    {
        cFile file;
        ASSERT_TRUE(file.Create("d.msh"));
        WriteMesh(file, m);
        WriteMarkerBlock(file);
        file.Close(true);
    }

    // Reads the file into mesh: whether it read; the marker must follow.
    bool Read(eDynamicMesh& mesh)
    {
        cFile file;
        // EXPECT instead of ASSERT, because an ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(file.Open("d.msh"));
        bool const bRead = mesh.Read(file, &m_loading);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    // Counts drawing data separately from the rest of the mesh: zero after a free, a failed read
    // or a delete means that all of it was given back.
    unsigned int VideoUsed() const { return m_video.GetAllocator()->GetUsedSize(); }

    // A version 8 mesh with two shapes, shadow data and drawing data.
    Mesh Full() const
    {
        // The shapes go in as pointers to the fixture's own members. Changing m_head or m_hip
        // before Put therefore changes the file, even if the description was built earlier.
        Mesh m;
        m.shapes = {&m_hip, &m_head};
        m.shadow = GoodShadow();
        m.platform = GoodPlatform();
        return m;
    }

    TestDisc m_disc;
    cDynamicMemPool m_loading{"DynMeshLoad", 256 * 1024, 0};
    cDynamicMemPool m_video{"DynMeshVideo", 256 * 1024, 0};
    eSphereShape m_hip{nullptr};
    eSphereShape m_head{nullptr};
};

TEST_F(DynamicMeshFileTest, VersionEightReadsHierarchyShapesShadowAndDrawingData)
{
    Put(Full());
    eDynamicMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    EXPECT_EQ(mesh.m_nSlotCount, 2);
    EXPECT_FLOAT_EQ(mesh.m_fRadius, 2.5f);
    EXPECT_EQ(mesh.m_fPosScale, 1024.0f);
    EXPECT_EQ(mesh.m_nFirstBoneNode, 1);
    EXPECT_EQ(mesh.m_nReserved16[1], -8);
    EXPECT_EQ(mesh.m_nReserved16[3], -10);
    ASSERT_EQ(mesh.m_nodes.GetSize(), 3);
    EXPECT_EQ(mesh.m_nodes[2].m_nParent, 1);
    EXPECT_STREQ(mesh.m_nodes[2].m_name.Get(), "knee");
    EXPECT_EQ(mesh.m_nodes[2].m_frame.position.x, 2.0f);
    EXPECT_EQ(mesh.m_nodes[2].m_frame.forward.y, 1.0f);
    ASSERT_EQ(mesh.m_bones.GetSize(), 2);
    EXPECT_EQ(mesh.m_bones[1].m_frame.position.x, -1.0f);
    ASSERT_EQ(mesh.m_lookAts.GetSize(), 1);
    EXPECT_EQ(mesh.m_lookAts[0].m_nNode, 2);
    EXPECT_EQ(mesh.m_lookAts[0].m_rest.right.y, 1.0f);
    EXPECT_EQ(mesh.m_lookAts[0].m_rest.forward.x, -1.0f);
    ASSERT_EQ(mesh.m_shapes.GetSize(), 2);
    EXPECT_EQ(mesh.m_shapes[1]->m_nNodeIndex, 2);
    // Shapes read from the file belong to the mesh that read them, not to the fixture that wrote
    // them.
    EXPECT_EQ(mesh.m_shapes[0]->GetOwner(), &mesh);

    eDynamicMeshExtrudedShadow const* pShadow = mesh.GetExtrudedShadow();
    ASSERT_NE(pShadow, nullptr);
    EXPECT_EQ(pShadow->GetNumVertices(), 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pShadow->m_pVertices) % 16, 0u);
    EXPECT_EQ(pShadow->m_pVertices[0].GetRunLength(), 2);
    EXPECT_EQ(pShadow->m_pVertices[3].m_nByte2, 200);
    // -1 is valid for an edge with a triangle on one side only. Other values are checked against
    // the triangle count: the damage table below expects 1 to be refused here, where there is one
    // triangle.
    EXPECT_EQ(pShadow->m_pEdges[0].m_nTriangles[1], -1);
    EXPECT_EQ(pShadow->m_nSlot, 1);

    eDynamicMeshVisData const* pData = mesh.GetVisData();
    ASSERT_NE(pData, nullptr);
    EXPECT_TRUE(mesh.HasSkin());
    EXPECT_GT(VideoUsed(), 0u);
    ASSERT_EQ(pData->m_nNumSkinVertices, 3u);
    EXPECT_EQ(pData->m_pSkinVertices[0].GetRunLength(), 2u);
    EXPECT_EQ(pData->m_pSkinVertices[2].m_normal[0], 64);
    EXPECT_EQ(pData->m_pSkinVertices[2].m_tail[1], 64);
    EXPECT_EQ(pData->m_nNumRigidPositions, 2u);
    // The vertex arrays hold the file's big-endian components as host-order
    // values, which the vertex fetch reads: the file's array bytes count up
    // from 0, so skin coordinate 1 is s 0x0405, t 0x0607, rigid coordinate 0
    // is s 0x0001, t 0x0203 and rigid position 1 is (0x0607, 0x0809, 0x0A0B).
    auto const st = [](uint32_t const& n) {
        // Copies the bytes instead of casting the pointer, which would break the aliasing rules.
        // The two halves come out as the host stores them, which is what has to be checked.
        std::array<int16_t, 2> c;
        std::memcpy(c.data(), &n, sizeof n);
        return c;
    };
    EXPECT_EQ(st(pData->m_pSkinTexCoords[1]), (std::array<int16_t, 2>{0x0405, 0x0607}));
    EXPECT_EQ(st(pData->m_pRigidTexCoords[0]), (std::array<int16_t, 2>{0x0001, 0x0203}));
    EXPECT_EQ(pData->m_pRigidPositions[1].x, 0x0607);
    EXPECT_EQ(pData->m_pRigidPositions[1].z, 0x0A0B);
    ASSERT_EQ(pData->m_nNumSkinned[0], 1);
    eDynamicMeshSkinnedChunk const& chunk = pData->m_pSkinned[0][0];
    EXPECT_EQ(chunk.m_nNumVertices, 3);
    EXPECT_EQ(chunk.m_nValue, 0x1234);
    EXPECT_EQ(chunk.m_nBoneCounts[1], 1);
    EXPECT_EQ(chunk.m_nSize, 32u);
    // The display list must start on a 32-byte boundary, and its size here, 32, is a multiple of
    // that too.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(chunk.m_pDisplayList) % 32, 0u);
    ASSERT_EQ(pData->m_nNumRigid[1], 1);
    EXPECT_EQ(pData->m_pRigid[1][0].m_nNode, 2);
    EXPECT_EQ(pData->m_pRigid[1][0].m_nValues[1], 12);
    ASSERT_EQ(pData->m_nNumMorphs[0], 3);
    EXPECT_EQ(pData->m_pMorphs[0][2].m_nNumDeltas, 2u);
    EXPECT_EQ(pData->m_pMorphs[0][2].m_pDeltas[1].m_delta[2], 9);
    EXPECT_EQ(pData->m_pMorphs[0][2].m_fScale, 0.5f);

    // Free has to release the shadow data and the drawing data, and hand all video memory back,
    // while the mesh object itself lives on.
    mesh.Free();
    EXPECT_EQ(mesh.GetVisData(), nullptr);
    EXPECT_EQ(mesh.GetExtrudedShadow(), nullptr);
    EXPECT_EQ(VideoUsed(), 0u);
}

TEST_F(DynamicMeshFileTest, LargestMorphCountIsTheMaximumOverTheSlots)
{
    Mesh m = Full();
    Slot slot2;
    // The slot gets a skinned chunk of its own because morph targets without one make the platform
    // block invalid.
    slot2.skinned = {{0, 2, {2, 0, 0, 0}}};
    slot2.morphs = {{}, {{{1, 1, 1}, 1}}};
    m.platform->slots.push_back({2, slot2});
    // Slot 1 has none, slot 0 three, slot 2 two.
    Put(m);
    eDynamicMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    // The slots hold 3, 0 and 2 targets. A sum would give 5 and the last slot alone 2, so only a
    // true maximum passes.
    EXPECT_EQ(mesh.m_nLargestMorphCount, 3);
}

TEST_F(DynamicMeshFileTest, OlderVersionsReadWithoutShadowData)
{
    Mesh v6 = Full();
    v6.nVersion = 6;
    // Version 6 carries these retired entries, and no shapes come out of them. The look-at point
    // and the drawing data must still load correctly.
    v6.retiredKinds = {1, 3, 0, 3};
    v6.nRetiredPoints = 2;
    Put(v6);
    eDynamicMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    EXPECT_EQ(mesh.m_shapes.GetSize(), 0);
    EXPECT_EQ(mesh.GetExtrudedShadow(), nullptr);
    EXPECT_EQ(mesh.m_lookAts.GetSize(), 1);
    EXPECT_TRUE(mesh.HasSkin());

    Mesh v7 = Full();
    v7.nVersion = 7;
    Put(v7);
    // Reads into the mesh that already holds the version 6 content, so this also shows that a
    // second read replaces the first.
    ASSERT_TRUE(Read(mesh));
    EXPECT_EQ(mesh.m_shapes.GetSize(), 2);
    EXPECT_EQ(mesh.GetExtrudedShadow(), nullptr);
}

TEST_F(DynamicMeshFileTest, NoDrawingDataMeansNoSkin)
{
    struct Case {
        char const* pName;
        std::function<void(Mesh&)> change;
    };
    // All three are valid files, so the read succeeds. The mesh simply has no skin, and its
    // largest morph count stays 0.
    Case const cases[] = {
        {"no platform presence", [](Mesh& m) { m.platform->nPresent = 0; }},
        {"platform version 0", [](Mesh& m) { m.platform->nVersion = 0; }},
        {"no skin vertices", [](Mesh& m) { m.platform = Platform{}; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        Mesh m = Full();
        c.change(m);
        Put(m);
        eDynamicMesh mesh(nullptr);
        ASSERT_TRUE(Read(mesh));
        EXPECT_FALSE(mesh.HasSkin());
        EXPECT_EQ(mesh.m_nLargestMorphCount, 0);
    }
}

TEST_F(DynamicMeshFileTest, WrittenMeshReadsBackWithAnEmptyPlatformBlock)
{
    Put(Full());
    eDynamicMesh source(nullptr);
    ASSERT_TRUE(Read(source));
    {
        cFile file;
        ASSERT_TRUE(file.Create("w.msh"));
        // The source has drawing data, but the writer puts out an empty platform block. The copy
        // therefore gets everything except that data, while the shadow data does survive.
        source.Write(file);
        WriteMarkerBlock(file);
        file.Close(true);
    }
    eDynamicMesh copy(nullptr);
    cFile file;
    ASSERT_TRUE(file.Open("w.msh"));
    ASSERT_TRUE(copy.Read(file, &m_loading));
    ExpectMarkerBlock(file);
    file.Close(false);
    EXPECT_EQ(copy.GetVisData(), nullptr);
    // The reserved values 7, -8, 9 and -10 have to be carried through a read and a write
    // unchanged.
    EXPECT_EQ(copy.m_nReserved16[2], 9);
    ASSERT_EQ(copy.m_nodes.GetSize(), 3);
    EXPECT_STREQ(copy.m_nodes[1].m_name.Get(), "hip");
    EXPECT_EQ(copy.m_bones[1].m_frame.position.x, -1.0f);
    EXPECT_EQ(copy.m_lookAts[0].m_rest.forward.x, -1.0f);
    ASSERT_EQ(copy.m_shapes.GetSize(), 2);
    // Shapes keep their order in the file, so "head" is still the second one.
    EXPECT_EQ(copy.GetCollisionShapeIndex(m_head.m_name), 1);
    ASSERT_NE(copy.GetExtrudedShadow(), nullptr);
    EXPECT_EQ(copy.GetExtrudedShadow()->m_pVertices[3].m_nByte3, 55);
    EXPECT_EQ(copy.GetExtrudedShadow()->m_pTriangles[0].m_nVertices[2], 2);
}

// The bytes after the mesh base: the five 16-bit values, one node, no
// bones, look-at points or shapes, no shadow, an empty platform block.
TEST_F(DynamicMeshFileTest, WrittenLayout)
{
    eDynamicMesh mesh(nullptr);
    // A negative value shows the sign in the file: -2 is written as 0xFFFE.
    mesh.m_nFirstBoneNode = -2;
    for (int i = 0; i < 4; ++i)
        mesh.m_nReserved16[i] = static_cast<int16_t>(i + 3);
    eDynamicMeshNode node;
    node.m_nParent = -1;
    node.m_frame.position = {1.0f, 2.0f, 3.0f};
    node.m_name.Set("ab");
    ASSERT_TRUE(mesh.m_nodes.SetSize(1, node));
    {
        cFile file;
        ASSERT_TRUE(file.Create("base.msh"));
        // The qualified call runs the base writer alone. Its length is measured instead of
        // assumed, so this test checks only what the dynamic mesh adds.
        mesh.eMesh::Write(file);
        file.Close(true);
        ASSERT_TRUE(file.Create("d.msh"));
        mesh.Write(file);
        file.Close(true);
    }
    // Takes off the 8-byte file header and the 4-byte trailer, which leaves the bytes the base
    // writes.
    size_t const nBase = m_disc.GetFile("base.msh").size() - 8 - 4;
    std::vector<uint8_t> const bytes = m_disc.GetFile("d.msh");
    // The part under test starts behind the file header (8), the header of the mesh block (12) and
    // the base data.
    uint32_t const nOwn = static_cast<uint32_t>(8 + 12 + nBase);
    BigEndianBytes b;
    b.U16(0xFFFE).U16(3).U16(4).U16(5).U16(6);
    // One node follows, and its parent is -1, the value of a root.
    b.U32(1).U32(0xFFFFFFFF);
    // The position comes first, then the three axes, which are still the identity here.
    for (float f : {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        b.U32(std::bit_cast<uint32_t>(f));
    // 20 is the number of name bytes that follow: the text and then zeros. Its length, 2, and its
    // hash come after them.
    b.U32(20).Bytes({'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.U16(2).U16(node.m_name.GetHash());
    // Three zero counts for bones, look-at points and shapes, then one zero byte for the missing
    // shadow, padded to four bytes.
    b.U32(0).U32(0).U32(0).U8(0).Pad4();
    uint32_t const nPlatform = nOwn + static_cast<uint32_t>(b.Size());
    // The end mark of the platform block lies 16 bytes behind its start: 12 for the block header
    // and 4 for the zero byte with its padding.
    b.BlockBegin(nPlatform + 16, 1).U8(0).Bytes({0, 0, 0}).BlockEnd();
    b.BlockEnd().FileTrailer();
    ASSERT_EQ(bytes.size(), nOwn + b.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + nOwn, bytes.end()), b.Get());
    // The mesh block's header fills bytes 8 to 19, and its last word is the version, 8.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 20), (std::vector<uint8_t>{0, 0, 0, 8}));
}

// Damage in the mesh block fails the read and empties the mesh.
TEST_F(DynamicMeshFileTest, DamagedMeshBlockFails)
{
    TestRecord notAShape;
    struct Case {
        char const* pName;
        std::function<void(Mesh&)> change;
    };
    // Each case breaks one rule in a mesh that otherwise reads. "bones past the nodes", for
    // example, asks for bones at nodes 1 to 3 when the last node is 2. The two shape node cases
    // change the fixture's m_head, not the description.
    Case const cases[] = {
        {"parent not below its node", [](Mesh& m) { m.nodes[1].nParent = 1; }},
        {"negative parent", [](Mesh& m) { m.nodes[2].nParent = -1; }},
        {"bones past the nodes", [](Mesh& m) { m.nBones = 3; }},
        {"negative first bone node", [](Mesh& m) { m.nFirstBoneNode = -1; }},
        {"more than 255 bones",
         [](Mesh& m) {
             // 257 nodes leave room for 256 bones from node 0, so the refusal comes from the limit
             // of 255 and not from the node range.
             m.nodes.resize(257, Node{0, "n"});
             m.nFirstBoneNode = 0;
             m.nBones = 256;
         }},
        {"look-at node out of range", [](Mesh& m) { m.lookAts[0].nNode = 3; }},
        {"shape node out of range", [this](Mesh&) { m_head.m_nNodeIndex = 3; }},
        {"negative shape node", [this](Mesh&) { m_head.m_nNodeIndex = -1; }},
        {"empty shape slot", [](Mesh& m) { m.shapes[1] = nullptr; }},
        {"a shape of another class", [&](Mesh& m) { m.shapes[0] = &notAShape; }},
        {"33 slots", [](Mesh& m) { m.nSlotCount = 33; }},
        {"negative slot count", [](Mesh& m) { m.nSlotCount = -1; }},
        {"shadow node run past its group", [](Mesh& m) { m.shadow->vertices[0].b[3] = 3; }},
        {"shadow run of length 0", [](Mesh& m) { m.shadow->vertices[0].b[3] = 0; }},
        {"shadow node out of range", [](Mesh& m) { m.shadow->vertices[0].b[0] = 3; }},
        {"shadow single bone out of range", [](Mesh& m) { m.shadow->vertices[2].b[0] = 2; }},
        {"shadow second bone out of range", [](Mesh& m) { m.shadow->vertices[3].b[1] = 2; }},
        {"shadow edge vertex out of range", [](Mesh& m) { m.shadow->edges[0][1] = 4; }},
        {"shadow edge triangle out of range", [](Mesh& m) { m.shadow->edges[0][2] = 1; }},
        {"shadow triangle vertex out of range", [](Mesh& m) { m.shadow->triangles[0][1] = 4; }},
        {"negative shadow group", [](Mesh& m) { m.shadow->nDouble = -1; }},
        {"2,000 shadow vertices",
         [](Mesh& m) {
             // The first three vertices stay in their groups and the rest go into this one. The
             // group counts then add up to exactly 2,000, and only the limit is exceeded.
             m.shadow->nDouble = 2000 - 3;
             m.shadow->vertices.resize(2000, ShadowVertex{{0, 1, 0, 0}});
         }},
        {"1,021 shadow triangles",
         [](Mesh& m) {
             // One more than the 1,020 that LimitsThemselvesRead accepts. The indices are valid,
             // so the count alone is at fault.
             m.shadow->triangles.resize(1021, std::array<uint16_t, 3>{0, 1, 2});
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // Undoes what a shape node case left behind in m_head. Without this the following cases
        // would fail because of the bad node and not because of their own damage.
        m_head.m_nNodeIndex = 2;
        Mesh m = Full();
        c.change(m);
        Put(m);
        eDynamicMesh mesh(nullptr);
        EXPECT_FALSE(Read(mesh));
        EXPECT_EQ(mesh.m_nSlotCount, 0);
        EXPECT_EQ(mesh.m_nodes.GetSize(), 0);
        EXPECT_EQ(mesh.m_shapes.GetSize(), 0);
        EXPECT_EQ(mesh.GetVisData(), nullptr);
        EXPECT_EQ(mesh.GetExtrudedShadow(), nullptr);
        // The platform block in these files is intact, so a failed mesh must not leave drawing
        // data allocated from it.
        EXPECT_EQ(VideoUsed(), 0u);
    }
}

TEST_F(DynamicMeshFileTest, LimitsThemselvesRead)
{
    Mesh m = Full();
    m.nodes.resize(256, Node{0, "n"});
    m.nFirstBoneNode = 1;
    // Bones 0 to 254 take nodes 1 to 255, which is the last of the 256 nodes.
    m.nBones = 255;
    m.nSlotCount = 32;
    m.shadow->nDouble = 1999 - 3;
    m.shadow->vertices.resize(1999, ShadowVertex{{0, 1, 0, 0}});
    // Index 1998 is the last of the 1,999 vertices, so the largest allowed index is tried along
    // with the largest counts.
    m.shadow->triangles.resize(1020, std::array<uint16_t, 3>{0, 1, 1998});
    Put(m);
    eDynamicMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    EXPECT_EQ(mesh.m_bones.GetSize(), 255);
    EXPECT_EQ(mesh.GetExtrudedShadow()->m_nNumTriangles, 1020);
}

// Damage in the platform block drops the drawing data; the mesh reads on.
TEST_F(DynamicMeshFileTest, DamagedPlatformBlockLeavesNoDrawingData)
{
    struct Case {
        char const* pName;
        std::function<void(Platform&)> change;
    };
    // The return type is spelled out as a reference. With the deduced type the lambda would return
    // a copy, and the cases would change that copy instead of the mesh.
    auto slot0 = [](Platform& p) -> Slot& { return p.slots[0].second; };
    Case const cases[] = {
        {"chunk past the skin vertices", [&](Platform& p) { slot0(p).skinned[0].nFirst = 1; }},
        {"groups past the chunk",
         [&](Platform& p) {
             // The groups add up to 2 + 1 + 1 = 4 vertices, but the chunk has 3.
             slot0(p).skinned[0].boneCounts = {2, 1, 1, 0};
         }},
        {"1-bone run past its group", [&](Platform& p) { p.skin[0] = RunStart(0, 3); }},
        {"1-bone run of length 0", [&](Platform& p) { p.skin[0] = RunStart(0, 0); }},
        {"1-bone vertex bone out of range", [&](Platform& p) { p.skin[0] = RunStart(2, 2); }},
        {"2-bone vertex bone out of range", [&](Platform& p) { p.skin[2] = Multi(0, 2); }},
        {"4-bone vertex fourth bone out of range",
         [&](Platform& p) {
             // The third vertex is moved into the 4-bone group, since only there is the fourth
             // bone looked at. Bones 0 and 1 exist, so 2 is the first bad value.
             p.skin[2] = Multi(0, 1, 1, 2);
             slot0(p).skinned[0].boneCounts = {2, 0, 0, 1};
         }},
        {"rigid node out of range", [&](Platform& p) { p.slots[1].second.rigid[0].nNode = 3; }},
        {"delta outside the chunk", [&](Platform& p) { slot0(p).morphs[0][0].nVertex = 3; }},
        {"32 morph targets", [&](Platform& p) { slot0(p).morphs.resize(32); }},
        {"morphs without a skinned chunk", [&](Platform& p) { p.slots[1].second.morphs = {{}}; }},
        {"skinned list position past the skinned range",
         [&](Platform& p) {
             // The chunk has vertices 0 to 2, so 3 is the first position out of range. The next
             // two cases do the same for the normal and the texture coordinate.
             slot0(p).skinned[0].list = Primitive({{3, 0, 0}}, kSkinnedLayout);
         }},
        {"skinned list normal past the skinned range",
         [&](Platform& p) {
             slot0(p).skinned[0].list = Primitive({{0, 3, 0}}, kSkinnedLayout);
         }},
        {"skinned list texture coordinate past its array",
         [&](Platform& p) {
             slot0(p).skinned[0].list = Primitive({{0, 0, 3}}, kSkinnedLayout);
         }},
        {"second skinned chunk past the first chunk's range",
         [&](Platform& p) {
             // There are now four skin vertices and four texture coordinates, so index 3 lies
             // inside both arrays. It is refused because it lies past the three vertices of the
             // first chunk.
             p.skin.push_back(RunStart(1, 1));
             p.nSkinTexCoords = 4;
             slot0(p).skinned.push_back({3, 1, {1, 0, 0, 0}, Primitive({{3, 0, 3}}, kSkinnedLayout)});
         }},
        {"rigid list position past its array",
         [&](Platform& p) {
             p.slots[1].second.rigid[0].list = Primitive({{2, 0, 0, 0}}, kRigidLayout);
         }},
        {"rigid list normal past the normal table",
         [&](Platform& p) {
             p.slots[1].second.rigid[0].list = Primitive({{0, 255, 0, 0}}, kRigidLayout);
         }},
        {"rigid list colour past the positions",
         [&](Platform& p) {
             p.slots[1].second.rigid[0].list = Primitive({{0, 0, 6, 0}}, kRigidLayout);
         }},
        {"rigid list texture coordinate past its array",
         [&](Platform& p) {
             p.slots[1].second.rigid[0].list = Primitive({{0, 0, 0, 2}}, kRigidLayout);
         }},
        {"rigid list in the skinned format",
         [&](Platform& p) {
             // The field widths are those of a rigid list and all indices are 0, so only the
             // format is wrong for a rigid chunk.
             p.slots[1].second.rigid[0].list = Primitive({{0, 0, 0, 0}}, {kRigidLayout.widths, kSkinnedLayout.nFormat});
         }},
        {"unknown list command",
         [&](Platform& p) {
             slot0(p).skinned[0].list = Primitive({{0, 0, 0}}, kSkinnedLayout, 0x40);
         }},
        {"primitive past its list", [&](Platform& p) { slot0(p).skinned[0].list = {0x90, 0, 6, 0, 0, 0, 0, 0, 0}; }},
        {"morphing chunk of 3,000 vertices",
         [&](Platform& p) {
             // The groups add up to 2 + 2998 = 3000 and the vertices exist, so nothing but the
             // size of a chunk with morph targets is wrong.
             p.skin.resize(3000, Multi(0, 1));
             slot0(p).skinned[0].nCount = 3000;
             slot0(p).skinned[0].boneCounts = {2, 2998, 0, 0};
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        Mesh m = Full();
        c.change(*m.platform);
        Put(m);
        eDynamicMesh mesh(nullptr);
        // The read still succeeds: the nodes are there, and what was allocated for the drawing
        // data before the damage was found has been given back.
        ASSERT_TRUE(Read(mesh));
        EXPECT_EQ(mesh.GetVisData(), nullptr);
        EXPECT_EQ(mesh.m_nodes.GetSize(), 3);
        EXPECT_EQ(VideoUsed(), 0u);
    }
}

TEST_F(DynamicMeshFileTest, AMorphingChunkOf2999VerticesReads)
{
    Mesh m = Full();
    Slot& slot0 = m.platform->slots[0].second;
    m.platform->skin.resize(2999, Multi(0, 1));
    slot0.skinned[0].nCount = 2999;
    slot0.skinned[0].boneCounts = {2, 2997, 0, 0};
    // Moves a delta to the last vertex, 2998, so that the upper end of the chunk is used by a
    // morph target as well.
    slot0.morphs[0][0].nVertex = 2998;
    Put(m);
    eDynamicMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    EXPECT_NE(mesh.GetVisData(), nullptr);
}

TEST_F(DynamicMeshFileTest, UnknownVersionKeepsThePreviousContent)
{
    Put(Full());
    eDynamicMesh mesh(nullptr);
    ASSERT_TRUE(Read(mesh));
    // These are the nearest versions outside the accepted 6 to 8. The version has to be checked
    // before the old content is released, unlike damage further in, which empties the mesh.
    for (unsigned int nVersion : {5u, 9u}) {
        Mesh m = Full();
        m.nVersion = nVersion;
        Put(m);
        EXPECT_FALSE(Read(mesh));
        EXPECT_EQ(mesh.m_nodes.GetSize(), 3);
        EXPECT_TRUE(mesh.HasSkin());
    }
}

TEST_F(DynamicMeshFileTest, CopiesShareTheDrawingAndShadowDataEitherGoingFirst)
{
    Put(Full());
    for (bool bSourceFirst : {true, false}) {
        SCOPED_TRACE(bSourceFirst);
        // Both meshes come from the pool and not from the stack, so that the test can choose which
        // one is deleted first.
        auto* pSource = new (&m_loading) eDynamicMesh(nullptr);
        ASSERT_TRUE(Read(*pSource));
        auto* pCopy = new (&m_loading) eDynamicMesh(nullptr);
        pCopy->AssignCopy(pSource);
        // Equal pointers mean that the drawing and shadow data are shared, not copied.
        EXPECT_EQ(pCopy->GetVisData(), pSource->GetVisData());
        EXPECT_EQ(pCopy->GetExtrudedShadow(), pSource->GetExtrudedShadow());
        EXPECT_EQ(pCopy->m_nLargestMorphCount, 3);
        EXPECT_EQ(pCopy->m_nReserved16[0], 7);
        ASSERT_EQ(pCopy->m_shapes.GetSize(), 2);
        // Shapes are the opposite case: each has one owner, so the copy needs its own.
        EXPECT_NE(pCopy->m_shapes[0], pSource->m_shapes[0]);
        EXPECT_EQ(pCopy->m_shapes[0]->GetOwner(), pCopy);
        EXPECT_STREQ(pCopy->m_lookAts[0].m_name.Get(), "head");
        unsigned int const nUsed = VideoUsed();
        delete (bSourceFirst ? pSource : pCopy);
        // Deleting the first mesh must free no video memory, because the other one still uses the
        // data. The survivor is read next, and only its deletion brings the use down to zero.
        EXPECT_EQ(VideoUsed(), nUsed);
        eDynamicMesh* pSurvivor = bSourceFirst ? pCopy : pSource;
        ASSERT_NE(pSurvivor->GetVisData(), nullptr);
        EXPECT_EQ(pSurvivor->GetVisData()->m_pSkinned[0][0].m_nNumVertices, 3);
        EXPECT_EQ(pSurvivor->GetExtrudedShadow()->m_nNumEdges, 1);
        delete pSurvivor;
        EXPECT_EQ(VideoUsed(), 0u);
    }
}

TEST(DynamicMeshTest, ConstructionAndShapeLookup)
{
    eDynamicMesh mesh(nullptr);
    EXPECT_EQ(mesh.m_nReserved, 0xFFFFFFFFu);
    // 0.0009765625 is 1/1024, the inverse of the position scale of 1024 that the full mesh file
    // holds.
    EXPECT_EQ(mesh.m_fInvPosScale, 0.0009765625f);
    EXPECT_EQ(mesh.m_shapes.GetOwner(), &mesh);
    EXPECT_FALSE(mesh.HasSkin());
    cName empty;
    cName arm;
    arm.Set("arm");
    EXPECT_EQ(mesh.GetCollisionShapeIndex(arm), -1);
    // The empty name gets index 0, "leg" 1 and "arm" both 2 and 3. A search for "arm" must return
    // the first match, 2, and an empty name must find nothing although shape 0 has one.
    for (char const* pName : {"", "leg", "arm", "arm"}) {
        auto* pShape = new (cMemPool::GetFallbackPool()) eSphereShape(nullptr);
        // Set takes a format string, so the name is passed as an argument and not as the format.
        pShape->m_name.Set("%s", pName);
        ASSERT_TRUE(mesh.m_shapes.Add(pShape));
    }
    EXPECT_EQ(mesh.GetCollisionShapeIndex(empty), -1);
    EXPECT_EQ(mesh.GetCollisionShapeIndex(arm), 2);
    cName other;
    // Starts with "arm" but is longer, so a lookup that compared only the beginning would wrongly
    // find a shape.
    other.Set("arms");
    EXPECT_EQ(mesh.GetCollisionShapeIndex(other), -1);
}

} // namespace
