#pragma once
// What the game-message target and its seeds share: a small game made on
// first use and kept to the end (a loaded, running map with an entity
// template, a placed entity and a dynamic one, the eight players, a game
// socket with two connected, joined peers A and B); its state put back
// before each input; the message types in the order an input names them.
#include "fuzz/support/FuzzSupport.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/nwMsgType.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/nwMsg.h"
#include "net/nwMsgBuffer.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "tests/fixtures/game/TestGame.h"
#include "tests/fixtures/net/FakeTransport.h"

#include <cstdio>
#include <memory>

// The game's message type ids.
inline constexpr uint8_t kFuzzMessageIds[] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 19,
                                              20, 22, 23, 24, 25, 26, 27, 29, 30, 31, 34, 35, 46};
inline constexpr int kFuzzNumMessages = sizeof kFuzzMessageIds;
inline constexpr cGUID kFuzzMap{0x3A9, 7};

// The input's first byte: bit 0 a client (else the server), bits 1 and 2
// the sender (0 no connection, 1 and 3 peer A, the client's server, 2 peer
// B). Its second byte: the message type, an index into kFuzzMessageIds.
struct FuzzMessageChoice {
    bool m_bClient;
    int m_nFrom;
    int m_nMessage;

    FuzzMessageChoice(uint8_t nRole, uint8_t nMessage)
        : m_bClient(nRole & 1), m_nFrom((nRole >> 1) & 3), m_nMessage(nMessage % kFuzzNumMessages)
    {
    }
    static uint8_t Role(bool bClient, int nFrom) { return static_cast<uint8_t>((bClient ? 1 : 0) | nFrom << 1); }
};

class FuzzMessageWorld {
public:
    FuzzMessageWorld()
    {
        gcGame* const pGame = m_game.Get();
        FuzzCheck(pGame != nullptr, "the game cannot be made");
        m_pMap = m_game.MakeMap(gcConfig::gcMapRegionPreset_Small);
        FuzzCheck(m_pMap != nullptr, "the map cannot be made");
        m_pMap->SetGUID(kFuzzMap);
        m_pMap->SetFlags(m_pMap->GetFlags() | cObject::FLAG_LOADED);
        m_pTemplate = static_cast<gcEntityTemplate*>(
            m_pMap->CreateObject(gcEntityTemplate::Type(), cGUID(0x7E000001u, 2), false, 0, true));
        m_pPlaced =
            static_cast<gcEntity*>(m_pMap->CreateObject(gcEntity::Type(), cGUID(0xE0000001u, 5), false, 0, true));
        FuzzCheck(m_pTemplate && m_pPlaced, "the template and the placed entity cannot be made");
        m_pTemplate->SetLoadResult(true);
        m_pPlaced->SetFlags(m_pPlaced->GetFlags() | cObject::FLAG_LOADED);
        m_pPlaced->m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
        m_pPlaced->AddToWorld(m_pMap->GetWorld());

        m_pWire = std::make_shared<FakeWire>();
        m_hSocket = nwSocket::Create(new FakeTransport(m_pWire), 1, 2, 0x400);
        nwSocket* const pSocket = nwSocket::GetSocket(m_hSocket);
        FuzzCheck(pSocket != nullptr, "the socket cannot be made");
        nwNetwork::s_hGameSocket = m_hSocket;
        for (uint32_t nPeer = 0; nPeer < 2; ++nPeer) {
            m_hPeers[nPeer] = pSocket->CreateConnection(FakeAddress(nPeer + 1), nullptr);
            nwConnection* const pConnection = nwSocket::GetConnection(m_hPeers[nPeer]);
            FuzzCheck(pConnection && pConnection->AllocateBuffers(), "a connection cannot be made");
        }
    }
    ~FuzzMessageWorld()
    {
        gcEntity::DestroyAll(&m_game.Get()->m_dynamicInstancesPool);
        nwNetwork::s_hGameSocket = 0;
        gcNetGame::s_hClientConnection = 0;
        nwSocket::GetSocket(m_hSocket)->Destroy();
        gcNetGame::s_nFlags = 0;
        m_game.Get()->DeleteMap();
    }

    // The state every input starts from: the map loaded and running and its
    // next request known, a fresh dynamic entity owned by peer A's client,
    // the players free with their own names, both peers connected and
    // joined with nothing queued, the role of the input.
    void Reset(bool bClient)
    {
        gcEntity::DestroyAll(&m_game.Get()->m_dynamicInstancesPool);
        gcNetGame::s_nFlags = 0;
        gcNetGame::s_nServerClientId = 0;
        gcPlayer::Reset();
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            std::snprintf(gcPlayer::s_players[i].m_sName, sizeof gcPlayer::s_players[i].m_sName, "Player%i", i);
        m_pMap->ClearStateBits(~0u);
        m_pMap->SetStateBits(gcMap::STATE_RUNNING);
        m_pMap->SetFlags(m_pMap->GetFlags() | cObject::FLAG_LOADED);
        m_game.Get()->m_mapRequest = {0, cGUIDT<gcMap>(kFuzzMap), {}};
        m_pDynamic = m_pTemplate->CreateDynamicInstance(cGUID(0xE0000002u, 0), -1, 1);
        FuzzCheck(m_pDynamic != nullptr, "the dynamic entity cannot be made");
        m_pPlaced->SetPlayerIndex(-1);
        m_pPlaced->m_nFlags &= ~gcEntity::FLAG_DESTROYING;
        for (nwConnectionHandle hPeer : m_hPeers) {
            nwConnection* const pConnection = nwSocket::GetConnection(hPeer);
            pConnection->m_nState = nwConnection::s_nConnected;
            pConnection->m_nSendMask = nwConnection::s_nSendMaskReady;
            for (int32_t& nBytes : pConnection->m_nPendingBytes)
                nBytes = 0;
        }
        m_pWire->m_sent.clear();
        gcNetGame::s_hClientConnection = m_hPeers[0];
        gcNetGame::s_nFlags =
            bClient ? gcNetGame::s_nRunning | gcNetGame::s_nClient : gcNetGame::s_nRunning | gcNetGame::s_nServer;
        if (bClient)
            gcNetGame::s_nServerClientId = 2;
    }

    // The sender's connection for the input's sender bits.
    nwConnectionHandle From(int nFrom) const { return nFrom == 0 ? 0 : nFrom == 2 ? m_hPeers[1] : m_hPeers[0]; }

    TestGame m_game;
    gcMap* m_pMap = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
    gcEntity* m_pPlaced = nullptr;
    gcEntity* m_pDynamic = nullptr;
    std::shared_ptr<FakeWire> m_pWire;
    nwSocketHandle m_hSocket = 0;
    nwConnectionHandle m_hPeers[2] = {};
};

inline FuzzMessageWorld& FuzzWorld()
{
    static FuzzMessageWorld s_world;
    return s_world;
}
