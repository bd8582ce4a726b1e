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
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "core/cMemPool.h"
#include "core/cTypeRegistration.h"
#include "script/gcEvent.h"

#include <cstdint>
#include <utility>

class eCameraEffect;
class gcLoadingScreen;
class gcMap;
class gcReplicationGroup;
class gcUIDialog;
class gcUIWidget;

class gcGame : public cFactory {
public:
    // Type id 100 under cFactory, "Games"/"gam", files of their own.
    C_TYPE(gcGame)

    static constexpr cGUID s_guid{1, 1};
    static constexpr int s_nNumEvents = 37;
    static constexpr int s_nNumGroups = 28;
    static constexpr int s_nNumCinematicSlots = 2;
    // Game flags bit 0: the command line asked for a start cinematic; no
    // loading screen is shown while it is set.
    static constexpr uint32_t s_nStartCinematicFlag = 0x1;

    // The names of the events, by index.
    static char const* const s_eventNames[s_nNumEvents];

    // The current game; null when there is none.
    static gcGame* s_pGame;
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
    // Destroys the current loading screen, deletes the groups with their
    // objects and leaves no current game; the pools, arrays and events end
    // after.
    ~gcGame() override;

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
    // The factory's walk, then the events, the camera effects and the
    // dialog and cursor handles.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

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
    // The time-scale, variables and external-variables groups of the
    // game's replicated state; none until a network game makes them.
    gcReplicationGroup* m_pReplicationGroups[3] = {};

private:
    template <size_t... nIndices>
    gcGame(cBase* pOwner, std::index_sequence<nIndices...>);
};
