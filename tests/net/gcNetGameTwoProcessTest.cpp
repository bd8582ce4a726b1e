// A network game between two processes on 127.0.0.1, a host and a client,
// each a console of the same small game (two map files, an entity
// template, a placed entity for the player and one with a replicated
// byte): the client joins, gets its player, loads the host's map with the
// host's load id, sees the host's entities, sees a moved entity's new
// state, and follows the host to its next map, where its player joins again
// with the new load id. Once on a clean link, once
// with each side losing 10% of what it sends (and reordering and
// duplicating some). A step of the frame loop that the game shell runs in
// gcMap::Run stands in for it here: the map loads, starts and ends as
// there, between the frames.
#include "core/cManager.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcLoadingScreen.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgLoadMap.h"
#include "net/messages/gcMsgLoadedState.h"
#include "net/messages/gcMsgRequestLoadedState.h"
#include "net/messages/gcMsgUpdateEntityState.h"
#include "net/nwConfigBase.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "net/nwUdpTransport.h"
#include "sdk/udp.h"
#include "tests/fixtures/game/FrameRecorder.h"
#include "tests/fixtures/net/GameMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr cTimeValue kStep{10};
constexpr cGUIDT<gcMap> kFirstMap{0x3C1, 1};
constexpr cGUIDT<gcMap> kSecondMap{0x3C3, 1};
constexpr uint32_t kFirstLoad = 0x1001;
constexpr uint32_t kSecondLoad = 0x2003;
constexpr cGUID kPlayerEntity{0x4D01, 7};
constexpr cGUID kMovedEntity{0x40, 2};
constexpr cGUID kDynamicEntity{0x61, 0};
// What the host tells the client's process and back, one byte each, through
// pipes: the test's own sequencing, not the game's traffic. Each side waits
// for the other however long it takes: the host until the client's pipe
// closes (its process ended), the client until its game stops (the host
// gone: its connection times out on the client's own clock).
constexpr char kSawFirstState = 'f';
constexpr char kSawMovedState = 'm';
constexpr char kOnSecondMap = 's';

// One console: the game on its own disc with the two map files, the video
// and the loader, and the current map's content.
class Console : public GameMessages {
public:
    using GameMessages::m_pMap;
    using GameMessages::m_pTemplate;
    using GameWithMaps::Game;

    void TestBody() override {}
    void Start()
    {
        GameWithMaps::SetUp();
        StartTestVideo();
        gcBackgroundLoader::Get()->PreLoad();
        SaveMap(kFirstMap, gcConfig::gcMapRegionPreset_Small);
        SaveMap(kSecondMap, gcConfig::gcMapRegionPreset_Small);
        // The current network configuration: the last one made.
        m_network.emplace(nullptr);
        // What the command line's network keys set up.
        nwNetwork::SetGameMode(nwNetwork::nwGameMode_LAN);
        nwNetwork::StartInterface();
    }
    void Finish()
    {
        gcNetGame::Stop();
        nwNetwork::StopInterface();
        nwNetwork::SetGameMode(nwNetwork::nwGameMode_None);
        EndMap();
        gcBackgroundLoader::Get()->WaitForFinish();
        gcBackgroundLoader::Get()->PreLoad();
        StopTestVideo();
        m_network.reset();
        gcNetGame::s_nFlags = 0;
        gcNetGame::s_hClientConnection = 0;
        GameWithMaps::TearDown();
    }

    // The map asked for loads, as the game loop loads the pending request,
    // and gets its content: the template, the player's placed entity and
    // the entity with the replicated byte.
    bool LoadRequestedMap()
    {
        gcGame::gcMapRequest const request = Game().m_mapRequest;
        EndMap();
        m_pMap = gcMap::LoadBackground(request.m_map, request.m_loadingScreen, request.m_nStamp);
        if (!m_pMap)
            return false;
        m_pTemplate = static_cast<gcEntityTemplate*>(
            m_pMap->CreateObject(gcEntityTemplate::Type(), cGUID{0x7E, 1}, false, 0, true));
        m_pTemplate->SetLoadResult(true);
        m_pTemplate->GenerateName("Crate");
        m_pPlayerEntity = static_cast<gcEntity*>(m_pMap->CreateObject(gcEntity::Type(), kPlayerEntity, false, 0, true));
        m_pPlayerEntity->SetLoadResult(true);
        m_pMoved.emplace(kMovedEntity, m_pMap->GetWorld());
        gcPlayer::Reset();
        return true;
    }
    // The map's end as the game loop ends it: its content goes, and every
    // peer forgets what was replicated to it.
    void EndMap()
    {
        if (!m_pMap)
            return;
        gcNetGame::SetAllSendMaskOnOff(0, 0xFFFF);
        gcNetGame::ResetAllNetworkConnections();
        gcPlayer::Reset();
        m_pMoved.reset();
        gcEntity::DestroyAllDynamic();
        gcEntity::RemoveAllInactive();
        Game().DeleteMap();
        m_pMap = nullptr;
    }
    // One frame of the network game: the network layer, the players, then
    // the buffered messages go; a millisecond for the peer.
    static void Frame()
    {
        gcNetGame::Update(kStep);
        gcPlayer::UpdateAll(kStep);
        gcEntity::RemoveAllInactive();
        gcNetGame::SendAllBufferedMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The game socket's kit socket loses, reorders and duplicates what it
    // sends when bLossy.
    static void SetFaults(bool bLossy, uint64_t nSeed)
    {
        nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket());
        auto const* const pTransport = static_cast<nwUdpTransport const*>(pSocket->GetTransport());
        UDPHostSetFaults(pTransport->GetKitSocket(), bLossy ? UDPHostFaults{0.10, 0.05, 0.05, nSeed} : UDPHostFaults{});
    }

    gcEntity* m_pPlayerEntity = nullptr;
    std::optional<GroupEntity> m_pMoved;
    std::optional<nwConfigBase> m_network;
};

// The client's next signal: the byte, 0 when none is waiting, -1 once the
// client's process has ended.
int ReadSignal(int nFd)
{
    char c = 0;
    ssize_t const nRead = read(nFd, &c, 1);
    return nRead == 1 ? c : nRead == 0 ? -1 : 0;
}

// The host, in the child: hosts on a free port (told through nPortFd),
// serves its first map, moves the entity once the client saw its first
// state, changes map once it saw the move, and stops once the client has
// its player on the second map. The exit status says how far it came.
[[noreturn]] void RunHost(bool bLossy, int nPortFd, int nSignalFd)
{
    Console console;
    console.Start();
    // The requested map loads and runs; the player's entity is the one the
    // join script would bind.
    auto const startMap = [&console] {
        if (!console.LoadRequestedMap())
            _exit(10);
        console.m_pMap->SetStateBits(gcMap::STATE_RUNNING);
        gcPlayer::s_players[0].SetEntity(cHandleT<gcEntity>(console.m_pPlayerEntity));
    };
    console.Game().m_mapRequest = {kFirstLoad, kFirstMap, {}};
    startMap();
    console.m_pMoved->m_nValue = 1;
    if (!console.m_pTemplate->CreateDynamicInstance(kDynamicEntity, -1, 0))
        _exit(11);

    // A port free a moment ago; another one if it was taken meanwhile.
    bool bHosting = false;
    for (int nTry = 0; nTry < 20 && !bHosting; ++nTry) {
        int32_t const nProbe = UDPOpen(0);
        console.m_network->m_nPort = UDPGetPort(nProbe);
        UDPClose(nProbe);
        bHosting = gcNetGame::StartServer();
    }
    if (!bHosting)
        _exit(12);
    Console::SetFaults(bLossy, 2);
    unsigned short const nPort = console.m_network->m_nPort;
    if (write(nPortFd, &nPort, sizeof nPort) != sizeof nPort)
        _exit(13);

    int nStage = 0, nSignal = 0;
    while (nStage < 4 && nSignal >= 0) {
        Console::Frame();
        nSignal = ReadSignal(nSignalFd);
        gcPlayer const& player = gcPlayer::s_players[0];
        if (nStage == 0 && nwSocket::GetConnection(player.m_hConnection) && !player.m_bAssignmentPending &&
            !player.m_bLocal) {
            // The client has its player: it gets the entity's state.
            gcNetGame::SendToAll(nwConnection::nwSendMethod_Reliable,
                                 gcMsgUpdateEntityState(cHandleT<gcEntity>(&*console.m_pMoved), true), 1, 0);
            nStage = 1;
        } else if (nStage == 1 && nSignal == kSawFirstState) {
            // The entity moves: only its changed group goes.
            console.m_pMoved->m_nValue = 2;
            gcNetGame::SendToAll(nwConnection::nwSendMethod_Reliable,
                                 gcMsgUpdateEntityState(cHandleT<gcEntity>(&*console.m_pMoved), false), 1, 0);
            nStage = 2;
        } else if (nStage == 2 && nSignal == kSawMovedState) {
            // The next map: the clients are told as the map ends, and asked
            // what they hold once it starts.
            console.Game().m_mapRequest = {kSecondLoad, kSecondMap, {}};
            gcNetGame::SendToAll(nwConnection::nwSendMethod_Reliable, gcMsgLoadMap::Current(), 0, 0);
            startMap();
            gcNetGame::SendToAll(nwConnection::nwSendMethod_Reliable, gcMsgRequestLoadedState(), 0, 0);
            nStage = 3;
        } else if (nStage == 3 && nSignal == kOnSecondMap) {
            // The client holds the new map: its connection is ready here.
            nwConnection const* const pClient =
                nwSocket::GetConnection(nwSocket::GetSocket(nwNetwork::GetGameSocket())->GetConnection(0));
            nStage = pClient && pClient->IsReady() ? 4 : 5;
        }
    }
    // A few more frames: the acknowledgements of the last messages go.
    for (int i = 0; i < 20; ++i)
        Console::Frame();
    bool const bFailed = console.HasFailure();
    console.Finish();
    _exit(nStage == 4 && !bFailed ? 0 : 20 + nStage);
}

// What the client saw, in order.
struct ClientRun {
    bool m_bJoined = false;
    int m_nPlayer = -1;
    cGUID m_firstMap;
    uint32_t m_nFirstLoad = 0;
    bool m_bSawDynamic = false;
    int m_nDynamicOwner = -1;
    bool m_bPlayerLocal = false;
    unsigned m_nFirstState = 0;
    unsigned m_nMovedState = 0;
    cGUID m_secondMap;
    uint32_t m_nSecondLoad = 0;
    bool m_bPlayerOnSecond = false;
    // What the fault model did to the client's sends.
    uint32_t m_nLost = 0;
};

// The client, in a child of its own too (each side's threads start in its
// own process): joins the host on nPort, follows it and writes what it saw
// to nRunFd.
[[noreturn]] void RunClient(bool bLossy, unsigned short nPort, int nSignalFd, int nRunFd)
{
    Console console;
    console.Start();
    ClientRun run;
    console.m_network->m_nPort = 0;
    if (gcNetGame::StartClient(false, nwAddress{{UDP_HOST_LOOPBACK, nPort, 0, 0, 0}}, "secret"))
        Console::SetFaults(bLossy, 1);
    bool bAskedForMap = false, bRequestedPlayer = false;
    int nStage = 0;
    while (nStage < 4 && (gcNetGame::s_nFlags & gcNetGame::s_nRunning)) {
        Console::Frame();
        nwConnection const* const pServer = nwSocket::GetConnection(gcNetGame::s_hClientConnection);
        if (!pServer || pServer->m_nState != nwConnection::s_nConnected)
            continue;
        run.m_bJoined = true;
        // No map yet: the server is asked which one, as a map start asks.
        if (!console.m_pMap && !bAskedForMap) {
            gcNetGame::SendToServer(nwConnection::nwSendMethod_Reliable, gcMsgLoadedState::CurrentState(true), 0);
            bAskedForMap = true;
        }
        gcGame::gcMapRequest const& request = console.Game().m_mapRequest;
        bool const bEnding = console.m_pMap && (console.m_pMap->GetState() & gcMap::STATE_END_REQUESTED);
        if (!request.m_map.IsNull() && (!console.m_pMap || bEnding)) {
            // The pending map loads and starts: the client tells the server
            // what it holds and waits for the server.
            if (!console.LoadRequestedMap())
                break;
            bRequestedPlayer = false;
            console.m_pMap->SetStateBits(gcMap::STATE_WAITING_FOR_SERVER);
            gcNetGame::SendToServer(nwConnection::nwSendMethod_Reliable, gcMsgLoadedState::CurrentState(true), 0);
            continue;
        }
        if (!console.m_pMap || !gcNetGame::IsServerReady())
            continue;
        if (console.m_pMap->GetState() & gcMap::STATE_WAITING_FOR_SERVER) {
            console.m_pMap->ClearStateBits(gcMap::STATE_WAITING_FOR_SERVER);
            console.m_pMap->SetStateBits(gcMap::STATE_RUNNING);
        }
        // Once the server is ready, at each map start: the local
        // controller asks for its player with the map's load id.
        if (!bRequestedPlayer) {
            gcPlayer::s_nLocalControllerId[0] = 0;
            gcPlayer::AssignLocalController(0, false);
            bRequestedPlayer = true;
        }
        if (nStage == 0) {
            gcPlayer const& player = gcPlayer::s_players[0];
            if (player.m_entity.Get() != console.m_pPlayerEntity || console.m_pMoved->m_nValue != 1)
                continue;
            run.m_nPlayer = 0;
            run.m_firstMap = console.m_pMap->GetGUID();
            run.m_nFirstLoad = console.m_pMap->GetLoadRequestId();
            auto const* const pDynamic = dynamic_cast<gcEntity*>(cManager::Find(cObjectKey(kDynamicEntity)));
            run.m_bSawDynamic = pDynamic && pDynamic->IsDynamic();
            run.m_nDynamicOwner = pDynamic ? pDynamic->GetNetClientId() : -1;
            run.m_bPlayerLocal = player.m_bLocal;
            run.m_nFirstState = console.m_pMoved->m_nValue;
            nStage = write(nSignalFd, &kSawFirstState, 1) == 1 ? 1 : 4;
        } else if (nStage == 1 && console.m_pMoved->m_nValue == 2) {
            run.m_nMovedState = 2;
            nStage = write(nSignalFd, &kSawMovedState, 1) == 1 ? 2 : 4;
        } else if (nStage == 2 && console.m_pMap->GetGUID() == kSecondMap &&
                   gcPlayer::s_players[0].m_entity.Get() == console.m_pPlayerEntity) {
            run.m_secondMap = console.m_pMap->GetGUID();
            run.m_nSecondLoad = console.m_pMap->GetLoadRequestId();
            run.m_bPlayerOnSecond = true;
            nStage = write(nSignalFd, &kOnSecondMap, 1) == 1 ? 3 : 4;
        } else if (nStage == 3) {
            nStage = 4;
        }
    }
    // A few more frames: the acknowledgements of the last messages go.
    if (nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket()))
        run.m_nLost =
            UDPHostGetCounts(static_cast<nwUdpTransport const*>(pSocket->GetTransport())->GetKitSocket()).m_nLost;
    for (int i = 0; i < 20 && (gcNetGame::s_nFlags & gcNetGame::s_nRunning); ++i)
        Console::Frame();
    console.Finish();
    _exit(write(nRunFd, &run, sizeof run) == sizeof run ? 0 : 2);
}

TEST(GameTwoProcesses, AClientJoinsLoadsTheHostsMapSeesItsEntitiesAndFollowsItsMapChange)
{
    setenv(gcNetGame::s_sPasswordSetting, "secret", 1);
    for (bool bLossy : {false, true}) {
        SCOPED_TRACE(bLossy ? "10% loss" : "a clean link");
        int port[2], signal[2]; // the host's port, then the client's run; the progress signals
        ASSERT_EQ(pipe(port), 0);
        ASSERT_EQ(pipe(signal), 0);
        fcntl(signal[0], F_SETFL, O_NONBLOCK);
        pid_t const pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The signals' pipe closes once the client's process ends: only
            // the client holds its writing end.
            close(signal[1]);
            RunHost(bLossy, port[1], signal[0]);
        }

        unsigned short nPort = 0;
        ASSERT_EQ(read(port[0], &nPort, sizeof nPort), static_cast<ssize_t>(sizeof nPort)) << "the host never hosted";
        pid_t const client = fork();
        ASSERT_GE(client, 0);
        if (client == 0) {
            close(signal[0]);
            RunClient(bLossy, nPort, signal[1], port[1]);
        }
        for (int fd : {port[1], signal[0], signal[1]})
            close(fd);
        ClientRun run;
        bool const bReported = read(port[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
        int nStatus = -1, nClientStatus = -1;
        waitpid(client, &nClientStatus, 0);
        waitpid(pid, &nStatus, 0);
        close(port[0]);

        ASSERT_TRUE(bReported) << "client status " << nClientStatus;
        EXPECT_TRUE(run.m_bJoined);
        EXPECT_EQ(run.m_nPlayer, 0) << "the host's first free player";
        EXPECT_EQ(run.m_firstMap, kFirstMap);
        EXPECT_EQ(run.m_nFirstLoad, kFirstLoad) << "the host's load id";
        EXPECT_TRUE(run.m_bSawDynamic) << "the host's spawned entity";
        EXPECT_EQ(run.m_nDynamicOwner, 0) << "owned by the server";
        EXPECT_TRUE(run.m_bPlayerLocal);
        EXPECT_EQ(run.m_nFirstState, 1u);
        EXPECT_EQ(run.m_nMovedState, 2u);
        EXPECT_EQ(run.m_secondMap, kSecondMap);
        EXPECT_EQ(run.m_nSecondLoad, kSecondLoad);
        EXPECT_TRUE(run.m_bPlayerOnSecond) << "the player joined again on the second map";
        if (bLossy) {
            EXPECT_GT(run.m_nLost, 0u) << "the faults were applied";
        }
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "host status " << nStatus;
    }
    unsetenv(gcNetGame::s_sPasswordSetting);
}

} // namespace
