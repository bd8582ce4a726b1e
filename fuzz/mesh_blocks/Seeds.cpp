// Seeds of the mesh target: static meshes written by their own writer (a
// mesh with two levels and a floor shape, and an empty one), and mesh
// blocks of versions 4, 5 and 6 laid out with the block writer around the
// mesh base's and the shape's own writers, with drawing data as the
// authoring tools store it: lists of every primitive, a list of size 0, a
// level without nodes, a tree as deep as the cull walk holds, presence 0.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "models/eStaticMesh.h"
#include "physics/collision/eMeshShape.h"
#include "tests/fixtures/StaticMeshFile.h"
#include "tests/physics/collision/MeshFixtures.h"

using namespace static_mesh_file;

namespace {

FuzzBytes Laid(unsigned int nVersion, std::vector<Level> const& levels, Platform const* pPlatform,
               cBase const* pShape = nullptr, int nExtra = 0)
{
    return FuzzSeeds::WriteFile(
        [&](cFile& file) { WriteStaticMesh(file, nVersion, levels, pPlatform, pShape, nExtra); });
}

// Node 0 and every inner node after it have three children, the last of
// them inner: nInner inner levels.
Level DeepLevel(int nInner)
{
    Level level{0, 2, 0, {}};
    level.nodes.resize(static_cast<size_t>(3 * nInner + 1), Node{0xFFFF, 0, -1.0f, 1.0f});
    level.nodes[static_cast<size_t>(3 * nInner)].nFirstList = 1;
    int nInnerIndex = 0;
    for (int k = 0; k < nInner; ++k) {
        level.nodes[static_cast<size_t>(nInnerIndex)].nChildren = static_cast<uint16_t>(0xE000 | (3 * k + 1));
        nInnerIndex = 3 * k + 3;
    }
    return level;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    eMeshShape floor(nullptr);
    BuildMesh(floor, FloorGrid(2, 3, 1.0f, 0.5f), {}, 4);
    eMeshShape pad(nullptr);
    BuildMesh(pad, Floor(-1, -1, 1, 1));

    Platform const small = SmallPlatform();
    seeds.Add("v6_shape", Laid(6, {SmallLevel()}, &small, &floor));
    seeds.Add("v6_no_shape", Laid(6, {SmallLevel(), {1, 1, 1, {}}}, &small));
    seeds.Add("v5_interleaved", Laid(5, {SmallLevel()}, &small, &pad));
    seeds.Add("v4_short_platform", Laid(4, {SmallLevel()}, &small, nullptr, 3));
    seeds.Add("v6_deep_tree", Laid(6, {DeepLevel(15)}, &small, &pad));

    Platform absent;
    absent.nPresent = 0;
    seeds.Add("v6_no_drawing_data", Laid(6, {SmallLevel()}, &absent, &pad));

    Platform every = SmallPlatform();
    std::vector<uint8_t> bytes;
    for (uint8_t nPrimitive : {0x80, 0x90, 0x98, 0xA0, 0xA8, 0xB0, 0xB8}) {
        std::vector<uint8_t> const one = Strip({{2, 251, 8, 1}, {0, 3, 0, 0}}, static_cast<uint8_t>(nPrimitive | 1));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    every.lists[0].bytes = bytes;
    every.lists.insert(every.lists.begin() + 1, List{0x0003, 0, {}});
    Level three = SmallLevel();
    three.nNumLists = 3;
    seeds.Add("v6_every_primitive", Laid(6, {three}, &every, &floor));

    // The system's own writer: levels and a shape, an empty platform block.
    eStaticMesh mesh(nullptr);
    mesh.m_nSlotCount = 2;
    mesh.m_fRadius = 3.5f;
    mesh.m_lods.SetSize(2, eStaticMeshVisLOD());
    mesh.m_lods[0].m_nNumDisplayLists = 2;
    mesh.m_lods[0].m_nodes.SetSize(2, eStaticMeshVisNode{0, 0});
    mesh.m_lods[0].m_nodes[0].m_nChildren = 0x8001;
    mesh.m_lods[0].m_nodes[1].m_nFirstDisplayList = 1;
    mesh.m_lods[0].m_boxes.SetSize(2, mBox{{-1, -1, -1}, {1, 1, 1}});
    mesh.m_lods[1].m_nFirstDisplayList = 1;
    mesh.m_lods[1].m_nNumDisplayLists = 1;
    seeds.Add("written", FuzzSeeds::WriteFile([&](cFile& file) { mesh.Write(file); }));
    eStaticMesh empty(nullptr);
    seeds.Add("written_empty", FuzzSeeds::WriteFile([&](cFile& file) { empty.Write(file); }));
}
