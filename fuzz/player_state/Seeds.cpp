// Seeds of the player state target: the records the players write of their
// own states, as a saved game and as a network update (plain and
// buffered): unbound, bound to a placed entity, bound to a dynamic one,
// names of no, some and nineteen characters; each followed by the eight
// players' saved-game part.
#include "fuzz/player_state/FuzzPlayerState.h"

#include <cstring>
#include <string>

namespace {

enum Binding { Unbound, Placed, Dynamic };

FuzzBytes Capture(FuzzPlayerChoice const& choice, Binding nBinding, char const* pName)
{
    FuzzPlayerWorld& world = FuzzWorld();
    world.ResetPlayers();
    gcNetGame::s_nFlags = choice.m_bBuffered ? gcNetGame::s_nStartState : 0;
    gcPlayer& player = gcPlayer::s_players[choice.m_nPlayer];
    std::strncpy(player.m_sName, pName, gcPlayer::s_nNameSize - 1);
    gcEntity* const pEntity = nBinding == Placed ? world.m_pPlaced : nBinding == Dynamic ? world.m_pDynamic : nullptr;
    player.SetEntity(cHandleT<gcEntity>(pEntity));
    if (pEntity)
        pEntity->SetNetClientId(2, 0);
    gcPlayer::s_players[(choice.m_nPlayer + 3) & 7].SetEntity(
        cHandleT<gcEntity>(nBinding == Placed ? world.m_pDynamic : world.m_pPlaced));
    FuzzBytes bytes(513);
    bytes[0] = choice.Byte();
    cOutStream out(bytes.data() + 1, 512);
    FuzzReplicatePlayer(player, choice.WriteMode(), out);
    FuzzReplicateAll(gcReplicationVisitor::MODE_SAVE_WRITE, out);
    bytes.resize(static_cast<size_t>((out.m_nBitPos + 7) / 8) + 1);
    world.ResetPlayers();
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    struct Form {
        char const* pName;
        FuzzPlayerChoice choice;
    } const forms[] = {
        {"save", FuzzPlayerChoice(0x01)},
        {"net", FuzzPlayerChoice(0x0A)},
        {"buffered", FuzzPlayerChoice(0x1F)},
    };
    for (Form const& form : forms) {
        std::string const prefix = std::string(form.pName) + "_";
        seeds.Add(prefix + "unbound", Capture(form.choice, Unbound, ""));
        seeds.Add(prefix + "placed", Capture(form.choice, Placed, "Ann"));
        seeds.Add(prefix + "dynamic", Capture(form.choice, Dynamic, "A nineteen-char nam"));
    }
}
