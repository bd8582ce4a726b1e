// The sample game's front end in process: the game read from the sample
// disc, its "OnGameStarted" opening the front-end dialog, the dialog
// updated frame by frame with the remote's buttons set as the input layer
// leaves them; "Play" ending the front end, "Load" restoring a saved game
// written by the save-game operations, and a damaged save file restoring
// nothing.
#include "camera/gcViewport.h"
#include "core/cBuildInfo.h"
#include "effects/eFont.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGameGlobals.h"
#include "game/gcGameSettings.h"
#include "game/gcMap.h"
#include "game/gcProfile.h"
#include "game/gcRegion.h"
#include "game/gcRenderLoop.h"
#include "platform/eInputJoystick.h"
#include "platform/eMemCard.h"
#include "script/gcStringTable.h"
#include "script/gcTimer.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/PngReader.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/ProgramRun.h"
#include "tests/fixtures/game/RunHash.h"
#include "sample/SampleFrontEnd.h"
#include "sample/SampleOptions.h"
#include "sample/SampleGame.h"
#include "tests/fixtures/game/SaveStorage.h"
#include "sample/StartUpDisc.h"
#include "ui/gcUI.h"
#include "ui/gcUIButton.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sample_game;
using Buttons = std::vector<eInputJoystick::eButton>;

// The engine's frame step in ticks.
constexpr int kStep = 20;
// Save buffer sizes that hold the sample's saved game.
constexpr int32_t kSmallSaveData = 0x1000;
constexpr int32_t kSmallRegionStates = 0x400;

class SampleFrontEndTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        std::copy_n(eInputJoystick::s_state, eInputJoystick::s_nNumControllers, m_savedRemotes);
        // The disc is written before the game exists: its writer makes a
        // game of its own.
        ASSERT_TRUE(WriteStartUpDisc(m_disc.Path()));
        GameWithMaps::SetUp();
        // The game is the game globals' own, as the game run makes it: the
        // buttons' handlers name the program's system messages, which the
        // globals define.
        ASSERT_NE(gcGameGlobals::New(&m_globalsPool, nullptr), nullptr);
        delete m_pGame;
        m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, gcGameGlobals::s_pInstance));
        ASSERT_NE(m_pGame, nullptr);
        ASSERT_TRUE(Game().Load());
        ASSERT_TRUE(gcViewport::Initialize());
    }
    void TearDown() override
    {
        gcUI::s_fullscreenUI.CloseAllDialogs();
        gcUI::s_fullscreenUI.Update(0);
        m_pLoader->cThread::WaitForFinish();
        m_pLoader->PreLoad();
        m_pLoader->m_bRegionRequest = false;
        GameWithMaps::TearDown();
        delete gcGameGlobals::s_pInstance;
        std::copy_n(m_savedRemotes, eInputJoystick::s_nNumControllers, eInputJoystick::s_state);
    }

    // The game starts: "OnGameStarted" opens the front end.
    void StartGame() { Game().FireEvent(gcGame::EVENT_GAME_STARTED); }
    // The front end's dialog as the game read it.
    gcUIDialog* Dialog() const
    {
        return static_cast<gcUIDialog*>(m_pGame->FindObject(gcUIDialog::Type(), kFrontEndDialog, false));
    }
    // The front end runs: its loop has not ended.
    static bool FrontEndRuns() { return !gcUIOpenDialogExitCheck().ExitRenderLoop(); }
    gcUIWidget* Focused() const
    {
        gcUIDialog* pDialog = gcUI::s_fullscreenUI.GetFocusedDialog();
        return pDialog ? pDialog->GetControl(pDialog->GetFocusedControl(), 0) : nullptr;
    }
    // One frame of the front end with the buttons pressed on remote 0 (and
    // none on the others), then a frame without any.
    static void Press(Buttons const& buttons)
    {
        for (Buttons const& frame : {buttons, Buttons{}}) {
            for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
                eInputJoystick::s_state[i].m_bPresent = i == 0;
                eInputJoystick::s_state[i].m_bPointerEnabled = false;
                for (auto& button : eInputJoystick::s_state[i].m_buttons)
                    button.m_bPressed = false;
            }
            for (eInputJoystick::eButton nButton : frame)
                eInputJoystick::s_state[0].m_buttons[nButton].m_bPressed = true;
            gcUI::s_fullscreenUI.Update(kStep);
        }
    }
    static void Confirm() { Press({eInputJoystick::BUTTON_COPY_A}); }
    static void Down() { Press({eInputJoystick::BUTTON_MENU_DOWN}); }
    static void Up() { Press({eInputJoystick::BUTTON_MENU_UP}); }

    // The start map with its start region set, started as the game loop
    // starts it.
    gcMap* StartMap()
    {
        gcMap* pMap = GameWithMaps::StartMap(kMap);
        EXPECT_NE(pMap, nullptr);
        return pMap;
    }
    gcEntity* Character() const
    {
        gcRegion* pNorth = gcMap::Get() ? gcMap::Get()->FindLoadedRegion(kNorth) : nullptr;
        return pNorth ? static_cast<gcEntity*>(pNorth->FindObject(gcEntity::Type(), kCharacter, false)) : nullptr;
    }
    gcTimer* Timer() const
    {
        gcRegion* pSouth = gcMap::Get() ? gcMap::Get()->FindLoadedRegion(kSouth) : nullptr;
        return pSouth ? static_cast<gcTimer*>(pSouth->FindObject(gcTimer::Type(), kSouthTimer, false)) : nullptr;
    }
    static int Remaining(gcTimer const& timer) { return timer.m_duration - timer.m_elapsed; }
    gcGameSettings& Settings() { return Game().m_settings; }
    // The saved game in the save file: the map played a while, the
    // character moved to place, captured into the buffer and written to
    // the file by the save-game operations.
    void WriteSaveFile(mVec3 const& place, int nTimerUpdates)
    {
        ASSERT_NE(StartMap(), nullptr);
        ASSERT_NE(Character(), nullptr);
        ASSERT_NE(Timer(), nullptr);
        mOCS frame = mOCS::Identity();
        frame.position = place;
        Character()->GetModel().PlaceAt(frame);
        for (int i = 0; i < nTimerUpdates; ++i)
            gcTimer::UpdateAll(kStep);
        m_savedTicks = Remaining(*Timer());
        Settings().SaveGameCapture(kSaveBuffer);
        Settings().SaveGameCapture();
        ASSERT_TRUE(Settings().m_bufferValid[kSaveBuffer]);
        Settings().SaveGameSaveFile(kSaveSlot, kSaveBuffer, true);
        ASSERT_EQ(eMemCard::s_status, eMemCard::eStatus_OK);
        // A game started afresh: no map, no saved game in memory.
        m_pLoader->cThread::WaitForFinish();
        Game().DeleteMap();
        Settings().m_bufferValid[kSaveBuffer] = false;
    }

    cDynamicMemPool m_globalsPool{"SampleFrontEndTest globals", 0x10000, 0};
    SaveStorage m_storage;
    gcBackgroundLoader* const m_pLoader = gcBackgroundLoader::Get();
    eInputJoystick::eInputState m_savedRemotes[eInputJoystick::s_nNumControllers];
    int m_savedTicks = 0;
};

// The game's start opens the front end on the full-screen layer: the
// title from the game's string table over "Play" and "Load", all in the
// ROM font, focus on "Play". Without a press it stays, frame after frame,
// and no map is loaded.
TEST_F(SampleFrontEndTest, TheFrontEndOpensOnPlayAndStaysWithoutAPress)
{
    gcUIDialog* const pDialog = Dialog();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_FALSE(FrontEndRuns());
    StartGame();
    EXPECT_EQ(gcUI::s_fullscreenUI.GetFocusedDialog(), pDialog);
    gcUIButton* const pPlay = PlayButton(*pDialog);
    gcUIButton* const pLoad = LoadButton(*pDialog);
    ASSERT_TRUE(pPlay && pLoad);
    EXPECT_EQ(Focused(), pPlay);
    auto* pTitle = dcast<gcUITextControl*>(pDialog->GetControlAt(0));
    ASSERT_NE(pTitle, nullptr);
    struct Text {
        gcUITextControl const* pControl;
        std::u16string text;
    };
    for (Text const& t : {Text{pTitle, kTitleText}, Text{pPlay, u"Play"}, Text{pLoad, u"Load"}}) {
        ASSERT_NE(t.pControl->GetText(), nullptr);
        EXPECT_EQ(std::u16string(t.pControl->GetText()), t.text);
        eFont const* pFont = t.pControl->m_font.Get();
        ASSERT_NE(pFont, nullptr);
        EXPECT_STREQ(pFont->GetName(), "ROM");
        // Every letter of the texts has its glyph on a page with a texture.
        for (char16_t c : t.text) {
            eFontCharKern const* pGlyph = pFont->FindGlyph(c);
            ASSERT_NE(pGlyph, nullptr) << static_cast<char>(c);
            EXPECT_GT(pGlyph->m_nAdvance, 0);
            EXPECT_GT(pFont->m_pageInfos[pGlyph->m_nPage].m_fInvWidth, 0.0f);
        }
    }
    for (int i = 0; i < 60; ++i)
        Press({});
    EXPECT_TRUE(FrontEndRuns());
    EXPECT_EQ(Focused(), pPlay);
    EXPECT_EQ(gcMap::Get(), nullptr);
}

// Up and down move focus between the buttons "Play", "Load" and "Options"
// and stop at either end.
TEST_F(SampleFrontEndTest, UpAndDownMoveFocusBetweenTheButtons)
{
    enum Button { kPlay, kLoad, kOptions };
    struct Case {
        char const* pMoves;
        Button focused;
    };
    Case const kCases[] = {{"d", kLoad}, {"dd", kOptions},   {"ddd", kOptions}, {"du", kPlay},
                           {"u", kPlay}, {"dudd", kOptions}, {"ddu", kLoad}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pMoves);
        StartGame();
        for (char const* p = c.pMoves; *p; ++p)
            *p == 'd' ? Down() : Up();
        gcUIDialog const* pDialog = Dialog();
        gcUIButton const* const buttons[] = {PlayButton(*pDialog), LoadButton(*pDialog), OptionsButton(*pDialog)};
        EXPECT_EQ(Focused(), buttons[c.focused]);
        EXPECT_TRUE(FrontEndRuns());
        gcUI::s_fullscreenUI.CloseAllDialogs();
        gcUI::s_fullscreenUI.Update(0);
    }
}

// "Play" closes the dialog, which ends the front end's loop; the game
// loop then loads the start map with its start region set.
TEST_F(SampleFrontEndTest, PlayEndsTheFrontEnd)
{
    StartGame();
    Down();
    Up();
    Confirm();
    EXPECT_FALSE(FrontEndRuns());
    EXPECT_EQ(Settings().m_nRequestFlags, 0u);
    gcMap* pMap = StartMap();
    ASSERT_NE(pMap, nullptr);
    cGUIDT<gcRegion> regions[2];
    pMap->GetLoadedRegions(regions);
    EXPECT_EQ(regions[0], kNorth);
    EXPECT_EQ(regions[1], kSouth);
}

// Without a save file "Load" does nothing a player sees: the front end
// stays with focus on "Load", and no restore is asked for.
TEST_F(SampleFrontEndTest, LoadWithoutASaveFileLeavesTheFrontEnd)
{
    StartGame();
    Down();
    Confirm();
    EXPECT_TRUE(FrontEndRuns());
    EXPECT_EQ(Focused(), LoadButton(*Dialog()));
    EXPECT_FALSE(Settings().m_bufferValid[kSaveBuffer]);
    EXPECT_EQ(Settings().m_nRequestFlags, 0u);
    EXPECT_EQ(eMemCard::s_status, eMemCard::eStatus_NoFile);
}

// "Load" reads the save file and ends the front end; the start map's
// first update restores the saved game: the character where it was saved,
// South's timer with the ticks it had left.
TEST_F(SampleFrontEndTest, LoadRestoresTheSavedGame)
{
    mVec3 const place{4.25f, 2.5f, 0.0f};
    WriteSaveFile(place, 12);
    ASSERT_EQ(m_savedTicks, kTimerTicks - 12 * kStep);
    StartGame();
    Down();
    Confirm();
    EXPECT_FALSE(FrontEndRuns());
    EXPECT_TRUE(Settings().m_bufferValid[kSaveBuffer]);
    EXPECT_TRUE(Settings().m_nRequestFlags & gcGameSettings::s_nRestoreRequested);
    gcMap* pMap = StartMap();
    ASSERT_NE(pMap, nullptr);
    ASSERT_NE(Character(), nullptr);
    EXPECT_GT(std::abs(Character()->GetModel().GetLocalToWorld().position.x - place.x), 0.5f)
        << "the map starts afresh";
    pMap->Update(kStep);
    EXPECT_EQ(Settings().m_nRequestFlags & (gcGameSettings::s_nRestoreRequested | gcGameSettings::s_nRestoreRunning),
              0u);
    ASSERT_NE(Character(), nullptr);
    mVec3 const restored = Character()->GetModel().GetLocalToWorld().position;
    EXPECT_NEAR(restored.x, place.x, 1e-3f);
    EXPECT_NEAR(restored.y, place.y, 1e-3f);
    EXPECT_NEAR(restored.z, place.z, 1e-3f);
    ASSERT_NE(Timer(), nullptr);
    EXPECT_EQ(Remaining(*Timer()), m_savedTicks);
}

// A save file damaged at any byte restores nothing: "Load" leaves the
// front end running with focus on "Load", the buffer without a saved game
// and no restore asked for; the file put back whole loads again.
TEST_F(SampleFrontEndTest, ASaveFileDamagedAtAnyByteLoadsNothing)
{
    // Save buffers just large enough for the sample's saved game, so that
    // the file is small and every byte of it can be tried.
    m_config->m_nSaveGameDataSize = kSmallSaveData;
    m_config->m_nRegionStateSize = kSmallRegionStates;
    Settings().Reset(&gcGame::s_gamePool, false);
    WriteSaveFile({4.25f, 2.5f, 0.0f}, 12);
    gcProfile const* pProfile = Settings().GetCurrentProfile();
    ASSERT_NE(pProfile, nullptr);
    std::filesystem::path const path = m_storage.HostPath(pProfile->GetName(), "Save1.sav");
    std::vector<uint8_t> const whole = m_storage.HostBytes(pProfile->GetName(), "Save1.sav");
    ASSERT_FALSE(whole.empty());
    StartGame();
    Down();
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(file.is_open());
    int nLoaded = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        // The one byte changed in place, and back after the press.
        file.seekp(static_cast<std::streamoff>(i));
        file.put(static_cast<char>(whole[i] ^ 0x5A));
        file.flush();
        Confirm();
        file.seekp(static_cast<std::streamoff>(i));
        file.put(static_cast<char>(whole[i]));
        file.flush();
        if (!FrontEndRuns() || Settings().m_bufferValid[kSaveBuffer] || Settings().m_nRequestFlags != 0) {
            ADD_FAILURE() << "the file damaged at byte " << i << " of " << whole.size() << " loaded";
            if (++nLoaded == 5)
                break;
            Settings().m_bufferValid[kSaveBuffer] = false;
            Settings().m_nRequestFlags = 0;
            gcUI::s_fullscreenUI.CloseAllDialogs();
            StartGame();
            Down();
        }
    }
    file.close();
    EXPECT_EQ(Focused(), LoadButton(*Dialog()));
    Confirm();
    EXPECT_FALSE(FrontEndRuns()) << "the whole file loads";
    EXPECT_TRUE(Settings().m_bufferValid[kSaveBuffer]);
}

// The program's run of the sample, headless in the deterministic mode: the
// script's presses up to "Play", which it leaves out. The front end shows
// with focus on "Play" and the ROM font's text, and stays there to the
// frame limit: the frames after it are the same, and the sound is silent,
// for the map and its chime never load.
TEST(SampleFrontEndRun, WithoutPlayTheRunStaysOnTheFrontEnd)
{
    TempDir temp;
    ASSERT_TRUE(WriteStartUpDisc(temp.Path() / "disc"));
    std::string script = kInputScript;
    size_t const nBlock = script.find("# The front end");
    ASSERT_NE(nBlock, std::string::npos);
    script.erase(nBlock);
    std::ofstream(temp.Path() / "input.txt") << script;
    auto const quoted = [](std::filesystem::path const& path) { return "'" + path.string() + "'"; };
    std::filesystem::path const frames = temp.Path() / "frames";
    ProgramRun const run = RunProgram(
        temp,
        "--host-virtual-time --disc=" + quoted(temp.Path() / "disc") + " --storage=" + quoted(temp.Path() / "storage") +
            " --input=" + quoted(temp.Path() / "input.txt") + " --vi-frames=" + std::to_string(kFrontEndOnlyFrames) +
            " --vi-save-frames=" + std::to_string(kFrontEndFrame) + "-:" + quoted(frames) +
            " --ax-wav=" + quoted(temp.Path() / "run.wav"));
    ASSERT_EQ(run.nStatus, 0) << run.err;
    TestPng const shown = ReadTestPng(SavedFramePath(frames, kFrontEndFrame));
    ASSERT_FALSE(shown.rgb.empty());
    EXPECT_TRUE(GoldenImageMatches(__FILE__, "sample-front-end", shown.rgb, shown.nWidth, shown.nHeight,
                                   kGoldenFrameTolerance));
    TestPng const last = ReadTestPng(SavedFramePath(frames, kFrontEndOnlyFrames));
    EXPECT_EQ(last.rgb, shown.rgb) << "the front end stays";
    // After the movie before it, nothing sounds.
    std::string const wav = ReadAll(temp.Path() / "run.wav");
    auto const nFrontEnd = kWavHeader + 4 * static_cast<size_t>(kFrontEndFrame * 2.0 * 32000 / 59.94);
    ASSERT_GT(wav.size(), nFrontEnd);
    EXPECT_TRUE(
        std::all_of(wav.begin() + static_cast<std::ptrdiff_t>(nFrontEnd), wav.end(), [](char c) { return c == 0; }));
}

} // namespace
