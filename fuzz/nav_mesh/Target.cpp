// A navigation mesh read from a data file into a factory's pool, then
// queried, and positions read from a bit stream moved over it.
//
// Input: two parts (FuzzParts): the mesh's file, then the stream. A mesh
// that read is activated and asked for the mesh under points, the nearest
// point on it, movements, path directions and random positions, all from
// positions of the stream (or, when the stream runs out, the mesh's own
// corners), and for a route over its own links to a mesh it cannot reach
// (every route of the search between meshes is tried; there is none). A
// triangle an operation chose must be one of its mesh; a
// position an operation refused (or left where it was) may keep the
// triangle it was given, which the mesh's operations check for themselves.
// A mesh that read is written and must read back with the same counts; a
// refused mesh holds nothing. Everything is deleted: the pool must be as it
// was and no mesh may stay active.
#include "fuzz/nav_mesh/NavMeshFuzz.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eNavMesh.h"

#include <cstring>
#include <memory>

namespace {

constexpr char const* kInputPath = "NavMeshes/fuzz.nav";
constexpr int kMaxQueries = 8;

cDynamicMemPool& GetPool()
{
    static cDynamicMemPool s_pool{"Fuzz nav mesh", 4u << 20, 0};
    return s_pool;
}

// pos is what an operation made of given; bSucceeded is its own report of
// success (false for an operation that reports none). A refused position
// keeps its triangle (an out-of-range index is refused, not mended), so
// only a success or a changed triangle must name one of the mesh.
void CheckPosition(eNavMeshPos const& pos, eNavMeshPos const& given, bool bSucceeded)
{
    eNavMesh const* pMesh = pos.m_mesh.Get();
    if (!pMesh || pos.m_nTriangle == 255 || pMesh->IsTriangle(pos.m_nTriangle))
        return;
    FuzzCheck(!bSucceeded && pos.m_nTriangle == given.m_nTriangle, "a position names a triangle its mesh lacks");
}

void Query(eNavMesh& mesh, cInStream& stream)
{
    cHandleT<eNavMesh> const handle(&mesh);
    for (int i = 0; i < kMaxQueries; ++i) {
        eNavMeshPos from, to;
        from.m_mesh = handle;
        to.m_mesh = handle;
        from.Read(stream);
        to.Read(stream);
        if (stream.m_bOverflow && mesh.GetNumTriangles() > 0) {
            // Points of the mesh itself once the stream is spent.
            from.m_position = mesh.m_origin;
            from.m_nTriangle = 0;
            to.m_position = mesh.m_bounds.max;
            to.m_position.AddScaled(mesh.m_origin, 1.0f);
            to.m_nTriangle = static_cast<unsigned char>(mesh.GetNumTriangles() - 1);
        }
        unsigned char nTriangle = 255;
        if (eNavMesh::FindNavMeshFromPoint(&from.m_position, nTriangle))
            FuzzCheck(mesh.IsTriangle(nTriangle), "the mesh under a point names a missing triangle");
        eNavMeshPos closest = from;
        CheckPosition(closest, from, eNavMesh::ClampToClosest(&closest));
        bool bInside = false;
        eNavMeshPos placed = to;
        bool const bPlaced = mesh.ClampPoint(&placed, (i & 1) != 0, &bInside);
        CheckPosition(placed, to, bPlaced);
        // Compared as bytes: a mesh's own corners may be NaN.
        if (!bPlaced)
            FuzzCheck(std::memcmp(&placed.m_position, &to.m_position, sizeof(mVec3)) == 0,
                      "a point placed nowhere moved");
        mVec3 direction{0.0f, 0.0f, 0.0f};
        eNavMesh::FindPath(&direction, &from, &placed, 16, 0.25f);
        float fCost = 0.0f;
        FuzzCheck(!mesh.FindBestPortal(from.m_position, nullptr, eNavMesh::s_nPortalSearchDepth, &fCost, 255),
                  "a route to no mesh");
        eNavMeshPos moved = from;
        mesh.ClampMovement(&moved, &to.m_position, (i & 2) != 0);
        CheckPosition(moved, from, false);
        eNavMeshPos wander = closest;
        CheckPosition(wander, closest, mesh.FindRandomPos(&wander, 3.0f, nullptr, true));
        if (stream.m_bOverflow)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzParts const parts(pData, nSize, 2);
    FuzzDisc::Put(kInputPath, parts.Part(0));
    cDynamicMemPool& pool = GetPool();
    {
        FuzzPoolCheck check(pool);
        eNavMeshGroup::Type();
        std::unique_ptr<TestFactory> pFactory(TestFactory::Create(&pool, {kFuzzNavMeshGroup}));
        auto* pMesh =
            static_cast<eNavMesh*>(pFactory->CreateObject(eNavMesh::Type(), kFuzzNavMeshGuid, false, 0, true));
        FuzzCheck(pMesh != nullptr, "the mesh cannot be made");
        bool const bRead = FuzzDisc::Read(kInputPath, *pMesh, &pool);
        if (!bRead) {
            FuzzCheck(pMesh->GetNumTriangles() == 0 && pMesh->m_vertices.GetSize() == 0 &&
                          pMesh->m_portals.GetSize() == 0,
                      "a refused mesh holds data");
        } else {
            pMesh->Activate(true);
            std::string_view const stream = parts.Part(1);
            cInStream in(stream.data(), static_cast<int>(stream.size()));
            Query(*pMesh, in);
            auto* pBack =
                static_cast<eNavMesh*>(pFactory->CreateObject(eNavMesh::Type(), cGUID(0x4E41, 2), false, 0, true));
            FuzzCheck(pBack && FuzzDisc::ReadBack(*pMesh, *pBack, &pool), "a mesh that read does not read back");
            FuzzCheck(pBack->GetNumTriangles() == pMesh->GetNumTriangles() &&
                          pBack->m_vertices.GetSize() == pMesh->m_vertices.GetSize() &&
                          pBack->m_nextHops.GetSize() == pMesh->m_nextHops.GetSize() &&
                          pBack->m_portals.GetSize() == pMesh->m_portals.GetSize(),
                      "a mesh read back holds other counts");
        }
        // The mesh leaves the active table as it is destroyed.
        pFactory.reset();
        FuzzCheck(eNavMesh::s_nActiveNavMeshes <= 0, "a destroyed mesh stays active");
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
