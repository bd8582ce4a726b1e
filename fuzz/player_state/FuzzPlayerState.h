#pragma once
// What the player state target and its seeds share: a game with a loaded
// map, made on first use and kept to the end, holding an entity template,
// a placed entity and a dynamic entity of that template; the players put
// back to a known state before each input; and the input's choices.
#include "fuzz/support/FuzzSupport.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/game/TestGame.h"

#include <cstdio>

class FuzzPlayerWorld {
public:
    FuzzPlayerWorld()
    {
        gcGame* const pGame = m_game.Get();
        FuzzCheck(pGame != nullptr, "the game cannot be made");
        m_pMap = m_game.MakeMap(gcConfig::gcMapRegionPreset_Small);
        FuzzCheck(m_pMap != nullptr, "the map cannot be made");
        m_pMap->SetFlags(m_pMap->GetFlags() | cObject::FLAG_LOADED);
        m_pTemplate = static_cast<gcEntityTemplate*>(
            m_pMap->CreateObject(gcEntityTemplate::Type(), cGUID(0x7E000001u, 2), false, 0, true));
        m_pPlaced =
            static_cast<gcEntity*>(m_pMap->CreateObject(gcEntity::Type(), cGUID(0xE0000001u, 5), false, 0, true));
        m_pDynamic =
            static_cast<gcEntity*>(m_pMap->CreateObject(gcEntity::Type(), cGUID(0xE0000002u, 0), false, 0, true));
        FuzzCheck(m_pTemplate && m_pPlaced && m_pDynamic, "the entities cannot be made");
        for (cObject* pObject :
             {static_cast<cObject*>(m_pTemplate), static_cast<cObject*>(m_pPlaced), static_cast<cObject*>(m_pDynamic)})
            pObject->SetFlags(pObject->GetFlags() | cObject::FLAG_LOADED);
        m_pPlaced->m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
        m_pDynamic->m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
        m_pDynamic->m_nFlags |= gcEntity::FLAG_DYNAMIC;
    }
    ~FuzzPlayerWorld()
    {
        // The map frees its own objects; none is dynamic by then.
        m_pDynamic->m_nFlags &= ~gcEntity::FLAG_DYNAMIC;
        m_game.Get()->DeleteMap();
    }

    // Whether pEntity was spawned by a saved game's read: a dynamic entity
    // of the game's "Dynamic Instances" pool.
    bool IsSpawned(gcEntity const* pEntity) const
    {
        return cMemPool::GetPoolFromPtr(pEntity) == &m_game.Get()->m_dynamicInstancesPool;
    }

    // Every player free and unbound with its own name, both entities
    // unbound, what a saved game's read spawned destroyed, the network game
    // off.
    void ResetPlayers()
    {
        gcEntity::DestroyAll(&m_game.Get()->m_dynamicInstancesPool);
        gcNetGame::s_nFlags = 0;
        gcPlayer::Reset();
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
            gcPlayer& player = gcPlayer::s_players[i];
            std::snprintf(player.m_sName, sizeof player.m_sName, "Player%i", i);
            player.m_replicationGroup = gcReplicationGroup();
        }
        m_pPlaced->SetPlayerIndex(-1);
        m_pDynamic->SetPlayerIndex(-1);
        m_pPlaced->SetNetClientId(0, 0);
        m_pDynamic->SetNetClientId(0, 0);
    }

    TestGame m_game;
    gcMap* m_pMap = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
    gcEntity* m_pPlaced = nullptr;
    gcEntity* m_pDynamic = nullptr;
};

inline FuzzPlayerWorld& FuzzWorld()
{
    static FuzzPlayerWorld s_world;
    return s_world;
}

// The input's first byte: bits 0 to 2 the player, bit 3 a network visitor
// (else a saved game's), bit 4 a buffered network game.
struct FuzzPlayerChoice {
    int m_nPlayer;
    bool m_bNetwork;
    bool m_bBuffered;

    explicit FuzzPlayerChoice(uint8_t nByte)
        : m_nPlayer(nByte & 7), m_bNetwork((nByte & 8) != 0), m_bBuffered((nByte & 16) != 0)
    {
    }
    uint8_t Byte() const { return static_cast<uint8_t>(m_nPlayer | (m_bNetwork ? 8 : 0) | (m_bBuffered ? 16 : 0)); }
    uint32_t ReadMode() const
    {
        return m_bNetwork ? gcReplicationVisitor::MODE_NET_UPDATE_READ : gcReplicationVisitor::MODE_SAVE_READ;
    }
    uint32_t WriteMode() const
    {
        return m_bNetwork ? gcReplicationVisitor::MODE_NET_UPDATE_WRITE : gcReplicationVisitor::MODE_SAVE_WRITE;
    }
};

// One player's record through a visitor of the mode over the stream; a
// network visitor is forced, towards no connection.
template <class Stream>
void FuzzReplicatePlayer(gcPlayer& player, uint32_t nMode, Stream& stream)
{
    gcReplicationVisitor visitor(nMode);
    if (nMode & gcReplicationVisitor::MODE_NET_MASK)
        visitor.SetNetStream(&stream, 0, true, false);
    else
        visitor.SetMemCardStream(&stream);
    player.Replicate(&visitor);
}

// The eight players' saved-game part over the stream.
template <class Stream>
void FuzzReplicateAll(uint32_t nMode, Stream& stream)
{
    gcReplicationVisitor visitor(nMode);
    visitor.SetMemCardStream(&stream);
    gcPlayer::MemCardReplicate(visitor);
}
