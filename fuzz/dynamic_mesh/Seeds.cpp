// Seeds of the skinned mesh target: meshes written by their own writer
// (one read from a full laid-out file, and an empty one), and mesh blocks of
// versions 6, 7 and 8 laid out with the block writer around the mesh base's
// and the shapes' own writers, with drawing data as the authoring tools
// store it: skinned chunks with 1- to 4-bone groups, rigid chunks, morph
// targets, shadow data, presence 0 and a skipped platform block.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "models/eDynamicMesh.h"
#include "physics/collision/eSphereShape.h"
#include "tests/fixtures/DynamicMeshFile.h"

using namespace dynamic_mesh_file;

namespace {

FuzzBytes Laid(Mesh const& m)
{
    return FuzzSeeds::WriteFile([&](cFile& file) { WriteMesh(file, m); });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    eSphereShape hip(nullptr);
    hip.m_name.Set("hip");
    hip.m_nNodeIndex = 1;
    hip.SetRadius(0.5f);
    eSphereShape head(nullptr);
    head.m_name.Set("head");
    head.m_nNodeIndex = 2;
    head.SetRadius(0.25f);

    Mesh full;
    full.shapes = {&hip, &head};
    full.shadow = GoodShadow();
    full.platform = GoodPlatform();
    // A chunk of every bone group and a second slot of morph targets.
    Platform& platform = *full.platform;
    platform.skin.push_back(Multi(0, 1, 1));
    platform.skin.push_back(Multi(1, 0, 1, 0));
    Slot slot3;
    slot3.skinned = {{0, 5, {2, 1, 1, 1}, Primitive({{0, 0, 0}, {4, 4, 2}, {3, 3, 1}}, kSkinnedLayout)}};
    slot3.morphs = {{{{1, -1, 1}, 4}}};
    platform.slots.push_back({3, slot3});
    seeds.Add("v8_full", Laid(full));

    Mesh v7 = full;
    v7.nVersion = 7;
    seeds.Add("v7_shapes", Laid(v7));

    Mesh v6 = full;
    v6.nVersion = 6;
    v6.retiredKinds = {1, 3, 0};
    v6.nRetiredPoints = 2;
    seeds.Add("v6_retired_collision", Laid(v6));

    Mesh absent = full;
    absent.platform->nPresent = 0;
    seeds.Add("v8_no_drawing_data", Laid(absent));
    Mesh skipped = full;
    skipped.platform->nVersion = 0;
    seeds.Add("v8_platform_version_0", Laid(skipped));

    // What the system's own writer makes of the full mesh, and of an empty
    // one.
    cDynamicMemPool loading{"Seed skinned mesh load", 256 * 1024, 0};
    cDynamicMemPool video{"Seed skinned mesh video", 256 * 1024, 0};
    loading.SetValue(cMemPool::s_videoPoolKey, &video);
    FuzzBytes const bytes = Laid(full);
    FuzzDisc::Put("Meshes/seed.msh", bytes.data(), bytes.size());
    {
        eDynamicMesh mesh(nullptr);
        cFile file;
        if (file.Open("Meshes/seed.msh")) {
            mesh.Read(file, &loading);
            file.Close(false);
        }
        seeds.Add("written_full", FuzzSeeds::WriteFile([&](cFile& out) { mesh.Write(out); }));
        eDynamicMesh empty(nullptr);
        seeds.Add("written_empty", FuzzSeeds::WriteFile([&](cFile& out) { empty.Write(out); }));
    }
    FuzzDisc::Remove("Meshes/seed.msh");
}
