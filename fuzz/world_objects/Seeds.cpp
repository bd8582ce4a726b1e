// Seeds of the world objects target, written by the objects' own writers:
// a box room with its six-plane tree, two portals, a child tree, a fluid
// volume and a light grid; a room of another box without them; a portal; a
// tree; a fluid volume. Hostile shapes the readers accept, for the walks: a
// tree whose 24 nodes share both children, all straddled by the target's
// sphere; a room whose child tree of shared children lists the room itself
// (made as the object the target reads into, so the handles find it).
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/world_objects/WorldObjects.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "physics/dynamics/eFluidVolume.h"
#include "tests/fixtures/BoxBsp.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eBspTree.h"
#include "world/eLightGrid.h"
#include "world/ePortal.h"
#include "world/eRoom.h"

namespace {

FuzzBytes Input(cBase const& object, uint8_t nClass)
{
    FuzzBytes const file = FuzzSeeds::WriteFile([&](cFile& out) { object.Write(out); });
    return FuzzParts::Join({file, FuzzBytes{nClass}});
}

// 24 nodes, node i leading to node i + 1 on both sides, on planes through
// the origin: 2^24 paths for a shape at the origin. The planes face away
// from the positive octant, so no point of the room below is inside it and
// the search for a room finds none, walking all it can.
void SetSharedBsp(eBspTree* pTree)
{
    constexpr int kNodes = 24;
    eBspNode nodes[kNodes];
    for (int i = 0; i < kNodes; ++i) {
        auto const nNext = static_cast<uint8_t>(i + 1);
        bool const bLast = i == kNodes - 1;
        nodes[i] = {static_cast<uint8_t>(i % 3), bLast ? eBspTree::s_nOutside : nNext,
                    bLast ? eBspTree::s_nInside : nNext};
    }
    mPlane const planes[3] = {{{-1, 0, 0}, 0}, {{0, -1, 0}, 0}, {{0, 0, -1}, 0}};
    pTree->Set(kNodes, nodes, 3, planes);
}

// A child tree of the root and 14 levels of two nodes whose children are
// both the next level's pair; the last pair's leaves list the room itself.
void SetSelfListingChildTree(eRoom* pRoom)
{
    constexpr int kNodes = 29;
    eRoomTreeNode nodes[kNodes];
    for (int i = 0; i < kNodes; ++i) {
        nodes[i].m_box = pRoom->m_box;
        nodes[i].m_nCountOrChild = i + 2 >= kNodes
            ? 1
            : static_cast<uint16_t>(eRoomTreeNode::s_nInnerBit | (i == 0 ? 1 : 2 * ((i + 1) / 2) + 1));
    }
    cHandleT<eRoom> const self(pRoom);
    pRoom->m_nRoomFlags = eRoom::FLAG_HAS_CHILDREN;
    pRoom->m_childTree.Set(kNodes, nodes, 1, &self);
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz world seeds", 1u << 20, 0);
    TestFactory* pFactory = TestFactory::Create(
        &pool,
        {kFuzzWorldGroups[0], kFuzzWorldGroups[1], kFuzzWorldGroups[2], kFuzzWorldGroups[3], kFuzzWorldGroups[4]});
    auto* pPortal = static_cast<ePortal*>(pFactory->CreateObject(ePortal::Type(), cGUID(0x5EED, 1), false, 0, true));
    pPortal->m_plane = {{-1.0f, 0.0f, 0.0f}, -10.0f};
    pPortal->m_frame.right.Set(0.0f, -1.0f, 0.0f);
    pPortal->m_frame.forward.Set(1.0f, 0.0f, 0.0f);
    pPortal->m_frame.up.Set(0.0f, 0.0f, 1.0f);
    pPortal->m_frame.position.Set(10.0f, 7.0f, 0.0f);
    pPortal->m_fWidth = 4.0f;
    pPortal->m_fHeight = 6.0f;
    mVec3 const corners[4] = {{10, 3, 0}, {10, 7, 0}, {10, 7, 6}, {10, 3, 6}};
    for (int i = 0; i < 4; ++i)
        pPortal->m_corners[i] = corners[i];

    auto* pChild = static_cast<eRoom*>(pFactory->CreateObject(eRoom::Type(), cGUID(0x5EED, 3), false, 0, true));
    pChild->m_box = {{2, 2, 2}, {4, 4, 4}};
    pChild->m_nRoomFlags = eRoom::FLAG_IS_CHILD;
    pChild->m_pBspTree = new (&pool) eBspTree(pChild);
    SetBoxBsp(pChild->m_pBspTree, pChild->m_box);

    auto* pRoom = static_cast<eRoom*>(pFactory->CreateObject(eRoom::Type(), cGUID(0x5EED, 2), false, 0, true));
    pRoom->m_box = {{0, 0, 0}, {10, 10, 10}};
    pRoom->m_nRoomFlags = eRoom::FLAG_HAS_CHILDREN;
    pRoom->m_pBspTree = new (&pool) eBspTree(pRoom);
    SetBoxBsp(pRoom->m_pBspTree, pRoom->m_box);
    pRoom->m_portals.SetSize(2, cHandleT<ePortal>(pPortal));
    pRoom->m_portalWords.SetSize(2, 0x7FFF);
    pRoom->m_portalWords[1] = 0x8003;
    eRoomTreeNode leaf;
    leaf.m_nCountOrChild = 1;
    leaf.m_box = pChild->m_box;
    cHandleT<eRoom> const child(pChild);
    pRoom->m_childTree.Set(1, &leaf, 1, &child);
    auto* pFluid = new (&pool) eFluidVolume(pRoom);
    pFluid->SetVolume(new (&pool) eBspTree(pFluid));
    SetBoxBsp(pFluid->GetVolume(), {{0, 0, 0}, {10, 10, 2}});
    pRoom->m_fluidVolumes.Add(pFluid);
    pRoom->m_pLightGrid = new (&pool) eLightGrid(pRoom);
    // A split on x at 5 (stored as 35) over a leaf of two samples below it
    // and a leaf of one above it.
    pRoom->m_pLightGrid->m_nodes.SetSize(3, eLightGridNode{0xC2000000u});
    pRoom->m_pLightGrid->m_nodes[0].m_nWord = 0x00010023u;
    pRoom->m_pLightGrid->m_nodes[2].m_nWord = 0xC1000002u;
    pRoom->m_pLightGrid->m_samples.SetSize(3, eLightGridSample{{7, 14, 21}, 0xF81F});
    pRoom->m_pLightGrid->m_samples[1] = eLightGridSample{{14, 63, 7}, 0x07E0};
    pRoom->m_pLightGrid->m_samples[2] = eLightGridSample{{56, 35, 35}, 0x001F};

    auto* pSelfListed = static_cast<eRoom*>(pFactory->CreateObject(eRoom::Type(), kFuzzWorldRoomGuid, false, 0, true));
    pSelfListed->m_box = {{0, 0, 0}, {10, 10, 10}};
    pSelfListed->m_pBspTree = new (&pool) eBspTree(pSelfListed);
    SetSharedBsp(pSelfListed->m_pBspTree);
    SetSelfListingChildTree(pSelfListed);

    seeds.Add("room", Input(*pRoom, kFuzzWorldRoom));
    seeds.Add("room_self_listed", Input(*pSelfListed, kFuzzWorldRoom));
    seeds.Add("bsp_tree_shared", Input(*pSelfListed->m_pBspTree, kFuzzWorldBspTree));
    seeds.Add("child_room", Input(*pChild, kFuzzWorldRoom));
    seeds.Add("portal", Input(*pPortal, kFuzzWorldPortal));
    seeds.Add("bsp_tree", Input(*pRoom->m_pBspTree, kFuzzWorldBspTree));
    seeds.Add("fluid_volume", Input(*pFluid, kFuzzWorldFluid));
    FuzzWriteVolumeSeeds(seeds, pool, *pFactory, *pRoom, *pPortal);
    delete pFactory;
}
