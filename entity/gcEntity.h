#pragma once
// An entity: a placed, scripted object of the world, or one spawned at run
// time from an entity template. It keeps its template, its flags and
// controller indices, the player it embodies, its network owner, its model
// with the sub-geometries and voices its template lists, its primary and
// partial controllers with their common state, its originator,
// per-instance relationship overrides, and its links in the ring of all
// entities, in the attach tree and in the active-entity list.
//
// What is here: the fields, the ring, the attach-tree links, the life cycle
// (entering the world, activation, destruction with its fade, the removal
// pass and the group destructions), controller switching, message
// delivery, snaps, lerp requests and trigger queries (gcEntityMovement.cpp),
// the frame update and rumble (gcEntityUpdate.cpp), the attach tree and
// sub-geometries (gcEntityAttach.cpp),
// animation configuration events and sound slots (gcEntityAnimation.cpp),
// the queries on categories, relationships and players. The replication
// groups, the network ownership and announcements and the saved-game
// capture of dynamic entities are in gcEntityReplication.cpp, spawning
// in gcEntitySpawn.cpp, the message queue and the forwarding of network
// messages in gcEntityMessages.cpp, the messages to all peers and the
// cinematic housekeeping in gcEntityLifeCycle.cpp. An entity's
// template supplies its
// controllers, categories and default relationships; an entity whose
// template does not resolve has none of these, so controller switching
// finds no controller, category queries answer no and only its own
// relationship overrides are found.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "game/gcStateMessages.h"
#include "math/mVec3.h"
#include "models/eDynamicModel.h"
#include "net/gcReplicationGroup.h"
#include "net/nwConnection.h"
#include "script/gcEnumeration.h"

#include <cstdint>

class cName;
class cType;
class eDynamicGeom;
struct eModelAnimationState;
class eSound;
class eSoundData;
class eWorld;
class cMemPool;
class gcEntityAnimationConfig;
class gcEntityController;
class gcEntityRumbleConfig;
class gcPartialEntityController;
class gcStateInfo;
class gcSubGeomController;
struct gcEntityAttackState;
struct gcEntityControllerCommonState;
class gcEntityTemplate;
class gcMessageHandler;
class gcState;
class gcStateMachine;
class gcPlayer;
class gcReplicationVisitor;
class gcTrigger;
class nwMsg;
struct gcEventParams;
struct gcEventStackData;

class gcEntity : public cObject {
    // Type id 140, parent cObject, folder "Entities", extension "ent",
    // flags 0.
    C_TYPE(gcEntity)

public:
    // Bits of m_nFlags.
    static constexpr uint32_t FLAG_ACTIVE = 0x1;
    static constexpr uint32_t FLAG_ACTIVATE_REQUESTED = 0x2;
    static constexpr uint32_t FLAG_DESTROYING = 0x4;
    static constexpr uint32_t FLAG_LISTED = 0x8;
    static constexpr uint32_t FLAG_FIRST_UPDATE_DUE = 0x10;
    static constexpr uint32_t FLAG_SNAPPED = 0x20;
    static constexpr uint32_t FLAG_CONTROLLER_SWITCH_PENDING = 0x40;
    // Spawned at run time from a template.
    static constexpr uint32_t FLAG_DYNAMIC = 0x80;
    static constexpr uint32_t FLAG_TRIGGERS = 0x100;
    static constexpr uint32_t FLAG_IN_PLAY = 0x200;
    static constexpr uint32_t FLAG_FADING_IN = 0x400;
    static constexpr uint32_t FLAG_FADING_OUT = 0x800;
    static constexpr uint32_t FLAG_SIMULATED_SENT = 0x1000;
    // Network modes: 0 owned by one machine; 1 and 3 simulated everywhere
    // (3 adds FLAG_NET_MODE_3); 2 local everywhere, never replicated.
    static constexpr uint32_t FLAG_NET_OWNED = 0x2000;
    static constexpr uint32_t FLAG_NET_SIMULATED = 0x4000;
    static constexpr uint32_t FLAG_NET_MODE_3 = 0x8000;
    static constexpr uint32_t FLAG_NET_LOCAL = 0x10000;
    static constexpr uint32_t FLAG_STATE_CONFIRMED = 0x20000;
    static constexpr uint32_t FLAG_CINEMATIC_SPAWN = 0x40000;
    static constexpr uint32_t FLAG_FINAL_UPDATE_DUE = 0x80000;

    // The slots of the active-entity list.
    static constexpr int s_nMaxActiveEntities = 1000;
    // The most children any walk over an entity's children visits.
    static constexpr int s_nMaxChildren = 1000;

    // The replication groups, in stream order.
    enum gcReplicationGroupIndex : int {
        GroupState = 0,
        GroupTransform,
        GroupTimers,
        GroupVariables,
        GroupRelationships,
        GroupCommonState,
        GroupSubGeoms,
        GroupSounds,
        GroupRumble,
        NumReplicationGroups,
    };

    // The trigger query modes: a step from one point to another, appearing
    // at a point (being inside counts as entering), disappearing from it
    // (being inside counts as leaving).
    enum gcTriggerQueryMode : unsigned int {
        TriggerQueryMove = 0,
        TriggerQueryAppear = 1,
        TriggerQueryDisappear = 2,
    };

    // The state machines of the current primary controller a message goes
    // to: the first, the second, both (first, then second) or both (second,
    // then first).
    enum gcDesiredStateMachine : int32_t {
        DesiredStateMachineFirst = 0,
        DesiredStateMachineSecond = 1,
        DesiredStateMachineFirstThenSecond = 2,
        DesiredStateMachineSecondThenFirst = 3,
    };

    // Values as the constructor leaves them: no template, no controller, no
    // player, no links; the network client id is the local one when the
    // network flag 0x8 is set, else 0.
    // The block this class writes; Read takes versions 13 to 15 (13 holds
    // three retired words after the stored word, 14 one).
    static constexpr unsigned int s_nVersion = 15;
    static constexpr unsigned int s_nOldestVersion = 13;

    explicit gcEntity(cBase* pOwner);
    // Leaves the ring (moving the network cursors on); deletes the
    // controllers, the common state and the owned parts. The owner takes
    // the entity out of the active list and the attach tree first
    // (DestroyAll, or Destroy and the removal pass): asserted.
    ~gcEntity() override;

    void Write(cFile& file) const override;
    // Another version, or a failing object part, leaves the entity as it was
    // (false, at the block's end). A relationship-override count that is
    // negative or more than the block holds fails too, at the block's end,
    // with no overrides kept.
    // Otherwise the fields, the frame (the model untouched when it is
    // current and equal), the model's block on the template's geometry,
    // then Reset: true.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // After the object part: the template, the skin, the relationship
    // targets and the message handlers.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Rebuilds the instance from its template: inactive (only
    // FLAG_LISTED kept), no controller indices, age and fade 0, the first
    // update due and the template's network mode; the relationship targets
    // rebuilt from the overrides. The sub-geometries (with their
    // controllers), the voices (stopped, out of the world), the common
    // state and the primary and partial controllers follow the template's
    // lists; a part the pool has no room for leaves its slot empty.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // Forgets the followed path (and its end event, which belongs to the
    // script that set it) when the pool reset deletes the path, then
    // forwards to every primary and partial controller.
    void OnMemPoolReset(cMemPool const* pPool, unsigned int nMask) override;

    cHandleT<gcEntityTemplate> GetTemplate() const { return m_template; }
    // Whether the template handle resolves to a template.
    bool HasTemplate() const;
    eDynamicModel& GetModel() { return m_model; }
    eDynamicModel const& GetModel() const { return m_model; }
    gcEntityControllerCommonState* GetCommonControllerState() const { return m_pCommonState; }
    // dt scaled by the common state's time scale (dt itself without one),
    // truncated toward zero and saturated: a step or scale from a save or a
    // peer may put it past what ticks can hold.
    cTimeValue ScaledStep(cTimeValue dt) const;
    // The current primary controller, or null.
    gcEntityController* GetCurrentController() const;
    bool IsActive() const { return (m_nFlags & FLAG_ACTIVE) != 0; }
    bool IsDynamic() const { return (m_nFlags & FLAG_DYNAMIC) != 0; }
    gcEntity* GetParent() const { return m_pParent; }
    gcEntity* GetFirstChild() const { return m_pFirstChild; }
    gcEntity* GetNextEntity() const { return m_pNextEntity; }
    // The next entity of the ring of all entities, or null for the last
    // (the one before s_pFirstEntity): a walk from s_pFirstEntity ends.
    gcEntity* GetNextInRing() const { return m_pNextEntity == s_pFirstEntity ? nullptr : m_pNextEntity; }
    // Stores the entity's handle as the originator (empty for null).
    void SetOriginator(gcEntity const* pOriginator) { m_originator = cHandleT<gcEntity>(pOriginator); }
    gcEntity* GetOriginator() const { return m_originator.Get(); }
    int GetPlayerIndex() const { return m_nPlayerIndex; }
    void SetPlayerIndex(int nPlayer) { m_nPlayerIndex = static_cast<int8_t>(nPlayer); }
    int GetNetClientId() const { return m_nNetClientId; }

    // Brings the entity's world frame up to date and gives its position.
    virtual mVec3 UpdatePosition();
    // Runs the trigger events of the step from from to to in nMode, against
    // pOnly alone when it is given. Only an entity whose controllers ask
    // for trigger queries (FLAG_TRIGGERS) and that is controlled here sets
    // triggers off; the query itself belongs to the movement code.
    virtual void QueryTriggers(mVec3 const& from, mVec3 const& to, unsigned int nMode, gcTrigger const* pOnly);

    // Delivers system message nMessage at once, to the entity's message
    // handlers first when bHandlersFirst, then to the chosen state machines;
    // the result of the one that took it, 0.0 otherwise. An entity without
    // a current primary controller and without handlers takes nothing
    // (0.0).
    virtual float Send(bool bHandlersFirst, gcDesiredStateMachine nMachine, gcStateMessages::gcSystemMessage nMessage,
                       gcEventParams const& params, gcEventStackData const& stackData);
    // Delivers message key at once (nothing, 0.0, for an entity without a
    // template or not controlled here), the entity as Initiator: the first
    // own handler with the key when bHandlersFirst (its result when it
    // handles the message), then the current primary controller's machines
    // by nMachine (the results of both-machine selections are dropped).
    float Send(bool bHandlersFirst, gcDesiredStateMachine nMachine, gcEnumerationKey const& key,
               gcEventParams const& params, gcEventStackData const& stackData);
    // System message nMessage with no participants but pParticipant1, no
    // frame, handled preset and zeroed stack data.
    float SendSystem(gcStateMessages::gcSystemMessage nMessage, bool bHandlersFirst, gcDesiredStateMachine nMachine,
                     cBase* pParticipant1 = nullptr);

    // Message queue (entity/gcEntityMessages.cpp).
    // Queues message key for the next ProcessQueuedMessages (nothing for an
    // entity without a template or not controlled here). A record the
    // queue has no room left for is dropped whole.
    void Post(bool bHandlersFirst, gcDesiredStateMachine nMachine, gcEnumerationKey const& key,
              gcEventParams const& params, gcEventStackData const& stackData);
    // Forwards a network message about the entity toward the machine that
    // controls it, never back over hFrom, the connection it came by.
    void Deliver(nwMsg const& msg, nwConnectionHandle hFrom);

    // The two queues, alternating at each ProcessQueuedMessages, each over
    // half of s_msgQueueBuffer; s_pMsgQueue is the one being written and
    // s_nMsgQueue counts its records. A queue record, in stream form: the
    // target entity's handle; the handlers-first bit; the machine
    // selector, s32 short; the message key (enumeration handle, entry
    // sub-handle u32 short); the event parameters' stream form; the four
    // stack parameters, floats short; the two stack keys as the message
    // key; padding to the next byte.
    static constexpr int s_nMsgQueueSize = 8192;
    static uint8_t s_msgQueueBuffer[2 * s_nMsgQueueSize];
    static cOutStream s_msgQueueStream1;
    static cOutStream s_msgQueueStream2;
    static cOutStream* s_pMsgQueue;
    static int32_t s_nMsgQueue;

    // Movement requests.
    // Teleports the entity to frame, leaving and entering triggers when it
    // is active, cancelling any lerp and path following; bResetVelocity
    // zeroes the common state's velocity.
    void SnapTo(mOCS const& frame, bool bResetVelocity);
    // Glides the entity to node nNode of pTarget (-1 its root) over time;
    // bPositionOnly leaves the orientation. Path following stops.
    void LerpTo(gcEntity const* pTarget, short nNode, cTimeValue time, bool bPositionOnly);
    // The world frame of the model node named name (the entity's own frame
    // for an empty name); with bSearchChildren a node the model lacks is
    // looked for on the active children. Whether it was found.
    bool GetNodeToWorld(cName const& name, bool bSearchChildren, mOCS* pFrame) const;

    // Animation configurations and sound slots.
    // Advances the pair of configurations a controller plays: the end of a
    // non-looping animation (its length less the ease-out) runs
    // "OnCompleted", message 14 and the attack chain (15 when it ends);
    // a next configuration then replaces the current one with "OnStopped",
    // a start sound and "OnStarted". True when the model's animation stays
    // as it is, false when it is to be (re)started.
    bool UpdateAnimationState(cTimeValue dt, gcEntityAnimationConfig const*& pCurrent,
                              gcEntityAnimationConfig const*& pNext, eModelAnimationState const* pState,
                              gcEntityAttackState* pAttack, gcStateInfo* pMachines, int nMachines);
    // "OnUpdated", then the timed events whose time falls in the step from
    // the state's time (a looping animation's wrap-around included).
    void ApplyAnimationUpdateEvents(gcEntityAnimationConfig const* pConfig, eModelAnimationState const* pState,
                                    cTimeValue dt);
    // Plays data on voice nSlot (a looping voice already playing data is
    // left alone); a restricted play refuses groups above 3 (as u16). The
    // voice enters the world once the entity is in play.
    void PlaySound(int nSlot, cHandleT<eSoundData> data, float fVolume, float fPitch, cTimeValue position,
                   bool bRestricted, short nGroup);
    // Stops voice nSlot of an active entity and clears it.
    void StopSound(int nSlot);
    // The first partial controller with key (any entry of key's enumeration
    // when the entry word is 0) after pAfter, of pType or a class derived
    // from it (null: any); null for the empty key. The flag has no effect.
    gcPartialEntityController* GetPartialController(gcEnumerationKey const& key, gcPartialEntityController* pAfter,
                                                    cType const* pType, bool bFlag) const;

    // Writes or reads the entity's replication groups. An entity whose
    // template does not resolve replicates nothing.
    virtual void Replicate(gcReplicationVisitor* pVisitor);

    // Life cycle.
    // The first entry into a world: the ring, the model, the initial
    // controller, system message 6. Nothing when the model is in a world.
    void AddToWorld(eWorld* pWorld);
    // Records the requested state and applies it; switching on needs a
    // resolving template and an entity not being destroyed.
    void Activate(bool bOn);
    // Applies the requested state, recursively to the children.
    void HandleActivation();
    // Marks the entity for destruction, fades it out over delay (at once
    // for 0) and destroys its children; a dynamic entity is freed by the
    // next removal pass.
    void Destroy(cTimeValue delay);
    void FadeIn(cTimeValue duration, bool bRecurse);
    void FadeOut(cTimeValue duration, bool bRecurse);
    void UpdateFading(cTimeValue dt);
    // Takes the entity off its parent; bRecurse also detaches its children.
    void Detach(bool bRecurse, bool bFromNetwork);
    // Copies the parent's fade, recursively.
    void HandleParentChange();

    // Controller switching: requests controller nIndex (the current index
    // cancels a pending switch), applied at once when bApply, no state
    // machine of the current controller is busy and UpdateAll is not
    // running its passes.
    void SetPrimaryController(int nIndex, bool bApply);
    // Applies pending switches to existing controller slots: the old
    // controller deselected, the new one selected (whose handlers may ask
    // for another switch, applied in the same call).
    void ApplyPrimaryControllerChange();
    int GetCurrentPrimaryController() const { return m_nCurrentController; }
    int GetPendingPrimaryController() const { return m_nPendingController; }
    int GetNumPrimaryControllers() const;
    // The controller an entity starts with: its own initial controller, or
    // the template's default when that is negative.
    int GetStartPrimaryController() const;

    // Queries.
    bool HasCategory(gcEnumerationKey const& key) const;
    bool HasAnyCategory(int nKeys, gcEnumerationKey const* pKeys) const;
    bool HasAllCategories(int nKeys, gcEnumerationKey const* pKeys) const;
    // The set and entry index of a relationship key; -1 each when the
    // template has no such set (the flag has no effect).
    void FindRelationshipSet(gcEnumerationKey const& key, bool bFlag, int* pnSet, int* pnEntry) const;
    bool HasRelationshipSet(cHandleT<gcEnumeration> enumeration) const;
    // The override of (set, entry) when it resolves, else the template's
    // default, else null.
    cObject* GetRelationship(int nSet, int nEntry) const;
    // Fills up to nMax targets of one set; the count.
    int GetRelationships(cHandleT<gcEnumeration> enumeration, int nMax, cObject** ppOut) const;
    // The player of the entity or of its nearest ancestor that has one.
    gcPlayer* GetPlayer() const;

    // Movement and aiming queries (entity/gcEntityQueries.cpp).
    // The common controller state's velocity in units per second; zero
    // without one.
    void GetVelocity(mVec3* pVelocity) const;
    // The launch elevation in degrees that carries a shot of speed (units
    // per second) from from to to under gravityScale x the map's vertical
    // gravity (0 without a map); the low arc, or the high one with
    // bHighArc. A target out of reach (speed 0 included) gives the
    // straight elevation of the target; from = to gives the arc of a level
    // target. bRelative gives the elevation of (0, cos elevation, sin
    // launch angle) instead.
    static float CalcLobAngle(mVec3 const& from, mVec3 const& to, float speed, float gravityScale, bool bHighArc,
                              bool bRelative);
    // The vector from this entity's node ownNode to where target's node
    // targetNode will be when a shot of speed (units per second) fired now
    // meets it, both moving at their velocities; the vector to the node as
    // it stands when no meeting time lies ahead. A name the model lacks
    // stands for the model's own frame. pTarget must not be null.
    void GetLeadingVecToEntity(cName const& ownNode, gcEntity const* pTarget, cName const& targetNode, float speed,
                               mVec3* pOut) const;
    // Where a target at target moving at targetVelocity (units per second)
    // will be when a shot of speed fired from from by a shooter moving at
    // fromVelocity meets it: the earliest meeting time ahead; target itself
    // when none lies ahead.
    static mVec3 LeadPosition(mVec3 const& from, mVec3 const& fromVelocity, mVec3 const& target,
                              mVec3 const& targetVelocity, float speed);

    // Network.
    // Whether this machine runs the entity's logic.
    bool IsLocallyControlled() const;
    // Hands the entity and its children to client nId (0 the server);
    // the machine on hConnection (when it exists) is sent their full state.
    void SetNetClientId(int nId, nwConnectionHandle hConnection);
    // Announces the existing entities to a newly connected machine: the
    // spawned ones, the state of the player entities and their attached
    // children that this machine may tell it of, the simulated ones.
    static void InitialNetUpdate(nwConnectionHandle hConnection);
    // How the simulated-state message of this entity travels: reliably in
    // network mode 3, else unreliably.
    nwConnection::nwSendMethod SimulatedSendMethod() const;

    // The map's entity work.
    // The frame's entity step (nothing for a step of 0): the update of the
    // active roots, the movement and final update of the roots the physics
    // does not drive, the physics step, the physics-driven roots' move and
    // final update, the final update of every entity still due, the
    // removal pass.
    static void UpdateAll(cTimeValue dt);
    // Delivers the messages queued for entities.
    static void ProcessQueuedMessages();
    // The removal pass: inactive entities leave the active list; destroyed
    // dynamic ones are freed.
    static void RemoveAllInactive();
    // Destroys the entities of the pool's factory and those of the ring
    // made in the pool or of a template made there, then the removal pass.
    static void DestroyAll(cMemPool const* pPool);
    // Destroys every dynamic entity, then the removal pass.
    static void DestroyAllDynamic();
    // Destroys the dynamic entities whose template goes away with the owner
    // marks nMarks (0: whose template is gone), then the removal pass.
    static void CleanDynamic(unsigned int nMarks);
    // The entity whose key is key when one exists; else, when the template
    // handle resolves, a new dynamic instance of it with the GUID {key, 0}
    // for network client nNetClientId; else null.
    static gcEntity* FindOrCreateDynamic(cHandle const& templateHandle, cObjectKey const& key, int nNetClientId);
    // The most entities this console makes for one peer's messages at a
    // time; a peer's state for a further unknown entity makes none.
    static constexpr int s_nMaxEntitiesPerPeer = 32;
    // The entities of the ring made for the peer on hConnection (their
    // m_hMadeFor), destroyed ones still in the ring included.
    static int CountMadeFor(nwConnectionHandle hConnection);
    // Destroys the entities made for peers whose connection has gone: they
    // go with their peer.
    static void DestroyMadeForLostPeers();
    // Captures or restores the entities spawned at run time.
    static void MemoryCardReplicateDynamic(gcReplicationVisitor& visitor);
    // Every entity of the ring forgets what it holds of the pool (or of the
    // objects with the flags) about to be released.
    static void OnMemPoolResetAll(cMemPool const* pPool, unsigned int nFlags);
    // Every entity of the ring forgets what it replicated to connection
    // slot nConnection, so that its next update there carries every group.
    static void ResetNetConnection(int nConnection);
    // Network housekeeping around full-screen cinematics
    // (entity/gcEntityLifeCycle.cpp). On a client, before one starts: the
    // dynamic entities forget that the server confirmed them; once it
    // started: the server's dynamic entities it did not confirm meanwhile
    // are destroyed. After it ended, in a network game: the entities spawned
    // during it survive only under a locally controlled ancestor (on a
    // client one that was not spawned during it either), then the removal
    // pass.
    static void OnFullscreenCinematicStarting();
    static void OnFullscreenCinematicStarted();
    static void OnFullscreenCinematicEnded();
    // Sends msg to all peers (by nMethod, mask 1): on the host side to
    // every connection of the game socket but hExcept, on a client to the
    // server; nothing on a machine that is neither.
    static void SendToPeers(nwMsg const& msg, nwConnectionHandle hExcept,
                            nwConnection::nwSendMethod nMethod = nwConnection::nwSendMethod_Reliable);

    // Entry i of the active-entity list, null outside it.
    static gcEntity* GetActiveEntity(int i);

    // A trigger was enabled (bOn) or disabled: every listed entity that is
    // active, in list order, queries that trigger alone at its position,
    // appearing when bOn, else disappearing. The walk stops as soon as the
    // trigger's enabled state no longer equals bOn (an event switched it
    // back). The count is read before every slot.
    static void HandleTriggerActivation(gcTrigger const* pTrigger, bool bOn);

    // The frame update and attachment (gcEntityUpdate.cpp,
    // gcEntityAttach.cpp).
    // First half of the frame: a pending controller switch, then for an
    // active entity the ownership, the first-update message 12, the age,
    // timers and parts starting in [old age, new age), the controller,
    // the children and the fade.
    void Update(cTimeValue dt);
    // The current controller's movement, then the active children's.
    void Move(cTimeValue dt);
    // Second half, for an entity in play: the model with the fade, the
    // started sub-geometries, the voices at their nodes, the rumble, path
    // following, the active children and the controller's post-update.
    void UpdateFinal(cTimeValue dt);
    // Adds the rumble and camera shake of pConfig, faded by time and
    // distance, to what pPlayer feels. Nothing at the radius or beyond
    // (a radius of 0 included).
    void CalcRumble(gcEntityRumbleConfig const* pConfig, gcPlayer const* pPlayer) const;
    // Rides on node nNode of pParent (-1 its root); bActivate switches the
    // entity on afterwards. Refused for the entity itself or one of its
    // descendants, which would close a loop in the attach tree.
    void AttachToParent(gcEntity* pParent, int nNode, bool bActivate);
    // The same with a node name: empty takes the template's attach node; a
    // name the parent's model lacks gives -1.
    void AttachToParent(gcEntity* pParent, cName const& node, bool bActivate);
    // Places sub-geometry nIndex on its configured node of the model.
    void AttachSubGeom(int nIndex);
    // Whether pOther is this entity or one of its ancestors.
    bool IsSelfOrAncestorOf(gcEntity const* pOther) const;

    cHandleT<gcEntityTemplate> m_template;
    // The initial state of the first and second state machine of the
    // primary controllers, for this instance.
    cHandlePairT<gcStateMachine, cSubHandleT<gcState>> m_stateMachineOverrides[2];
    // Applied to the model; when empty the skin index is used.
    cHandleT<eSkin> m_skin;
    uint32_t m_nFlags = 0;
    int8_t m_nInitialController = -1;
    uint8_t m_nSkinIndex = 0;
    uint8_t m_nMaterialSet = 0;
    uint8_t m_nSurfaceSet = 0;
    int8_t m_nPreviousController = -1;
    int8_t m_nCurrentController = -1;
    int8_t m_nPendingController = -1;
    int8_t m_nPlayerIndex = -1;
    int8_t m_nNetClientId = 0;
    int16_t m_nParentNode = -1;
    // The connection of the peer whose message made this dynamic entity
    // here; 0 for one this console's own data made.
    nwConnectionHandle m_hMadeFor = 0;
    uint32_t m_nStoredWord = 0;
    cTimeValue m_age = 0;
    cTimeValue m_fadeLevel = 0;
    cTimeValue m_fadeDuration = 0;
    eDynamicModel m_model;
    // Parallel to the template's geometry configurations, sound
    // configurations, controller templates and partial controller
    // templates; a slot may be empty.
    cBaseArrayT<eDynamicGeom*> m_subGeoms{this};
    cBaseArrayT<eSound*> m_sounds{this};
    cBaseArrayT<gcEntityController*> m_controllers{this};
    cBaseArrayT<gcPartialEntityController*> m_partialControllers{this};
    // Parallel to the sub-geometries.
    cBaseArrayT<gcSubGeomController*> m_subGeomControllers{this};
    // Exists exactly when the template lists a primary controller template.
    gcEntityControllerCommonState* m_pCommonState = nullptr;
    // One value array per variable set of the template, its defaults after
    // Reset; one time per entry of each timer enumeration of the template.
    cArray<cArray<float>> m_variables;
    cArray<cArray<cTimeValue>> m_timers;
    cHandleT<gcEntity> m_originator;
    // One array per relationship set of the template; an empty handle: the
    // template's default applies.
    cArray<cArray<cHandle>> m_relationshipOverrides;
    // The non-empty overrides, set by set.
    cArray<cHandle> m_relationshipTargets;
    // The entity's own message handlers.
    cBaseArrayT<gcMessageHandler*> m_messageHandlers{this};
    gcEntity* m_pParent = nullptr;
    gcEntity* m_pFirstChild = nullptr;
    gcEntity* m_pPrevSibling = nullptr;
    gcEntity* m_pNextSibling = nullptr;
    gcEntity* m_pNextEntity = nullptr;
    gcEntity* m_pPrevEntity = nullptr;
    gcReplicationGroup m_replicationGroups[NumReplicationGroups] = {};

    // The entities taking part in the frame update, in slots 0 to
    // s_nActiveEntities - 1, in no order.
    static gcEntity* s_pActiveEntities[s_nMaxActiveEntities];
    static int s_nActiveEntities;
    // The ring of every entity added to a world; null when empty.
    static gcEntity* s_pFirstEntity;
    // The network game's cursors into the ring.
    static gcEntity* s_pNextNetUpdate;
    static gcEntity* s_pNextNetAck;

private:
    // The replication groups' readers and writers
    // (entity/gcEntityReplication.cpp).
    friend struct gcEntityReplication;

    // Sets geom's local frame, marking it changed, unless it holds frame
    // already.
    static void SetLocalFrame(eDynamicGeom& geom, mOCS const& frame);
    // True while UpdateAll runs its passes: controller switches wait for
    // the entity's next update.
    static bool s_bInUpdateAll;
    // The network owner's part of Update.
    void UpdateOwnership();
    // pStep (dt) on every active child, at most s_nMaxChildren.
    void StepActiveChildren(void (gcEntity::*pStep)(cTimeValue), cTimeValue dt);
    // Appends the entity to pParent's children and links it to pParent.
    void LinkToParent(gcEntity* pParent);

    // Lists the entity for the frame update when it is not and there is
    // room.
    void List();
    // Unlinks from the parent's children (the parent link cleared).
    void UnlinkFromParent();
    // Variables from the template's defaults, timers sized and at 0.
    void ResetVariablesAndTimers(gcEntityTemplate const& entityTemplate);
    // The template's default target of (set, entry), or null.
    cObject* TemplateDefault(int nSet, int nEntry) const;
    // The children whose parent is this entity, at most s_nMaxChildren.
    int CollectChildren(gcEntity** ppChildren) const;
    // Reset's sizing of the owned parts to the template's lists.
    void ResetSubGeoms(gcEntityTemplate const& entityTemplate, cMemPool* pPool);
    void ResetSounds(gcEntityTemplate const& entityTemplate, cMemPool* pPool);
    void ResetControllers(gcEntityTemplate const& entityTemplate, cMemPool* pPool);
    // Deletes the controllers and the common state.
    void ReleaseControllers();
    // Stops a voice and sets it up to play data (levels 1.0 and 0.0),
    // marked changed.
    static void PrepareVoice(eSound& sound, cHandleT<eSoundData> data, float fVolume, float fPitch, cTimeValue position,
                             short nGroup);
};
