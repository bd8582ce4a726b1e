#pragma once
// One of the eight fixed player records that tie a participant of the game
// to the entity it plays, to a controller of this console or a network
// client, and to a viewport. The records exist for the whole run; maps come
// and go around them.
//
// Local join slots remember which controller pressed a join input; each
// bound slot goes to the first available player, which fires the join and
// assignment events of the game and the map. In a network game the server
// owns the players: a client asks for a player per local slot, the server
// reserves one, waits for a running map and a ready connection, lets the
// script bind an entity and tells the client which player it got.
//
// Replication record (inside the group the visitor grants): a dynamic flag
// (1 bit); when 1 the entity's template handle and object key, else the
// entity handle (stream forms); in the network forms only, the name (16-bit
// length with the shortcut, 8-bit characters) and, in a buffered game, the
// entity's network client id (8 signed bits with the shortcut).
#include "core/cBase.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "net/gcReplicationGroup.h"
#include "net/nwConnection.h"

#include <cstdint>

class cFile;
class cMemPool;
class gcCamera;
class gcEntity;
class gcReplicationVisitor;

class gcPlayer : public cBase {
public:
    // Type id 190 under cBase, no folder: players are never files.
    C_TYPE(gcPlayer)

    static constexpr int s_nNumPlayers = 8;
    // The name's room, terminator included.
    static constexpr int s_nNameSize = 20;
    // The most records one network client holds: one per controller of
    // its console.
    static constexpr int s_nMaxPlayersPerConnection = 4;
    // The replication group's resend interval, in update counts.
    static constexpr int s_nReplicateInterval = 30;

    // The table of the eight records.
    static gcPlayer* const s_players;
    // The controller put into join slot 0 when none is bound at a map
    // start; -1 at program start, the game loop sets it to 0.
    static int32_t s_nDefaultController;
    // The controller bound to each local join slot; -1: the slot is free
    // (all at program start).
    static int32_t s_nLocalControllerId[s_nNumPlayers];
    // The join parameter of each local join slot.
    static float s_fLocalJoinParam[s_nNumPlayers];

    // A record of the table is named "Player%i" after its index; any other
    // record has no name.
    explicit gcPlayer(cBase* pOwner);

    // A block of version 1 without fields; Read skips any other version
    // and fails.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field of the record, replication group included, from another
    // player.
    void AssignCopy(cBase const* pSource) override;
    // Writes or reads the replication record through the player's group,
    // with events disabled meanwhile.
    virtual void Replicate(gcReplicationVisitor* pVisitor);

    // Lookups.
    // Record i for 0 <= i <= 7, else null.
    static gcPlayer* Get(int i);
    int GetIndex() const;
    cHandleT<gcEntity> GetEntity() const { return m_entity; }
    // Copies the name into pBuffer (s_nNameSize characters of room).
    void GetName(char* pBuffer) const override;
    using cBase::GetName;
    // The camera of the player's viewport, or null.
    gcCamera* GetCamera() const;
    uint32_t GetPlayTime() const { return m_nPlayTime; }
    void SetPlayTime(uint32_t nTicks) { m_nPlayTime = nTicks; }
    // Binds the player to an entity: the old entity's player index becomes
    // -1, the new one's this player's index.
    void SetEntity(cHandleT<gcEntity> entity);
    // The first record whose connection is hConnection, when that names a
    // live connection; else null.
    static gcPlayer* GetPlayerForConnection(nwConnectionHandle hConnection);
    // The first record whose viewport's camera is pCamera, or null.
    static gcPlayer* GetPlayerForCamera(gcCamera const* pCamera);
    // The first record without a controller and without a live connection,
    // or -1.
    static int FindAvailablePlayer();

    // Every record made ready for a new map: no entity, no controller, its
    // own viewport. A network client keeps its connection, pending
    // assignment and client controller (local 0); any other console frees
    // them (local 1). Names and play times stay.
    using cBase::Reset;
    static void Reset();
    // The per-frame work with the scaled game step: on a server, players
    // whose client went away and pending client assignments; everywhere,
    // the play time.
    static void UpdateAll(cTimeValue dt);

    // Controller assignment.
    // The controller pressing a join input this frame: the first remote
    // (0 to 3) with its A or + pressed, else 0 for a confirm key or the
    // mouse button, else -1.
    static int FindPressingController();
    // Binds the controller that pressed a join input to a free join slot;
    // the slot, or -1.
    static int BindLocalController();
    // Gives the controller of join slot nSlot to an available player (on a
    // client: asks the server for one).
    static void AssignLocalController(int nSlot, bool bFireEvents);
    // The default controller into slot 0 when no slot is bound, then every
    // slot in order.
    static void AssignLocalControllers(bool bFireEvents);
    // Gives controller nController to this player and fires the join and
    // assignment events; a negative one frees the player's controller.
    void AssignController(int nController, bool bFireEvents);
    // Player nIndex loses its controller; join slot nIndex is freed.
    static void ResetController(int nIndex);

    // Network players.
    // On the server: reserves a player for a client's controller; true
    // without a second record when the connection holds one for that
    // controller already; false when none is available or the connection
    // holds s_nMaxPlayersPerConnection records.
    static bool AssignClientPlayerId(nwConnectionHandle hConnection, int nClientController, char const* pName,
                                     float fJoinParam);
    // On the server, each frame while an assignment is pending: completes
    // it once a loaded map runs and the connection is ready.
    void HandleClientAssignment();
    // Sends player updates (server) or acknowledgements (client) over the
    // nCount connections.
    static void NetReplicate(int nCount, nwConnectionHandle const* pConnections, bool bFull);
    // NetReplicate over every open connection of the game socket, in slot
    // order.
    static void NetReplicateAll(bool bFull);
    // Forgets every player's replication history towards one slot.
    static void ResetNetConnection(int nSlot);
    // Replicate on players 0 to 7 in order: the players' part of a saved
    // game.
    static void MemCardReplicate(gcReplicationVisitor& visitor);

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
