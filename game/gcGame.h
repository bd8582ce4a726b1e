#pragma once
// The root object of a running game: the game's data file ("Games"/"gam",
// GUID {1, 1}) lists the maps and loading screens, owns the game-wide
// resource groups, carries the 37 game events and names the dialogs the
// shell shows itself and the mouse cursor. The game also owns its named
// memory pools and the pending map request the game loop acts on. One game
// exists at a time, s_pGame; it lives in s_gamePool.
//
// Memory pools (sizes from the game configuration record; the flag is the
// allocator's memory kind: 2 video, 4 audio):
//   "Game"                     s_gamePool, memory given at each game start
//   "Game Video", "Game Audio" owned by the game
//   "Loading/Cinematic" and its "Video" and "Audio" companions: the current
//     loading screen, or a streamed cinematic that is not double-buffered
//   "Cinematic[i]", "CinematicVideo[i]", "CinematicAudio[i]" (i = 0, 1): no
//     memory of their own, each the half i of its loading pool (the
//     parent's requested size >> 1, [1] right after [0])
//   "Map", "Map Audio", "Map Video": no memory until a map loads
//   "Dynamic Instances"       owned by the game
// A pool names its companions in its value table under
// cMemPool::s_videoPoolKey and cMemPool::s_audioPoolKey: "Game",
// "Loading/Cinematic" and each "Cinematic[i]" do.
#include "core/cArray.h"
#include "core/cFactory.h"
#include "core/cFileSystem.h"
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "core/cMemPool.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "game/gcGameSettings.h"
#include "net/gcReplicationGroup.h"
#include "script/gcEvent.h"

#include <cstdint>
#include <utility>

class eCameraEffect;
class gcCinematic;
class gcLoadingScreen;
class gcMap;
class gcReplicationVisitor;
class gcUIDialog;
class gcUIWidget;

struct gcInitialRegions;
class gcGame : public cFactory {
public:
    // Type id 100 under cFactory, "Games"/"gam", files of their own.
    C_TYPE(gcGame)

    static constexpr cGUID s_guid{1, 1};
    // The data file's block: written at this version, read from version 30.
    static constexpr unsigned int s_nVersion = 36;
    static constexpr unsigned int s_nFirstVersion = 30;
    static constexpr int s_nNumEvents = 37;
    static constexpr int s_nNumGroups = 28;
    static constexpr int s_nNumCinematicSlots = 2;
    // Game flags bit 0: the command line asked for a start cinematic; no
    // loading screen is shown while it is set.
    static constexpr uint32_t s_nStartCinematicFlag = 0x1;

    // The names of the events, by index.
    static char const* const s_eventNames[s_nNumEvents];
    // The events in the order of the data file.
    static int const s_fileEventOrder[s_nNumEvents];
    // The first data-file version that holds the event.
    static unsigned int FirstVersionOfEvent(int nEvent);
    // The events' indexes.
    enum gcGameEvent : int {
        EVENT_GAME_STARTED = 0,
        EVENT_MAP_STARTED = 1,
        EVENT_MAP_ENDED = 2,
        EVENT_UI_SHOWN = 3,
        EVENT_UI_HIDDEN = 4,
        EVENT_UI_FOCUSED_CHANGED = 5,
        EVENT_UI_CONFIRM = 6,
        EVENT_UI_BACK = 7,
        EVENT_CONTROLLER_CHANGED = 8,
        EVENT_CONTROLLER_BATTERY_LOW = 9,
        EVENT_PLAYER_ASSIGNED = 10,
        EVENT_GAME_CAN_SAVE = 11,
        EVENT_GAME_SAVED = 12,
        EVENT_GAME_RESTORED = 13,
        EVENT_PROFILE_RESET = 14,
        EVENT_CONSOLE_USER_CHANGED = 15,
        EVENT_CONSOLE_UI = 16,
        EVENT_STREAMED_CINEMATIC_CAN_PLAY = 17,
        EVENT_STREAMED_CINEMATIC_PLAYED = 18,
        EVENT_STREAMED_CINEMATIC_STARTED = 19,
        EVENT_STREAMED_CINEMATIC_ENDING = 20,
        EVENT_STREAMED_CINEMATIC_ENDED = 21,
        EVENT_STREAMED_CINEMATIC_CHAINED = 22,
        EVENT_CINEMATIC_STARTED = 23,
        EVENT_CINEMATIC_ENDING = 24,
        EVENT_CINEMATIC_ENDED = 25,
        EVENT_CINEMATIC_CHAINED = 26,
        EVENT_CINEMATIC_VO_STARTED = 27,
        EVENT_CINEMATIC_VO_ENDED = 28,
        EVENT_IN_GAME_LOBBY_STARTED = 29,
        EVENT_CONNECTION_ERROR = 30,
        EVENT_LOBBY_NOTIFICATION = 31,
        EVENT_NETWORK_ERROR = 32,
        EVENT_NETWORK_CONNECTION_ESTABLISHED = 33,
        EVENT_PLAYER_JOINING = 34,
        EVENT_PLAYER_JOINED = 35,
        EVENT_PLAYER_LEFT = 36,
    };

    // How the last game run ended (Run), for the program's status.
    enum gcRunEnd : int {
        RUN_END_NONE = 0,
        // No memory for the game object.
        RUN_END_NO_GAME = 1,
        // The game file did not load.
        RUN_END_GAME_NOT_LOADED = 2,
        // The start map did not load: the game loop's only end of its own.
        RUN_END_START_MAP_FAILED = 3,
        // s_pBeforeMapLoad ended the game loop.
        RUN_END_STOPPED = 4,
    };

    // The current game; null when there is none.
    static gcGame* s_pGame;
    static gcRunEnd s_runEnd;
    // "Game": the game object and everything its file creates. It has no
    // memory until a game starts.
    static cStaticMemPool s_gamePool;

    // What the game loop loads next: an odd stamp that changes with every
    // request (0 before the first), the map (zero: none) and the loading
    // screen to show (zero: the default choice).
    struct gcMapRequest {
        uint32_t m_nStamp = 0;
        cGUIDT<gcMap> m_map;
        cGUIDT<gcLoadingScreen> m_loadingScreen;
    };

    // The game named "Game" with the GUID {1, 1}, the current game; builds
    // its events, pools and groups (see above) and becomes the owner of the
    // pool it lives in.
    explicit gcGame(cBase* pOwner);
    // Destroys the current map and loading screen, deletes the groups with
    // their objects and leaves no current game; the settings, pools, arrays
    // and events end after.
    ~gcGame() override;

    // The data file's block (version 36): the factory record, the groups,
    // the maps, the start map, the spare GUID, the default loading screen,
    // the loading screens, the subtitle targets, the dialog and cursor
    // handles, the settings' block, the events (0 to 21, 23, 24, 25, 22, 26
    // to 34, 36, 35; each its own block) and the camera effects. Counts are
    // signed 32-bit words, each list's entries follow its count.
    void Write(cFile& file) const override;
    // Reads versions 30 to 36: a version lacks events 3 and 4 before 35,
    // 9 before 32, 15 and 16 before 33 and 33 before 34 (those keep their
    // actions), the spare GUID before 31, and has two obsolete handles
    // (read and dropped) before 36. Unless the loader is loading this game
    // the current map and loading screen go first. A count that is negative
    // or more than the rest of the block can hold fails the read and leaves
    // the file at the block's end, the list as it was. Another version or a
    // failing factory record is skipped: false. Ends with Reset.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Resets the settings (gcGameSettings::Reset with false).
    void Reset(cMemPool* pPool, bool bFlag) override;

    // Runs games until no restart is requested: each game is created in
    // s_gamePool, loaded behind its loading screen, looped and destroyed.
    // Returns when a game cannot be created or loaded, or its loop ends
    // without a restart request; s_runEnd says which.
    static void Run();
    // One game: the network and drive-error callbacks, the first map from
    // the start map or the command line ("map", "connect", "region0",
    // "region1", "regionSetGroup", "regionSet", "cinematic"), the start
    // event and the front end for the start map, then map after map as the
    // map request says. Returns when the start map cannot be loaded (or
    // s_pBeforeMapLoad says so).
    void Loop();
    // The game's per-frame update (the step is not used): "OnControllerChanged"
    // for a controller's connection change this frame and again for one
    // during the console's menu, "OnControllerBatteryLow", and
    // "OnConsoleUserChanged" (numeric parameter 0 the user) for each of the
    // users 0 to 3 whose user-changed bit is set, that user's user-changed and
    // sign-in-changed bits then cleared.
    void Update(cTimeValue dt);
    // Plays the movie pName full-screen, with pCinematic alongside (all bits
    // set: the current streamed cinematic's) started with the initiator and
    // fParam. A skippable movie ends at a press of the default controller's
    // accept button once 1.5 s of console time have passed. 0 when the
    // movie does not open, 2 when it was skipped, else 1; sounds resume in
    // every case.
    int PlayMovie(char const* pName, bool bSkippable, gcCinematic* pCinematic, cHandle initiator, float fParam);
    // The movie's draw callback: the subtitle dialog that is open, then the
    // mouse cursor.
    static void OnMovieDraw();
    // The file system's error callback (the status is not used): sounds and
    // the movie paused, the game's drive-error dialog (or the file system's
    // error display) until the drive reads again, then resumed. A call while
    // one runs is ignored.
    static void FileSystemError(cFileSystem::cFileStatus nStatus);
    // The network layer's callbacks: "OnNetworkError" and
    // "OnNetworkConnectionEstablished" on the current game, nothing without.
    static void NetworkError();
    static void OnNetworkConnectionEstablished();
    // Runs event nEvent as the shell fires the game's events: empty
    // parameters with the handled byte set, a zeroed frame but for numeric
    // parameter 0.
    void FireEvent(int nEvent, float fParam0 = 0.0f);
    // Runs any event as the shell fires the game's (the map's and regions'
    // start events too).
    static void FireShellEvent(gcEvent const& event, float fParam0);

    // Asked before each map the game loop loads, with the request: false
    // ends the loop (RUN_END_STOPPED). Null: every map loads.
    static bool (*s_pBeforeMapLoad)(gcMapRequest const& request);

    // The index of the first map-list entry with the GUID; -1 for the zero
    // GUID or one that is not listed.
    int32_t GetMapIndex(cGUIDT<gcMap> const& guid) const;
    // Loader thread: makes the map with the GUID the current one: the
    // current map when it has that GUID; else the map pools are emptied and
    // sized for the preset in the new map's file header, and the map is
    // built in "Map" and loaded (bRegions: with its initial regions); then
    // the last dynamic point light and three-way light of the object walk
    // (by exact class) become the current lights. Null for the zero GUID or
    // a map that does not load (no map is left).
    gcMap* LoadMap(cGUIDT<gcMap> const& guid, bool bRegions);
    // The same with the initial regions a load carries (null: none).
    gcMap* LoadMap(cGUIDT<gcMap> const& guid, gcInitialRegions const* pInitial);
    // Destroys the current map, if there is one.
    void DeleteMap();
    // Makes the loading screen with the GUID the current one: the current
    // one when it has that GUID; else the loading and cinematic pools are
    // reset and a new loading screen, owned by the game globals, is loaded
    // into "Loading/Cinematic" from its file. Null for the zero GUID or when
    // its file does not load (nothing is left behind).
    gcLoadingScreen* LoadLoadingScreen(cGUIDT<gcLoadingScreen> const& guid);
    // ResetLoadingCinematicPools.
    void DeleteLoadingScreen();
    // Destroys the streamed cinematics of slots 0 and 1 and the current
    // loading screen and empties the three loading
    // pools at once; the six cinematic pools, which are halves of them, are
    // then retired (allocator flag 0x20: an address in them is taken for
    // the loading pool's) until each is reset for a cinematic of its own.
    void ResetLoadingCinematicPools();

    // The 28 groups in the order of the data model.
    cGroup** GetGroups(int* pCount) override;
    // Only from another game, and only its object part.
    void AssignCopy(cBase const* pSource) override;
    // The factory's walk, then the settings, the events, the camera effects
    // and the dialog and cursor handles.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Slot after Clean: writes or reads the game's replicated state, three
    // groups: the time scale (priority 1; carried by the saved-game forms
    // only, as a float with the shortcut), then the variables' and the
    // external variables' values in group order (priority 30 each; fixed
    // point of 17 integer and 11 fraction bits with the shortcut). No count
    // is carried: writer and reader hold the same variables.
    virtual void Replicate(gcReplicationVisitor* pVisitor);
    // The saved-game snapshot of everything game-wide, with events disabled:
    // the audio state, Replicate, the viewports' dynamic state, the map, the
    // players, the viewports and the cinematic instances. Nothing on a
    // network client.
    void MemCardReplicate(gcReplicationVisitor& visitor);

    gcEvent m_events[s_nNumEvents];
    // Where the cinematic player writes subtitles: of ordinary cinematics,
    // and of those that belong to a streamed cinematic.
    cHandlePairT<gcUIDialog, cSubHandleT<gcUIWidget>> m_cinematicSubtitles;
    cHandlePairT<gcUIDialog, cSubHandleT<gcUIWidget>> m_streamedCinematicSubtitles;
    cHandleT<gcUIDialog> m_driveErrorDialog;
    cHandleT<gcUIDialog> m_regionLoadingDialog;
    // Set by the data; nothing built in reads it, the file keeps it.
    cHandleT<gcUIDialog> m_spareDialog;
    cHandleT<gcUIDialog> m_cinematicSkipDialog;
    cHandle m_mouseCursor;
    cArray<cHandleT<eCameraEffect>> m_cameraEffects;
    // When as long as m_maps, entry i is the loading screen of map i.
    cArray<cGUIDT<gcLoadingScreen>> m_loadingScreens;
    // Carried by the file since version 31; nothing built in reads it.
    cGUID m_spareGUID;
    cGUIDT<gcLoadingScreen> m_defaultLoadingScreen;
    uint32_t m_nGameFlags = 0;
    cGroup* m_pGroups[s_nNumGroups] = {};
    // A map's index here is its map index.
    cArray<cGUIDT<gcMap>> m_maps;
    // The map the game begins with; its load failing ends the game loop.
    cGUIDT<gcMap> m_startMap;

    cStaticMemPool m_gameVideoPool;
    cStaticMemPool m_gameAudioPool;
    cStaticMemPool m_loadingPool;
    cStaticMemPool m_loadingVideoPool;
    cStaticMemPool m_loadingAudioPool;
    cStaticMemPool m_cinematicPools[s_nNumCinematicSlots];
    cStaticMemPool m_cinematicVideoPools[s_nNumCinematicSlots];
    cStaticMemPool m_cinematicAudioPools[s_nNumCinematicSlots];
    cDynamicMemPool m_mapPool;
    cDynamicMemPool m_mapAudioPool;
    cDynamicMemPool m_mapVideoPool;
    cDynamicMemPool m_dynamicInstancesPool;

    gcMapRequest m_mapRequest;
    gcGameSettings m_settings{this};
    // The replication histories of the time-scale, variables and
    // external-variables groups of the game's replicated state.
    gcReplicationGroup m_replicationGroups[3];

private:
    template <size_t... nIndices>
    gcGame(cBase* pOwner, std::index_sequence<nIndices...>);
};
