/*
 * Carries out loading jobs on a low-priority thread while the main thread keeps a frame loop or a
 * wait going. A caller on the main thread clears the previous job with PreLoad, sets one new job
 * and calls Start; Run then calls the loader for the first job it finds set. Loaders leave their
 * results in members and report failure through m_bFailed, all of which belong to the thread until
 * it is idle again. Object jobs also go through a sort, so that repeated requests sit side by side
 * and share one object.
 */
#include "game/gcBackgroundLoader.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cAssert.h"
#include "core/cFactory.h"
#include "core/cMemAllocator.h"
#include "core/cObject.h"
#include "core/cSort.h"
#include "core/cStr.h"
#include "game/gcGame.h"
#include "game/gcLoadingScreen.h"
#include "game/gcRegion.h"
#include "game/gcRegionBase.h"
#include "game/gcRenderLoop.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

namespace {

// Switches a pool's allocator into thread-safe mode for the duration of a
// scope: the main thread goes on allocating from it while the loader does.
class gcThreadSafePool {
public:
    // A null pool gives a null allocator, and the guard then does nothing; MapPool returns null
    // while there is no game.
    explicit gcThreadSafePool(cMemPool* pPool) : m_pAllocator(pPool ? pPool->GetAllocator() : nullptr)
    {
        if (m_pAllocator)
            m_pAllocator->SetThreadSafe(true);
    }
    ~gcThreadSafePool()
    {
        if (m_pAllocator)
            m_pAllocator->SetThreadSafe(false);
    }
    // A copy's destructor would switch the mode off while the first guard is still in scope.
    gcThreadSafePool(gcThreadSafePool const&) = delete;
    gcThreadSafePool& operator=(gcThreadSafePool const&) = delete;

private:
    cMemAllocator* m_pAllocator;
};

// The loader once made, for queries that must not make it.
gcBackgroundLoader* s_pMade = nullptr;

cMemPool* MapPool() { return gcGame::s_pGame ? &gcGame::s_pGame->m_mapPool : nullptr; }

// Sets the record's marks in the object and everything it references, so
// that the map's clean-up keeps them.
void Mark(cObject* pObject, uint32_t nMarks) { pObject->VisitReferences(nMarks, nullptr, nullptr, nullptr, 1); }

} // namespace

// The words are compared rather than subtracted, because a difference forced into an int can have
// the wrong sign: 0xFFFFFFFF against 1 must give 1, not -1.
int gcBackgroundLoader::gcObjectSort::operator()(gcObjectLoad const& a, gcObjectLoad const& b) const
{
    if (a.m_guid.m_nFirst != b.m_guid.m_nFirst)
        return a.m_guid.m_nFirst < b.m_guid.m_nFirst ? -1 : 1;
    if (a.m_guid.m_nSecond != b.m_guid.m_nSecond)
        return a.m_guid.m_nSecond < b.m_guid.m_nSecond ? -1 : 1;
    return 0;
}

gcBackgroundLoader* gcBackgroundLoader::Get()
{
    // The constructor runs on the first call and sets s_pMade, so Find returns null until
    // something has called Get.
    static gcBackgroundLoader s_loader;
    return &s_loader;
}

gcBackgroundLoader* gcBackgroundLoader::Find() { return s_pMade; }

gcBackgroundLoader::gcBackgroundLoader() : cThread(THREAD_PRIORITY_LOW, s_nStackSize, nullptr, 0) { s_pMade = this; }

gcBackgroundLoader::~gcBackgroundLoader()
{
    // The qualified call bypasses this class's own WaitForFinish, which would also reach for the
    // current map.
    cThread::WaitForFinish();
    s_pMade = nullptr;
}

void gcBackgroundLoader::PreLoad()
{
    m_nPollCount = 0;
    m_bLoadingGame = false;
    m_mapJob = {};
    m_initialRegionsJob = {};
    m_loadingScreenJob = {};
    for (int i = 0; i < s_nNumRegionJobs; ++i) {
        m_regionJobs[i] = {};
        m_pLoadedRegions[i] = nullptr;
        // LoadRegions skips a job whose slot is negative, so a region job needs both its GUID and
        // its slot set.
        m_nRegionSlots[i] = -1;
    }
    m_streamedCinematicJob = {};
    for (gcMap::cObjectLoad& job : m_objectJobs)
        job = gcMap::cObjectLoad();
    // The result pointers are dropped here, not deleted: whoever wants a result must take it
    // before the next PreLoad.
    m_pLoadedMap = nullptr;
    m_pLoadedStreamedCinematic = nullptr;
    m_pLoadingDialog = nullptr;
    m_nObjectCount = 0;
    m_bFailed = false;
    m_bRegionRequest = false;
}

// ---------------------------------------------------------------------------
// The main thread

void gcBackgroundLoader::LoadGame()
{
    PreLoad();
    // Set after PreLoad, which clears it; Run tests this flag before any other job.
    m_bLoadingGame = true;
    gcGame* const pGame = gcGame::s_pGame;
    // Loaded on the main thread before Start, so that OpenLoadingDialog already finds the screen
    // while the game's data is loading.
    pGame->LoadLoadingScreen(cGUIDT<gcLoadingScreen>(gcGame::s_guid));
    Start();
    OpenLoadingDialog();
    gcUIFullscreenRenderLoopT<gcBackgroundLoader> loop{this, nullptr};
    gcRenderLoopT(&loop);
    pGame->DeleteLoadingScreen();
    // With the pointer cleared, a later OnExit has no dialog to delete.
    m_pLoadingDialog = nullptr;
    m_bLoadingGame = false;
}

cGUIDT<gcLoadingScreen> gcBackgroundLoader::ChooseLoadingScreen(cGUIDT<gcMap> const& map,
                                                                cGUIDT<gcLoadingScreen> const& loadingScreen)
{
    gcGame const* const pGame = gcGame::s_pGame;
    if (pGame->m_nGameFlags & gcGame::s_nStartCinematicFlag)
        return {};
    if (!loadingScreen.IsNull())
        return loadingScreen;
    cGUIDT<gcLoadingScreen> chosen;
    // Equal sizes make a map's index valid in the list of screens too. With 3 maps and 3 screens,
    // the map at index 1 gets screen 1; with 3 maps and 2 screens, every map falls through to the
    // default.
    if (pGame->m_loadingScreens.GetSize() == pGame->m_maps.GetSize()) {
        int const nIndex = pGame->GetMapIndex(map);
        if (nIndex >= 0)
            chosen = pGame->m_loadingScreens[nIndex];
    }
    return chosen.IsNull() ? pGame->m_defaultLoadingScreen : chosen;
}

void gcBackgroundLoader::Load(cGUIDT<gcMap> const& map, cGUIDT<gcLoadingScreen> const& loadingScreen)
{
    cGUIDT<gcLoadingScreen> const chosen = ChooseLoadingScreen(map, loadingScreen);
    if (!chosen.IsNull()) {
        // The first of two runs of the thread. It is waited for without a frame loop, as there is
        // no loading screen to show yet.
        PreLoad();
        m_loadingScreenJob = chosen;
        Start();
        WaitForFinish();
    }
    // Clears the loading-screen job as well: Run tests that job before the map job, so if it
    // stayed set the second run would load the screen again and never the map.
    PreLoad();
    m_mapJob = map;
    // Taken after PreLoad, which would empty it, and before Start, since the thread reads it
    // through a pointer.
    m_initialRegionsJob = gcMap::TakeInitialRegions();
    Start();
    if (!chosen.IsNull())
        OpenLoadingDialog();
    else
        m_pLoadingDialog = nullptr;
    // Once the map is loaded the loop still goes on while a pausing dialog is open, as
    // ExitRenderLoop asks for both.
    gcUIFullscreenRenderLoopT<gcBackgroundLoader> loop{this, nullptr};
    gcRenderLoopT(&loop);
    gcGame::s_pGame->DeleteLoadingScreen();
    m_pLoadingDialog = nullptr;
}

void gcBackgroundLoader::OpenLoadingDialog()
{
    m_pLoadingDialog = nullptr;
    gcLoadingScreen const* const pLoadingScreen = gcLoadingScreen::s_pLoadingScreen;
    if (!pLoadingScreen)
        return;
    if (gcUIDialog* const pDialog = pLoadingScreen->m_dialog.Get())
        m_pLoadingDialog = gcUI::s_fullscreenUI.OpenDialog(pDialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
}

void gcBackgroundLoader::WaitForFinish()
{
    // Polls instead of blocking, so that cUpdateOS is called on every pass however long the job
    // takes.
    while (IsRunning()) {
        cUpdateOS();
        cThread::Yield();
    }
    if (gcMap* const pMap = gcMap::Get())
        pMap->WaitForBackgroundLoad();
}

bool gcBackgroundLoader::ExitRenderLoop() const { return !IsRunning() && !gcUI::s_fullscreenUI.GetPausingDialog(); }

void gcBackgroundLoader::OnExit()
{
    // The thread must be idle before anything is deleted, since a running job could still write
    // its result. Each pointer is nulled after its delete, so a second call finds nothing to
    // destroy.
    WaitForFinish();
    delete m_pLoadedMap;
    m_pLoadedMap = nullptr;
    delete m_pLoadedStreamedCinematic;
    m_pLoadedStreamedCinematic = nullptr;
    delete m_pLoadingDialog;
    m_pLoadingDialog = nullptr;
    for (gcRegion*& pRegion : m_pLoadedRegions) {
        delete pRegion;
        pRegion = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The loader thread

void gcBackgroundLoader::Run()
{
    m_bFailed = false;
    // The order decides when more than one job is set: only the first match runs. One region job
    // of the two is enough to enter LoadRegions.
    if (m_bLoadingGame)
        LoadGameThread();
    else if (!m_loadingScreenJob.IsNull())
        LoadLoadingScreen();
    else if (!m_mapJob.IsNull())
        LoadMap();
    else if (!m_regionJobs[0].IsNull() || !m_regionJobs[1].IsNull())
        LoadRegions();
    else if (!m_streamedCinematicJob.IsNull())
        LoadStreamedCinematic();
    else if (m_nObjectCount > 0)
        LoadObjects();
    else
        m_bFailed = true;
}

void gcBackgroundLoader::LoadGameThread()
{
    if (!gcGame::s_pGame->Load())
        m_bFailed = true;
}

// Stores no result and leaves m_bFailed alone; OpenLoadingDialog opens nothing when there is no
// current loading screen.
void gcBackgroundLoader::LoadLoadingScreen() { gcGame::s_pGame->LoadLoadingScreen(m_loadingScreenJob); }

void gcBackgroundLoader::LoadMap()
{
    m_pLoadedMap = gcGame::s_pGame->LoadMap(m_mapJob, &m_initialRegionsJob);
    if (!m_pLoadedMap)
        m_bFailed = true;
}

void gcBackgroundLoader::LoadRegions()
{
    // Held across both regions, while the guard on a region's own pool lasts for just one pass of
    // the loop.
    gcThreadSafePool const mapPool(MapPool());
    gcMap* const pMap = gcMap::Get();
    for (int s = 0; s < s_nNumRegionJobs; ++s) {
        if (m_regionJobs[s].IsNull() || m_nRegionSlots[s] < 0)
            continue;
        cAssert(m_nRegionSlots[s] < gcMap::s_nNumRegionSlots);
        gcThreadSafePool const regionPool(&pMap->GetRegionPool(m_nRegionSlots[s]));
        m_pLoadedRegions[s] = pMap->LoadRegion(m_regionJobs[s], m_nRegionSlots[s], false);
        // One failure does not stop the other job: if the first region fails and the second loads,
        // the flag is set and m_pLoadedRegions[1] still holds its region.
        if (!m_pLoadedRegions[s])
            m_bFailed = true;
    }
}

void gcBackgroundLoader::LoadStreamedCinematic()
{
    m_pLoadedStreamedCinematic = nullptr;
    // Without an owner for the cinematic nothing is loaded, and the job counts as failed.
    if (gcRegionBase::FindStreamedCinematicOwner(m_streamedCinematicJob))
        m_pLoadedStreamedCinematic = gcRegionBase::LoadStreamedCinematic(m_streamedCinematicJob);
    if (!m_pLoadedStreamedCinematic)
        m_bFailed = true;
}

void gcBackgroundLoader::LoadObjects()
{
    if (!LoadObjects(m_nObjectCount, m_objectJobs))
        m_bFailed = true;
}

// Works in two passes over sorted records, then writes back through m_nIndex. Requests of one type
// with GUIDs 9, 5, 9 sort to 5, 9, 9: the second 9 reuses the first one's object, and the results
// go to entries 1, 0 and 2 of pList, whichever 9 comes first.
bool gcBackgroundLoader::LoadObjects(int nCount, gcMap::cObjectLoad* pList)
{
    // A request holds at most the loader's 100 jobs.
    cAssert(nCount <= s_nMaxObjectJobs);
    // Keeps the loops inside records and pObjects, which have room for s_nMaxObjectJobs entries.
    nCount = nCount < s_nMaxObjectJobs ? nCount : s_nMaxObjectJobs;
    gcObjectLoad records[s_nMaxObjectJobs];
    cObject* pObjects[s_nMaxObjectJobs] = {};
    for (int i = 0; i < nCount; ++i)
        records[i] = gcObjectLoad{pList[i].m_guid, pList[i].m_pType, pList[i].m_nMarks, i};
    cQuickSort(records, nCount, gcObjectSort());

    gcMap* const pMap = gcMap::Get();
    // Looks only at the record before, so it depends on the sort having brought equal GUIDs
    // together.
    auto const isDuplicate = [&](int i) {
        return i > 0 && records[i].m_pType == records[i - 1].m_pType && records[i].m_guid == records[i - 1].m_guid;
    };

    // Finds what the map has; for the rest, its localized file first.
    for (int i = 0; i < nCount; ++i) {
        gcObjectLoad const& record = records[i];
        if (isDuplicate(i)) {
            pObjects[i] = pObjects[i - 1];
            continue;
        }
        pObjects[i] = pMap->FindObject(record.m_pType, record.m_guid, false);
        if (!pObjects[i]) {
            cStr path;
            cObject::GetLocalizedFilename(record.m_pType, record.m_guid, &path);
            gcThreadSafePool const pool(MapPool());
            pMap->LoadLocalized(path.Get());
        }
    }

    // Loads what is still missing and marks what is there.
    bool bAll = true;
    for (int i = 0; i < nCount; ++i) {
        gcObjectLoad const& record = records[i];
        if (isDuplicate(i)) {
            // Copied again because the first pass may have copied null, and the record before may
            // have been loaded since. The marks are set for each duplicate, as its request can
            // carry different ones.
            pObjects[i] = pObjects[i - 1];
            if (pObjects[i])
                Mark(pObjects[i], record.m_nMarks);
        } else if (pObjects[i]) {
            Mark(pObjects[i], record.m_nMarks);
        } else {
            cStr path;
            cObject::BuildFilename(record.m_pType, record.m_guid, false, false, &path);
            cObject::cFileInfo info;
            // Supplies the block size LoadObject needs; when it fails, no load is tried and the
            // entry stays null.
            if (cObject::GetFileInfo(path.Get(), &info)) {
                gcThreadSafePool const pool(MapPool());
                cObject* const pLoaded =
                    pMap->LoadObject(record.m_pType, record.m_guid, info.m_nBlockSize, nullptr, false);
                // An object still flagged as not loaded counts as missing: it is neither marked
                // nor handed back.
                if (pLoaded && !(pLoaded->GetFlags() & cObject::FLAG_NOT_LOADED)) {
                    pObjects[i] = pLoaded;
                    Mark(pLoaded, record.m_nMarks);
                }
            }
            // The loop goes on after a miss, so the remaining objects are still loaded although
            // the result is false.
            if (!pObjects[i])
                bAll = false;
        }
        pList[record.m_nIndex].m_pObject = pObjects[i];
    }
    return bAll;
}
