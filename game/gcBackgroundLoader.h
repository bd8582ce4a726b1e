#pragma once
// The loader thread: everything that must not stall the frame is loaded
// here, one job at a time (the game's data file, a loading screen, a map,
// regions, a streamed cinematic or objects asked for at run time), while
// the main thread goes on with a frame loop and polls the thread once per
// frame.
//
// The hand-over takes no lock: the main thread fills in one job (after
// PreLoad) only while the thread is idle and reads the results and the
// failed flag only once IsRunning has turned false. cThread's running flag
// orders both ways: it is set before Start hands the job over and cleared
// after Run has written its results. The map pool and the target region
// pool, which the main thread goes on allocating from, are thread-safe
// while region and object jobs run.
#include "core/cGUID.h"
#include "core/cThread.h"
#include "game/gcMap.h"

#include <cstdint>

class cType;
class gcLoadingScreen;
class gcRegion;
class gcStreamedCinematic;
class gcUIDialog;

class gcBackgroundLoader : public cThread {
public:
    static constexpr int s_nMaxObjectJobs = 100;
    static constexpr int s_nNumRegionJobs = 2;
    static constexpr unsigned int s_nStackSize = 0x1B800;

    // The sort record of one object job: its GUID, class, reference marks
    // and the index of its entry in the job list.
    struct gcObjectLoad {
        cGUID m_guid;
        cType const* m_pType;
        uint32_t m_nMarks;
        int32_t m_nIndex;
    };
    // Orders sort records by GUID, the first word and then the second
    // compared unsigned: -1, 0 or 1.
    struct gcObjectSort {
        int operator()(gcObjectLoad const& a, gcObjectLoad const& b) const;
    };

    // The loader, made on first use and destroyed at program exit.
    static gcBackgroundLoader* Get();
    // The loader when it has been made, else null; makes none.
    static gcBackgroundLoader* Find();

    // Clears every job, result and flag and the poll counter, before a new
    // job is set.
    void PreLoad();
    // Loads the current game's data file behind the game's own loading
    // screen; returns when done, failure left in the failed flag.
    void LoadGame();
    // The loading screen Load shows: none while the game's start-cinematic
    // flag is set; else the given one when it is not zero; else, when the
    // game lists as many loading screens as maps, the map's entry; else
    // (also for a zero entry or a map the game does not list) the game's
    // default.
    static cGUIDT<gcLoadingScreen> ChooseLoadingScreen(cGUIDT<gcMap> const& map,
                                                       cGUIDT<gcLoadingScreen> const& loadingScreen);
    // Loads a map behind the loading screen chosen, which is loaded first
    // by a job of its own; returns when done, the map left in the
    // loaded-map field.
    void Load(cGUIDT<gcMap> const& map, cGUIDT<gcLoadingScreen> const& loadingScreen);
    // Runs the console poll and yields until the thread is idle, then lets
    // the current map, when there is one, finish its background loading.
    void WaitForFinish() override;
    // Whether the thread runs with a map job.
    bool IsLoadingMap() const { return IsRunning() && !m_mapJob.IsNull(); }
    // The loading-screen loop's exit rule: the thread is idle and the
    // full-screen layer has no pausing dialog.
    bool ExitRenderLoop() const;
    // Waits for the thread, then destroys the results still held: the
    // loaded map, streamed cinematic, loading dialog and both regions.
    void OnExit();

    // On the thread: the first job that is set (game, loading screen, map,
    // regions, streamed cinematic, objects); failed when none is.
    void Run() override;
    void LoadGameThread();
    void LoadLoadingScreen();
    void LoadMap();
    void LoadRegions();
    void LoadStreamedCinematic();
    void LoadObjects();
    // Loads nCount objects of pList into the current map, each distinct one
    // once (found ones are only marked); fills every entry that has its
    // object and returns true when all have one.
    static bool LoadObjects(int nCount, gcMap::cObjectLoad* pList);

    // Advanced once per frame by the map-side pollers while they wait.
    int32_t m_nPollCount = 0;
    bool m_bLoadingGame = false;
    cGUIDT<gcMap> m_mapJob;
    // The regions the map job starts its map with, taken from the map's
    // statics on the main thread when the job is set: a load-map message
    // read meanwhile names the next load's.
    gcInitialRegions m_initialRegionsJob;
    cGUIDT<gcLoadingScreen> m_loadingScreenJob;
    cGUIDT<gcRegion> m_regionJobs[s_nNumRegionJobs];
    cGUIDT<gcStreamedCinematic> m_streamedCinematicJob;
    gcMap::cObjectLoad m_objectJobs[s_nMaxObjectJobs];
    gcMap* m_pLoadedMap = nullptr;
    gcRegion* m_pLoadedRegions[s_nNumRegionJobs] = {};
    gcStreamedCinematic* m_pLoadedStreamedCinematic = nullptr;
    // The loading screen's dialog as opened in the full-screen layer.
    gcUIDialog* m_pLoadingDialog = nullptr;
    int32_t m_nObjectCount = 0;
    // The region slot each region job loads into; negative: none.
    int32_t m_nRegionSlots[s_nNumRegionJobs] = {-1, -1};
    // The last job failed, or there was none.
    bool m_bFailed = false;
    // A region-set request came while regions of an earlier one still
    // loaded.
    bool m_bRegionRequest = false;

private:
    gcBackgroundLoader();
    ~gcBackgroundLoader() override;

    // Opens the current loading screen's dialog in the full-screen layer,
    // when it resolves, and keeps it in m_pLoadingDialog.
    void OpenLoadingDialog();
    // Runs the loading-screen loop until ExitRenderLoop, then deletes the
    // loading screen.
    void ShowLoadingScreen();
};
