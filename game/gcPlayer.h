#pragma once
// One of the eight fixed player records that tie a participant of the game
// to the entity it plays, to a controller of this console or a network
// client, and to a viewport. The records exist for the whole run; maps come
// and go around them.
//
// Only what the game's saved-game snapshot, the command line and the map's
// start need is here so far: the records with their fields, the default
// controller, the reset for a new map and the replication of each record's
// entity binding. Entities are not built
// yet, so no entity counts as dynamically created and the entity's own
// player index is not kept; the lookups, the controller assignment and the
// per-frame work come with the players' own code.
//
// Replication record (inside the group the visitor grants): a dynamic flag
// (1 bit); when 1 the entity's template handle and object key, else the
// entity handle (stream forms); in the network forms only, the name (16-bit
// length with the shortcut, 8-bit characters) and, in a buffered game, the
// entity's network client id (8 signed bits with the shortcut).
#include "core/cBase.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "net/gcReplicationGroup.h"
#include "net/nwConnection.h"

#include <cstdint>

class gcEntity;
class gcReplicationVisitor;

class gcPlayer : public cBase {
public:
    // Type id 190 under cBase, no folder: players are never files.
    C_TYPE(gcPlayer)

    static constexpr int s_nNumPlayers = 8;
    // The name's room, terminator included.
    static constexpr int s_nNameSize = 20;

    // The table of the eight records.
    static gcPlayer* const s_players;
    // The controller put into join slot 0 when none is bound at a map
    // start; -1 at program start, the game loop sets it to 0.
    static int32_t s_nDefaultController;
    // The controller bound to each local join slot; -1: the slot is free
    // (all at program start).
    static int32_t s_nLocalControllerId[s_nNumPlayers];

    // A record of the table is named "Player%i" after its index; any other
    // record has no name.
    explicit gcPlayer(cBase* pOwner);

    // Every field of the record, replication group included, from another
    // player.
    void AssignCopy(cBase const* pSource) override;
    // Writes or reads the replication record through the player's group,
    // with events disabled meanwhile. A dynamic entity that is read cannot
    // be found or made yet: the player is left unbound.
    virtual void Replicate(gcReplicationVisitor* pVisitor);

    // Replicate on players 0 to 7 in order: the players' part of a saved
    // game.
    static void MemCardReplicate(gcReplicationVisitor& visitor);
    // Every record made ready for a new map: no entity, no controller, its
    // own viewport. A network client keeps its connection and pending
    // assignment (local 0); any other console frees them (local 1). Names
    // and play times stay.
    using cBase::Reset;
    static void Reset();

    cHandleT<gcEntity> m_entity;
    char m_sName[s_nNameSize] = {};
    int32_t m_nController = -1;
    int32_t m_nClientController = -1;
    nwConnectionHandle m_hConnection = 0;
    // Ticks of game time played.
    uint32_t m_nPlayTime = 0;
    int32_t m_nViewport = -1;
    bool m_bLocal = true;
    bool m_bAssignmentPending = false;
    bool m_bAssigning = false;
    float m_fJoinParam = 0.0f;
    gcReplicationGroup m_replicationGroup;
};
