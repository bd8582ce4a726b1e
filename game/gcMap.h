#pragma once
// The loaded level ("Maps"/"map"): a region base whose 42 groups hold
// everything the level owns, with the scene world, the weather and decal
// systems, the map's seven script events, two region slots with a memory
// pool each, the region-set groups, the saved region states and the
// streamed-cinematic and object-loading requests. One map exists at a time:
// s_pMap from construction to destruction.
//
// The game's map loading builds it on the loader thread in the "Map" pool
// (the map pools sized by the preset in its file's header), LoadBackground
// hands it to the main thread, Run plays it and the game deletes it.
//
// The state word (m_nState), shared by the frame, object loading, streamed
// cinematics and region streaming: see the STATE_ bits below.
//
// File block, version 16 (versions 12 to 16 are read):
//   the region base's block
//   u32: the start region set
//   the region-set groups as a base array (to version 14: the region-set
//     array of one group, read as "Main")
//   the events "OnMapStarted", "OnMapEnded", "OnObjectLoaded" (from version
//     14), "OnPlayerAssigned", "onPlayerJoining", "OnPlayerLeft",
//     "onPlayerJoined"
//   the lighting settings' block
//   version 12 only: a handle, read and dropped
//   the weather system's block
//   handle: the sun light
//   three floats: the gravity
//   handle: the manager entity (from version 16)
//
// Saved-game and network replication (Replicate): the region base's lists;
// in the saved-game forms the region-state store (used bytes, each offset
// plus one, the used bytes of the buffer) in a group of no history; always
// the map's variables, each as fixed point of 17 integer and 11 fraction
// bits; in the saved-game forms the dynamic entities too, which replace the
// live ones on a restore.
//
// Entering the world takes the viewports along; leaving it and deleting a
// region destroy the dynamic entities that went with them; OnMemPoolReset
// also clears what entities, viewports and audio hold of the pool.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "core/cMemPool.h"
#include "core/cTimeValue.h"
#include "game/gcConfig.h"
#include "game/gcLightingConfig.h"
#include "game/gcRegionBase.h"
#include "math/mVec3.h"
#include "script/gcEvent.h"

#include <atomic>
#include <cstdint>
#include <utility>

class cGroup;
class cInStream;
class cOutStream;
class eDecalSystem;
class eStaticSunLight;
class eWeatherSystem;
class eWorld;
class gcCinematic;
class gcCinematicInstance;
class gcEntity;
class gcLoadingScreen;
class gcRegion;
class gcRegionSet;
class gcRegionSetGroup;
class gcReplicationVisitor;
class gcStreamedCinematic;
class gcStreamedCinematicConfig;

struct gcInitialRegions;

class gcMap : public gcRegionBase {
public:
    // Type id 101 under gcRegionBase, "Maps"/"map", files of their own.
    C_TYPE_CUSTOM_NEW(gcMap)

    static constexpr int s_nNumEvents = 7;
    static constexpr int s_nNumGroups = 42;
    static constexpr int s_nNumRegionSlots = 2;
    // The most regions the region index numbers.
    static constexpr int s_nMaxRegions = 400;

    // The state word.
    enum : uint32_t {
        STATE_RUNNING = 0x1,
        STATE_END_REQUESTED = 0x2,
        STATE_REGION_LOADING = 0x4,
        STATE_CINEMATIC_LOADING = 0x8,
        STATE_REGIONS_REQUESTED = 0x10,
        STATE_NEXT_REGIONS_SEVERAL = 0x20,
        STATE_PAUSED = 0x40,
        STATE_WAITING_FOR_SERVER = 0x80,
        STATE_NOT_HANDED_OVER = 0x100,
        STATE_CINEMATIC_SELECTED = 0x200,
        STATE_CINEMATIC_NOT_STARTED = 0x400,
        STATE_NETWORK_LOADED_STATE = 0x800,
        STATE_CINEMATIC_ACTIVE = 0x1000,
        STATE_CINEMATIC_LOAD_STARTED = 0x2000,
        STATE_CINEMATIC_FULLSCREEN = 0x4000,
        STATE_CINEMATIC_ENDING = 0x8000,
        STATE_CINEMATIC_SKIPPED = 0x10000,
        STATE_OBJECTS_LOADING = 0x20000,
        STATE_OBJECT_LOAD_REQUESTED = 0x40000,
        STATE_OBJECT_DELETE_REQUESTED = 0x80000,
        STATE_OBJECT_DELETE_SECOND_STEP = 0x100000,
        STATE_FULLSCREEN_CINEMATIC_QUEUED = 0x200000,
    };

    // One object queued for loading at run time: its class, the object once
    // the loader has found or loaded it, its GUID and its group marks
    // (0x200 shifted left by the group number).
    struct cObjectLoad {
        cType const* m_pType = nullptr;
        cObject* m_pObject = nullptr;
        cGUID m_guid;
        uint32_t m_nMarks = 0;
    };

    // The names of the seven events, in field order.
    static char const* const s_eventNames[s_nNumEvents];

    // Run-time object loading. The most objects one request loads; the
    // marks of group 0 (group 1's are the next bit up) and of both groups.
    static constexpr int s_nMaxObjectsToLoad = 100;
    static constexpr uint32_t s_nObjectGroupMark = 0x200;
    static constexpr uint32_t s_nObjectGroupMarks = 0x600;
    // The queue of the request being filled (main thread only, but for the
    // loader's map load, which loads it while no frame runs).
    static cObjectLoad s_objectsToLoad[s_nMaxObjectsToLoad];
    static int32_t s_nObjectsToLoad;
    // The group being deleted: 0, 1, or negative for both.
    static int32_t s_nObjectDeleteGroup;

    // The current map; null when there is none. Written on the loader thread
    // (construction) while the main thread may read it.
    static std::atomic<gcMap*> s_pMap;
    // The regions the next map starts with (zero: none), or else the region
    // set at the group and index (-1: none); set from the command line, the
    // load-map statement and message and a restored saved game.
    static cGUIDT<gcRegion> s_initialRegionsToLoad[s_nNumRegionSlots];
    static int32_t s_nInitialRegionSetGroup;
    static int32_t s_nInitialRegionSetIndex;
    // Main thread: the initial regions, which are then cleared, so that
    // they go to one load only.
    static gcInitialRegions TakeInitialRegions();

    // Builds the map with its region preset: the events, state 0x100, the
    // region pools "Region 1" and "Region 2" (memory of their own only with
    // preset 1), the world, weather and decal systems and the 42 groups in
    // the map's pool; the map becomes s_pMap and the owner of its pool and of
    // the game's "Map Video" and "Map Audio" pools, which its pool names as
    // its companions.
    gcMap(cBase* pOwner, gcConfig::gcMapRegionPreset nPreset);
    // Unloads the regions, deletes the groups, the streamed cinematics it
    // owns, the weather and decal systems and the world; then no current
    // map; the region pools, the region-set groups, the region states and
    // the events' actions end after.
    ~gcMap() override;

    // A map of preset 0 in pPool, owned by pOwner.
    // (static cBase* New(cMemPool* pPool, cBase* pOwner), declared above.)

    // The current map, or null.
    static gcMap* Get() { return s_pMap.load(std::memory_order_acquire); }
    // The current map as the main thread may read it: null also while the
    // loader thread builds a map (the map it builds is already current, and
    // the one it replaces is being deleted).
    static gcMap* GetBuilt();
    // The preset in the header of the map file of the GUID; 0 when the
    // header cannot be read.
    static gcConfig::gcMapRegionPreset GetPreset(cGUIDT<gcMap> const& guid);
    // Main thread: loads the map behind the loading screen on the loader and
    // takes it over: it carries the request's stamp and is handed to the
    // game (state 0x100 cleared). Null for the zero GUID (the loader is not
    // started) or when no map was loaded.
    static gcMap* LoadBackground(cGUIDT<gcMap> const& map, cGUIDT<gcLoadingScreen> const& loadingScreen,
                                 uint32_t nRequestId);

    // Reads the map file with its groups and marks what the map reaches
    // with its reference mark, loads the queued objects (the queue keeps
    // them for OnObjectsLoaded); with bRegions also loads the initial
    // regions it takes (TakeInitialRegions). False when the file does not
    // load. On the main thread.
    bool Load(bool bRegions);
    // The object's own-file load stays callable beside the two above.
    using gcRegionBase::Load;
    // The same on the loader thread, with the initial regions its job
    // carries (null: no regions): their two regions, else their region set,
    // else the map's start region set.
    bool Load(gcInitialRegions const* pInitial);

    // Runs the map from its start to its end (frame loop included).
    void Run();
    // One frame of logic with the frame time; false ends the frame loop.
    bool Update(cTimeValue frameTime);
    // Pauses the world (state 0x40, audio groups 1 and 3) while a pausing
    // dialog is open and resumes it once none is.
    void HandlePaused();
    // The map's start: into the world, then its start events.
    void OnMapStarted();
    // Renders one frame; after a skipped cinematic, one frame is not drawn.
    void Draw();
    // Checks for, and performs, a skip of the playing full-screen streamed
    // cinematic.
    void HandleCinematicSkip();
    // Blocks until region, streamed-cinematic and object loading are done.
    void WaitForBackgroundLoad();
    // Streamed cinematics: a queue of one over the two package buffers.
    //
    // Plays the streamed cinematic now, or after the active one. Ignored for
    // the queued, selected or current one, without a configuration in the
    // map or a loaded region, or when the game's "OnStreamedCinematicCanPlay"
    // refuses; a queued full-screen one stays queued.
    void QueueStreamedCinematic(cGUIDT<gcStreamedCinematic> const& guid);
    // The per-frame step: deletes a finished package, selects the next one,
    // starts the loader on the selected one and, once loaded (held 30 polls
    // unless a region-set request came meanwhile), starts it.
    void HandleStreamedCinematicLoading();
    // Selects the queued cinematic to load next (chained) or queues it anew.
    void HandleNextStreamedCinematic();
    // Puts the loaded package (in the buffer that is not current) into play:
    // its entities enter the map's world, its cinematic plays (not during a
    // saved-game restore), and its buffer becomes current.
    void HandleStreamedCinematicStart();
    // Whether the selected (else the queued) cinematic goes on in the
    // current full-screen mode; false before the selected one starts.
    bool IsStreamedCinematicChained() const;
    // Drops the preloaded next package and stops or drops the current one,
    // each only when its cinematic is interruptible.
    void CancelCurrentCinematic();
    // Saved games: the packages of both buffers (reading reloads them into
    // the same buffers), then the queue's state. A damaged record (a buffer
    // index other than 0 or 1) or a package that did not reload leaves no
    // streamed cinematic in play.
    void MemCardReplicateStreamedCinematicLoad(gcReplicationVisitor& visitor);
    void MemCardReplicateStreamedCinematicLoad(gcReplicationVisitor& visitor, int nBuffer);
    void MemCardReplicateStreamedCinematic(gcReplicationVisitor& visitor);
    // False when the record has a package for the buffer and the buffer
    // holds none.
    bool MemCardReplicateStreamedCinematic(gcReplicationVisitor& visitor, int nBuffer);
    // Starts a cinematic for an initiator: queued as the successor of an
    // instance that plays for the same initiator unless bNewInstance; the
    // new instance, or null.
    gcCinematicInstance* PlayCinematic(gcCinematic* pCinematic, cHandle const& initiator, float fParameter,
                                       bool bNewInstance);

    static constexpr unsigned int s_nVersion = 16;
    // The bytes of the scratch area a region's state is captured into.
    static constexpr int s_nRegionStateScratchSize = 32768;

    void Write(cFile& file) const override;
    // Another version, or a region base that does not read, leaves the file
    // at the block's end: false. The regions are unloaded before the map's
    // own fields are read; Reset ends the read.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The world's default room environment becomes the map's, then the
    // region base enters the world (false, nothing else done, when it is in
    // already), then the weather, the decals and the loaded regions.
    bool AddToWorld() override;
    // The weather, the decals and the loaded regions leave the world, then
    // the region base.
    bool RemoveFromWorld() override;
    // Forgets what lives in the pool (or carries the marks) about to be
    // released: the streamed-cinematic configuration (its state bits 0x200,
    // 0x400 and 0x1000 cleared), the region base's streamed cinematics, the
    // region-load request's events; then the loaded regions and the sounds.
    void OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags) override;
    // The region base's lists; in the saved-game forms the region-state
    // store (capturing the loaded regions first when writing, replaying
    // their states when reading); then the map's variables.
    void Replicate(gcReplicationVisitor* pVisitor) override;
    // Object loading at run time (objects above all entity templates, in
    // groups 0 and 1, each group deleted as a whole).
    //
    // Opens a request that notifies pRequester (null: nobody): the queue is
    // emptied and the request marked; ignored while one is requested.
    void BeginObjectLoad(gcEntity const* pRequester);
    // Queues an object of group 0 or 1; ignored for the zero GUID, another
    // group or a full queue. It needs no map.
    static void LoadObjectBackgroundAdd(int nGroup, cType const* pType, cGUID const& guid);
    // Withdraws a request that queued nothing.
    void CancelObjectLoad();
    // Asks for the objects of a group (negative: both) to be deleted over
    // the next two frames, then pRequester gets system message 7; ignored
    // while a deletion runs.
    void DeleteDynamicLoadedObjects(int nGroup, cHandleT<gcEntity> requester);
    // The frame's step: deletion first; then, unless a region or streamed
    // cinematic loads, the request goes to the loader and, once it is done,
    // the requester gets system message 44 for each object loaded (its
    // index in the request as numeric parameter 0) and a final 44.
    void HandleObjectLoading();
    // The deletion step; true when it took this frame.
    bool HandleObjectDelete();
    // Loads the queue now, returning when it has loaded (saved-game
    // restore).
    void HandleObjectLoadingForeground();
    // At map start: "OnObjectLoaded" for each object the map's load loaded
    // from the queue, once more without one, then the queue is emptied.
    void OnObjectsLoaded();
    // Saved-game streams. The run-time loaded entity templates: a 32-bit
    // count, then per template its type id (32 bits), its GUID and its group
    // marks (32 bits). Reading replaces the queue with them (needs no map).
    void WriteDynamicallyLoadedObjects(cOutStream& stream);
    static void ReadDynamicallyLoadedObjects(cInStream& stream);
    // The request still queued: the requester's handle, then the records as
    // above. Reading resumes the request at the next HandleObjectLoading.
    void WriteDynamicallyLoadedObjectsToLoad(cOutStream& stream) const;
    void ReadDynamicallyLoadedObjectsToLoad(cInStream& stream);
    // Whether the run-time loaded entity templates differ from the queue by
    // GUID or number (marks and order do not count).
    bool DynamicallyLoadedObjectsSetToLoadDiffer();

    // The saved-game state of the map, then the region base's.
    void MemCardReplicate(gcReplicationVisitor& visitor) override;
    // The factory's walk, then the region base's references, the events,
    // the weather system, the sun light, the decal system, the region-set
    // groups and the manager entity: each walked once, a marked one only
    // passed to the callback.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Region slots. Empties a slot: the region leaves the world and is
    // destroyed, the slot's pool is reset and named again.
    void DeleteRegion(int nSlot);
    // Empties slot 0, then slot 1.
    void UnloadAllRegions();
    // Creates the region with the GUID in the slot's pool (the one in either
    // slot when it is loaded already) and loads its file; bInstall puts it
    // into the slot at once. Null for the zero GUID or a failed load.
    gcRegion* LoadRegion(cGUIDT<gcRegion> const& guid, int nSlot, bool bInstall);
    // Empties both slots, then loads guids[0] into slot 0 and guids[1] into
    // slot 1.
    void LoadRegionSet(cGUIDT<gcRegion> const* pGuids);
    // The same for the set at a group index and set index; nothing when
    // either is outside the arrays or names no entry.
    void LoadRegionSet(int nGroup, int nSet);

    // The network send-mask bit of a region index: 2 << index for indices 0
    // to 30; none (0) for any other index, the mask having 32 bits.
    static uint32_t GetRegionSendMaskBit(int nIndex);
    // The set at a group index and set index; null when either is outside
    // the arrays or names no entry.
    gcRegionSet const* GetRegionSet(int nGroup, int nSet) const;
    // Whether a region set of any group names the region (as either of its
    // two).
    bool IsNamedByRegionSet(cGUIDT<gcRegion> const& guid) const;

    // Region streaming, main thread. Asks for the two regions the slots
    // should hold (zero: empty the slot), with start and end events (kept
    // only when they have actions), the several flag and reload; waits
    // first for the loader when an earlier request still loads. True when
    // the handlers have work; false, unloading nothing, when nothing is to
    // load.
    bool LoadRegionsBackground(cGUIDT<gcRegion> const* pGuids, gcEvent const* pStartEvent, gcEvent const* pEndEvent,
                               bool bSeveral, bool bReload);
    // The same for a region set; while regions still load it waits as the
    // next request (a later one replaces it). False for indices that name
    // no set.
    bool LoadRegionSetBackground(int nGroup, int nSet, gcEvent const* pStartEvent, gcEvent const* pEndEvent,
                                 bool bSeveral);
    // One step a frame of a request with one region to load: out of the
    // world, start event and release, the load on the loader (retried
    // while it fails), then into the slot and the world and
    // "OnRegionLoaded". Its end event is not fired.
    void HandleSingleRegionLoading();
    // A request of several regions (or any, with bForce) in one go, behind
    // the region-loading dialog; bFireEvents fires the start event, each
    // new region's "OnRegionLoaded" and the end event.
    void HandleMultiRegionLoading(bool bForce, bool bFireEvents);
    // Issues the waiting region-set request, if any.
    void HandleNextRegionLoad();
    // The loaded region with the GUID, or null.
    gcRegion* FindLoadedRegion(cGUIDT<gcRegion> const& guid) const;
    // pOut[s]: the GUID of slot s's region, zero when empty.
    void GetLoadedRegions(cGUIDT<gcRegion>* pOut) const;
    // pOut (two zero GUIDs on entry)[s]: the region the running request
    // loads into slot s, else the one the slot holds.
    void GetLoadingRegions(cGUIDT<gcRegion>* pOut) const;

    // Region index. Finds the set with the identifier: its group's and its
    // own index; false when no group has it.
    bool FindRegionSet(uint32_t nId, int* pGroup, int* pSet) const;
    // The distinct regions of all region sets, group by group, in first-seen
    // order, at most nMax; their number.
    int FillRegionList(cGUIDT<gcRegion>* pList, int nMax) const;
    // A region's position in that list (of at most s_nMaxRegions); -1 for
    // the zero GUID or a region no set names.
    int GetRegionIndex(cGUIDT<gcRegion> const& guid) const;

    // Region-state store. The bytes of the stored state of the region at the
    // index: up to the next state's offset or the used bytes; -1 without one.
    int GetRegionStateSize(int nIndex) const;
    // Removes the region's stored state, moving the states after it down;
    // nothing without an index or a state.
    void ClearRegionState(cGUIDT<gcRegion> const& guid);
    // No region has a stored state; no bytes are used.
    void ResetRegionStates();
    // Stores the state of a region leaving the world (or of a loaded region
    // for a saved game). True, storing nothing, out of the world, on a
    // network client, while the map is not running or a saved game is being
    // restored; false without an index, when the state overflows the
    // scratch area or the used bytes would not stay below the buffer's size
    // (a state stored before stays).
    bool CaptureRegionState(gcRegionBase* pRegion);
    // Replays the region's stored state into it (a saved-game read from its
    // offset to the buffer's end); false, doing nothing, without one.
    bool ReplayRegionState(gcRegionBase* pRegion);
    // Whether the store is sound: used bytes from 0 to the buffer's size,
    // every offset -1 or below the used bytes, no two states at one offset.
    // A store that came from outside and is not sound holds no state after
    // this: false.
    bool CheckRegionStates();
    // Sizes the store: the buffer to the configured region-state size, the
    // offsets to the number of listed regions (existing entries kept, new
    // ones 0), then no region has a stored state.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // A slot's region, or null; the slot's pool.
    gcRegion* GetRegion(int nSlot) const;
    cStaticMemPool& GetRegionPool(int nSlot) { return m_regionPools[nSlot]; }
    // Clears every slot that points at pRegion (a region being destroyed).
    void ForgetRegion(gcRegion const* pRegion);

    // The 42 groups in the order of the group table.
    cGroup** GetGroups(int* pCount) override;
    // The two region slots.
    cFactory** GetContainedFactories(int* pCount) override;
    // The preset, which the file header carries.
    uint32_t GetUserData() const override { return static_cast<uint32_t>(m_nPreset); }
    // Only from another map, and it copies nothing.
    void AssignCopy(cBase const* pSource) override;

    cHandleT<gcEntity> GetManagerEntity() const { return m_managerEntity; }
    uint32_t GetState() const { return m_nState; }
    void SetStateBits(uint32_t nBits) { m_nState |= nBits; }
    void ClearStateBits(uint32_t nBits) { m_nState &= ~nBits; }
    uint32_t GetLoadRequestId() const { return m_nLoadRequestId; }
    gcConfig::gcMapRegionPreset GetRegionPreset() const { return m_nPreset; }

    // "OnMapStarted", "OnMapEnded", "OnObjectLoaded", "OnPlayerAssigned",
    // "onPlayerJoining", "onPlayerJoined", "OnPlayerLeft".
    gcEvent m_events[s_nNumEvents];

private:
    template <size_t... nIndices>
    gcMap(cBase* pOwner, gcConfig::gcMapRegionPreset nPreset, std::index_sequence<nIndices...>);
    // The running request's slots to free: their regions leave the world;
    // the map forgets what lives in their pools and they are emptied.
    void RemoveSlotsToFreeFromWorld();
    void ReleaseSlotsToFree();

    gcConfig::gcMapRegionPreset m_nPreset;
    uint32_t m_nState = STATE_NOT_HANDED_OVER;
    // The caller's load request identifier (LoadBackground); network load
    // messages compare it.
    uint32_t m_nLoadRequestId = 0;
    cGroup* m_pGroups[s_nNumGroups] = {};
    cHandleT<gcEntity> m_managerEntity;

public:
    // Owned, owner the map.
    eWeatherSystem* m_pWeatherSystem = nullptr;
    cHandleT<eStaticSunLight> m_sunLight;
    // Owned, owner the map; placed in the world as a geometry.
    eDecalSystem* m_pDecalSystem = nullptr;
    // The saved states of unloaded regions: an offset into the buffer per
    // region of the map's region sets (-1: none), the buffer and its used
    // bytes.
    cArray<int> m_regionStateOffsets;
    cArray<unsigned char> m_regionStates;
    int32_t m_nRegionStatesUsed = 0;
    // The identifier of the region set loaded with the map when nothing else
    // is asked for; 0: none.
    uint32_t m_nStartRegionSet = 0;

private:
    // The region slots (each a gcRegion or null), the factories the map
    // contains.
    cFactory* m_pRegions[s_nNumRegionSlots] = {};
    // "Region 1" and "Region 2": everything slot s's region loads.
    cStaticMemPool m_regionPools[s_nNumRegionSlots];

public:
    // The region-set groups, owned.
    cBaseArrayT<gcRegionSetGroup*> m_regionSetGroups;

    // The running region-load request: the regions still to load (in
    // request order) and the slots they go into, its start and end events
    // (not owned; null: none) and the region-set request waiting behind it.
    int32_t m_nRegionsToLoad = 0;
    cGUIDT<gcRegion> m_regionsToLoad[s_nNumRegionSlots];
    int32_t m_nSlotsToFree = 0;
    int32_t m_nSlotsToFreeIndex[s_nNumRegionSlots] = {};
    gcEvent const* m_pRegionStartEvent = nullptr;
    gcEvent const* m_pRegionEndEvent = nullptr;
    int32_t m_nNextRegionSetGroup = -1;
    int32_t m_nNextRegionSetIndex = -1;
    gcEvent const* m_pNextRegionStartEvent = nullptr;
    gcEvent const* m_pNextRegionEndEvent = nullptr;
    // Set while WaitForBackgroundLoad runs: a single region load that fails
    // then ends with its slot empty instead of being tried again, since a
    // region whose file never loads would keep the wait from returning.
    bool m_bWaitingForBackgroundLoad = false;

    // The current streamed-cinematic configuration (null: none) and the
    // queued streamed cinematic (zero: none).
    gcStreamedCinematicConfig* m_pStreamedCinematicConfig = nullptr;
    cGUID m_queuedStreamedCinematic;
    // The entities that requested the running object load and deletion.
    cHandleT<gcEntity> m_objectLoadRequester;
    cHandleT<gcEntity> m_objectDeleteRequester;
    // The lighting settings, owner the map.
    gcLightingConfig m_lighting{this};
    // The replication groups of the map; the first carries its variables.
    gcReplicationGroup m_mapReplicationGroups[2];
    // At map start the physics world's gravity takes this vector's length.
    mVec3 m_gravity{0.0f, 0.0f, -9.8f};
};

// The regions a map load starts its map with, as the load takes them from
// gcMap's statics: the two GUIDs (zero: none), else the region set at the
// group and index (-1: none).
struct gcInitialRegions {
    cGUIDT<gcRegion> m_regions[gcMap::s_nNumRegionSlots];
    int32_t m_nSetGroup = -1;
    int32_t m_nSetIndex = -1;
};
