/*
 * Checks how a volume (sphere, box or gate) sorts one movement step into three lists: entered,
 * inside and left. The first tests ask a volume directly, with no world behind it. The file tests
 * compare written bytes with a hand-built block and check that a refused block leaves the defaults
 * alone, and the copy test shows which state stays behind. The last group places volumes in a
 * three-room world, where setting FLAG_IN_WORLD links a volume to a room or to the world's ring
 * and QueryVolumes has to find it either way.
 */
#include "world/eVolume.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "tests/fixtures/ThreeRoomSet.h"
#include "world/eRoomLink.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

// A volume of a shape at a position, owned by the test.
Owned<eVolume> MakeVolume(int nShape, mVec3 const& position, float fRadius, mVec3 const& size)
{
    // The constructor leaves the world null, the axes unrotated and the type mask 0, so the volume
    // is linked nowhere until a test sets more.
    Owned<eVolume> pVolume(new (TestRecordPool()) eVolume(nullptr));
    pVolume->m_nShape = nShape;
    pVolume->m_localToWorld.position = position;
    pVolume->m_fRadius = fRadius;
    pVolume->m_size = size;
    return pVolume;
}

// The lists a volume joins for one step: "E" entered, "I" inside, "L" left.
std::string Lists(eVolume const& volume, mVec3 const& from, mVec3 const& to, uint32_t nFlags = 0)
{
    eVolumeQuery query;
    query.SetStep(from, to);
    query.m_nFlags = nFlags;
    volume.QueryVolumeType(&query);
    std::string lists;
    lists += query.m_nEntered ? "E" : "";
    lists += query.m_nInside ? "I" : "";
    lists += query.m_nLeft ? "L" : "";
    // One volume asked once should add at most one entry to each of the three lists. The letters
    // hide the counts, so the sum is checked here.
    EXPECT_LE(query.m_nEntered + query.m_nInside + query.m_nLeft, 3);
    return lists;
}

// One row of a table: a step, the query flags it runs with and the letters Lists should give, in
// the order E, I, L.
struct Step {
    char const* m_pName;
    mVec3 m_from;
    mVec3 m_to;
    uint32_t m_nFlags;
    char const* m_pLists;
};

void ExpectSteps(eVolume const& volume, std::initializer_list<Step> steps)
{
    for (Step const& step : steps) {
        // Names the failing row, since the expectation below is one line shared by every table.
        SCOPED_TRACE(step.m_pName);
        EXPECT_EQ(Lists(volume, step.m_from, step.m_to, step.m_nFlags), step.m_pLists);
    }
}

TEST(Volume, ConstructionAndRegistration)
{
    eVolume volume(nullptr);
    EXPECT_EQ(volume.m_nShape, eVolume::SHAPE_GATE);
    // Half the diagonal of the default 1 by 1 gate: sqrt(0.5 * 0.5 + 0.5 * 0.5) is about 0.7071,
    // so the radius just encloses the rectangle.
    EXPECT_EQ(volume.m_fRadius, 0.7071f);
    EXPECT_EQ(volume.m_size.x, 1.0f);
    EXPECT_EQ(volume.m_size.y, 1.0f);
    EXPECT_EQ(volume.m_size.z, 0.0f);
    EXPECT_EQ(volume.m_nVolumeFlags, 0);
    EXPECT_EQ(volume.m_nTypeMask, 0);
    EXPECT_EQ(volume.m_pWorld, nullptr);
    EXPECT_EQ(volume.m_localToWorld.up.z, 1.0f);
    cType const* pType = eVolume::Type();
    EXPECT_EQ(pType->GetTypeId(), 56u);
    EXPECT_EQ(pType->GetParentType(), cBase::Type());
    EXPECT_NE(pType->GetNewFunc(), nullptr);
    cBase* pMade = pType->GetNewFunc()(TestRecordPool(), nullptr);
    EXPECT_TRUE(pMade && pMade->IsExactlyA(pType));
    delete pMade;
}

TEST(Volume, SphereSteps)
{
    // The sphere covers x from 9 to 11, and its surface counts as inside: a step ending at x = 9
    // enters. A step with both ends outside still reports EL if it cuts the sphere. The flags
    // matter where both ends are inside: 1 adds the entered list, 2 replaces inside with left, and
    // 3 gives entered and left without inside.
    Owned<eVolume> const pSphere = MakeVolume(eVolume::SHAPE_SPHERE, mVec3(10, 0, 0), 1.0f, mVec3(1, 1, 1));
    ExpectSteps(*pSphere,
                {
                    {"in", {5, 0, 0}, {10, 0.5f, 0}, 0, "E"},
                    {"onto the surface", {5, 0, 0}, {9, 0, 0}, 0, "E"},
                    {"out", {10, 0, 0}, {15, 0, 0}, 0, "L"},
                    {"stays", {10, 0, 0}, {10.5f, 0, 0}, 0, "I"},
                    {"jumps through", {5, 0, 0}, {15, 0, 0}, 0, "EL"},
                    {"passes beside", {5, 2, 0}, {15, 2, 0}, 0, ""},
                    {"stops short", {5, 0, 0}, {8.5f, 0, 0}, 0, ""},
                    {"stays, also entered", {10, 0, 0}, {10.5f, 0, 0}, 1, "EI"},
                    {"stays, as left", {10, 0, 0}, {10.5f, 0, 0}, 2, "L"},
                    {"stays, entered and left", {10, 0, 0}, {10.5f, 0, 0}, 3, "EL"},
                    {"in, flags do not matter", {5, 0, 0}, {10, 0, 0}, 3, "E"},
                });
}

TEST(Volume, BoxStepsInItsOwnFrame)
{
    // Size (2, 4, 6) at (0, 0, 10), turned a quarter about Z: local X runs
    // along world Y, local Y along world -X.
    Owned<eVolume> const pBox = MakeVolume(eVolume::SHAPE_BOX, mVec3(0, 0, 10), 5.0f, mVec3(2, 4, 6));
    // With these axes the half-sizes (1, 2, 3) reach world y from -1 to 1, world x from -2 to 2
    // and z from 7 to 13. So (-1.5, 0, 10) is inside at local y = 1.5, while (0, 1.5, 10) is
    // outside at local x = 1.5. Without the turn those two results would swap.
    pBox->m_localToWorld.right.Set(0, 1, 0);
    pBox->m_localToWorld.forward.Set(-1, 0, 0);
    ExpectSteps(*pBox,
                {
                    {"in along world X", {-5, 0, 10}, {-1.5f, 0, 10}, 0, "E"},
                    {"ends on the face (local y = 2)", {-5, 0, 10}, {-2, 0, 10}, 0, "E"},
                    {"beyond the local X half-size", {0, 5, 10}, {0, 1.5f, 10}, 0, ""},
                    {"out through the top", {0, 0, 10}, {0, 0, 14}, 0, "L"},
                    {"through it", {-5, 0, 10}, {5, 0, 10}, 0, "EL"},
                    {"above it", {-5, 0, 13.5f}, {5, 0, 13.5f}, 0, ""},
                    {"no step outside", {-5, 0, 10}, {-5, 0, 10}, 0, ""},
                });
}

// A gate 4 wide (local X) and 2 deep (local Z) in the plane y = 0, its back
// (y <= 0) being inside.
TEST(Volume, GateCrossings)
{
    // The gate's plane is world y = 10, with x from -2 to 2 and z from -1 to 1, edges included.
    // Ending on the plane counts as behind it, hence E. The inside list needs more than both ends
    // behind: the step's line, extended, must meet the rectangle. Going from y = 9 to 8 at x = 0
    // does, but a step parallel to the plane never meets it and gives nothing.
    Owned<eVolume> const pGate = MakeVolume(eVolume::SHAPE_GATE, mVec3(0, 10, 0), 3.0f, mVec3(4, 2, 0));
    ExpectSteps(*pGate,
                {
                    {"crossed forwards", {0, 11, 0}, {0, 9, 0}, 0, "E"},
                    {"crossed back", {0, 9, 0}, {0, 11, 0}, 0, "L"},
                    {"onto the plane", {1, 11, 0.5f}, {1, 10, 0.5f}, 0, "E"},
                    {"on the rectangle's edge", {2, 11, 1}, {2, 9, 1}, 0, "E"},
                    {"beside the rectangle", {3, 11, 0}, {3, 9, 0}, 0, ""},
                    {"above the rectangle", {0, 11, 1.5f}, {0, 9, 1.5f}, 0, ""},
                    {"parallel to the plane", {0, 9, 0}, {1, 9, 0}, 0, ""},
                    {"behind, its line through the rectangle", {0, 9, 0}, {0, 8, 0}, 0, "I"},
                    {"in front, short of the plane", {0, 12, 0}, {0, 11, 0}, 0, ""},
                });
}

TEST(Volume, UnknownShapeReportsNothing)
{
    // Radius and size would cover both steps, so the shape number alone keeps this volume out of
    // the lists.
    Owned<eVolume> const pOdd = MakeVolume(7, mVec3(0, 0, 0), 3.0f, mVec3(4, 4, 4));
    ExpectSteps(*pOdd, {{"through", {-5, 0, 0}, {5, 0, 0}, 0, ""}, {"inside", {0, 0, 0}, {0.1f, 0, 0}, 0, ""}});
}

// The 33rd volume of a list is dropped; the other lists go on filling.
TEST(Volume, AListHoldsThirtyTwo)
{
    std::vector<Owned<eVolume>> spheres;
    for (int i = 0; i < 40; ++i)
        spheres.push_back(MakeVolume(eVolume::SHAPE_SPHERE, mVec3(0, 0, 0), 1.0f, mVec3(1, 1, 1)));
    // Reaches from x = -5 to 15, so the step from 5 to 0.5 starts and ends in it. It is asked
    // last, when the entered list is already full, to show that the overflow does not block the
    // inside list.
    Owned<eVolume> const pInside = MakeVolume(eVolume::SHAPE_SPHERE, mVec3(5, 0, 0), 10.0f, mVec3(1, 1, 1));
    eVolumeQuery query;
    query.SetStep(mVec3(5, 0, 0), mVec3(0.5f, 0, 0));
    for (Owned<eVolume> const& pSphere : spheres)
        pSphere->QueryVolumeType(&query);
    pInside->QueryVolumeType(&query);
    EXPECT_EQ(query.m_nEntered, 32);
    // Slot 31 is the last one and holds the 32nd sphere asked: the list keeps query order and
    // drops the latecomers, not the earlier entries.
    EXPECT_EQ(query.m_pEntered[31], spheres[31].get());
    EXPECT_EQ(query.m_nInside, 1);
    EXPECT_EQ(query.m_pInside[0], pInside.get());
    EXPECT_EQ(query.m_nLeft, 0);
}

TEST(VolumeQuery, SetStepGivesTheRayAndTheSphere)
{
    eVolumeQuery query;
    query.SetStep(mVec3(1, 2, 3), mVec3(1, 6, 3));
    // The step runs 4 units along +Y. The sphere is centred on its midpoint, y = (2 + 6) / 2 = 4,
    // with half its length as radius, so it just encloses the step.
    EXPECT_EQ(query.m_ray.length, 4.0f);
    EXPECT_EQ(query.m_ray.dir.y, 1.0f);
    EXPECT_EQ(query.m_sphere.GetCenter().y, 4.0f);
    EXPECT_EQ(query.m_sphere.GetRadius(), 2.0f);
}

class VolumeFileTest : public testing::Test {
protected:
    TestDisc m_disc;
};

TEST_F(VolumeFileTest, BlockLayout)
{
    Owned<eVolume> const pVolume = MakeVolume(eVolume::SHAPE_BOX, mVec3(4, 5, 6), 2.5f, mVec3(1, 2, 3));
    eVolume& volume = *pVolume;
    // A turned frame makes right and forward differ from the defaults, so axes stored in the wrong
    // order would show in the bytes.
    volume.m_localToWorld.right.Set(0, 1, 0);
    volume.m_localToWorld.forward.Set(-1, 0, 0);
    volume.m_nTypeMask = 0x3;
    BigEndianBytes expected;
    // The 17 words are the shape, the radius and the fifteen floats below: size, position, then
    // the right, forward and up axes.
    expected.FileHeader().BlockBegin(8 + 12 + 17 * 4, 1).U32(1).U32(std::bit_cast<uint32_t>(2.5f));
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        expected.U32(std::bit_cast<uint32_t>(f));
    expected.BlockEnd();
    {
        cFile file;
        ASSERT_TRUE(file.Create("v.bin"));
        volume.Write(file);
        file.Close(false);
    }
    std::vector<uint8_t> const bytes = m_disc.GetFile("v.bin");
    ASSERT_GE(bytes.size(), expected.Size());
    // Compares just the leading bytes, as the file may go on after the block. The size check above
    // keeps the end iterator in range.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());

    // Reads the hand-built bytes and not the output of Write, so matching mistakes in Write and
    // Read cannot cancel out. The trailer goes on a copy, which leaves expected as it was.
    m_disc.PutFile("again.bin", BigEndianBytes(expected).FileTrailer());
    cFile file;
    ASSERT_TRUE(file.Open("again.bin"));
    eVolume read(nullptr);
    EXPECT_TRUE(read.Read(file, nullptr));
    file.Close(false);
    EXPECT_EQ(read.m_nShape, eVolume::SHAPE_BOX);
    EXPECT_EQ(read.m_fRadius, 2.5f);
    EXPECT_EQ(read.m_size.z, 3.0f);
    EXPECT_EQ(read.m_localToWorld.position.y, 5.0f);
    EXPECT_EQ(read.m_localToWorld.forward.x, -1.0f);
    EXPECT_EQ(read.m_nTypeMask, 0) << "not stored";
}

// Another version, or a block too short for its fields, leaves the volume
// as it was and the file after the block.
TEST_F(VolumeFileTest, RefusedBlocksChangeNothing)
{
    struct Case {
        char const* m_pName;
        uint32_t m_nVersion;
        // Counts the floats after the shape word; a complete block has 16, the radius and fifteen
        // more. The short case has 9, so its fields stop at 4 + 36 = 40 bytes where 68 are needed.
        int m_nFloats;
        bool m_bFileFails;
    };
    for (Case c : {Case{"version 2", 2, 16, false}, Case{"version 0", 0, 16, false}, Case{"short", 1, 9, true}}) {
        SCOPED_TRACE(c.m_pName);
        uint32_t const nEnd = 8 + 12 + 4 + 4 * static_cast<uint32_t>(c.m_nFloats);
        BigEndianBytes bytes;
        bytes.FileHeader().BlockBegin(nEnd, c.m_nVersion).U32(0);
        // 9.0 differs from the defaults checked below, so a field taken from a refused block would
        // be noticed.
        for (int i = 0; i < c.m_nFloats; ++i)
            bytes.U32(std::bit_cast<uint32_t>(9.0f));
        // The second block is a marker. It can be read only if Read has moved past the refused
        // one, whatever part of it was consumed.
        bytes.BlockEnd().BlockBegin(nEnd + 4 + 12, 9).BlockEnd().FileTrailer();
        m_disc.PutFile("bad.bin", bytes);
        cFile file;
        ASSERT_TRUE(file.Open("bad.bin"));
        eVolume volume(nullptr);
        EXPECT_FALSE(volume.Read(file, nullptr));
        EXPECT_EQ(volume.m_fRadius, 0.7071f);
        EXPECT_EQ(volume.m_nShape, eVolume::SHAPE_GATE);
        EXPECT_EQ(volume.m_localToWorld.position.x, 0.0f);
        // A wrong version is refused without marking the file as failed, whereas running out of
        // data does mark it. The marker must be readable in both cases.
        EXPECT_EQ(file.HasFailed(), c.m_bFileFails);
        ExpectMarkerBlock(file);
        file.Close(false);
    }
}

TEST(VolumeCopy, TakesTheSettingsAndKeepsItsOwnPlace)
{
    Owned<eVolume> const pSource = MakeVolume(eVolume::SHAPE_SPHERE, mVec3(1, 2, 3), 4.0f, mVec3(5, 6, 7));
    eVolume& source = *pSource;
    TestRecord filter;
    source.m_pOwnerFilter = &filter;
    source.m_nTypeMask = 0x5;
    // 0x80 is there as a bit besides FLAG_IN_WORLD: the copy must keep it and drop FLAG_IN_WORLD,
    // because the copy has no world and no links.
    source.m_nVolumeFlags = eVolume::FLAG_IN_WORLD | 0x80;
    source.m_nQueryMark = 77;
    // Stand-ins for a placed volume's links; never followed here.
    source.m_pWorld = reinterpret_cast<eWorld*>(&filter);
    source.m_pNext = source.m_pPrev = &source;

    cBase* pCopy = source.Copy(TestRecordPool(), nullptr);
    ASSERT_NE(pCopy, nullptr);
    eVolume* pVolume = dcast<eVolume*>(pCopy);
    ASSERT_NE(pVolume, nullptr);
    EXPECT_EQ(pVolume->m_nShape, eVolume::SHAPE_SPHERE);
    EXPECT_EQ(pVolume->m_fRadius, 4.0f);
    EXPECT_EQ(pVolume->m_size.y, 6.0f);
    EXPECT_EQ(pVolume->m_localToWorld.position.z, 3.0f);
    EXPECT_EQ(pVolume->m_pOwnerFilter, &filter);
    EXPECT_EQ(pVolume->m_nTypeMask, 0x5);
    EXPECT_EQ(pVolume->m_nVolumeFlags, 0x80);
    EXPECT_EQ(pVolume->m_pWorld, nullptr);
    EXPECT_EQ(pVolume->m_pNext, nullptr);
    EXPECT_EQ(pVolume->m_nQueryMark, 0u);
    delete pVolume;
    // Destroying a volume unlinks it from its world, and these pointers lead to no real world or
    // ring. They must be null before pSource goes out of scope.
    source.m_pWorld = nullptr;
    source.m_pNext = source.m_pPrev = nullptr;
}

} // namespace

namespace {

// Volumes placed in the three-room world (A [0,10]^3 with its child C,
// B beside A in x 10 to 20), its rooms entered through a room set.
class VolumeInWorldTest : public testing::Test {
protected:
    void SetUp() override { m_set.AddToWorld(); }
    Owned<eVolume> Place(int nShape, mVec3 const& p, float fRadius, mVec3 const& size, uint8_t nTypeMask = 1)
    {
        Owned<eVolume> pVolume = MakeVolume(nShape, p, fRadius, size);
        pVolume->m_nTypeMask = nTypeMask;
        // World and type mask come first, because switching FLAG_IN_WORLD on is what links the
        // volume, using the position MakeVolume gave it.
        pVolume->m_pWorld = &m_rooms.m_world;
        pVolume->SetVolumeFlagsOnOff(eVolume::FLAG_IN_WORLD, 0);
        return pVolume;
    }
    // The lists the world's query gives for a step, as in Lists.
    std::string Query(mVec3 const& from, mVec3 const& to, cBase const* pQuerier = nullptr)
    {
        eVolumeQuery query;
        query.SetStep(from, to);
        query.m_nTypeMask = 1;
        m_rooms.m_world.QueryVolumes(&query, pQuerier);
        // Kept so that a test can check which volumes were listed, not just how many.
        m_last = query;
        std::string lists;
        // Writes one letter per entry, unlike Lists, so a volume reported twice for one step would
        // show as EE.
        lists += std::string(static_cast<size_t>(query.m_nEntered), 'E');
        lists += std::string(static_cast<size_t>(query.m_nInside), 'I');
        lists += std::string(static_cast<size_t>(query.m_nLeft), 'L');
        return lists;
    }

    ThreeRoomWorld m_rooms;
    // Built from m_rooms, so it has to be declared after it: members are constructed in
    // declaration order and destroyed in reverse.
    ThreeRoomSet m_set{m_rooms};
    eVolumeQuery m_last;
};

TEST_F(VolumeInWorldTest, SwitchingMovingAndDestroyingRelinks)
{
    // The link pool is shared, so the test compares against this starting count and assumes no
    // fixed number.
    int const nFree = eRoomVolumeLinkMgr::Get().CountFree();
    Owned<eVolume> pVolume = Place(eVolume::SHAPE_SPHERE, {15, 5, 5}, 1.0f, {1, 1, 1});
    EXPECT_EQ(pVolume->m_pRoom, m_rooms.m_pB);
    // The sphere spans x from 14 to 16, wholly within room B, and so takes a single link.
    EXPECT_EQ(eRoomVolumeLinkMgr::Get().CountFree(), nFree - 1);

    // Moved out of every room: the world's ring, every move at once.
    mOCS frame = mOCS::Identity();
    frame.position.Set(50, 5, 5);
    pVolume->SetLocalToWorld(frame);
    EXPECT_EQ(pVolume->m_pRoom, nullptr);
    EXPECT_EQ(m_rooms.m_world.GetVolumeRing(), pVolume.get());
    EXPECT_EQ(eRoomVolumeLinkMgr::Get().CountFree(), nFree);

    // Switched off and on again: out of the ring, then back.
    pVolume->SetVolumeFlagsOnOff(0, eVolume::FLAG_IN_WORLD);
    EXPECT_EQ(m_rooms.m_world.GetVolumeRing(), nullptr);
    frame.position.Set(5, 5, 8);
    // While switched off, the move just stores the frame. Switching on afterwards links by the new
    // position, which lies in room A.
    pVolume->SetLocalToWorld(frame);
    EXPECT_EQ(pVolume->m_pRoom, nullptr) << "switched off: not linked";
    pVolume->SetVolumeFlagsOnOff(eVolume::FLAG_IN_WORLD, 0);
    EXPECT_EQ(pVolume->m_pRoom, m_rooms.m_pA);

    // Destroyed while linked: its links go back to the pool.
    pVolume.reset();
    EXPECT_EQ(eRoomVolumeLinkMgr::Get().CountFree(), nFree);
    // The same check for a volume that sits in the world's ring and holds no room link:
    // destruction must take it out of the ring.
    Owned<eVolume> pOutside = Place(eVolume::SHAPE_SPHERE, {50, 5, 5}, 1.0f, {1, 1, 1});
    pOutside.reset();
    EXPECT_EQ(m_rooms.m_world.GetVolumeRing(), nullptr);
}

// Through the world: a sphere jumped over in one step is entered and left;
// a volume for another querier, of another type or without a radius is
// never reported.
TEST_F(VolumeInWorldTest, QueriesFindLinkedAndUnlinkedVolumes)
{
    // Spans x from 14.5 to 15.5, so the steps from 12 to 18 have both ends outside and can find it
    // only by their path.
    Owned<eVolume> pSmall = Place(eVolume::SHAPE_SPHERE, {15, 5, 5}, 0.5f, {1, 1, 1});
    Owned<eVolume> pOutside = Place(eVolume::SHAPE_SPHERE, {50, 5, 5}, 1.0f, {1, 1, 1});
    ASSERT_EQ(pSmall->m_pRoom, m_rooms.m_pB);
    ASSERT_EQ(pOutside->m_pRoom, nullptr);
    EXPECT_EQ(Query({12, 5, 5}, {18, 5, 5}), "EL");
    EXPECT_EQ(m_last.m_pEntered[0], pSmall.get());
    // This step touches no room, so the volume has to come from the world's ring.
    EXPECT_EQ(Query({45, 5, 5}, {50, 5, 5}), "E");
    EXPECT_EQ(m_last.m_pEntered[0], pOutside.get());

    TestRecord querier, other;
    // A volume with an owner filter answers that querier alone; with a null filter it answered the
    // query above, which named no querier.
    pSmall->m_pOwnerFilter = &other;
    EXPECT_EQ(Query({12, 5, 5}, {18, 5, 5}, &querier), "");
    EXPECT_EQ(Query({12, 5, 5}, {18, 5, 5}, &other), "EL");
    pSmall->m_pOwnerFilter = nullptr;
    pSmall->m_nTypeMask = 2;
    EXPECT_EQ(Query({12, 5, 5}, {18, 5, 5}), "");
    pSmall->m_nTypeMask = 1;
    // The step stands exactly on the centre, at distance 0, and the volume still must not be
    // reported.
    pSmall->m_fRadius = 0.0f;
    EXPECT_EQ(Query({15, 5, 5}, {15, 5, 5}), "");
}

// A gate across room B, crossed both ways and passed beside.
TEST_F(VolumeInWorldTest, AGateCrossedBothWays)
{
    Owned<eVolume> pGate = Place(eVolume::SHAPE_GATE, {15, 5, 5}, 3.0f, {4, 2, 0});
    EXPECT_EQ(Query({15, 6, 5}, {15, 4, 5}), "E");
    EXPECT_EQ(Query({15, 4, 5}, {15, 6, 5}), "L");
    EXPECT_EQ(Query({15, 4, 5}, {15, 3, 5}), "I");
    // x = 17.5 is 2.5 from the centre: within the radius of 3 but past the half-width of 2, so the
    // rectangle decides and not the radius.
    EXPECT_EQ(Query({17.5f, 6, 5}, {17.5f, 4, 5}), "");
}

} // namespace
