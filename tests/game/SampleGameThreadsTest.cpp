// The sample game in process: its map loaded from the sample disc as the
// game loads it, started, its timer driven and its region sets streamed on
// the loader thread; and the program's run of it on the host's own clock,
// its loader and mixer threads running beside the frames.
#include "camera/gcViewport.h"
#include "entity/controllers/gcBipedController.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "game/gcRegion.h"
#include "game/gcStaticInstance.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/dynamics/eBipedController.h"
#include "script/gcConstant.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/ProgramRun.h"
#include "sample/SampleGame.h"
#include "sample/StartUpDisc.h"
#include "world/ePortal.h"
#include "world/eRoom.h"
#include "world/eRoomSet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

namespace {

using namespace sample_game;

// The timer's step in the map frame: one frame of the engine's update.
constexpr int kStep = 20;

class SampleGameTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        // The disc is written before the game exists: its writer makes a
        // game of its own.
        ASSERT_TRUE(WriteStartUpDisc(m_disc.Path()));
        GameWithMaps::SetUp();
        // The views, whose cameras North's events move.
        ASSERT_TRUE(gcViewport::Initialize());
        m_pMap = StartMap(kMap);
        ASSERT_NE(m_pMap, nullptr);
    }
    void TearDown() override
    {
        m_pLoader->cThread::WaitForFinish();
        m_pLoader->PreLoad();
        m_pLoader->m_bRegionRequest = false;
        GameWithMaps::TearDown();
    }

    float Variable(cGUIDT<gcVariable> const& guid) const
    {
        auto const* pVariable = static_cast<gcVariable const*>(m_pMap->FindObject(gcVariable::Type(), guid, false));
        EXPECT_NE(pVariable, nullptr);
        return pVariable ? pVariable->GetValue() : -1.0f;
    }
    std::pair<cGUID, cGUID> Slots() const
    {
        cGUIDT<gcRegion> out[2];
        m_pMap->GetLoadedRegions(out);
        return {out[0], out[1]};
    }
    gcRegion* South() const { return m_pMap->FindLoadedRegion(kSouth); }
    gcTimer* Timer() const
    {
        return South() ? static_cast<gcTimer*>(South()->FindObject(gcTimer::Type(), kSouthTimer, false)) : nullptr;
    }
    gcTrigger* Trigger() const
    {
        return South() ? static_cast<gcTrigger*>(South()->FindObject(gcTrigger::Type(), kSouthTrigger, false))
                       : nullptr;
    }
    static void UpdateTimers(int nUpdates)
    {
        for (int i = 0; i < nUpdates; ++i)
            gcTimer::UpdateAll(kStep);
    }
    // Requests the set of group 0 as a script would, then runs the map's
    // two region handlers frame by frame until nothing is left to load.
    void StreamSet(int nSet)
    {
        ASSERT_TRUE(m_pMap->LoadRegionSetBackground(0, nSet, nullptr, nullptr, false));
        for (int i = 0; i < 100000 &&
             (m_pMap->m_nRegionsToLoad > 0 || m_pMap->m_nSlotsToFree > 0 ||
              (m_pMap->GetState() & gcMap::STATE_REGION_LOADING));
             ++i) {
            m_pMap->HandleSingleRegionLoading();
            m_pMap->HandleMultiRegionLoading(false, true);
            cThread::Yield();
        }
        EXPECT_FALSE(m_pMap->GetState() & (gcMap::STATE_REGION_LOADING | gcMap::STATE_REGIONS_REQUESTED));
    }

    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
    gcMap* m_pMap = nullptr;
};

// The start region set fills both slots; each region is in the world with
// its room and model, and counted itself once.
TEST_F(SampleGameTest, TheStartSetFillsBothSlotsAndEachRegionCountsItsArrival)
{
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{kNorth, kSouth}));
    EXPECT_EQ(Variable(kRegionsLoaded), 2.0f);
    EXPECT_EQ(Variable(kTimerDone), 0.0f);
    for (int nSlot = 0; nSlot < 2; ++nSlot) {
        SCOPED_TRACE(nSlot);
        gcRegion* pRegion = m_pMap->GetRegion(nSlot);
        ASSERT_NE(pRegion, nullptr);
        EXPECT_TRUE(pRegion->IsInWorld());
        int nStatics = 0;
        ForEachMember<gcStaticInstance>(*pRegion, [&](gcStaticInstance& instance) {
            ++nStatics;
            EXPECT_NE(instance.GetGeom(), nullptr) << "the model's template resolved in the map";
        });
        EXPECT_EQ(nStatics, 1);
    }
    ASSERT_NE(m_pMap->m_roomSet.Get(), nullptr);
    eRoomAABBTree const& rooms = m_pMap->m_roomSet.Get()->m_roomTree;
    ASSERT_EQ(rooms.GetNumRooms(), 2);
    for (int i = 0; i < rooms.GetNumRooms(); ++i) {
        eRoom const* pRoom = rooms.GetRoom(i).Get();
        ASSERT_NE(pRoom, nullptr);
        EXPECT_EQ(pRoom->GetWorld(), m_pMap->GetWorld());
        EXPECT_NE(pRoom->m_pRoomInstance, nullptr) << pRoom->GetName();
    }
    ASSERT_NE(Timer(), nullptr);
    EXPECT_TRUE(Timer()->IsRunning());
    ASSERT_NE(Trigger(), nullptr);
    EXPECT_TRUE(Trigger()->IsEnabled());
}

// North's arrival activates the character and gives it to player 0: its
// current controller is the player's biped, which holds the model's
// character controller, and the model's collider is the mesh's capsule.
TEST_F(SampleGameTest, PlayerZeroIsGivenTheCharacterOnItsCapsule)
{
    gcRegion* const pNorth = m_pMap->FindLoadedRegion(kNorth);
    ASSERT_NE(pNorth, nullptr);
    auto* pCharacter = static_cast<gcEntity*>(pNorth->FindObject(gcEntity::Type(), kCharacter, false));
    ASSERT_NE(pCharacter, nullptr);
    EXPECT_EQ(gcPlayer::Get(0)->GetEntity().Get(), pCharacter);
    auto* pController = dcast<gcPCBipedController*>(pCharacter->GetCurrentController());
    ASSERT_NE(pController, nullptr);
    eDynamicModel& model = pCharacter->GetModel();
    ASSERT_NE(dcast<eBipedController*>(model.GetCurrentPhysicsController()), nullptr);
    EXPECT_EQ(pController->GetBipedPhysicsController(), model.GetCurrentPhysicsController());
    ASSERT_EQ(model.m_colliders.GetSize(), 1);
    auto const* pCapsule = dcast<eCapsuleShape const*>(model.m_colliders[0].m_pShape);
    ASSERT_NE(pCapsule, nullptr);
    EXPECT_EQ(pCapsule->m_fCapsuleRadius, 0.3f);
    EXPECT_EQ(pCapsule->m_fHalfLength, 0.6f);
    EXPECT_NEAR(pCapsule->m_localFrame.position.z, 0.9f, 1e-6f) << "the capsule stands on the character's feet";
}

// Viewport 0's camera looks at the character from the camera point when
// North loads; the follow timer completes past its one frame of ticks, on
// the timers' second update (the first may fall in the frame of the load,
// before the camera took the look's orientation), and the camera follows
// the character from then on, blending in from the look.
TEST_F(SampleGameTest, TheCameraFollowsTheCharacterAFrameAfterTheLook)
{
    gcCamera& camera = gcViewport::Get(0)->m_camera;
    gcRegion* const pNorth = m_pMap->FindLoadedRegion(kNorth);
    ASSERT_NE(pNorth, nullptr);
    gcEntity* const pCharacter = static_cast<gcEntity*>(pNorth->FindObject(gcEntity::Type(), kCharacter, false));
    ASSERT_NE(pCharacter, nullptr);
    EXPECT_EQ(camera.GetTopState().m_nMode, gcCamera::ModeLookFromPointAtEntity);
    UpdateTimers(1);
    EXPECT_EQ(camera.GetTopState().m_nMode, gcCamera::ModeLookFromPointAtEntity);
    UpdateTimers(1);
    gcCamera::gcState const& top = camera.GetTopState();
    EXPECT_EQ(top.m_nMode, gcCamera::ModeFollow);
    EXPECT_EQ(top.m_follow.m_entity.Get(), pCharacter);
    EXPECT_GT(top.m_blendTime.m_nTicks, 0) << "the follow blends in from the look";
}

// The portal is named from inside the rooms' files, which the map's file
// names: it loads from its own file all the same, and both rooms lead
// through it to each other.
TEST_F(SampleGameTest, BothRoomsShareTheLoadedPortalBetweenThem)
{
    ASSERT_NE(m_pMap->m_roomSet.Get(), nullptr);
    eRoomAABBTree const& rooms = m_pMap->m_roomSet.Get()->m_roomTree;
    ASSERT_EQ(rooms.GetNumRooms(), 2);
    eRoom const* pRooms[2] = {rooms.GetRoom(0).Get(), rooms.GetRoom(1).Get()};
    ASSERT_TRUE(pRooms[0] && pRooms[1]);
    for (eRoom const* pRoom : pRooms) {
        SCOPED_TRACE(pRoom->GetName());
        ASSERT_EQ(pRoom->m_portals.GetSize(), 1);
        ePortal const* pPortal = pRoom->m_portals[0].Get();
        ASSERT_NE(pPortal, nullptr);
        EXPECT_EQ(pPortal->GetFlags() & cObject::FLAG_NOT_LOADED, 0);
        EXPECT_EQ(pPortal, pRooms[0]->m_portals[0].Get());
        std::pair<eRoom const*, eRoom const*> const sides{pPortal->m_side0Room.Get(), pPortal->m_side1Room.Get()};
        EXPECT_TRUE(sides == std::pair(pRooms[0], pRooms[1]) || sides == std::pair(pRooms[1], pRooms[0]));
    }
}

// The timer's duration reached does not complete it; the next update does,
// and its event sets "TimerDone".
TEST_F(SampleGameTest, TheTimerCompletesOnlyPastItsDuration)
{
    static_assert(kTimerTicks % kStep == 0);
    UpdateTimers(kTimerTicks / kStep);
    EXPECT_EQ(Variable(kTimerDone), 0.0f);
    EXPECT_TRUE(Timer()->IsRunning());
    UpdateTimers(1);
    EXPECT_EQ(Variable(kTimerDone), 1.0f);
    EXPECT_FALSE(Timer()->IsRunning());
}

// Set 1 takes South out, set 0 brings it back as it left: the trigger
// still enabled and the timer not started again; North stays where it was.
TEST_F(SampleGameTest, SouthLeavesAndComesBackAsItLeft)
{
    UpdateTimers(kTimerTicks / kStep + 1);
    gcRegion* const pNorth = m_pMap->FindLoadedRegion(kNorth);
    ASSERT_NE(pNorth, nullptr);

    StreamSet(1);
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{kNorth, {}}));
    EXPECT_EQ(m_pMap->FindLoadedRegion(kNorth), pNorth);
    EXPECT_EQ(Variable(kRegionsLoaded), 2.0f);

    StreamSet(0);
    EXPECT_EQ(Slots(), (std::pair<cGUID, cGUID>{kNorth, kSouth}));
    EXPECT_EQ(m_pMap->FindLoadedRegion(kNorth), pNorth);
    EXPECT_TRUE(pNorth->IsInWorld());
    ASSERT_NE(South(), nullptr);
    EXPECT_TRUE(South()->IsInWorld());
    EXPECT_EQ(Variable(kRegionsLoaded), 3.0f);
    EXPECT_EQ(Variable(kTimerDone), 1.0f);
    ASSERT_NE(Trigger(), nullptr);
    EXPECT_TRUE(Trigger()->IsEnabled());
    ASSERT_NE(Timer(), nullptr);
    EXPECT_FALSE(Timer()->IsRunning());
    UpdateTimers(kTimerTicks / kStep + 1);
    EXPECT_FALSE(Timer()->IsRunning());
}

// Without the deterministic mode the run paces itself by the host's clock
// and its loader and mixer run on their own threads: it still ends at the
// frame limit with status 0 (what it shows is not pinned: the loading frames
// follow the loader's speed).
TEST(SampleGameRunTest, ARunOnTheHostsClockEndsAtTheFrameLimit)
{
    TempDir temp;
    std::filesystem::path const disc = temp.Path() / "disc";
    ASSERT_TRUE(WriteStartUpDisc(disc));
    std::ofstream(temp.Path() / "input.txt") << kInputScript;
    ProgramRun const run =
        RunProgram(temp,
                   "--disc='" + disc.string() + "' --storage='" + (temp.Path() / "storage").string() + "' --input='" +
                       (temp.Path() / "input.txt").string() + "' --vi-frames=" + std::to_string(kRunFrames) +
                       " --ax-wav='" + (temp.Path() / "run.wav").string() + "'");
    EXPECT_EQ(run.nStatus, 0) << run.err;
}

} // namespace
