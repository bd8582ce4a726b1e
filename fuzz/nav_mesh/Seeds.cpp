// Seeds of the navigation mesh target: strips of cells written by the
// mesh's own writer (one cell; four cells with a portal to itself and solid
// corners; an L of three cells; eight cells with 16 links to itself, which
// give the search between meshes 16 routes at each depth), each followed by
// a stream of positions written by the position's writer.
#include "fuzz/nav_mesh/NavMeshFuzz.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/world/eNavMeshTestMeshes.h"
#include "world/eNavMesh.h"

#include <memory>
#include <string>

namespace {

FuzzBytes Positions(std::initializer_list<eNavMeshPos> positions)
{
    unsigned char buffer[256] = {};
    cOutStream out(buffer, sizeof(buffer));
    for (eNavMeshPos const& pos : positions)
        pos.Write(out);
    return FuzzBytes(buffer, buffer + (out.m_nBitPos + 7) / 8);
}

eNavMeshPos At(float x, float y, float z, int nTriangle)
{
    eNavMeshPos pos;
    pos.m_position = {x, y, z};
    pos.m_nTriangle = static_cast<unsigned char>(nTriangle);
    return pos;
}

FuzzBytes Written(eNavMesh const& mesh)
{
    return FuzzSeeds::WriteFile([&](cFile& file) { mesh.Write(file); });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzBytes const stream = Positions({At(1.5f, 0.5f, 0.0f, 0), At(7.0f, 1.5f, 0.0f, 7), eNavMeshPos(),
                                        At(3.0f, -1.0f, 2.0f, 2), At(20.0f, 1.0f, 0.0f, 255)});
    {
        eNavMesh mesh(nullptr);
        MakeStrip(mesh, 1, 2.0f, 0.0f, {0.0f, 0.0f, 0.0f});
        seeds.Add("one_cell", FuzzParts::Join({Written(mesh), stream}));
    }
    {
        eNavMesh mesh(nullptr);
        MakeStrip(mesh, 4, 2.0f, 0.5f, {-3.0f, 4.0f, 1.0f});
        for (int i = 0; i < mesh.m_triangles.GetSize(); ++i)
            mesh.m_triangles[i].m_nFlags = 0x07;
        mesh.m_triangles[6].m_nFlags |= 0x20;
        mesh.m_portals.SetSize(1, eNavPortal{cHandleT<eNavMesh>(), 2, 6, 1});
        seeds.Add("strip_portal", FuzzParts::Join({Written(mesh), stream}));
    }
    {
        eNavMesh mesh(nullptr);
        MakeMesh(mesh, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {0, 2, 0}, {2, 2, 0}, {4, 2, 0}, {2, 4, 0}, {4, 4, 0}},
                 {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {4, 5, 7}, {4, 7, 6}}, {0, 1, 2, 3, 4, 5, 6, 7});
        seeds.Add("l_shape",
                  FuzzParts::Join({Written(mesh), Positions({At(0.5f, 1.0f, 0.0f, 1), At(3.0f, 3.5f, 0.0f, 5)})}));
    }
    {
        cDynamicMemPool pool("Fuzz nav seeds", 1u << 20, 0);
        eNavMeshGroup::Type();
        std::unique_ptr<TestFactory> pFactory(TestFactory::Create(&pool, {kFuzzNavMeshGroup}));
        auto* pMesh =
            static_cast<eNavMesh*>(pFactory->CreateObject(eNavMesh::Type(), kFuzzNavMeshGuid, false, 0, true));
        MakeStrip(*pMesh, 8, 2.0f, 0.0f, {0.0f, 0.0f, 0.0f});
        pMesh->m_portals.SetSize(16, eNavPortal());
        for (int i = 0; i < 16; ++i)
            pMesh->m_portals[i] = {cHandleT<eNavMesh>(pMesh), 0, static_cast<unsigned char>(i),
                                   static_cast<unsigned char>((i + 3) % 16)};
        seeds.Add("self_links", FuzzParts::Join({Written(*pMesh), stream}));
    }
}
