// Rooms, portals, BSP trees and fluid volumes read from a data file (and
// room sets, room environments, volumes and geometry templates, read and
// used in FuzzVolumeObjects.cpp), then queried: a read room is placed in a world (its portals connect, geometry
// links through them) and culled from a camera inside it, its points are
// located through its box, BSP tree, child tree and fluids, and its light
// grid searched for the samples nearest to them; a portal narrows frusta and
// meets spheres, boxes and segments; a tree walks points and shapes.
// Everything is deleted: the pool must be as it was.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/world_objects/WorldObjects.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "math/mBox.h"
#include "math/mFrustum.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eFluidVolume.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eBspTree.h"
#include "world/eGeom.h"
#include "world/eLightGrid.h"
#include "world/ePortal.h"
#include "world/eRoom.h"
#include "world/eRoomLink.h"
#include "world/eWorld.h"

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz world objects", 4u << 20, 0);
    return s_pool;
}

// A few points spread over a box (and one outside it).
template <class F>
void ForPoints(mBox const& box, F&& visit)
{
    for (int i = 0; i < 9; ++i) {
        mVec3 p;
        for (int k = 0; k < 3; ++k) {
            float const t = static_cast<float>((i >> k) & 1) * 0.75f + 0.125f;
            float const lo = box.min[k] > -1e6f ? box.min[k] : -10.0f;
            float const hi = box.max[k] < 1e6f ? box.max[k] : 10.0f;
            p[k] = i == 8 ? hi + 1.0f : lo + (hi - lo) * t;
        }
        visit(p);
    }
}

void ExerciseTree(eBspTree const& tree)
{
    mBox const box{{-10, -10, -10}, {10, 10, 10}};
    ForPoints(box, [&](mVec3 const& p) { tree.GetLeaf(p); });
    if (tree.GetNumNodes() == 0)
        return;
    eSphereShape sphere(nullptr);
    sphere.SetRadius(1.5f);
    mOCS frame = mOCS::Identity();
    mPlane surface;
    tree.Contains(mOCS::Identity(), &sphere, frame, &surface);
}

// Nearest-sample searches from the root over the room's points, and from
// the last node and one past it; the answer is a sample of the grid or none,
// never farther than the limit.
void ExerciseLightGrid(eLightGrid const& grid, mBox const& box)
{
    auto locate = [&](unsigned int nNode, mVec3 const& p) {
        float fBest = 1024.0f;
        int nBest = -1;
        grid.Locate(nNode, p, &fBest, &nBest);
        FuzzCheck(nBest >= -1 && nBest < grid.m_samples.GetSize(), "a located sample outside the samples");
        FuzzCheck(nBest == -1 || fBest < 1024.0f, "a located sample beyond the limit");
    };
    ForPoints(box, [&](mVec3 const& p) { locate(0, p); });
    unsigned int const nNodes = static_cast<unsigned int>(grid.m_nodes.GetSize());
    locate(nNodes - 1, mVec3(0.0f, 0.0f, 0.0f));
    locate(nNodes, mVec3(0.0f, 0.0f, 0.0f));
}

void ExerciseRoom(eRoom& room, eWorld& world)
{
    if (room.m_pLightGrid)
        ExerciseLightGrid(*room.m_pLightGrid, room.m_box);
    ForPoints(room.m_box, [&](mVec3 const& p) {
        room.ContainsPoint(p);
        room.GetChildFromPos(p);
        room.IsPointInFluidVolume(p);
        world.GetRoomFromPos(&room, p);
    });
    room.AddToWorld(&world, nullptr);
    {
        mVec3 centre;
        for (int k = 0; k < 3; ++k)
            centre[k] = room.m_box.min[k] <= room.m_box.max[k] && room.m_box.max[k] - room.m_box.min[k] < 1e6f
                ? (room.m_box.min[k] + room.m_box.max[k]) * 0.5f
                : 0.0f;
        unsigned int nCount = 0;
        // A small geometry stand-in: only its link fields are touched.
        struct Probe : eGeom {
            Probe() : eGeom(nullptr) {}
            void AssignCopy(cBase const*) override {}
            void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
                      cHandleT<eMaterial> const*, float) const override
            {
            }
            void Draw(eDrawInfo const&) const override {}
        } probe;
        room.BuildRoomGeomList(eWorld::GetNextCullId(), &probe, mSphere(centre, 3.0f), cHandleT<eRoom>(), &nCount);
        FuzzCheck(nCount <= eRoom::s_nMaxGeomRooms, "a geometry linked to too many rooms");
        eCamera camera;
        mOCS pose = mOCS::Identity();
        pose.position = centre;
        camera.SetCameraToWorld(pose, true);
        camera.m_pRoom = &room;
        eCameraBins bins(0x81, &world);
        world.Cull(camera, camera.m_worldFrustum, centre, &bins, 0, nullptr, 1.0f);
        eRoom::ClearRoomGeomList(&probe);
        probe.m_pRoom = nullptr;
    }
    room.RemoveFromWorld(&world);
    FuzzCheck(eRoomGeomLinkMgr::Get().CountFree() == eRoomGeomLinkMgr::s_nNumLinks, "a room link was not returned");
}

void ExercisePortal(ePortal const& portal)
{
    eCamera camera;
    mVec3 const eye{0.0f, -5.0f, 1.0f};
    camera.SetCameraToWorld(mOCS::Identity(), true);
    mFrustum out;
    for (bool bReversed : {false, true}) {
        portal.Clip(eye, camera.m_worldFrustum, bReversed, &out);
        portal.IsFacing(eye, bReversed);
        mRay const ray{eye, {0.0f, 1.0f, 0.0f}, 20.0f};
        portal.RayIntersects(ray, 0.0f, bReversed);
        portal.RayIntersects(ray, 0.5f, bReversed);
    }
    portal.Clip(mSphere(portal.m_corners[0], 1.0f));
    portal.Clip(mBox{{-1, -1, -1}, {1, 1, 1}});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzParts const parts(pData, nSize, 2);
    std::string_view const choice = parts.Part(1);
    uint8_t const nClass = choice.empty() ? 0 : static_cast<uint8_t>(choice[0]) & 7;
    FuzzDisc::Put("w.bin", reinterpret_cast<uint8_t const*>(parts.Part(0).data()), parts.Part(0).size());

    cMemPool& pool = Pool();
    FuzzPoolCheck check(pool);
    {
        TestFactory* pFactory = TestFactory::Create(
            &pool,
            {kFuzzWorldGroups[0], kFuzzWorldGroups[1], kFuzzWorldGroups[2], kFuzzWorldGroups[3], kFuzzWorldGroups[4]});
        cFile file;
        if (file.Open("w.bin")) {
            eWorld world;
            if (nClass == kFuzzWorldRoom) {
                auto* pRoom =
                    static_cast<eRoom*>(pFactory->CreateObject(eRoom::Type(), kFuzzWorldRoomGuid, false, 0, true));
                if (pRoom->Read(file, &pool))
                    ExerciseRoom(*pRoom, world);
            } else if (nClass == kFuzzWorldPortal) {
                auto* pPortal =
                    static_cast<ePortal*>(pFactory->CreateObject(ePortal::Type(), cGUID(0xF0, 2), false, 0, true));
                if (pPortal->Read(file, &pool))
                    ExercisePortal(*pPortal);
            } else if (nClass == kFuzzWorldBspTree) {
                eBspTree* pTree = new (&pool) eBspTree(nullptr);
                pTree->Read(file, &pool);
                ExerciseTree(*pTree);
                delete pTree;
            } else if (nClass > kFuzzWorldFluid) {
                FuzzReadVolumeObjects(nClass, file, pool, *pFactory);
            } else {
                eFluidVolume* pFluid = new (&pool) eFluidVolume(nullptr);
                if (pFluid->Read(file, &pool) && pFluid->GetVolume())
                    ExerciseTree(*pFluid->GetVolume());
                delete pFluid;
            }
            file.Close(false);
        }
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove("w.bin");
    return 0;
}
