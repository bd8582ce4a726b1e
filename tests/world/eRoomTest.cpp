#include "world/eRoom.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "physics/dynamics/eFluidVolume.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/RoomWorld.h"
#include "world/eBspTree.h"
#include "world/eLightGrid.h"
#include "world/ePortal.h"
#include "world/eRoomLink.h"
#include "world/eWorldBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

std::set<eRoom const*> LinkedRooms(eGeom const* pGeom)
{
    std::set<eRoom const*> rooms;
    if (eRoomLink const* pFirst = pGeom->m_pRoomLinks) {
        eRoomLink const* p = pFirst;
        do {
            rooms.insert(p->m_pRoom);
            p = p->m_pObjectNext;
        } while (p != pFirst);
    }
    return rooms;
}

bool InRing(eGeom const* pHead, eGeom const* pGeom)
{
    if (!pHead)
        return false;
    eGeom const* p = pHead;
    do {
        if (p == pGeom)
            return true;
        p = p->m_pNext;
    } while (p != pHead);
    return false;
}

class RoomTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_rooms.RoundTrip());
        m_rooms.AddToWorld();
        RoomCullLog().clear();
    }
    void Cull()
    {
        eCameraBins bins(0x81, &m_rooms.m_world);
        eCamera const& camera = m_rooms.m_camera;
        m_rooms.m_world.Cull(camera, camera.m_worldFrustum, camera.m_cameraToWorld.position, &bins, 0, nullptr, 1.0f);
    }

    ThreeRoomWorld m_rooms;
    eWorld& m_world = m_rooms.m_world;
};

TEST_F(RoomTest, TheFixtureReadsBackAndJoinsTheWorld)
{
    EXPECT_EQ(m_rooms.m_pA->m_portals.GetSize(), 2);
    EXPECT_EQ(m_rooms.m_pA->m_portals[1].Get(), m_rooms.m_pAC) << "handles resolve in the factory";
    EXPECT_TRUE(m_rooms.m_pA->IsPortalReverse(1));
    EXPECT_EQ(m_rooms.m_pA->m_childTree.GetRoom(0).Get(), m_rooms.m_pC);
    EXPECT_EQ(m_rooms.m_pAB->GetConnectedRoom(false).Get(), m_rooms.m_pB);
    EXPECT_EQ(m_rooms.m_pAB->GetConnectedRoom(true).Get(), m_rooms.m_pA);
    EXPECT_EQ(m_rooms.m_pAC->GetConnectedRoom(true).Get(), m_rooms.m_pC);
    EXPECT_EQ(m_rooms.m_pC->GetWorld(), &m_world) << "the child entered with its parent";
    int nRooms = 0;
    for (eRoom* p = m_world.GetRoomRing(); p && (nRooms == 0 || p != m_world.GetRoomRing()); p = p->m_pNext)
        ++nRooms;
    EXPECT_EQ(nRooms, 3);
}

TEST_F(RoomTest, APointInTheChildRoomYieldsTheChild)
{
    struct Case {
        eRoom const* pHint;
        mVec3 p;
        eRoom const* pRoom;
    } const cases[] = {
        {m_rooms.m_pA, {3, 3, 3}, m_rooms.m_pC},  {m_rooms.m_pA, {6, 3, 3}, m_rooms.m_pA},
        {m_rooms.m_pB, {15, 5, 5}, m_rooms.m_pB}, {m_rooms.m_pA, {10, 5, 5}, m_rooms.m_pA},
        {m_rooms.m_pB, {25, 5, 5}, nullptr},      {nullptr, {3, 3, 3}, m_rooms.m_pC},
        {m_rooms.m_pA, {15, 5, 5}, m_rooms.m_pB},
    };
    for (Case const& c : cases)
        EXPECT_EQ(m_world.GetRoomFromPos(c.pHint, c.p), c.pRoom) << c.p.x << " " << c.p.y;
}

// From A looking at B, B's geometry is culled with the frustum narrowed to
// the opening: geometry in B out of the opening's view is not culled.
TEST_F(RoomTest, ThePortalWalkNarrowsTheFrustum)
{
    TestRoomGeom* pSeen = m_rooms.MakeGeom({15.0f, 5.0f, 3.0f}, 0.5f);
    TestRoomGeom* pHidden = m_rooms.MakeGeom({15.0f, 9.5f, 9.5f}, 0.2f);
    TestRoomGeom* pInA = m_rooms.MakeGeom({8.0f, 5.0f, 4.0f}, 0.5f);
    m_rooms.PlaceCamera({5.0f, 5.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, m_rooms.m_pA);
    Cull();
    EXPECT_EQ(RoomCullCount(pSeen), 1);
    EXPECT_EQ(RoomCullCount(pHidden), 0);
    EXPECT_EQ(RoomCullCount(pInA), 1);
    mFrustum narrowed;
    ASSERT_TRUE(m_rooms.m_pAB->Clip(m_rooms.m_camera.m_cameraToWorld.position, m_rooms.m_camera.m_worldFrustum, false,
                                    &narrowed));
    for (RoomCullEntry const& e : RoomCullLog()) {
        if (e.m_pGeom != pSeen)
            continue;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(e.m_frustum.planes[i].normal.x, narrowed.planes[i].normal.x) << i;
            EXPECT_EQ(e.m_frustum.planes[i].dist, narrowed.planes[i].dist) << i;
        }
    }
    // A closed portal stops the walk.
    m_rooms.m_pAB->Activate(false);
    RoomCullLog().clear();
    Cull();
    EXPECT_EQ(RoomCullCount(pSeen), 0);
}

// C's static model is culled only when the walk reaches C.
TestRoomGeom* GiveStaticModel(eRoom* pRoom, cMemPool* pPool)
{
    auto* pModel = new (pPool) TestRoomGeom(pRoom);
    delete pRoom->m_pStaticModel;
    pRoom->m_pStaticModel = pModel;
    return pModel;
}

// Entered through AB, A walks on only to the portals its word for AB
// names; the first room of a walk tries all of them.
TEST_F(RoomTest, TheEntryPortalsWordMasksTheWalk)
{
    TestRoomGeom* pInC = GiveStaticModel(m_rooms.m_pC, &m_rooms.m_pool);
    m_rooms.PlaceCamera({19.0f, 3.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}, m_rooms.m_pB);
    Cull();
    EXPECT_EQ(RoomCullCount(pInC), 1) << "B -> AB -> A -> AC -> C";

    m_rooms.m_pA->m_portalWords[0] = 0x0001; // entered by AB: only AB itself
    RoomCullLog().clear();
    Cull();
    EXPECT_EQ(RoomCullCount(pInC), 0);

    m_rooms.m_pA->m_portalWords[0] = 0x0000;
    m_rooms.PlaceCamera({6.0f, 3.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}, m_rooms.m_pA);
    RoomCullLog().clear();
    Cull();
    EXPECT_EQ(RoomCullCount(pInC), 1) << "no entry portal: every word is ignored";
}

// With AC as A's 16th portal, the walk never goes through it, but the
// location of geometry does.
TEST_F(RoomTest, TheSixteenthPortalLinksGeometryButIsNeverWalked)
{
    eRoom& a = *m_rooms.m_pA;
    m_rooms.RemoveFromWorld();
    cHandleT<ePortal> const ac = a.m_portals[1];
    uint16_t const nWord = a.m_portalWords[1];
    a.m_portals.SetSize(16, cHandleT<ePortal>());
    a.m_portalWords.SetSize(16, 0x7FFF);
    a.m_portals[1] = cHandleT<ePortal>();
    a.m_portals[15] = ac;
    a.m_portalWords[15] = nWord;
    m_rooms.AddToWorld();

    TestRoomGeom* pNear = m_rooms.MakeGeom({5.0f, 3.0f, 3.0f}, 0.5f);
    EXPECT_EQ(LinkedRooms(pNear), (std::set<eRoom const*>{m_rooms.m_pA, m_rooms.m_pC}));
    TestRoomGeom* pInC = GiveStaticModel(m_rooms.m_pC, &m_rooms.m_pool);
    m_rooms.PlaceCamera({8.0f, 3.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}, m_rooms.m_pA);
    Cull();
    EXPECT_EQ(RoomCullCount(pNear), 1);
    EXPECT_EQ(RoomCullCount(pInC), 0);
}

// A geometry on a portal's plane is on its front side: linked through the
// portal from the front room, not from the reversed one. (The room tree
// finds B first for a point on the shared face.)
TEST_F(RoomTest, LinksFollowTheSphereThroughPortals)
{
    TestRoomGeom* pOnPlane = m_rooms.MakeGeom({10.0f, 5.0f, 3.0f}, 0.5f);
    EXPECT_EQ(pOnPlane->m_pRoom, m_rooms.m_pB);
    EXPECT_EQ(LinkedRooms(pOnPlane), std::set<eRoom const*>{m_rooms.m_pB}) << "reversed: not through AB";
    TestRoomGeom* pFromA = m_rooms.MakeGeom({10.0f, 5.0f, 3.0f}, 0.5f, false);
    pFromA->m_pRoom = m_rooms.m_pA;
    pFromA->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
    EXPECT_EQ(pFromA->m_pRoom, m_rooms.m_pA);
    EXPECT_EQ(LinkedRooms(pFromA), (std::set<eRoom const*>{m_rooms.m_pA, m_rooms.m_pB})) << "front: through AB";
    TestRoomGeom* pInB = m_rooms.MakeGeom({10.5f, 5.0f, 3.0f}, 0.5f);
    EXPECT_EQ(pInB->m_pRoom, m_rooms.m_pB);
    EXPECT_EQ(LinkedRooms(pInB), (std::set<eRoom const*>{m_rooms.m_pA, m_rooms.m_pB}));
    TestRoomGeom* pBesideOpening = m_rooms.MakeGeom({10.5f, 9.5f, 9.0f}, 0.1f);
    EXPECT_EQ(LinkedRooms(pBesideOpening), std::set<eRoom const*>{m_rooms.m_pB});
    TestRoomGeom* pOutside = m_rooms.MakeGeom({30.0f, 5.0f, 5.0f}, 0.5f);
    EXPECT_EQ(pOutside->m_pRoom, nullptr);
    EXPECT_TRUE(InRing(m_world.GetGeomRing(), pOutside));
}

// Small moves inside the located sphere keep the links; leaving the
// sphere, or the centre crossing into another room, re-links.
TEST_F(RoomTest, LocationKeepsLinksWithinTheMarginAndCrossesPortals)
{
    TestRoomGeom* pGeom = m_rooms.MakeGeom({7.0f, 5.0f, 3.0f}, 0.5f);
    eRoomLink* pLink = pGeom->m_pRoomLinks;
    mSphere const located = pGeom->m_locatedSphere;
    EXPECT_EQ(located.GetRadius(), 2.5f);
    mOCS frame = pGeom->m_localToWorld;
    frame.position.x = 8.5f;
    pGeom->ApplyLocalToWorld(frame);
    eGeom::CleanNeedsUpdateList();
    EXPECT_EQ(pGeom->m_pRoomLinks, pLink) << "kept";
    EXPECT_EQ(pGeom->m_locatedSphere.GetCenter().x, 7.0f);
    frame.position.x = 9.1f;
    pGeom->ApplyLocalToWorld(frame);
    eGeom::CleanNeedsUpdateList();
    EXPECT_EQ(pGeom->m_locatedSphere.GetCenter().x, 9.1f) << "left the located sphere";
    EXPECT_EQ(pGeom->m_pRoom, m_rooms.m_pA);
    frame.position.x = 10.2f;
    pGeom->ApplyLocalToWorld(frame);
    eGeom::CleanNeedsUpdateList();
    EXPECT_EQ(pGeom->m_pRoom, m_rooms.m_pB) << "crossed the portal within the located sphere";
    EXPECT_EQ(pGeom->m_locatedSphere.GetCenter().x, 10.2f);
}

TEST_F(RoomTest, AnExhaustedLinkPoolSendsGeometryToTheWorldsRing)
{
    eRoomGeomLinkMgr& links = eRoomGeomLinkMgr::Get();
    std::vector<eRoomLink*> taken;
    while (eRoomLink* p = links.Take())
        taken.push_back(p);
    TestRoomGeom* pGeom = m_rooms.MakeGeom({7.0f, 5.0f, 3.0f}, 0.5f);
    EXPECT_EQ(pGeom->m_pRoom, nullptr);
    EXPECT_EQ(pGeom->m_pRoomLinks, nullptr);
    EXPECT_TRUE(InRing(m_world.GetGeomRing(), pGeom));
    m_rooms.PlaceCamera({5.0f, 5.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, m_rooms.m_pA);
    Cull();
    EXPECT_EQ(RoomCullCount(pGeom), 1) << "still drawn by sphere test";
    for (eRoomLink* p : taken)
        links.Return(p);
    EXPECT_EQ(links.CountFree(), eRoomGeomLinkMgr::s_nNumLinks);
}

// Leaving the world hands every linked geometry back to the world's ring.
TEST_F(RoomTest, RemovingRoomsHandsTheirGeometryToTheWorld)
{
    TestRoomGeom* pGeom = m_rooms.MakeGeom({9.5f, 5.0f, 3.0f}, 0.5f);
    ASSERT_EQ(LinkedRooms(pGeom).size(), 2u);
    m_rooms.RemoveFromWorld();
    EXPECT_EQ(pGeom->m_pRoomLinks, nullptr);
    EXPECT_EQ(pGeom->m_pRoom, nullptr);
    EXPECT_TRUE(InRing(m_world.GetGeomRing(), pGeom));
    EXPECT_EQ(m_world.GetRoomRing(), nullptr);
    EXPECT_EQ(m_rooms.m_pAB->GetConnectedRoom(false), cHandleT<eRoom>());
    EXPECT_EQ(eRoomGeomLinkMgr::Get().CountFree(), eRoomGeomLinkMgr::s_nNumLinks);
}

// Reads of damaged or hostile rooms fail cleanly and keep nothing half read.
class RoomReadTest : public RoomTest {
protected:
    // A room block of nVersion written field by field by body.
    void WriteRoom(unsigned int nVersion, std::function<void(cFile&, cWriteBlock&)> const& body)
    {
        cFile file;
        ASSERT_TRUE(file.Create("r.bin"));
        {
            cWriteBlock block(file, nVersion);
            m_rooms.m_pB->cObject::Write(file);
            body(file, block);
        }
        file.Close(false);
    }
    bool ReadRoom(eRoom& room)
    {
        cFile file;
        EXPECT_TRUE(file.Open("r.bin"));
        bool const bRead = room.Read(file, &m_rooms.m_pool);
        file.Close(false);
        return bRead;
    }
    // The fields of a version-4 room after the flags: box, BSP tree
    // (pTree, or the member pWrong in its place), nPortals portals, nWords
    // words.
    void WriteV4(cBase const* pTreeMember, int nPortals, int nWords)
    {
        WriteRoom(4, [&](cFile&, cWriteBlock& block) {
            block.Write(0u);
            eWriteBox(block, RoomBox(0, 0, 0, 1, 1, 1));
            block.WriteBase(pTreeMember);
            block.Write(nPortals);
            for (int i = 0; i < nPortals; ++i)
                cHandleT<ePortal>(m_rooms.m_pAB).Write(block);
            cHandle().Write(block);
            block.Write(0); // child tree: no nodes
            block.Write(0); // no rooms
            block.Write(0); // no materials
            block.Write(nWords);
            for (int i = 0; i < nWords; ++i)
                block.Write(static_cast<unsigned short>(0x7FFF));
            eWriteFrame(block, mOCS::Identity());
            block.Write(0); // no surfaces
            cHandle().Write(block);
            block.Write(0); // no fluid volumes
            block.WriteBase(nullptr);
            block.Write(false);
        });
    }
};

TEST_F(RoomReadTest, PortalAndWordCountsMustAgree)
{
    eBspTree tree(nullptr);
    SetBoxBsp(&tree, RoomBox(0, 0, 0, 1, 1, 1));
    struct Case {
        int nPortals, nWords;
        bool bRead;
    } const cases[] = {{1, 1, true}, {2, 1, false}, {1, 2, false}, {0, 0, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nPortals << " " << c.nWords);
        WriteV4(&tree, c.nPortals, c.nWords);
        eRoom room(nullptr);
        EXPECT_EQ(ReadRoom(room), c.bRead);
        EXPECT_EQ(room.m_portals.GetSize(), c.bRead ? c.nPortals : 0);
        EXPECT_EQ(room.m_portalWords.GetSize(), c.bRead ? c.nWords : 0);
        EXPECT_EQ(room.m_pBspTree != nullptr, c.bRead);
    }
}

// A member of another class than its field's is deleted and fails the read.
TEST_F(RoomReadTest, ABspMemberOfAnotherClassFailsTheRead)
{
    eLightGrid grid(nullptr);
    WriteV4(&grid, 0, 0);
    eRoom room(nullptr);
    EXPECT_FALSE(ReadRoom(room));
    EXPECT_EQ(room.m_pBspTree, nullptr);
    EXPECT_EQ(room.m_pLightGrid, nullptr);
}

// Versions 1 to 3 hold the BSP tree inline in its old form; 2 and 3 the
// fluid volumes as a count and old records, 1 as an object array; the
// light grid is there from 3 on.
TEST_F(RoomReadTest, OldVersionsReadTheirOldForms)
{
    for (unsigned int nVersion : {1u, 2u, 3u}) {
        SCOPED_TRACE(nVersion);
        WriteRoom(nVersion, [&](cFile& file, cWriteBlock& block) {
            block.Write(0u);
            eWriteBox(block, RoomBox(0, 0, 0, 1, 1, 1));
            // The old inline tree: one node, one plane z >= 0.5.
            block.Write(1);
            eBspNode{0, eBspTree::s_nOutside, eBspTree::s_nInside}.Write(block);
            block.Write(1);
            block.Write(mPlane{{0, 0, 1}, 0.5f});
            block.Write(0);
            cHandle().Write(block);
            block.Write(0);
            block.Write(0);
            block.Write(0);
            block.Write(0);
            eWriteFrame(block, mOCS::Identity());
            block.Write(0);
            cHandle().Write(block);
            if (nVersion == 1) {
                block.Write(0);
            } else {
                block.Write(1);
                cWriteBlock old(file, 2);
                old.Write(1);
                eBspNode{0, eBspTree::s_nOutside, eBspTree::s_nInside}.Write(old);
                old.Write(1);
                old.Write(mPlane{{0, 0, 1}, 0.25f});
                old.Write(2.0f);
                old.Write(0.5f);
            }
            if (nVersion >= 3)
                block.WriteBase(nullptr);
            block.Write(false);
        });
        eRoom room(nullptr);
        ASSERT_TRUE(ReadRoom(room));
        ASSERT_NE(room.m_pBspTree, nullptr);
        EXPECT_TRUE(room.m_pBspTree->IsInside({0.5f, 0.5f, 0.75f}));
        ASSERT_EQ(room.m_fluidVolumes.GetSize(), nVersion == 1 ? 0 : 1);
        if (nVersion != 1) {
            EXPECT_EQ(room.m_fluidVolumes[0]->m_fDensity, 2.0f);
            EXPECT_EQ(room.m_fluidVolumes[0]->GetOwner(), &room);
            EXPECT_TRUE(room.IsPointInFluidVolume({0.5f, 0.5f, 0.1f})) << "a walk ending at 255 is in fluid";
            EXPECT_FALSE(room.IsPointInFluidVolume({0.5f, 0.5f, 0.9f}));
        }
    }
}

// The static model is made from its stored type id, given its template
// without a reset, read, and moved to the room's transform only when it
// differs (or waits for an update); the room's reset then sets scale 1 and
// the top flag bits.
TEST_F(RoomReadTest, TheStaticModelKeepsAnEqualTransform)
{
    auto* pTemplate = static_cast<TestRoomModelTemplate*>(
        m_rooms.m_pFactory->CreateObject(TestRoomModelTemplate::Type(), cGUID(0x7E57, 99), false, 0, true));
    mOCS roomFrame = mOCS::Identity();
    roomFrame.position.Set(1.0f, 2.0f, 3.0f);
    for (bool bSame : {true, false}) {
        SCOPED_TRACE(bSame);
        eRoom& source = *m_rooms.m_pB;
        source.m_transform = roomFrame;
        source.m_staticModelTemplate = cHandleT<eGeomTemplate>(pTemplate);
        delete source.m_pStaticModel;
        auto* pModel = new (&m_rooms.m_pool) TestRoomGeom(&source);
        pModel->m_localToWorld = roomFrame;
        if (!bSame)
            pModel->m_localToWorld.up.y = 1e-6f;
        source.m_pStaticModel = pModel;
        cFile out;
        ASSERT_TRUE(out.Create("m.bin"));
        source.Write(out);
        out.Close(false);

        eRoom room(nullptr);
        cFile in;
        ASSERT_TRUE(in.Open("m.bin"));
        ASSERT_TRUE(room.Read(in, &m_rooms.m_pool));
        in.Close(false);
        auto* pRead = dcast<TestRoomGeom*>(room.GetStaticModel());
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->GetTemplate(), pTemplate);
        EXPECT_EQ(pRead->GetOwner(), &room);
        EXPECT_EQ((pRead->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE) != 0, !bSame);
        EXPECT_EQ(pRead->m_localToWorld.up.y, 0.0f);
        EXPECT_EQ(pRead->m_nResets, 1) << "kept and reset once, by the room's reset";
        EXPECT_EQ(pRead->GetGeomFlags() & 0xE0, 0xE0u);
        EXPECT_EQ(pRead->m_fScale, 1.0f);
    }
}

TEST_F(RoomReadTest, TruncatedAndCorruptedRoomsFailCleanly)
{
    cFile out;
    ASSERT_TRUE(out.Create("whole.bin"));
    m_rooms.m_pA->Write(out);
    out.Close(false);
    std::vector<uint8_t> const whole = m_rooms.m_disc.GetFile("whole.bin");
    // Every cut that takes part of the block (the file's last four bytes
    // are its trailer).
    for (size_t nCut = 8; nCut < whole.size() - 4; nCut += 7) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(nCut));
        m_rooms.m_disc.PutFile("cut.bin", bytes);
        cFile in;
        ASSERT_TRUE(in.Open("cut.bin"));
        eRoom room(nullptr);
        EXPECT_FALSE(room.Read(in, &m_rooms.m_pool)) << nCut;
        in.Close(false);
        EXPECT_EQ(room.m_portals.GetSize(), room.m_portalWords.GetSize());
    }
    for (size_t i = 8; i < whole.size(); i += 3) {
        std::vector<uint8_t> bytes = whole;
        bytes[i] ^= 0x5A;
        m_rooms.m_disc.PutFile("bad.bin", bytes);
        cFile in;
        ASSERT_TRUE(in.Open("bad.bin"));
        eRoom room(nullptr);
        bool const bRead = room.Read(in, &m_rooms.m_pool);
        in.Close(false);
        if (bRead) {
            EXPECT_EQ(room.m_portals.GetSize(), room.m_portalWords.GetSize());
            room.GetChildFromPos({3, 3, 3});
            room.ContainsPoint({3, 3, 3});
        }
    }
}

// Copies share handles and own their objects, and start outside the world.
TEST_F(RoomTest, CopiesShareHandlesAndOwnTheirObjects)
{
    eRoom& a = *m_rooms.m_pA;
    a.m_pLightGrid = new (&m_rooms.m_pool) eLightGrid(&a);
    auto* pFluid = new (&m_rooms.m_pool) eFluidVolume(&a);
    a.m_fluidVolumes.Add(pFluid);
    auto* pCopy = static_cast<eRoom*>(a.Copy(&m_rooms.m_pool, nullptr));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_portals[0], a.m_portals[0]);
    EXPECT_EQ(pCopy->m_childTree.GetRoom(0), a.m_childTree.GetRoom(0));
    EXPECT_NE(pCopy->m_pBspTree, a.m_pBspTree);
    ASSERT_NE(pCopy->m_pBspTree, nullptr);
    EXPECT_EQ(pCopy->m_pBspTree->GetNumNodes(), a.m_pBspTree->GetNumNodes());
    EXPECT_NE(pCopy->m_pLightGrid, a.m_pLightGrid);
    EXPECT_EQ(pCopy->m_pLightGrid->GetOwner(), pCopy);
    ASSERT_EQ(pCopy->m_fluidVolumes.GetSize(), 1);
    EXPECT_NE(pCopy->m_fluidVolumes[0], pFluid);
    EXPECT_EQ(pCopy->GetWorld(), nullptr);
    EXPECT_EQ(pCopy->m_pNext, nullptr);
    EXPECT_EQ(pCopy->GetGeomLinks(), nullptr);
    delete pCopy;
}

// The walk reports every followed edge once, enters each file object once
// per mask, and skips a stale portal.
TEST_F(RoomTest, TheReferenceWalkEntersSharedObjectsOnce)
{
    struct Edge {
        cBase* pFrom;
        cBase* pTo;
    };
    std::vector<Edge> edges;
    auto visitor = [](cBase* pFrom, cBase* pTo, void* pData) {
        static_cast<std::vector<Edge>*>(pData)->push_back({pFrom, pTo});
    };
    unsigned int const nMask = 0x0200;
    m_rooms.m_pA->VisitReferences(nMask, nullptr, visitor, &edges, 0);
    m_rooms.m_pB->VisitReferences(nMask, nullptr, visitor, &edges, 0);
    auto count = [&](cBase* pFrom, cBase* pTo) {
        return std::count_if(edges.begin(), edges.end(),
                             [&](Edge const& e) { return e.pFrom == pFrom && e.pTo == pTo; });
    };
    EXPECT_EQ(count(m_rooms.m_pA, m_rooms.m_pAB), 1);
    EXPECT_EQ(count(m_rooms.m_pB, m_rooms.m_pAB), 1) << "the shared portal's second edge is reported";
    EXPECT_EQ(count(m_rooms.m_pA, m_rooms.m_pC), 1) << "the child room";
    EXPECT_EQ(count(m_rooms.m_pC, m_rooms.m_pAC), 1);
    EXPECT_EQ(count(m_rooms.m_pAB, m_rooms.m_pA), 0) << "portals do not walk their rooms";

    // A stale portal handle: the portal is gone from the factory.
    m_rooms.RemoveFromWorld();
    cHandleT<ePortal> const stale(m_rooms.m_pAC);
    delete m_rooms.m_pAC;
    m_rooms.m_pAC = nullptr;
    ASSERT_EQ(stale.Get(), nullptr);
    edges.clear();
    m_rooms.m_pC->VisitReferences(0x0400, nullptr, visitor, &edges, 0);
    ASSERT_EQ(edges.size(), 1u) << "only the room itself";
    EXPECT_EQ(edges[0].pTo, m_rooms.m_pC);
}

// A corridor of 20 rooms whose walls each hold two portals, written and read
// back with the rooms' and portals' writers. With the same opening twice,
// every room doubled the paths into the next one: 2^20 - 1 rooms entered
// for one cull. The second portal of an opening walks where the first did,
// so the walk enters each room once; with two different openings the paths
// stay, and the walk's room budget ends it. Either way every room's model is
// culled, the far end's too.
TEST(PortalWalkTest, DoubledOpeningsAndManyPathsStayBounded)
{
    constexpr int kRooms = 20;
    for (float const fNarrower : {0.0f, 0.5f}) {
        SCOPED_TRACE(fNarrower);
        RoomGrid grid(kRooms, 1, 10.0f);
        ASSERT_EQ(grid.m_portals.size(), static_cast<size_t>(kRooms - 1));
        for (int i = 0; i + 1 < kRooms; ++i) {
            ePortal const& first = *grid.m_portals[static_cast<size_t>(i)];
            auto* pSecond = static_cast<ePortal*>(grid.m_pFactory->CreateObject(
                ePortal::Type(), cGUID(0x6D1F, static_cast<unsigned int>(i) + 1), false, 0, true));
            ShapePortal(*pSecond, first.m_corners[0], first.m_frame.right, first.m_fWidth - fNarrower, first.m_frame.up,
                        first.m_fHeight);
            grid.m_portals.push_back(pSecond);
            for (int k = 0; k < 2; ++k) {
                eRoom* pRoom = grid.Room(i + k, 0);
                int const n = pRoom->m_portals.GetSize();
                pRoom->m_portals.SetSize(n + 1, cHandleT<ePortal>(pSecond));
                pRoom->m_portalWords.SetSize(
                    n + 1, static_cast<uint16_t>(eRoom::s_nPortalWalkMask | (k ? eRoom::s_nPortalReversed : 0)));
            }
        }
        std::vector<cBase*> objects(grid.m_portals.begin(), grid.m_portals.end());
        objects.insert(objects.end(), grid.m_rooms.begin(), grid.m_rooms.end());
        for (cBase* pObject : objects) {
            cFile out;
            ASSERT_TRUE(out.Create("o.bin"));
            pObject->Write(out);
            out.Close(false);
            cFile in;
            ASSERT_TRUE(in.Open("o.bin"));
            ASSERT_TRUE(pObject->Read(in, &grid.m_pool));
            in.Close(false);
        }
        ASSERT_EQ(grid.Room(1, 0)->GetNumPortals(), 4);
        std::vector<TestRoomGeom*> models;
        for (int i = 0; i < kRooms; ++i)
            models.push_back(GiveStaticModel(grid.Room(i, 0), &grid.m_pool));
        grid.AddToWorld();

        eCamera camera;
        camera.SetFOV(90.0f, 0.1f, 1000.0f);
        camera.SetCameraToWorld(LookFrame({5.0f, 5.0f, 5.0f}, {1.0f, 0.0f, 0.0f}), true);
        eCameraBins bins(0x81, &grid.m_world);
        RoomCullLog().clear();
        uint32_t const nBefore = eRoom::s_nPortalWalkRooms;
        grid.Room(0, 0)->CullPortals(eWorld::GetNextCullId(), camera, &bins, camera.m_worldFrustum,
                                     camera.m_cameraToWorld.position, cHandleT<ePortal>(), cHandleT<eRoom>(), 0,
                                     nullptr, 1.0f);
        uint32_t const nEntered = eRoom::s_nPortalWalkRooms - nBefore;
        if (fNarrower == 0.0f)
            EXPECT_EQ(nEntered, static_cast<uint32_t>(kRooms));
        else
            EXPECT_EQ(nEntered, static_cast<uint32_t>(eRoom::s_nMaxPortalWalkRooms));
        for (TestRoomGeom const* pModel : models)
            EXPECT_GE(RoomCullCount(pModel), 1);
    }
}

} // namespace
