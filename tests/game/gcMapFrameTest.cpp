// The map's frame: the order of one frame's update, what a pausing dialog
// and the camera pause mode hold, the end of a paused map, the flush of the
// network game's connections, the skip of a full-screen streamed cinematic
// and the start events of a fresh and of a restored map.
#include "camera/gcCamera.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "camera/gcStreamedCinematicConfig.h"
#include "core/cCommandLine.h"
#include "camera/gcViewport.h"
#include "core/cManager.h"
#include "effects/eDecalSystem.h"
#include "game/gcMap.h"
#include "game/gcGameSettings.h"
#include "game/gcProfile.h"
#include "math/mOCS.h"
#include "render/eParticleSystemMtl.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "platform/eAudio.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputKeyboard.h"
#include "platform/eUser.h"
#include "render/eCameraBins.h"
#include "script/gcTimer.h"
#include "script/gcConstant.h"
#include "sdk/os.h"
#include "tests/platform/AudioFixture.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/TwoPeers.h"
#include "tests/fixtures/net/SocketFixture.h"
#include "tests/fixtures/game/RecordingEntity.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "world/eStaticGeom.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// A statement that hands the name of the event it runs in to the test.
class gcTestFrameHook : public gcAction {
    C_TYPE(gcTestFrameHook)

public:
    explicit gcTestFrameHook(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override
    {
        if (s_hook)
            s_hook(gcEvent::gcStack::s_pCurStackItem->m_pEvent->GetEventName());
        return 1.0f;
    }
    void GetText(char*) const override {}

    static std::function<void(std::string const&)> s_hook;
};

std::function<void(std::string const&)> gcTestFrameHook::s_hook;

C_TYPE_DEFINE(gcTestFrameHook, gcAction, .m_nTypeId = 977);

namespace {

constexpr cTimeValue kFrame = 20;
constexpr cTimeValue kScaled = 7;
constexpr int kWindCountdown = 10000;

// A small map in the game's pool, handed over, with the video started, the
// viewports laid out, a running timer, a weather countdown and an active
// entity whose age show whether the world moved, and hooks in the game's
// update (the console user changed) and in the timers' update.
class MapFrameTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        StartTestVideo();
        gcViewport::Initialize();
        m_savedScaled = gcConfig::s_updateTimeScaled;
        gcConfig::s_updateTimeScaled = kScaled;
        m_pMap = &BuildMap(gcConfig::gcMapRegionPreset_Small);
        m_pMap->ClearStateBits(gcMap::STATE_NOT_HANDED_OVER);
        m_pMap->m_pWeatherSystem->m_nTimeToNextChange = kWindCountdown;
        // One decal, whose life shows whether the decals aged.
        m_pDecalMaterial = new (&Game().m_mapPool) eStandardParticleSystemMtl(nullptr);
        ASSERT_NE(m_pDecalMaterial, nullptr);
        m_pDecalMaterial->SetGUID(cGUID(0x3E1D0000u, 54));
        ASSERT_TRUE(cManager::Add(m_pDecalMaterial));
        m_pMap->m_pDecalSystem->SpawnDecal(mOCS::Identity(), 1.0f, false, 0.0f, cHandleT<eMaterial>(m_pDecalMaterial));
        ASSERT_EQ(m_pMap->m_pDecalSystem->GetLiveCount(), 1);
        m_decalLife = m_pMap->m_pDecalSystem->m_decals[0].life;
        cMemPool* const pPool = &Game().m_mapPool;
        m_pTimer = new (pPool) gcTimer(m_pMap);
        ASSERT_NE(m_pTimer, nullptr);
        m_pTimer->m_duration = 100000;
        m_pTimer->Activate(true, true);
        AppendStatement(m_pTimer->m_onUpdated.GetActions(), new (pPool) gcTestFrameHook(&m_pTimer->m_onUpdated));
        m_pEntity = new (pPool) RecordingEntity(m_pMap);
        ASSERT_NE(m_pEntity, nullptr);
        m_pEntity->ListAsActive();
        gcEvent& userChanged = Game().m_events[gcGame::EVENT_CONSOLE_USER_CHANGED];
        // What the game keeps lives in the game's pool: the map's goes first.
        cMemPool* const pGamePool = cMemPool::GetPoolFromPtrOrFallback(&Game());
        AppendStatement(userChanged.GetActions(), new (pGamePool) gcTestFrameHook(&userChanged));
        m_pDialog = new (pGamePool) gcUIDialog(&Game());
        ASSERT_NE(m_pDialog, nullptr);
        m_pDialog->SetFlags(gcUIDialog::s_nPausesGame);
        m_startClock = eInput::s_curTime;
    }
    void TearDown() override
    {
        gcTestFrameHook::s_hook = nullptr;
        gcUI::s_fullscreenUI.ActualCloseDialog(m_pDialog, false);
        delete m_pDialog;
        gcTimer::DeactivateAll(&Game().m_mapPool);
        m_pEntity->m_onEvent = nullptr;
        m_pEntity->UnlistAsInactive();
        delete m_pEntity;
        gcCamera::s_bPauseModeEnabled = false;
        gcViewport::s_viewports[0].m_camera.m_bFreeLook = false;
        gcConfig::s_updateTimeScaled = m_savedScaled;
        gcStreamedCinematic::s_nStreamedCinematic = 0;
        eUser::s_nUserChangedMask = 0;
        cManager::Remove(m_pDecalMaterial);
        delete m_pDecalMaterial;
        StopTestVideo();
        GameWithMaps::TearDown();
    }

    gcMap& Map() { return *m_pMap; }
    // One frame in which the game's update sees console user 0 changed, so
    // that the game's hook runs in it.
    bool Frame()
    {
        eUser::ChangeMask(0, true, eUser::s_nUserChangedMask);
        return Map().Update(kFrame);
    }
    void OpenPausingDialog() { gcUI::s_fullscreenUI.ActualOpenDialog(m_pDialog); }
    void ClosePausingDialog() { gcUI::s_fullscreenUI.ActualCloseDialog(m_pDialog, false); }
    // How far the world and the frame's own clock have moved since set-up.
    int WorldMoved() const { return m_pTimer->m_elapsed; }
    int WindMoved() const { return kWindCountdown - m_pMap->m_pWeatherSystem->m_nTimeToNextChange; }
    int DecalsMoved() const { return m_decalLife - m_pMap->m_pDecalSystem->m_decals[0].life; }
    int InputMoved() const { return eInput::s_curTime - m_startClock; }
    int EntityAged() const { return m_pEntity->m_age; }

    FrameRecorder m_frames;
    gcMap* m_pMap = nullptr;
    gcTimer* m_pTimer = nullptr;
    RecordingEntity* m_pEntity = nullptr;
    gcUIDialog* m_pDialog = nullptr;
    eStandardParticleSystemMtl* m_pDecalMaterial = nullptr;
    cTimeValue m_savedScaled = 0;
    cTimeValue m_startClock = 0;
    cTimeValue m_decalLife = 0;
};

TEST_F(MapFrameTest, AFrameRunsTheInputAndTheGameBeforeTheWorldWhichAloneTakesTheScaledStep)
{
    // Player 0 plays the entity, so its play time counts the world's steps.
    m_pEntity->SetGUID(cGUID(0x7E, 54));
    ASSERT_TRUE(cManager::Add(m_pEntity));
    gcPlayer& player = gcPlayer::s_players[0];
    player.m_entity = cHandleT<gcEntity>(m_pEntity);
    uint32_t const nPlayedBefore = player.m_nPlayTime;
    std::vector<std::string> trace;
    auto const state = [&] {
        return " input " + std::to_string(InputMoved()) + " wind " + std::to_string(WindMoved()) + " decals " +
            std::to_string(DecalsMoved()) + " timer " + std::to_string(WorldMoved()) + " entity " +
            std::to_string(EntityAged()) + " played " + std::to_string(player.m_nPlayTime - nPlayedBefore);
    };
    gcTestFrameHook::s_hook = [&](std::string const& sEvent) { trace.push_back(sEvent + state()); };
    m_pEntity->m_onEvent = [&](std::string const& sEvent) { trace.push_back(sEvent + state()); };
    EXPECT_TRUE(Frame());
    // An entity found inactive leaves the active list after the world
    // update.
    m_pEntity->m_nFlags &= ~gcEntity::FLAG_ACTIVE;
    EXPECT_TRUE(Frame());
    // The input clock takes the frame time before the game's update; the
    // weather and the decals, then the timers, then the entities and the
    // players take the scaled step.
    EXPECT_EQ(trace,
              (std::vector<std::string>{
                  "OnConsoleUserChanged input 20 wind 0 decals 0 timer 0 entity 0 played 0",
                  "OnUpdated input 20 wind 7 decals 7 timer 7 entity 0 played 0",
                  "OnConsoleUserChanged input 40 wind 7 decals 7 timer 7 entity 7 played 7",
                  "OnUpdated input 40 wind 14 decals 14 timer 14 entity 7 played 7",
                  "removed input 40 wind 14 decals 14 timer 14 entity 7 played 7",
              }));
    EXPECT_EQ(player.m_nPlayTime - nPlayedBefore, 14u);
    EXPECT_FALSE(m_pEntity->IsListed());
    // A zero scaled step leaves the world where it is.
    m_pEntity->ListAsActive();
    gcConfig::s_updateTimeScaled = 0;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(WorldMoved(), 14);
    EXPECT_EQ(EntityAged(), 7);
    EXPECT_EQ(player.m_nPlayTime - nPlayedBefore, 14u);
    EXPECT_EQ(InputMoved(), 60);
    player.m_entity = {};
    cManager::Remove(m_pEntity);
}

TEST_F(MapFrameTest, APausingDialogHoldsTheWorldNotTheFrameAndAPausedMapDoesNotEnd)
{
    int nGameUpdates = 0;
    gcTestFrameHook::s_hook = [&](std::string const& sEvent) { nGameUpdates += sEvent == "OnConsoleUserChanged"; };
    struct Step {
        bool bDialog;
        bool bEndRequested;
        bool bGoesOn;
        bool bPaused;
        int nWorld;
    } const kSteps[] = {
        // The dialog opens before the frame: the frame's first pause check
        // holds the world at once.
        {true, false, true, true, 0},
        {true, true, true, true, 0},
        // Once it is closed the same frame's world moves, and the end asked
        // for while paused comes.
        {false, true, false, false, 7},
        {false, false, true, false, 14},
    };
    int nFrame = 0;
    for (Step const& s : kSteps) {
        ++nFrame;
        if (s.bDialog)
            OpenPausingDialog();
        else
            ClosePausingDialog();
        Map().ClearStateBits(gcMap::STATE_END_REQUESTED);
        if (s.bEndRequested)
            Map().SetStateBits(gcMap::STATE_END_REQUESTED);
        EXPECT_EQ(Frame(), s.bGoesOn) << nFrame;
        EXPECT_EQ((Map().GetState() & gcMap::STATE_PAUSED) != 0, s.bPaused) << nFrame;
        EXPECT_EQ(WorldMoved(), s.nWorld) << nFrame;
        EXPECT_EQ(WindMoved(), s.nWorld) << nFrame;
        EXPECT_EQ(DecalsMoved(), s.nWorld) << nFrame;
        EXPECT_EQ(EntityAged(), s.nWorld) << nFrame;
        // Input and the game's update go on whether paused or not.
        EXPECT_EQ(InputMoved(), nFrame * kFrame) << nFrame;
        EXPECT_EQ(nGameUpdates, nFrame) << nFrame;
    }
}

TEST_F(MapFrameTest, APausedFrameStillTakesTheInactiveEntitiesOffTheActiveList)
{
    OpenPausingDialog();
    m_pEntity->m_nFlags &= ~gcEntity::FLAG_ACTIVE;
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(m_pEntity->IsListed());
    EXPECT_EQ(EntityAged(), 0);
}

// The saved-game capture and restore asked for run as the world's first
// step, only while it is not held, and a capture asked for with a restore
// goes first. A map variable shows what the snapshot holds; the timer's
// script reads it in the world's step.
TEST_F(MapFrameTest, TheWorldsFirstStepCapturesOrRestoresTheSavedGameUnlessItIsHeld)
{
    gcGameSettings& settings = Game().m_settings;
    ASSERT_TRUE(settings.m_saveBuffers.SetSize(1, cArray<unsigned char>()));
    settings.Reset(nullptr, false);
    auto* pProfile = new (cMemPool::GetPoolFromPtrOrFallback(&Game())) gcProfile(&settings);
    ASSERT_NE(pProfile, nullptr);
    settings.m_profiles.RemoveAll();
    ASSERT_TRUE(settings.m_profiles.Add(pProfile));
    settings.m_nCurrentProfile = 0;
    settings.m_nSlot = 0;
    auto* pVariable = static_cast<gcVariable*>(Map().CreateObject(gcVariable::Type(), cGUID{0x7A, 1}, false, 0, false));
    ASSERT_NE(pVariable, nullptr);
    std::vector<float> seen;
    gcTestFrameHook::s_hook = [&](std::string const& sEvent) {
        if (sEvent == "OnUpdated")
            seen.push_back(pVariable->GetValue());
    };
    uint32_t const kCapture = gcGameSettings::s_nCaptureRequested;
    uint32_t const kRestore = gcGameSettings::s_nRestoreRequested;

    pVariable->SetValue(1.5f);
    settings.m_nRequestFlags = kCapture | kRestore;
    OpenPausingDialog();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(settings.m_nRequestFlags, kCapture | kRestore);
    EXPECT_FALSE(settings.m_bufferValid[0]);
    ClosePausingDialog();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(settings.m_nRequestFlags, kRestore);
    EXPECT_TRUE(settings.m_bufferValid[0]);
    // The restore goes in the next frame, before the timers' step.
    pVariable->SetValue(3.0f);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(settings.m_nRequestFlags, 0u);
    EXPECT_EQ(seen, (std::vector<float>{1.5f, 1.5f}));
    settings.m_profiles.RemoveAll();
}

TEST_F(MapFrameTest, ADialogOpenedByTheWorldPausesTheSameFrameSoItsEndWaits)
{
    // The timer's script opens a pausing dialog and asks for the end: the
    // frame's last pause check catches the dialog, so the frame goes on.
    gcTestFrameHook::s_hook = [&](std::string const& sEvent) {
        if (sEvent == "OnUpdated") {
            OpenPausingDialog();
            Map().SetStateBits(gcMap::STATE_END_REQUESTED);
        }
    };
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Map().GetState() & gcMap::STATE_PAUSED);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(WorldMoved(), 7);
    gcTestFrameHook::s_hook = nullptr;
    ClosePausingDialog();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(WorldMoved(), 14);
}

TEST_F(MapFrameTest, CameraPauseModeStepsTheWorldOnlyInFramesWithButtonTwelveHeldOrThirteenPressed)
{
    // Buttons 12 and 13 come from no controller of this console: the hook
    // in the game's update (after input, before the world) writes them,
    // on controller 2, so that only the sum over all controllers sees them.
    struct Step {
        bool bPauseMode;
        bool bFreeLook;
        float fHeld12;
        bool bPressed13;
        bool bMoves;
    } const kSteps[] = {
        {true, true, 0.0f, false, false}, {true, true, 1.0f, false, true},  {true, true, 0.0f, true, true},
        {true, true, 0.0f, false, false}, {true, true, 0.5f, true, true},   {true, false, 0.0f, false, true},
        {false, true, 0.0f, false, true}, {true, true, 0.0f, false, false},
    };
    Step const* pCurrent = nullptr;
    gcTestFrameHook::s_hook = [&](std::string const& sEvent) {
        if (sEvent != "OnConsoleUserChanged")
            return;
        eInputJoystick::s_state[2].m_buttons[12].m_fValue = pCurrent->fHeld12;
        eInputJoystick::s_state[2].m_buttons[13].m_bPressed = pCurrent->bPressed13;
    };
    int nExpected = 0;
    for (Step const& f : kSteps) {
        pCurrent = &f;
        gcCamera::s_bPauseModeEnabled = f.bPauseMode;
        gcViewport::s_viewports[0].m_camera.m_bFreeLook = f.bFreeLook;
        EXPECT_TRUE(Frame());
        nExpected += f.bMoves ? int(kScaled) : 0;
        EXPECT_EQ(WorldMoved(), nExpected) << (&f - kSteps);
        // The camera pause mode is no pause of the map.
        EXPECT_FALSE(Map().GetState() & gcMap::STATE_PAUSED);
    }
}

// A geometry in the world's sky bin that records, for each cull, the
// camera, the queue's view index and how many camera slots it has.
class CullRecorder : public eStaticGeom {
public:
    explicit CullRecorder(cBase* pOwner) : eStaticGeom(pOwner) { m_nCullMask = 0xFF; }
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
        m_culls.push_back({&camera, int(pBins->m_nCameraIndex), pBins->m_nNumCameras});
    }
    void Draw(eDrawInfo const&) const override {}

    struct Culled {
        eCamera const* pCamera;
        int nViewIndex;
        int nCameraSlots;
        bool operator==(Culled const&) const = default;
    };
    mutable std::vector<Culled> m_culls;
};

// Each active view that shows the world culls it into the frame's one
// queue, under its own index, with its own render camera; the render-target
// view is one of them.
TEST_F(MapFrameTest, EveryActiveViewShowingTheWorldCullsItIntoTheOneQueue)
{
    CullRecorder sky(nullptr);
    Map().GetWorld()->AddBinGeom(&sky, eWorld::BIN_SKY);
    bool const kActive[gcViewport::s_nNumViewports] = {true, false, true, true, true};
    bool const kWorldView[gcViewport::s_nNumViewports] = {true, true, false, true, true};
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i) {
        gcViewport::s_viewports[i].m_bActive = kActive[i];
        gcViewport::s_viewports[i].m_bWorldView = kWorldView[i];
    }
    Map().Draw();
    Map().GetWorld()->RemoveBinGeom(&sky, eWorld::BIN_SKY);
    auto const camera = [](int i) { return &gcViewport::s_viewports[i].m_camera.m_renderCamera; };
    EXPECT_EQ(sky.m_culls,
              (std::vector<CullRecorder::Culled>{{camera(0), 0, 1}, {camera(3), 3, 2}, {camera(4), 4, 3}}));
    gcViewport::ResetAll();
}

// A message queued on each connection before a frame leaves in the frame's
// flush, whatever the network game's role, the start-state flag (0x8) set
// or not: nothing stays pending on either connection.
TEST_F(MapFrameTest, EveryFrameFlushesTheConnectionsWithOrWithoutTheStartStateFlag)
{
    struct Case {
        char const* pRole;
        uint32_t nFlags;
    } const kCases[] = {
        {"server", gcNetGame::s_nRunning | gcNetGame::s_nServer},
        {"client", gcNetGame::s_nRunning | gcNetGame::s_nClient},
        {"server with the start-state flag", gcNetGame::s_nRunning | gcNetGame::s_nServer | gcNetGame::s_nStartState},
        {"offline", 0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pRole);
        TwoPeers peers;
        for (nwConnection* pConnection : {&peers.A(), &peers.B()}) {
            pConnection->Send(nwConnection::nwSendMethod_Reliable, TestMessage(3), 0, nullptr);
            pConnection->Send(nwConnection::nwSendMethod_Unreliable, TestMessage(2), 0, nullptr);
        }
        gcNetGame::s_nFlags = c.nFlags;
        Frame();
        gcNetGame::s_nFlags = 0;
        for (nwConnection* pConnection : {&peers.A(), &peers.B()}) {
            EXPECT_EQ(pConnection->m_nPendingBytes[nwConnection::nwSendMethod_Reliable], 0);
            EXPECT_EQ(pConnection->m_nPendingBytes[nwConnection::nwSendMethod_Unreliable], 0);
            std::vector<std::string> const sent = TwoPeers::Summaries(*pConnection);
            EXPECT_EQ(std::count(sent.begin(), sent.end(), "2:42"), 1);
            EXPECT_EQ(std::count(sent.begin(), sent.end(), "0:42"), 1);
        }
    }
}

// The map with the audio service up, as the audio tests bring it up.
class MapAudioTest : public MapFrameTest {
protected:
    struct Audio : AudioTest {
        using AudioTest::Handle;
        using AudioTest::MakeSound;
        using AudioTest::Play;
        using AudioTest::SetUp;
        using AudioTest::TearDown;
        void TestBody() override {}
    };
    void SetUp() override
    {
        MapFrameTest::SetUp();
        m_audio.SetUp();
    }
    void TearDown() override
    {
        m_audio.TearDown();
        MapFrameTest::TearDown();
    }
    Audio m_audio;
};

TEST_F(MapAudioTest, PausingSuspendsTheVoiceOverAndPositionalSoundsOnly)
{
    using C = eAudioChannel;
    int const nSound = Audio::Play(m_audio.MakeSound(6000, false));
    int const nVoiceOver =
        eAudio::PlaySound(Audio::Handle(m_audio.MakeSound<VoiceOverData>(6000, false)), nullptr, 0, 0, false, 1.0f, -1);
    int const nPositional =
        eAudio::PlaySound(Audio::Handle(m_audio.MakeSound(6000, false)), nullptr, 0, 0, true, 1.0f, -1);
    ASSERT_EQ(eAudio::s_groups[eAudio::GROUP_SOUND].m_nFirstChannel, nSound);
    ASSERT_EQ(eAudio::s_groups[eAudio::GROUP_VOICEOVER].m_nFirstChannel, nVoiceOver);
    ASSERT_EQ(eAudio::s_groups[eAudio::GROUP_SOUND3D].m_nFirstChannel, nPositional);
    auto const suspended = [](int n) { return (eAudio::s_channels[n].m_nFlags & C::CHANNEL_SUSPENDED) != 0; };
    auto const playing = [](int n) { return (eAudio::s_channels[n].m_nFlags & C::CHANNEL_PLAYING) != 0; };
    EXPECT_TRUE(Frame());
    for (int n : {nSound, nVoiceOver, nPositional})
        EXPECT_TRUE(playing(n)) << n;

    OpenPausingDialog();
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(suspended(nVoiceOver));
    EXPECT_TRUE(suspended(nPositional));
    EXPECT_TRUE(playing(nSound));
    EXPECT_FALSE(suspended(nSound));

    ClosePausingDialog();
    EXPECT_TRUE(Frame());
    for (int n : {nSound, nVoiceOver, nPositional}) {
        EXPECT_TRUE(playing(n)) << n;
        EXPECT_FALSE(suspended(n)) << n;
    }
}

// The map with a full-screen streamed cinematic playing: a package owned by
// the map in the current slot, an instance of its cinematic and the map's
// playing bits.
class MapSkipTest : public MapFrameTest {
protected:
    void SetUp() override
    {
        MapFrameTest::SetUp();
        NewPackage();
        Map().SetStateBits(gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_ACTIVE);
        ASSERT_TRUE(gcStreamedCinematic::IsFullscreenPlaying());
        eInputJoystick::s_bMasterRumbleEnabled = true;
        eAudio::s_fMasterVolume = 0.75f;
        GXHostClearRecord();
    }
    void TearDown() override
    {
        eInputKeyboard::s_state.m_buttons[105].m_bPressed = false;
        delete Instance();
        delete gcStreamedCinematic::s_pStreamedCinematics[gcStreamedCinematic::s_nStreamedCinematic];
        MapFrameTest::TearDown();
    }
    // The current package's instance; null when the package is gone (the
    // frame deletes a package once its instance has ended).
    static gcCinematicInstance* Instance()
    {
        gcStreamedCinematic* pCurrent =
            gcStreamedCinematic::s_pStreamedCinematics[gcStreamedCinematic::s_nStreamedCinematic];
        return pCurrent ? pCurrent->GetInstance() : nullptr;
    }
    // The package in the current slot, owned by the map.
    void NewPackage()
    {
        m_pPackage = new (&Game().m_loadingPool) gcStreamedCinematic(&Map(), false);
        ASSERT_NE(m_pPackage, nullptr);
        gcStreamedCinematic::s_nStreamedCinematic = m_pPackage->GetSlot();
    }
    gcCinematicInstance* Play(cTimeValue elapsed, bool bChained)
    {
        // A package whose instance ended is the frame's to delete: the map
        // plays a fresh one.
        gcStreamedCinematic* pCurrent =
            gcStreamedCinematic::s_pStreamedCinematics[gcStreamedCinematic::s_nStreamedCinematic];
        if (!pCurrent || pCurrent->GetNeedsDelete()) {
            delete pCurrent;
            NewPackage();
        }
        auto* pInstance = new (&Game().m_loadingPool) gcCinematicInstance(m_pPackage->GetCinematic());
        EXPECT_EQ(m_pPackage->GetInstance(), pInstance);
        pInstance->m_elapsed = elapsed;
        pInstance->m_bChained = bChained;
        return pInstance;
    }

    gcStreamedCinematic* m_pPackage = nullptr;
};

TEST_F(MapSkipTest, ASkipComesAfterOneAndAHalfSecondsUnlessChainedAndFastForwardsSilently)
{
    struct Case {
        int nElapsed;
        bool bChained;
        bool bAsked;
        uint32_t nHeldBits;
        bool bSkips;
    } const kCases[] = {
        {840, false, true, 0, false},
        {899, false, true, 0, false},
        {900, false, true, 0, true},
        {0, true, true, 0, true},
        {900, false, false, 0, false},
        {900, false, true, gcMap::STATE_PAUSED, false},
        {900, false, true, gcMap::STATE_END_REQUESTED, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.nElapsed << " chained " << c.bChained << " asked " << c.bAsked << " held "
                                        << c.nHeldBits);
        gcCinematicInstance* pInstance = Play(c.nElapsed, c.bChained);
        int const nWorldBefore = WorldMoved();
        int const nFramesBefore = m_frames.Frames();
        // During the skip the sound is off and rumble is switched off; the
        // cinematic ends in the skip's first frame.
        std::vector<float> volumes;
        std::vector<bool> rumble;
        gcTestFrameHook::s_hook = [&](std::string const& sEvent) {
            if (sEvent != "OnUpdated")
                return;
            volumes.push_back(eAudio::s_fMasterVolume);
            rumble.push_back(eInputJoystick::s_bMasterRumbleEnabled);
            delete Instance();
        };
        eInputKeyboard::s_state.m_buttons[105].m_bPressed = c.bAsked;
        Map().SetStateBits(c.nHeldBits);
        Map().HandleCinematicSkip();
        Map().ClearStateBits(c.nHeldBits);
        gcTestFrameHook::s_hook = nullptr;
        if (!c.bSkips) {
            EXPECT_EQ(m_pPackage->GetInstance(), pInstance);
            EXPECT_EQ(WorldMoved(), nWorldBefore);
            EXPECT_FALSE(Map().GetState() & gcMap::STATE_CINEMATIC_SKIPPED);
            delete pInstance;
            continue;
        }
        // The frame the cinematic ended in and three more without it.
        EXPECT_EQ(WorldMoved() - nWorldBefore, 4 * kScaled);
        EXPECT_EQ(volumes, std::vector<float>(4, 0.0f));
        EXPECT_EQ(rumble, std::vector<bool>(4, false));
        EXPECT_EQ(eAudio::s_fMasterVolume, 0.75f);
        EXPECT_TRUE(eInputJoystick::s_bMasterRumbleEnabled);
        // Only the skip screen is presented: two frames as it opens and the
        // flush's two as it closes, while the console clock stands.
        EXPECT_EQ(m_frames.Frames() - nFramesBefore, 2 + 2);
        GXHostClearRecord();
        // Exactly the next frame is not drawn.
        ASSERT_TRUE(Map().GetState() & gcMap::STATE_CINEMATIC_SKIPPED);
        Map().Draw();
        EXPECT_FALSE(Map().GetState() & gcMap::STATE_CINEMATIC_SKIPPED);
        EXPECT_TRUE(GXHostGetCalls().empty());
        Map().Draw();
        EXPECT_FALSE(GXHostGetCalls().empty());
        GXHostClearRecord();
    }
}

TEST_F(MapSkipTest, TheGamesSkipDialogStandsDuringTheSkipAndIsDrawnOnceAConsoleSecond)
{
    auto* pSkipDialog = new (&Game().m_mapPool) gcUIDialog(&Game());
    ASSERT_NE(pSkipDialog, nullptr);
    pSkipDialog->SetFlags(0);
    ASSERT_TRUE(cManager::Add(pSkipDialog));
    Game().m_cinematicSkipDialog = cHandleT<gcUIDialog>(pSkipDialog);
    ASSERT_EQ(Game().m_cinematicSkipDialog.Get(), pSkipDialog);
    Play(900, false);
    std::vector<bool> open;
    int nUpdates = 0;
    gcTestFrameHook::s_hook = [&](std::string const& sEvent) {
        if (sEvent != "OnUpdated")
            return;
        open.push_back(gcUI::s_fullscreenUI.FindDialog(pSkipDialog) >= 0);
        // A second of console time passes in each frame; the cinematic
        // ends in the fifth.
        VideoTestClock::s_nNow += OSGetBusClock() / 4;
        if (++nUpdates == 5)
            delete Instance();
    };
    int const nFramesBefore = m_frames.Frames();
    eInputKeyboard::s_state.m_buttons[105].m_bPressed = true;
    Map().HandleCinematicSkip();
    gcTestFrameHook::s_hook = nullptr;
    // Five frames with the cinematic, three more until the fourth without
    // it ends the skip; all but that last draw the dialog.
    EXPECT_EQ(nUpdates, 8);
    EXPECT_EQ(open, std::vector<bool>(8, true));
    EXPECT_EQ(m_frames.Frames() - nFramesBefore, 2 + 7 + 2);
    EXPECT_LT(gcUI::s_fullscreenUI.FindDialog(pSkipDialog), 0);
    Game().m_cinematicSkipDialog = {};
    cManager::Remove(pSkipDialog);
    delete pSkipDialog;
}

TEST_F(MapSkipTest, ASkipStopsWhenTheMapPausesOrEndsAndStillRestoresTheSound)
{
    for (uint32_t nBit : {gcMap::STATE_PAUSED, gcMap::STATE_END_REQUESTED}) {
        Play(900, false);
        int const nWorldBefore = WorldMoved();
        gcTestFrameHook::s_hook = [&](std::string const& sEvent) {
            if (sEvent != "OnUpdated")
                return;
            if (nBit == gcMap::STATE_PAUSED)
                OpenPausingDialog();
            else
                Map().SetStateBits(nBit);
        };
        eInputKeyboard::s_state.m_buttons[105].m_bPressed = true;
        Map().HandleCinematicSkip();
        gcTestFrameHook::s_hook = nullptr;
        EXPECT_EQ(WorldMoved() - nWorldBefore, kScaled) << nBit;
        EXPECT_NE(m_pPackage->GetInstance(), nullptr) << nBit;
        EXPECT_EQ(eAudio::s_fMasterVolume, 0.75f) << nBit;
        EXPECT_TRUE(eInputJoystick::s_bMasterRumbleEnabled) << nBit;
        EXPECT_TRUE(Map().GetState() & gcMap::STATE_CINEMATIC_SKIPPED) << nBit;
        ClosePausingDialog();
        Map().Update(kFrame);
        Map().ClearStateBits(gcMap::STATE_END_REQUESTED | gcMap::STATE_CINEMATIC_SKIPPED);
        delete Instance();
    }
}

// The map's start with the game's and the map's events probed.
class MapStartTest : public MapFrameTest {
protected:
    void SetUp() override
    {
        MapFrameTest::SetUp();
        ProbeGameEvents(Game());
        gcEvent& started = Map().m_events[0];
        AppendStatement(started.GetActions(), new (&Game().m_mapPool) gcTestEventProbe(&started));
    }
    void TearDown() override
    {
        Map().RemoveFromWorld();
        Game().m_settings.m_nRequestFlags = 0;
        MapFrameTest::TearDown();
    }
};

TEST_F(MapStartTest, AFreshMapFiresTheGamesThenItsOwnStartWithZeroAndDropsTheRegionStates)
{
    Map().m_nRegionStatesUsed = 12;
    Map().OnMapStarted();
    EXPECT_EQ(gcTestEventProbe::s_fired, (std::vector<FiredEvent>{{"OnMapStarted", 0.0f}, {"OnMapStarted", 0.0f}}));
    EXPECT_EQ(Map().m_nRegionStatesUsed, 0);
}

// The command line's start cinematic (two hexadecimal words, read in lower
// case) is queued in place of the map's own start events, once.
TEST_F(MapStartTest, TheStartCinematicIsQueuedInsteadOfTheMapsStartEvents)
{
    auto* pGroup = new (&Game().m_mapPool) gcStreamedCinematicConfigGroup(nullptr);
    auto* pConfig = new (&Game().m_mapPool) gcStreamedCinematicConfig(nullptr);
    pConfig->m_cinematic = cGUIDT<gcStreamedCinematic>(0xABCDEF01, 0x22);
    ASSERT_TRUE(pGroup->m_entries.Add(pConfig));
    ASSERT_TRUE(Map().m_cinematicConfigs.Add(pGroup));
    // The game does not object to it playing.
    Game().m_events[gcGame::EVENT_STREAMED_CINEMATIC_CAN_PLAY].GetActions().DeleteExpressions();
    Game().m_nGameFlags |= gcGame::s_nStartCinematicFlag;
    s_sCommandLine = "game /cinematic=abcdef0100000022";
    Map().OnMapStarted();
    s_sCommandLine = nullptr;
    EXPECT_EQ(gcTestEventProbe::s_fired,
              (std::vector<FiredEvent>{{"OnMapStarted", 0.0f}, {"OnStreamedCinematicPlayed", 0.0f}}));
    EXPECT_EQ(Map().m_pStreamedCinematicConfig, pConfig);
    EXPECT_TRUE(Map().GetState() & gcMap::STATE_CINEMATIC_SELECTED);
    EXPECT_FALSE(Game().m_nGameFlags & gcGame::s_nStartCinematicFlag);
    Map().m_pStreamedCinematicConfig = nullptr;
    Map().ClearStateBits(gcMap::STATE_CINEMATIC_SELECTED | gcMap::STATE_CINEMATIC_ACTIVE |
                         gcMap::STATE_CINEMATIC_NOT_STARTED);
}

TEST_F(MapStartTest, ARestoredMapFiresOnlyTheGamesStartWithOneAndKeepsTheRegionStates)
{
    Game().m_settings.m_nRequestFlags = 0x4;
    Map().m_nRegionStatesUsed = 12;
    Map().OnMapStarted();
    EXPECT_EQ(gcTestEventProbe::s_fired, (std::vector<FiredEvent>{{"OnMapStarted", 1.0f}}));
    EXPECT_EQ(gcTestEventProbe::s_fired[0].m_sName,
              std::string(Game().m_events[gcGame::EVENT_MAP_STARTED].GetEventName()));
    EXPECT_EQ(Map().m_nRegionStatesUsed, 12);
    // Without a snapshot in the first buffer no restore is asked for.
    EXPECT_EQ(Game().m_settings.m_nRequestFlags, 0x4u);
}

TEST_F(MapStartTest, ARestoredMapAsksForTheRestoreOnlyWithASnapshotAndAProfile)
{
    gcGameSettings& settings = Game().m_settings;
    ASSERT_TRUE(settings.m_saveBuffers.SetSize(1, cArray<unsigned char>()));
    ASSERT_TRUE(settings.m_bufferValid.SetSize(1, false));
    auto* pProfile = new (cMemPool::GetPoolFromPtrOrFallback(&Game())) gcProfile(&settings);
    ASSERT_NE(pProfile, nullptr);
    settings.m_profiles.RemoveAll();
    ASSERT_TRUE(settings.m_profiles.Add(pProfile));
    struct Case {
        bool bSnapshot;
        int nProfile;
        bool bRequested;
    } const kCases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}, {true, -1, false}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bSnapshot << " profile " << c.nProfile);
        settings.m_bufferValid[0] = c.bSnapshot;
        settings.m_nCurrentProfile = c.nProfile;
        settings.m_nSlot = -1;
        settings.m_nRequestFlags = 0x4;
        Map().OnMapStarted();
        Map().RemoveFromWorld();
        EXPECT_EQ(settings.m_nRequestFlags, c.bRequested ? 0x6u : 0x4u);
        EXPECT_EQ(settings.m_nSlot, c.bRequested ? 0 : -1);
    }
    settings.m_nCurrentProfile = 0;
}

TEST_F(MapStartTest, ThePlayersAreMadeReadyForTheMapAClientKeepingItsConnections)
{
    for (bool bClient : {false, true}) {
        SCOPED_TRACE(bClient ? "client" : "offline");
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
            gcPlayer& player = gcPlayer::s_players[i];
            player.m_nController = i;
            player.m_nClientController = 3;
            player.m_hConnection = 40 + i;
            player.m_nViewport = 7 - i;
            player.m_nPlayTime = 100u + i;
            player.m_bLocal = bClient;
            player.m_bAssignmentPending = true;
            player.m_bAssigning = true;
            player.m_fJoinParam = 2.0f;
        }
        gcNetGame::s_nFlags = bClient ? gcNetGame::s_nClient : 0;
        Map().OnMapStarted();
        gcNetGame::s_nFlags = 0;
        Map().RemoveFromWorld();
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
            gcPlayer const& player = gcPlayer::s_players[i];
            EXPECT_EQ(player.m_nController, -1) << i;
            EXPECT_EQ(player.m_nViewport, i) << i;
            EXPECT_FALSE(player.m_bAssigning) << i;
            EXPECT_EQ(player.m_fJoinParam, 0.0f) << i;
            EXPECT_EQ(player.m_nPlayTime, 100u + i) << i;
            EXPECT_EQ(player.m_sName, "Player" + std::to_string(i));
            EXPECT_EQ(player.m_bLocal, !bClient) << i;
            EXPECT_EQ(player.m_hConnection, bClient ? nwConnectionHandle(40 + i) : 0) << i;
            EXPECT_EQ(player.m_bAssignmentPending, bClient) << i;
            EXPECT_EQ(player.m_nClientController, bClient ? 3 : -1) << i;
        }
    }
}

TEST_F(MapStartTest, ARunStartsTheMapAndDrawsEveryFrameButTheOneItsEndComesIn)
{
    int nUpdates = 0;
    bool bAlwaysRunning = true;
    gcTestFrameHook::s_hook = [&](std::string const& sEvent) {
        if (sEvent != "OnUpdated")
            return;
        bAlwaysRunning = bAlwaysRunning && (Map().GetState() & gcMap::STATE_RUNNING);
        if (++nUpdates == 3)
            Map().SetStateBits(gcMap::STATE_END_REQUESTED);
    };
    // Every frame presented while the map runs: one per drawn pass, and the
    // two of the loop's closing flush.
    int const nFramesBefore = m_frames.Frames();
    Map().Run();
    EXPECT_EQ(nUpdates, 3);
    EXPECT_TRUE(bAlwaysRunning);
    EXPECT_FALSE(Map().GetState() & gcMap::STATE_RUNNING);
    EXPECT_EQ(m_frames.Frames() - nFramesBefore, 2 + 2);
    std::vector<std::string> names;
    for (FiredEvent const& fired : gcTestEventProbe::s_fired)
        if (fired.m_sName == "OnMapStarted" || fired.m_sName == "OnMapEnded")
            names.push_back(fired.m_sName);
    EXPECT_EQ(names, (std::vector<std::string>{"OnMapStarted", "OnMapStarted", "OnMapEnded"}));
}

// A map of a network game (or of none) run from start to end, its end
// asked for before it starts: what it queues for the two peers, in order
// ("send method:type id"), with peer B ready (send-mask bit 0) and A not.
// A client's waiting room ends only because the end was asked for.
TEST_F(MapStartTest, TheMapTellsThePeersWhatItLoadedAndWhereTheGameGoesNext)
{
    constexpr char kLoadMap[] = "2:12";
    constexpr char kLoadedState[] = "2:13";
    constexpr char kRequestLoadedState[] = "2:31";
    struct Case {
        char const* pRole;
        uint32_t nFlags;
        std::vector<std::string> toA;
        std::vector<std::string> toB;
    } const kCases[] = {
        // The client reports to its server (A) alone.
        {"client", gcNetGame::s_nRunning | gcNetGame::s_nClient, {kLoadedState}, {}},
        // The server asks everyone, tells the ready peers its own state
        // after the waiting room, and everyone the next map at the end.
        {"server",
         gcNetGame::s_nRunning | gcNetGame::s_nServer,
         {kRequestLoadedState, kLoadMap},
         {kRequestLoadedState, kLoadedState, kLoadMap}},
        // Outside a network game the console is the host side too.
        {"offline", 0, {kLoadMap}, {kLoadMap}},
    };
    cGUIDT<gcMap> const kMap(0x3A9, 7);
    Map().SetGUID(kMap);
    Map().SetFlags(Map().GetFlags() | cObject::FLAG_LOADED);
    Game().m_mapRequest.m_map = cGUIDT<gcMap>(0x3AA, 8);
    Game().m_mapRequest.m_loadingScreen = cGUIDT<gcLoadingScreen>(0x3AB, 9);
    Game().m_mapRequest.m_nStamp = 0x77;
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pRole);
        TwoPeers peers;
        peers.A().m_nSendMask = 0x10000;
        peers.B().m_nSendMask = 0x10000 | nwConnection::s_nSendMaskReady | 0x6;
        gcNetGame::s_nFlags = c.nFlags;
        Map().SetStateBits(gcMap::STATE_END_REQUESTED);
        Map().Run();
        gcNetGame::s_nFlags = 0;
        Map().ClearStateBits(gcMap::STATE_END_REQUESTED);
        EXPECT_EQ(TwoPeers::Summaries(peers.A()), c.toA);
        EXPECT_EQ(TwoPeers::Summaries(peers.B()), c.toB);
        // At the end no peer is known ready nor holding a region; the bits
        // above the low 16 stay.
        EXPECT_EQ(peers.A().m_nSendMask, 0x10000u);
        EXPECT_EQ(peers.B().m_nSendMask, 0x10000u);
        for (TwoPeers::Queued const& q : TwoPeers::QueuedOn(peers.B())) {
            uint8_t bytes[64] = {};
            cOutStream expected(bytes, sizeof bytes);
            if (q.m_nTypeId == 13) {
                // The server's state at the start: its map, not running yet,
                // no answer asked for.
                expected.Write(0u, 1, false);
                expected.Write(kMap.m_nFirst, 32, true);
                expected.Write(kMap.m_nSecond, 32, true);
                expected.Write(Map().GetLoadRequestId(), 32, true);
                for (int i = 0; i < 4; ++i)
                    expected.Write(0u, 32, true);
                expected.Write(0u, 1, false);
            } else if (q.m_nTypeId == 12) {
                // The game's next map as the game loop will load it; not
                // the current map, so no regions.
                expected.Write(0x3AAu, 32, true);
                expected.Write(8u, 32, true);
                expected.Write(0x77u, 32, true);
                expected.Write(0x3ABu, 32, true);
                expected.Write(9u, 32, true);
                for (int i = 0; i < 4; ++i)
                    expected.Write(0u, 32, true);
            }
            EXPECT_EQ(TwoPeers::Payload(q, expected), TwoPeers::Bytes(expected)) << q.m_nTypeId;
        }
        if (c.nFlags & gcNetGame::s_nClient) {
            // The client asks its server for an answer.
            ASSERT_EQ(TwoPeers::QueuedOn(peers.A()).size(), 1u);
            EXPECT_EQ(TwoPeers::QueuedOn(peers.A())[0].m_payload[0] & 0x80, 0x80);
        }
    }
}

TEST_F(MapStartTest, AMapAskedToEndBeforeItStartsFiresNothing)
{
    Map().SetStateBits(gcMap::STATE_END_REQUESTED);
    Map().OnMapStarted();
    EXPECT_TRUE(gcTestEventProbe::s_fired.empty());
}

} // namespace
