// A game message as a peer's packet delivers it: a type id and its payload
// read by that type's message (built by the registry's creation function)
// in a small game, on the server or on a client, from its server, from
// another peer or without a connection.
//
// Input: the role and sender byte and the message byte (FuzzMessageChoice),
// then the payload (at most the 1,023 bytes a message's length holds).
// Checks: the read stays inside the payload; afterwards every player is
// bound to nothing or to an entity, its name terminated and its controller
// -1 to 3; the active entities within their limit, each one in the ring;
// on a client no peer gains more than the ready bit; the network client
// id a signed byte.
#include "fuzz/net_game_messages/FuzzGameMessages.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    FuzzMessageChoice const choice(pData[0], pData[1]);
    FuzzMessageWorld& world = FuzzWorld();
    world.Reset(choice.m_bClient);
    int const nPayload = static_cast<int>(nSize - 2 > 1023 ? 1023 : nSize - 2);

    nwMsgType const* const pType = nwMsgType::FindReceivable(kFuzzMessageIds[choice.m_nMessage]);
    FuzzCheck(pType != nullptr, "a game message type is not received");
    nwMsgBuffer buffer;
    nwMsg* const pMsg = pType->GetNewFunc()(buffer);
    FuzzCheck(pMsg != nullptr && &pMsg->GetType() == pType, "the creation function built another message");
    cInStream in(pData + 2, nPayload);
    pMsg->Read(in, 0, nwAddress{}, world.From(choice.m_nFrom));
    FuzzCheck(in.m_nBitPos >= 0 && (in.m_bOverflow || in.m_nBitPos <= nPayload * 8),
              "the read position left the payload");

    for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
        gcPlayer const& player = gcPlayer::s_players[i];
        FuzzCheck(std::memchr(player.m_sName, 0, sizeof player.m_sName) != nullptr, "a name is not terminated");
        FuzzCheck(player.m_nController >= -1 && player.m_nController <= 3, "a controller id out of range");
        FuzzCheck(player.m_entity.m_nHandle == 0 || player.m_entity.Get() || !player.m_entity.cHandle::Get(),
                  "a player is bound to an object that is no entity");
    }
    FuzzCheck(gcEntity::s_nActiveEntities >= 0 && gcEntity::s_nActiveEntities <= gcEntity::s_nMaxActiveEntities,
              "the active entities exceed their limit");
    for (int i = 0; i < gcEntity::s_nActiveEntities; ++i)
        FuzzCheck(gcEntity::GetActiveEntity(i)->m_pNextEntity != nullptr, "an active entity is not in the ring");
    // No message sets a send-mask bit above the ready bit and the region
    // bits of the region list, and none touches the bits above 16 but those.
    for (nwConnectionHandle hPeer : world.m_hPeers) {
        if (nwConnection const* const pConnection = nwSocket::GetConnection(hPeer))
            FuzzCheck((pConnection->m_nSendMask & ~uint32_t{nwConnection::s_nSendMaskReady}) == 0 || !choice.m_bClient,
                      "a client's peer gained a region bit");
    }
    FuzzCheck(gcNetGame::s_nServerClientId >= -128 && gcNetGame::s_nServerClientId <= 127,
              "the network client id is no signed byte");
    return 0;
}
