// A player's replication record read as a saved game or a peer's update
// delivers it (gcPlayer::Replicate with a reading visitor), then the eight
// players' saved-game part (gcPlayer::MemCardReplicate), in a game with a
// loaded map holding a template, a placed entity and a dynamic one.
//
// Input: a choice byte (the player, a network visitor, a buffered game),
// then the record's bits followed by the eight records of a saved game.
// Checks: the reads stay inside the bytes; every name is terminated inside
// its 20 characters; a player is bound to nothing, to one of the two
// entities or to a dynamic entity the saved game's read spawned, and an
// entity names it as its player only if it plays it; what was read,
// written and read back gives the same bindings and names, and then the
// same bytes; what the read spawned is freed again.
#include "fuzz/player_state/FuzzPlayerState.h"

#include <cstring>
#include <string>

namespace {

constexpr int kRecordBytes = 512;

struct PlayerState {
    uint32_t m_nEntity;
    std::string m_sName;
    bool operator==(PlayerState const&) const = default;
};

std::vector<PlayerState> States()
{
    std::vector<PlayerState> states;
    for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
        gcPlayer const& player = gcPlayer::s_players[i];
        FuzzCheck(std::memchr(player.m_sName, 0, sizeof player.m_sName) != nullptr, "a name is not terminated");
        gcEntity const* const pEntity = player.m_entity.Get();
        FuzzCheck(!pEntity || pEntity == FuzzWorld().m_pPlaced || pEntity == FuzzWorld().m_pDynamic ||
                      FuzzWorld().IsSpawned(pEntity),
                  "a player is bound to an entity of no record");
        states.push_back({player.m_entity.m_nHandle, player.m_sName});
    }
    for (gcEntity const* pEntity : {FuzzWorld().m_pPlaced, FuzzWorld().m_pDynamic}) {
        gcPlayer const* const pPlayer = gcPlayer::Get(pEntity->GetPlayerIndex());
        FuzzCheck(pEntity->GetPlayerIndex() == -1 || (pPlayer && pPlayer->m_entity.Get() == pEntity),
                  "an entity names a player that does not play it");
    }
    return states;
}

void CheckRead(cInStream const& in, int nSize, bool bOwnBytes)
{
    FuzzCheck(in.m_bOverflow == (in.m_nBitPos > nSize * 8), "the read position and the overflow flag disagree");
    FuzzCheck(!bOwnBytes || !in.m_bOverflow, "a written record reads past its end");
}

// The chosen record, then the saved-game part, written; the bytes used.
int Write(FuzzPlayerChoice const& choice, uint8_t* pBuffer)
{
    std::memset(pBuffer, 0, kRecordBytes);
    cOutStream out(pBuffer, kRecordBytes);
    FuzzReplicatePlayer(gcPlayer::s_players[choice.m_nPlayer], choice.WriteMode(), out);
    FuzzReplicateAll(gcReplicationVisitor::MODE_SAVE_WRITE, out);
    FuzzCheck(!out.m_bOverflow, "the records overflow their room");
    return (out.m_nBitPos + 7) / 8;
}

void Read(FuzzPlayerChoice const& choice, uint8_t const* pData, int nSize, bool bOwnBytes)
{
    cInStream in(pData, nSize);
    FuzzReplicatePlayer(gcPlayer::s_players[choice.m_nPlayer], choice.ReadMode(), in);
    CheckRead(in, nSize, bOwnBytes);
    FuzzReplicateAll(gcReplicationVisitor::MODE_SAVE_READ, in);
    CheckRead(in, nSize, bOwnBytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    FuzzPlayerWorld& world = FuzzWorld();
    world.ResetPlayers();
    FuzzPoolCheck const spawned(world.m_game.Get()->m_dynamicInstancesPool);
    FuzzPlayerChoice const choice(pData[0]);
    gcNetGame::s_nFlags = choice.m_bBuffered ? gcNetGame::s_nStartState : 0;
    int const nEnabled = gcEvent::s_nEnableEvents;

    Read(choice, pData + 1, static_cast<int>(nSize - 1 > 1u << 16 ? 1u << 16 : nSize - 1), false);
    FuzzCheck(gcEvent::s_nEnableEvents == nEnabled, "events were left disabled");
    std::vector<PlayerState> const read = States();

    static uint8_t s_bytes[2][kRecordBytes];
    int const nFirst = Write(choice, s_bytes[0]);
    Read(choice, s_bytes[0], nFirst, true);
    FuzzCheck(States() == read, "what was read, written and read back differs");
    int const nSecond = Write(choice, s_bytes[1]);
    FuzzCheck(nFirst == nSecond && std::memcmp(s_bytes[0], s_bytes[1], static_cast<size_t>(nFirst)) == 0,
              "records read back write other bytes");
    world.ResetPlayers();
    return 0;
}
