// The game's run: the game's per-frame update, the callbacks through which
// the lower layers reach the game (the home-button menu, the network, the
// drive), movies on the kit's clock, the game loop's first map and the whole
// run with start-up and shutdown.
#include "game/gcGame.h"

#include "game/gcConfig.h"
#include "game/gcGameCore.h"
#include "platform/eConfigBase.h"
#include "platform/eInputJoystick.h"
#include "platform/eUser.h"
#include "tests/fixtures/game/GameEventProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

// The engine record, the default game configuration and a game made in a
// "Game" pool with the configured memory, every event probed.
class GameRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_engine.emplace(nullptr);
        m_config.emplace(nullptr);
        gcGame::s_gamePool.GetAllocator()->AllocPoolMemory(m_config->m_nGamePoolSize, nullptr);
        m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, nullptr));
        ASSERT_NE(m_pGame, nullptr);
        ProbeGameEvents(*m_pGame);
        std::copy(std::begin(eInputJoystick::s_state), std::end(eInputJoystick::s_state), m_savedInput.begin());
        for (eInputJoystick::eInputState& state : eInputJoystick::s_state)
            state.Reset();
    }
    void TearDown() override
    {
        std::copy(m_savedInput.begin(), m_savedInput.end(), eInputJoystick::s_state);
        eInputJoystick::s_bControllerStateChanged = false;
        eUser::s_nUserChangedMask = eUser::s_nSigninChangedMask = 0;
        delete m_pGame;
        gcGame::s_gamePool.GetAllocator()->FreePoolMemory();
        m_config.reset();
        m_engine.reset();
    }

    std::optional<eConfigWii> m_engine;
    std::optional<gcConfig> m_config;
    gcGame* m_pGame = nullptr;
    std::array<eInputJoystick::eInputState, eInputJoystick::s_nNumControllers> m_savedInput;
};

// A connection change seen this frame and one seen while the console's
// menu was shown each fire the event; the menu's flag is then cleared.
TEST_F(GameRunTest, UpdateFiresControllerChangedTwiceInOneFrame)
{
    eInputJoystick::s_state[2].m_bChanged = true;
    eInputJoystick::s_bControllerStateChanged = true;
    m_pGame->Update(20);
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnControllerChanged", "OnControllerChanged"}));
    EXPECT_FALSE(eInputJoystick::s_bControllerStateChanged);

    gcTestEventProbe::s_fired.clear();
    eInputJoystick::s_state[2].m_bChanged = false;
    m_pGame->Update(20);
    EXPECT_TRUE(gcTestEventProbe::s_fired.empty());
}

TEST_F(GameRunTest, UpdateFiresTheBatteryReminderOnTheFrameItStarts)
{
    m_engine->m_fBatteryCheckInterval = 10.0f;
    eInputJoystick::s_state[3].m_batteryWarningTime = 6000;
    m_pGame->Update(20);
    EXPECT_EQ(FiredNames(), std::vector<std::string>{"OnControllerBatteryLow"});
    gcTestEventProbe::s_fired.clear();
    eInputJoystick::s_state[3].m_batteryWarningTime = 5980;
    m_pGame->Update(20);
    EXPECT_TRUE(gcTestEventProbe::s_fired.empty());
}

// Users 0 and 1 changed: one event each with the user as numeric parameter
// 0; each user's user-changed and sign-in-changed bits are cleared, the
// others' kept. User 4 lies outside the four the update asks about.
TEST_F(GameRunTest, UpdateFiresConsoleUserChangedForEachChangedUser)
{
    eUser::s_nUserChangedMask = 0x13;
    eUser::s_nSigninChangedMask = 0x0F;
    m_pGame->Update(20);
    EXPECT_EQ(gcTestEventProbe::s_fired,
              (std::vector<FiredEvent>{{"OnConsoleUserChanged", 0.0f}, {"OnConsoleUserChanged", 1.0f}}));
    EXPECT_EQ(eUser::s_nUserChangedMask, 0x10);
    EXPECT_EQ(eUser::s_nSigninChangedMask, 0x0C);
}

TEST_F(GameRunTest, TheNetworkCallbacksFireOnTheCurrentGameOnly)
{
    gcGame::NetworkError();
    gcGame::OnNetworkConnectionEstablished();
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"OnNetworkError", "OnNetworkConnectionEstablished"}));
    gcGame* const pGame = gcGame::s_pGame;
    gcGame::s_pGame = nullptr;
    gcGame::NetworkError();
    gcGame::OnNetworkConnectionEstablished();
    gcGame::s_pGame = pGame;
    EXPECT_EQ(gcTestEventProbe::s_fired.size(), 2u);
}

} // namespace
