// The sample game's door in process: the map loaded from the sample disc as
// the game loads it (its region sets streamed on the loader thread), started
// and run frame by frame. The walker waits, walks its path into South's
// trigger, whose "OnEnter" opens the closed door and plays the chime. The
// same map also shows the lamp's light, the puddle's splashes and the rain
// at work (the tests at the end).
#include "camera/gcCamera.h"
#include "camera/gcViewport.h"
#include "effects/eDynamicLight.h"
#include "effects/eParticleSystem.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcConfig.h"
#include "game/gcGameGlobals.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "game/gcRegion.h"
#include "platform/eAudio.h"
#include "platform/eSoundData.h"
#include "render/eCamera.h"
#include "script/gcStateMachine.h"
#include "script/gcTrigger.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "sample/SampleDoor.h"
#include "sample/SampleEffects.h"
#include "sample/SampleGame.h"
#include "sample/SampleWeather.h"
#include "sample/StartUpDisc.h"
#include "world/ePortal.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"
#include "world/eSky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace sample_game;

// One frame of the map's update, in ticks (1/600 s).
constexpr int kStep = 20;
constexpr int kFramesPerSecond = 600 / kStep;
// More frames than the walker needs to reach its path's end.
int const kEnoughFrames =
    static_cast<int>((kWaitSeconds + (kPathEnd.y - kPathStart.y) / kWalkerSpeed) * kFramesPerSecond) +
    2 * kFramesPerSecond;

class SampleDoorTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        // The disc is written before the game exists: its writer makes a
        // game of its own.
        ASSERT_TRUE(WriteStartUpDisc(m_disc.Path()));
        GameWithMaps::SetUp();
        // The system messages the walker's machine reacts to, as the
        // program's start-up makes them.
        ASSERT_NE(gcGameGlobals::New(&m_globalsPool, nullptr), nullptr);
        // As in the program, the globals own the game, so that the map's
        // references reach them.
        Game().SetOwner(gcGameGlobals::s_pInstance);
        ASSERT_TRUE(gcViewport::Initialize());
        // The channels the map's sounds play on.
        ASSERT_TRUE(eAudio::Initialize(0));
        m_savedStep = gcConfig::s_updateTimeScaled;
        gcConfig::s_updateTimeScaled = kStep;
        m_pMap = StartMap(kMap);
        ASSERT_NE(m_pMap, nullptr);
        gcRegion* const pSouth = m_pMap->FindLoadedRegion(kSouth);
        ASSERT_NE(pSouth, nullptr);
        m_pWalker = static_cast<gcEntity*>(pSouth->FindObject(gcEntity::Type(), kWalker, false));
        m_pTrigger = static_cast<gcTrigger*>(pSouth->FindObject(gcTrigger::Type(), kSouthTrigger, false));
        m_pDoor = static_cast<ePortal*>(m_pMap->FindObject(ePortal::Type(), kDoor, false));
        ASSERT_TRUE(m_pWalker && m_pTrigger && m_pDoor);
    }
    void TearDown() override
    {
        eAudio::StopAllSounds();
        gcConfig::s_updateTimeScaled = m_savedStep;
        m_pLoader->cThread::WaitForFinish();
        m_pLoader->PreLoad();
        m_pLoader->m_bRegionRequest = false;
        GameWithMaps::TearDown();
        delete gcGameGlobals::s_pInstance;
    }

    void Frames(int nFrames)
    {
        for (int i = 0; i < nFrames; ++i)
            m_pMap->Update(kStep);
    }
    mVec3 WalkerAt() const { return m_pWalker->GetModel().GetLocalToWorld().position; }
    // The frames until the door opens, at most nLimit (nLimit: not opened).
    int FramesUntilTheDoorOpens(int nLimit)
    {
        int nFrames = 0;
        for (; nFrames < nLimit && !m_pDoor->IsActive(); ++nFrames)
            Frames(1);
        return nFrames;
    }
    std::string WalkerState() const
    {
        auto const* pController = dcast<gcSimpleController const*>(m_pWalker->GetCurrentController());
        gcState const* pState = pController ? pController->m_stateInfos[0].m_currentState.GetSubObject(0) : nullptr;
        return pState ? pState->GetName() : "";
    }
    // The channels playing the map's chime.
    static int ChimesPlaying()
    {
        int nPlaying = 0;
        for (int i = 0; i < eAudio::s_nChannels; ++i) {
            eSoundData const* pSound = eAudio::s_channels[i].m_soundData.Get();
            nPlaying += pSound && std::string(pSound->GetName()) == "Chime" && eAudio::IsPlayingSound(i);
        }
        return nPlaying;
    }
    static bool InTrigger(mVec3 const& at)
    {
        for (int i = 0; i < 3; ++i)
            if (std::fabs(at[i] - kTriggerCentre[i]) > 0.5f * kTriggerSize[i])
                return false;
        return true;
    }

    gcEntity* RegionEntity(cGUIDT<gcRegion> const& region, cGUID const& guid) const
    {
        gcRegion* const pRegion = m_pMap->FindLoadedRegion(region);
        return pRegion ? static_cast<gcEntity*>(pRegion->FindObject(gcEntity::Type(), guid, false)) : nullptr;
    }
    static eCamera const& ViewCamera() { return gcViewport::Get(0)->m_camera.m_renderCamera; }

    cDynamicMemPool m_globalsPool{"Sample door globals", 0x10000, 0};
    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
    gcMap* m_pMap = nullptr;
    gcEntity* m_pWalker = nullptr;
    gcTrigger* m_pTrigger = nullptr;
    ePortal* m_pDoor = nullptr;
    cTimeValue m_savedStep = 0;
};

// The map starts with the door closed; the walker, a simple controller's
// entity running the walker's machine, waits at the path's start, then
// walks it at its clip's speed, straight along it, into the trigger: the
// door opens in the frame it enters the trigger, with the chime, and not
// before. It stops at the path's end, in the trigger.
TEST_F(SampleDoorTest, TheWalkerWalksItsPathIntoTheTriggerWhichOpensTheDoor)
{
    ASSERT_NE(dcast<gcSimpleController*>(m_pWalker->GetCurrentController()), nullptr);
    EXPECT_FALSE(m_pDoor->IsActive()) << "the map's start closes the door";
    EXPECT_EQ(WalkerState(), "Waiting");

    Frames(static_cast<int>(kWaitSeconds * kFramesPerSecond) - 1);
    EXPECT_LT(WalkerAt().Distance(kPathStart), 1e-4f) << "the walker waits at the path's start";
    Frames(2);
    EXPECT_EQ(WalkerState(), "Walking");

    // Half a second of walking, well before the trigger.
    Frames(kFramesPerSecond / 2);
    mVec3 const before = WalkerAt();
    Frames(kFramesPerSecond / 2);
    mVec3 const after = WalkerAt();
    EXPECT_TRUE(m_pTrigger->IsEnabled());
    EXPECT_NEAR(after.y - before.y, kWalkerSpeed / 2, 0.01f) << "half a second of the walking clip's root motion";
    EXPECT_NEAR(after.x, kPathStart.x, 1e-3f);
    EXPECT_NEAR(after.z, kPathStart.z, 1e-3f);
    EXPECT_FALSE(m_pDoor->IsActive());
    EXPECT_EQ(ChimesPlaying(), 0);

    mVec3 last = WalkerAt();
    int nFrames = 0;
    for (; nFrames < kEnoughFrames && !m_pDoor->IsActive(); ++nFrames) {
        last = WalkerAt();
        Frames(1);
    }
    ASSERT_TRUE(m_pDoor->IsActive()) << "the walker never opened the door";
    EXPECT_FALSE(InTrigger(last)) << "the door opened in the frame the walker entered the trigger";
    EXPECT_TRUE(InTrigger(WalkerAt()));
    EXPECT_EQ(ChimesPlaying(), 1) << "the door's sound";
    gcCamera& camera = gcViewport::Get(0)->m_camera;
    EXPECT_EQ(camera.GetTopState().m_nMode, gcCamera::ModeLookFromPointAtEntity) << "the door's view";

    Frames(kEnoughFrames - nFrames);
    EXPECT_EQ(WalkerState(), "Arrived");
    EXPECT_EQ(camera.GetTopState().m_nMode, gcCamera::ModeFollow);
    EXPECT_EQ(camera.GetTopState().m_follow.m_entity.Get(), gcPlayer::Get(0)->GetEntity().Get())
        << "the camera follows the character again";
    EXPECT_LT(WalkerAt().Distance(kPathEnd), 0.1f) << "within three frames' walk";
    mVec3 const stopped = WalkerAt();
    Frames(kFramesPerSecond);
    EXPECT_LT(WalkerAt().Distance(stopped), 1e-4f) << "the walker stands at the path's end";
    EXPECT_TRUE(m_pDoor->IsActive()) << "the door stays open";
    EXPECT_EQ(ChimesPlaying(), 0) << "the chime has ended";
}

// "OnEnter" runs once while the walker stays inside: a door closed again by
// hand stays closed. Once the walker leaves the trigger the door stays as it
// is; the walker entering again runs it again.
TEST_F(SampleDoorTest, TheTriggerOpensTheDoorOncePerEntry)
{
    ASSERT_LT(FramesUntilTheDoorOpens(kEnoughFrames), kEnoughFrames);
    m_pDoor->Activate(false);
    Frames(kEnoughFrames);
    EXPECT_FALSE(m_pDoor->IsActive()) << "the walker stayed inside: no second entry";

    m_pDoor->Activate(true);
    mOCS away = mOCS::Identity();
    away.position = kPathStart;
    m_pWalker->SnapTo(away, true);
    Frames(2);
    EXPECT_FALSE(InTrigger(WalkerAt()));
    EXPECT_TRUE(m_pDoor->IsActive()) << "leaving the trigger leaves the door open";

    m_pDoor->Activate(false);
    mOCS inside = mOCS::Identity();
    inside.position = kPathEnd;
    m_pWalker->SnapTo(inside, true);
    Frames(2);
    EXPECT_TRUE(m_pDoor->IsActive()) << "a new entry opens it again";
}

// The trigger reacts to the walker only: the character placed inside it
// opens nothing.
TEST_F(SampleDoorTest, TheCharacterInTheTriggerLeavesTheDoorClosed)
{
    gcRegion* const pNorth = m_pMap->FindLoadedRegion(kNorth);
    ASSERT_NE(pNorth, nullptr);
    auto* pCharacter = static_cast<gcEntity*>(pNorth->FindObject(gcEntity::Type(), kCharacter, false));
    ASSERT_NE(pCharacter, nullptr);
    // South's timer enables the trigger a second after the start.
    Frames(kFramesPerSecond + 2);
    ASSERT_TRUE(m_pTrigger->IsEnabled());
    mOCS inside = mOCS::Identity();
    inside.position = kTriggerCentre;
    inside.position.z = 0.0f;
    pCharacter->SnapTo(inside, true);
    Frames(5);
    EXPECT_TRUE(InTrigger(pCharacter->GetModel().GetLocalToWorld().position));
    EXPECT_FALSE(m_pDoor->IsActive());
    EXPECT_EQ(ChimesPlaying(), 0);
}

// The sample's weather and effects, what a frame cannot show: the lamp's
// light hangs from the lamp and is placed in North where it shines; the
// puddle's splashes stay over the puddle; the camera's weather is off in
// North and blends in when it cuts to South.

// The lamp carries its light from its first frame: attached to the lamp's
// model, in the world, placed in North's room kLampReach out from the wall,
// where its cube reaches the floor before the door.
TEST_F(SampleDoorTest, TheLampsLightHangsFromTheLampInNorth)
{
    gcEntity* const pLamp = RegionEntity(kNorth, kLampEntity);
    ASSERT_NE(pLamp, nullptr);
    Frames(2);
    ASSERT_EQ(pLamp->m_subGeoms.GetSize(), 1);
    auto const* pLight = dcast<eDynamicLight const*>(pLamp->m_subGeoms[0]);
    ASSERT_NE(pLight, nullptr);
    EXPECT_EQ(pLight->GetParent(), &pLamp->GetModel());
    EXPECT_EQ(pLight->m_pWorld, m_pMap->GetWorld());
    ASSERT_NE(pLight->m_pRoom, nullptr) << "placed in a room, so culled with it";
    EXPECT_STREQ(pLight->m_pRoom->GetName(), "North");
    mVec3 const at = pLight->GetLocalToWorld().position;
    EXPECT_NEAR(at.x, kLampPosition.x, 1e-4f);
    EXPECT_NEAR(at.y, kLampPosition.y + kLampReach, 1e-4f);
    EXPECT_NEAR(at.z, kLampPosition.z, 1e-4f);
    EXPECT_FLOAT_EQ(pLight->GetRadius(), kLampRadius);
    EXPECT_GT(kLampRadius, kLampPosition.z) << "the light's cube takes in the floor";
}

// The splashes start with South and keep up: after a second as many live
// as the rate keeps alive (within the rate's rounding), every one over the
// puddle and below the height a splash reaches.
TEST_F(SampleDoorTest, ThePuddlesSplashesRiseAndFallOverThePuddle)
{
    gcEntity* const pPuddle = RegionEntity(kSouth, kPuddleEntity);
    ASSERT_NE(pPuddle, nullptr);
    Frames(kFramesPerSecond);
    ASSERT_EQ(pPuddle->m_subGeoms.GetSize(), 1);
    auto const* pSplashes = dcast<eParticleSystem const*>(pPuddle->m_subGeoms[0]);
    ASSERT_NE(pSplashes, nullptr);
    ASSERT_NE(pSplashes->m_pRoom, nullptr);
    EXPECT_STREQ(pSplashes->m_pRoom->GetName(), "South");
    int const nLive = pSplashes->m_updateInfo.nLiveCount;
    // 0.3 s of splashes at kSplashesPerSecond.
    EXPECT_NEAR(nLive, 0.3f * kSplashesPerSecond, 3.0f);
    for (int i = 0; i < nLive; ++i) {
        mVec3 const& at = pSplashes->m_particles[i].position;
        SCOPED_TRACE(i);
        EXPECT_LE(std::fabs(at.x - kPuddlePosition.x), kPuddleSize.x / 2 + 0.3f);
        EXPECT_LE(std::fabs(at.y - kPuddlePosition.y), kPuddleSize.y / 2 + 0.3f);
        EXPECT_GT(at.z, -0.5f);
        EXPECT_LT(at.z, 0.6f);
    }
}

// In North the camera shows no weather and South's room is outdoors under
// its sky; when the rain timer cuts the camera to "RainView" in South the
// weather blends in over the environment's blend time.
TEST_F(SampleDoorTest, TheRainShowsOnlyOnceTheCameraIsInSouth)
{
    Frames(2);
    ASSERT_NE(ViewCamera().m_pRoom, nullptr);
    EXPECT_STREQ(ViewCamera().m_pRoom->GetName(), "North");
    EXPECT_EQ(ViewCamera().m_fWeatherScale, 0.0f);
    EXPECT_EQ(ViewCamera().m_pRoom->GetEnvironment(true), nullptr) << "North is indoors";

    Frames(kRainViewTicks / kStep);
    ASSERT_NE(ViewCamera().m_pRoom, nullptr);
    ASSERT_STREQ(ViewCamera().m_pRoom->GetName(), "South");
    eRoomEnvironment const* const pOutdoors = ViewCamera().m_pRoom->GetEnvironment(true);
    ASSERT_NE(pOutdoors, nullptr);
    EXPECT_TRUE(pOutdoors->m_bWeatherShown);
    ASSERT_NE(pOutdoors->m_sky.Get(), nullptr);
    ASSERT_EQ(pOutdoors->m_sky.Get()->m_layerInstances.GetSize(), 1);
    EXPECT_NE(pOutdoors->m_sky.Get()->m_layerInstances[0], nullptr);
    Frames(kWeatherBlendTicks / kStep + 2);
    EXPECT_FLOAT_EQ(ViewCamera().m_fWeatherScale, 1.0f);
}

} // namespace
