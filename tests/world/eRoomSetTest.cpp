#include "world/eRoomSet.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/ThreeRoomSet.h"
#include "world/ePortal.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"
#include "world/eVolume.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr unsigned int kRooms = 541;
constexpr unsigned int kPortals = 543;
constexpr unsigned int kRoomSets = 547;

class RoomSetTest : public testing::Test {
protected:
    void SetUp() override { m_pFactory.reset(TestFactory::Create(&m_pool, {kRooms, kPortals, kRoomSets})); }
    void TearDown() override { m_pFactory.reset(); }

    template <class T>
    T* Make(uint32_t n)
    {
        return static_cast<T*>(m_pFactory->CreateObject(T::Type(), cGUID(n, T::Type()->GetTypeId()), false, 0, true));
    }
    // A room holding the given portals.
    eRoom* Room(uint32_t n, std::vector<ePortal*> const& portals)
    {
        eRoom* pRoom = Make<eRoom>(n);
        pRoom->m_portals.SetSize(static_cast<int>(portals.size()), cHandleT<ePortal>());
        pRoom->m_portalWords.SetSize(static_cast<int>(portals.size()), 0);
        for (size_t i = 0; i < portals.size(); ++i)
            pRoom->m_portals[static_cast<int>(i)] = cHandleT<ePortal>(portals[i]);
        return pRoom;
    }
    // A set whose tree is one leaf over the rooms.
    static void SetRooms(eRoomSet& set, std::vector<eRoom*> const& rooms)
    {
        std::vector<cHandleT<eRoom>> handles;
        for (eRoom* pRoom : rooms)
            handles.emplace_back(pRoom);
        eRoomTreeNode leaf;
        leaf.m_nFirst = 0;
        leaf.m_nCountOrChild = static_cast<uint16_t>(handles.size());
        leaf.m_box.min.Set(-100, -100, -100);
        leaf.m_box.max.Set(100, 100, 100);
        ASSERT_TRUE(set.m_roomTree.Set(1, &leaf, static_cast<int>(handles.size()), handles.data()));
    }
    // Writes a set's block as the writer does (2), as version 1 and 3 store
    // it (no portal list), or (4) as version 2 with a portal count of 5 and
    // no portals.
    void WriteVersion(eRoomSet const& set, unsigned int nVersion, char const* pPath)
    {
        cFile file;
        ASSERT_TRUE(file.Create(pPath));
        if (nVersion == 2) {
            set.Write(file);
        } else {
            cWriteBlock block(file, nVersion == 4 ? 2 : nVersion);
            set.cObject::Write(file);
            set.m_roomTree.Write(block);
            if (nVersion == 4)
                block.Write(5);
            block.End();
        }
        WriteMarkerBlock(file);
        file.Close(false);
    }
    // Reads a set from the path; the result in *pbRead.
    Owned<eRoomSet> ReadSet(char const* pPath, bool* pbRead)
    {
        Owned<eRoomSet> pSet(new (&m_pool) eRoomSet(nullptr));
        cFile file;
        EXPECT_TRUE(file.Open(pPath));
        *pbRead = pSet->Read(file, &m_pool);
        ExpectMarkerBlock(file);
        file.Close(false);
        return pSet;
    }
    // A version-1 set over the rooms, written and read back.
    Owned<eRoomSet> ReadVersionOne(std::vector<eRoom*> const& rooms)
    {
        eRoomSet set(nullptr);
        SetRooms(set, rooms);
        WriteVersion(set, 1, "v1.rst");
        bool bRead = false;
        Owned<eRoomSet> pRead = ReadSet("v1.rst", &bRead);
        EXPECT_TRUE(bRead);
        return pRead;
    }
    static std::vector<ePortal*> Portals(eRoomSet const& set)
    {
        std::vector<ePortal*> portals;
        for (int i = 0; i < set.m_portals.GetSize(); ++i)
            portals.push_back(set.m_portals[i].Get());
        return portals;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"RoomSetTest", 8 * 1024 * 1024, 0};
    Owned<TestFactory> m_pFactory;
};

TEST_F(RoomSetTest, Registration)
{
    cType const* pType = eRoomSet::Type();
    EXPECT_EQ(pType->GetTypeId(), 546u);
    EXPECT_EQ(pType->GetParentType(), cObject::Type());
    EXPECT_STREQ(pType->GetDataDir(), "RoomSets");
    EXPECT_STREQ(pType->GetFileExt(), "rst");
    EXPECT_EQ(pType->GetFlags(), 3u);
    EXPECT_NE(pType->GetNewFunc(), nullptr);
    eRoomSetGroup group(nullptr);
    EXPECT_EQ(group.GetManagedType(), pType);
}

// Version 2 stores the list; version 1 gathers it from the rooms in tree
// order, a shared portal once, in first-seen order.
TEST_F(RoomSetTest, PortalListsOfBothVersions)
{
    ePortal* p1 = Make<ePortal>(1);
    ePortal* p2 = Make<ePortal>(2);
    ePortal* p3 = Make<ePortal>(3);
    eRoom* pA = Room(1, {p2, p1});
    eRoom* pB = Room(2, {p1, p3, p2});
    Owned<eRoomSet> pOld = ReadVersionOne({pA, pB});
    EXPECT_EQ(Portals(*pOld), (std::vector<ePortal*>{p2, p1, p3}));
    EXPECT_EQ(pOld->m_roomTree.GetNumRooms(), 2);

    eRoomSet set(nullptr);
    SetRooms(set, {pA, pB});
    set.m_portals = pOld->m_portals;
    set.m_portals.SetSize(2, cHandleT<ePortal>());
    WriteVersion(set, 2, "v2.rst");
    bool bRead = false;
    Owned<eRoomSet> pNew = ReadSet("v2.rst", &bRead);
    EXPECT_TRUE(bRead);
    EXPECT_EQ(Portals(*pNew), (std::vector<ePortal*>{p2, p1})) << "as stored, not gathered";
    EXPECT_EQ(pNew->m_roomTree.GetRoom(1).Get(), pB);

    // Version 3, and a version 2 whose portal count runs past the block.
    for (unsigned int nVersion : {3u, 4u}) {
        SCOPED_TRACE(nVersion);
        WriteVersion(set, nVersion, "bad.rst");
        Owned<eRoomSet> pBad = ReadSet("bad.rst", &bRead);
        EXPECT_FALSE(bRead);
        EXPECT_EQ(pBad->m_portals.GetSize(), 0);
    }
}

// A version-1 set whose rooms use more portals than the gathering table
// holds keeps the first 1,024 and reads.
TEST_F(RoomSetTest, AVersionOneListStopsAtItsTable)
{
    std::vector<ePortal*> first, second;
    for (uint32_t i = 0; i < 700; ++i) {
        first.push_back(Make<ePortal>(10 + i));
        second.push_back(Make<ePortal>(1000 + i));
    }
    eRoom* pA = Room(1, first);
    eRoom* pB = Room(2, second);
    Owned<eRoomSet> pRead = ReadVersionOne({pA, pB});
    ASSERT_EQ(pRead->m_portals.GetSize(), eRoomSet::s_nMaxGatheredPortals);
    EXPECT_EQ(pRead->m_portals[699].Get(), first[699]);
    EXPECT_EQ(pRead->m_portals[1023].Get(), second[323]);
}

using Edges = std::vector<std::pair<cBase*, cBase*>>;
void Record(cBase* pFrom, cBase* pTo, void* pData) { static_cast<Edges*>(pData)->push_back({pFrom, pTo}); }

// Copies share the handles; an empty portal list stays without storage.
TEST_F(RoomSetTest, CopiesShareHandles)
{
    ePortal* p1 = Make<ePortal>(1);
    eRoom* pA = Room(1, {p1});
    eRoomSet* pSource = Make<eRoomSet>(1);
    SetRooms(*pSource, {pA});
    eRoomEnvironment environment(nullptr);
    pSource->m_environment.m_nHandle = 0x1234;
    pSource->m_pNext = pSource->m_pPrev = pSource;
    eRoomSet* pCopy = Make<eRoomSet>(2);
    pCopy->AssignCopy(pSource);
    EXPECT_EQ(pCopy->m_portals.GetData(), nullptr);
    EXPECT_EQ(pCopy->m_roomTree.GetRoom(0).Get(), pA);
    EXPECT_EQ(pCopy->m_environment.m_nHandle, 0x1234u);
    EXPECT_EQ(pCopy->m_pNext, nullptr);
    pSource->m_portals.SetSize(1, cHandleT<ePortal>(p1));
    pCopy->AssignCopy(pSource);
    EXPECT_EQ(pCopy->m_portals[0].Get(), p1);
    EXPECT_NE(pCopy->m_portals.GetData(), pSource->m_portals.GetData());
    pSource->m_pNext = pSource->m_pPrev = nullptr;
}

// The walk enters the rooms, then the portals, each once per mask; the set's
// environment is not followed, and a stale portal is skipped.
TEST_F(RoomSetTest, WalkReachesRoomsThenPortals)
{
    ePortal* p1 = Make<ePortal>(1);
    ePortal* p2 = Make<ePortal>(2);
    eRoom* pA = Room(1, {p1});
    eRoomSet* pSet = Make<eRoomSet>(1);
    SetRooms(*pSet, {pA});
    pSet->m_portals.SetSize(2, cHandleT<ePortal>());
    pSet->m_portals[0] = cHandleT<ePortal>(p2);
    pSet->m_portals[1] = cHandleT<ePortal>(p1);
    eRoomEnvironment* pEnvironment = new (&m_pool) eRoomEnvironment(nullptr);
    pSet->m_environment = cHandleT<eRoomEnvironment>(pEnvironment);

    Edges edges;
    pSet->VisitReferences(0x0200, nullptr, Record, &edges, 0);
    EXPECT_EQ(edges, (Edges{{nullptr, pSet}, {pSet, pA}, {pA, p1}, {pSet, p2}, {pSet, p1}}));

    delete p2;
    edges.clear();
    pSet->VisitReferences(0x0400, nullptr, Record, &edges, 0);
    EXPECT_EQ(edges, (Edges{{nullptr, pSet}, {pSet, pA}, {pA, p1}, {pSet, p1}}));
    delete pEnvironment;
}

} // namespace

namespace {

// The three-room world's top-level rooms A and B in a room set of the
// world's factory.
class RoomSetInWorldTest : public testing::Test {
protected:
    // A volume of radius 1 at p, switched on in the world.
    Owned<eVolume> MakeVolume(mVec3 const& p)
    {
        Owned<eVolume> pVolume(new (&m_rooms.m_pool) eVolume(nullptr));
        pVolume->m_nShape = eVolume::SHAPE_SPHERE;
        pVolume->m_fRadius = 1.0f;
        pVolume->m_localToWorld.position = p;
        pVolume->m_pWorld = &m_rooms.m_world;
        pVolume->SetVolumeFlagsOnOff(eVolume::FLAG_IN_WORLD, 0);
        return pVolume;
    }

    ThreeRoomWorld m_rooms;
    ThreeRoomSet m_set{m_rooms};
    eRoomSet* const m_pSet = m_set.m_pSet;
};

TEST_F(RoomSetInWorldTest, AddingRelocatesEveryObjectAndRemovingHandsThemBack)
{
    eWorld& world = m_rooms.m_world;
    TestRoomGeom* pInA = m_rooms.MakeGeom({5, 5, 5}, 1.0f);
    TestRoomGeom* pFar = m_rooms.MakeGeom({500, 0, 0}, 1.0f);
    Owned<eVolume> pInB = MakeVolume({15, 5, 5});
    ASSERT_EQ(pInA->m_pRoom, nullptr);
    ASSERT_EQ(world.GetVolumeRing(), pInB.get());
    // Moved without being flagged: only a forced location sees it.
    pFar->m_localToWorld.position.x = 501.0f;

    m_pSet->AddToWorld(&world);
    EXPECT_EQ(world.GetRoomSetRing(), m_pSet);
    EXPECT_EQ(m_rooms.m_pA->GetWorld(), &world);
    EXPECT_EQ(m_rooms.m_pC->GetWorld(), &world) << "the child room comes with its parent";
    EXPECT_EQ(m_rooms.m_pA->GetRoomSet(), m_pSet);
    EXPECT_EQ(pInA->m_pRoom, m_rooms.m_pA);
    EXPECT_EQ(pInA->m_pNext, nullptr);
    EXPECT_EQ(pFar->m_pRoom, nullptr);
    EXPECT_EQ(pFar->m_locatedSphere.GetCenter().x, 501.0f);
    EXPECT_EQ(pInB->m_pRoom, m_rooms.m_pB);
    EXPECT_EQ(world.GetVolumeRing(), nullptr);
    EXPECT_EQ(world.GetRoomFromPos(nullptr, {15, 5, 5}), m_rooms.m_pB);
    EXPECT_EQ(world.GetRoomFromPos(nullptr, {3, 3, 3}), m_rooms.m_pC);
    EXPECT_EQ(world.GetRoomFromPos(nullptr, {30, 5, 5}), nullptr);

    m_pSet->RemoveFromWorld(&world);
    EXPECT_EQ(world.GetRoomSetRing(), nullptr);
    EXPECT_EQ(m_rooms.m_pA->GetWorld(), nullptr);
    EXPECT_EQ(pInA->m_pRoom, nullptr);
    EXPECT_NE(pInA->m_pNext, nullptr) << "back in the world's geometry ring";
    EXPECT_EQ(pInB->m_pRoom, nullptr);
    EXPECT_EQ(world.GetVolumeRing(), pInB.get());
    EXPECT_EQ(world.GetRoomFromPos(nullptr, {15, 5, 5}), nullptr);
}

// A room without an environment uses its set's, then the world's.
TEST_F(RoomSetInWorldTest, EnvironmentFallsBackToTheSet)
{
    cDynamicMemPool pool("RoomSetEnvironments", 64 * 1024, 0);
    Owned<TestFactory> pFactory(TestFactory::Create(&pool, {566}));
    eRoomEnvironment* pSetEnvironment = static_cast<eRoomEnvironment*>(
        pFactory->CreateObject(eRoomEnvironment::Type(), cGUID(0x5E7, 1), false, 0, true));
    ASSERT_NE(pSetEnvironment, nullptr);
    m_pSet->m_environment = cHandleT<eRoomEnvironment>(pSetEnvironment);
    m_pSet->AddToWorld(&m_rooms.m_world);
    EXPECT_EQ(m_rooms.m_pB->GetEnvironment(true), pSetEnvironment);
    EXPECT_EQ(m_rooms.m_pB->GetEnvironment(false), nullptr);
    m_pSet->RemoveFromWorld(&m_rooms.m_world);
}

} // namespace

namespace {

// A camera in no room culls the rooms whose boxes its frustum meets, through
// the room sets' trees: here from outside the rooms, looking at B.
TEST(RoomSetCull, ACameraWithoutARoomCullsByTheRoomTrees)
{
    ThreeRoomWorld rooms;
    ThreeRoomSet set(rooms);
    set.AddToWorld();
    TestRoomGeom* pInB = rooms.MakeGeom({15, 5, 5}, 1.0f);
    TestRoomGeom* pInA = rooms.MakeGeom({5, 5, 5}, 1.0f);
    ASSERT_EQ(pInB->m_pRoom, rooms.m_pB);
    rooms.PlaceCamera({15, 40, 5}, {0, -1, 0}, nullptr);
    // Looking down -y from y = 40 with a 90-degree view: A's box is in view
    // too, the space behind the camera is not.
    TestRoomGeom* pBehind = rooms.MakeGeom({15, 60, 5}, 1.0f);
    RoomCullLog().clear();
    eCameraBins bins(0x81, &rooms.m_world);
    eCamera const& camera = rooms.m_camera;
    rooms.m_world.Cull(camera, camera.m_worldFrustum, camera.m_cameraToWorld.position, &bins, 0, nullptr, 1.0f);
    EXPECT_EQ(RoomCullCount(pInB), 1);
    EXPECT_EQ(RoomCullCount(pInA), 1);
    EXPECT_EQ(RoomCullCount(pBehind), 0);
}

} // namespace
