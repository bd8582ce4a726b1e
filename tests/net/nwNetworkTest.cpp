// The network front: the interface marks and their fixed answers, the
// empty texts, the mode and the game socket it destroys, the configured
// values with and without a configuration record, and what start-up leaves.
#include "net/nwNetwork.h"

#include "net/nwConfigBase.h"
#include "net/nwHeadset.h"
#include "net/nwSocket.h"
#include "net/nwStatsTracking.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The network front keeps its state in statics, which outlive a test, so TearDown puts the mode
// and the interface marks back for whichever test runs next.
class NetworkTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Setting a mode also destroys the game socket, so one that a test leaves behind goes
        // here.
        nwNetwork::SetGameMode(nwNetwork::nwGameMode_None);
        nwNetwork::StopInterface();
    }
};

TEST_F(NetworkTest, StartUpLeavesNoSocketNoModeAndTheVoiceRecords)
{
    EXPECT_EQ(nwNetwork::GetGameSocket(), 0u);
    EXPECT_EQ(nwNetwork::GetGameMode(), nwNetwork::nwGameMode_None);
    EXPECT_EQ(nwNetwork::s_lastError, 0);
    for (nwVoiceLimitStatus const& status : nwHeadset::s_voiceLimit) {
        EXPECT_EQ(status.m_nLimit, -1);
        EXPECT_EQ(status.m_nStatus, 0);
    }
    EXPECT_EQ(nwNetwork::GetLobby(), nullptr);
    EXPECT_EQ(nwStatsTracking::Get(), nullptr);
}

TEST_F(NetworkTest, TheInterfaceMarksChangeOnlyThroughStartStopAndTheSecurityCheck)
{
    struct Step {
        void (*op)();
        bool bNeedsStart, bStarted, bSecure;
    };
    // The row without a call checks the marks a test begins with. CheckSecurity changes the secure
    // mark alone, and StartInterface clears it again, even when the interface is already started.
    Step const steps[] = {
        {nullptr, true, false, false},
        {nwNetwork::CheckSecurity, true, false, true},
        {nwNetwork::StartInterface, false, true, false},
        {nwNetwork::CheckSecurity, false, true, true},
        {nwNetwork::StartInterface, false, true, false},
        {nwNetwork::CheckSecurity, false, true, true},
        {nwNetwork::StopInterface, true, false, false},
    };
    int nStep = 0;
    for (Step const& step : steps) {
        SCOPED_TRACE(nStep++);
        // A non-zero value, so that the 0 expected after the call can come only from the call.
        nwNetwork::s_lastError = 17;
        if (step.op) {
            step.op();
            EXPECT_EQ(nwNetwork::s_lastError, 0) << "each clears the last error";
        }
        // These two run between the step and the checks to show that they leave the marks as they
        // were.
        nwNetwork::Configure();
        nwNetwork::SetInterface(0);
        EXPECT_EQ(nwNetwork::IsInterfaceNeedsStart(), step.bNeedsStart);
        EXPECT_EQ(nwNetwork::IsInterfaceStarted(), step.bStarted);
        EXPECT_EQ(nwNetwork::IsInterfaceSecure(), step.bSecure);
        EXPECT_FALSE(nwNetwork::IsInterfaceStarting());
        EXPECT_FALSE(nwNetwork::IsCheckingSecurity());
    }
    EXPECT_TRUE(nwNetwork::IsInterfaceCableConnected());
    EXPECT_EQ(nwNetwork::GetNumInterfaces(), 0);
    // Still -1, although SetInterface(0) ran in every step.
    EXPECT_EQ(nwNetwork::GetSelectedInterface(), -1);
    EXPECT_FALSE(nwNetwork::IsInterfaceValid(0));
}

TEST_F(NetworkTest, TheTextsAreEmptyAndStayInsideTheirBuffers)
{
    // GetInterfaceName takes an index first, so a lambda without captures gives it the signature
    // of the other three.
    void (*const texts[])(char*, int) = {[](char* p, int n) { nwNetwork::GetInterfaceName(0, p, n); },
                                         nwNetwork::GetInterfaceStatus, nwNetwork::GetLastErrorString,
                                         nwNetwork::GetEULA};
    for (auto text : texts) {
        char buffer[4] = {'x', 'y', 'z', 'w'};
        text(buffer, 0);
        EXPECT_EQ(buffer[0], 'x') << "no room, nothing written";
        // Room for one character holds just the terminator, so the second byte must keep its 'y'.
        text(buffer, 1);
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_EQ(buffer[1], 'y');
        // A null buffer with a non-zero size must be let through; the call only has to return.
        text(nullptr, 8);
    }
}

TEST_F(NetworkTest, TheConfiguredValuesComeFromTheCurrentRecordOrItsDefaults)
{
    // A record left current by another test would hide the defaults checked next, so the test
    // stops here if there is one.
    ASSERT_EQ(nwConfigBase::s_pInstance, nullptr);
    EXPECT_EQ(nwNetwork::GetGameVersion(), 101);
    EXPECT_EQ(nwNetwork::GetConfiguredPort(), 9876);
    EXPECT_EQ(nwNetwork::GetConfiguredBufferSize(), 0x4000);
    {
        // Constructing the record makes it the current one, and the end of this block takes it
        // away again. The fields are set after construction, so the getters must read them at the
        // time of the call.
        nwConfigBase config(nullptr);
        config.m_nGameVersion = 7;
        config.m_nPort = 1234;
        config.m_nReliableBufferSize = 0x800;
        EXPECT_EQ(nwNetwork::GetGameVersion(), 7);
        EXPECT_EQ(nwNetwork::GetConfiguredPort(), 1234);
        EXPECT_EQ(nwNetwork::GetConfiguredBufferSize(), 0x800);
    }
    EXPECT_EQ(nwNetwork::GetGameVersion(), 101);
}

TEST_F(NetworkTest, SettingAnyModeDestroysTheGameSocket)
{
    // The first pass goes from no mode to LAN and the second back to none, each with a new socket,
    // so clearing the mode is shown to destroy it too.
    for (auto nMode : {nwNetwork::nwGameMode_LAN, nwNetwork::nwGameMode_None}) {
        nwSocketHandle const hSocket = nwNetwork::CreateGameSocket(1, 0);
        ASSERT_NE(nwSocket::GetSocket(hSocket), nullptr);
        EXPECT_EQ(nwNetwork::GetGameSocket(), hSocket);
        nwNetwork::SetGameMode(nMode);
        EXPECT_EQ(nwNetwork::GetGameMode(), nMode);
        EXPECT_EQ(nwSocket::GetSocket(hSocket), nullptr);
        EXPECT_EQ(nwNetwork::GetGameSocket(), 0u);
    }
}

TEST_F(NetworkTest, ANewGameSocketReplacesTheOldOne)
{
    nwSocketHandle const hFirst = nwNetwork::CreateGameSocket(1, 0);
    ASSERT_NE(nwSocket::GetSocket(hFirst), nullptr);
    // The socket table has a single entry, so the old socket has to leave it before the new one
    // can be made. The old handle must then not resolve to the new socket in the same place.
    nwSocketHandle const hSecond = nwNetwork::CreateGameSocket(2, 0);
    ASSERT_NE(nwSocket::GetSocket(hSecond), nullptr);
    EXPECT_EQ(nwSocket::GetSocket(hFirst), nullptr);
    EXPECT_EQ(nwSocket::GetSocket(hSecond)->GetMaxConnections(), 2);
}

} // namespace
