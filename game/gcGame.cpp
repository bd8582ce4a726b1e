/*
 * Builds the root game object with its events, memory pools and resource groups, saves and loads
 * its data file, and tears it down again. The constructor sizes the pools from the current
 * configuration record, so that record has to exist before the game does. Write and Read walk the
 * same sequence of fields, and Read uses the block's version to leave out what older files lack.
 * The loading pools are shared by the loading screen and the streamed cinematics, which is why
 * loading or deleting a screen clears both. Read, the destructor and LoadLoadingScreen all pass
 * through ResetLoadingCinematicPools for that.
 */
#include "game/gcGame.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cTypedGroup.h"
#include "core/cWriteBlock.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcConfig.h"
#include "game/gcGameGlobals.h"
#include "game/gcLoadingScreen.h"

constinit gcGame* gcGame::s_pGame = nullptr;
cStaticMemPool gcGame::s_gamePool("Game", 0, 0);

C_TYPE_DEFINE(gcGame, cFactory, .m_nTypeId = 100, .m_pDataDir = "Games", .m_pFileExt = "gam",
              .m_nFlags = cType::s_nExternalFlag);

// The position in this table is the event's index, so it must stay in step with gcGameEvent and
// with the cases of FirstVersionOfEvent. The order in the file is kept apart, in s_fileEventOrder.
char const* const gcGame::s_eventNames[s_nNumEvents] = {
    "OnGameStarted",
    "OnMapStarted",
    "OnMapEnded",
    "OnUIShown",
    "OnUIHidden",
    "OnUIFocusedChanged",
    "OnUIConfirm",
    "OnUIBack",
    "OnControllerChanged",
    "OnControllerBatteryLow",
    "OnPlayerAssigned",
    "OnGameCanSave",
    "OnGameSaved",
    "OnGameRestored",
    "OnProfileReset",
    "OnConsoleUserChanged",
    "OnConsoleUI",
    "OnStreamedCinematicCanPlay",
    "OnStreamedCinematicPlayed",
    "OnStreamedCinematicStarted",
    "OnStreamedCinematicEnding",
    "OnStreamedCinematicEnded",
    "OnStreamedCinematicChained",
    "OnCinematicStarted",
    "OnCinematicEnding",
    "OnCinematicEnded",
    "OnCinematicChained",
    "OnCinematicVOStarted",
    "OnCinematicVOEnded",
    "OnInGameLobbyStarted",
    "OnConnectionError",
    "OnLobbyNotification",
    "OnNetworkError",
    "OnNetworkConnectionEstablished",
    "OnPlayerJoining",
    "OnPlayerJoined",
    "OnPlayerLeft",
};

// Entry i is the index of the event stored i-th. Position 22 holds event 23 and event 22 follows
// 25 at position 25; the last two places hold 36, then 35. Each index from 0 to 36 must appear
// exactly once, and since Write and Read share the table, changing it makes existing files load
// their events into the wrong slots.
int const gcGame::s_fileEventOrder[s_nNumEvents] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                    13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 22,
                                                    26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 35};

unsigned int gcGame::FirstVersionOfEvent(int nEvent)
{
    // A file of version 33 therefore holds events 9, 15 and 16 but not 3, 4 or 33. A new event
    // needs a case here, or Read would look for it in old files too.
    switch (nEvent) {
    case 3:
    case 4: return 35;
    case 9: return 32;
    case 15:
    case 16: return 33;
    case 33: return 34;
    default: return s_nFirstVersion;
    }
}

namespace {

// The fewest bytes a list entry takes in the block: a GUID its two words, a
// handle's reference record at least its type id.
constexpr unsigned int s_nGUIDBytes = 8;
// This is a lower bound on purpose: a larger value would make ReadList refuse valid lists of short
// references.
constexpr unsigned int s_nHandleMinBytes = 4;

// Reads a list of the game file into list: its count, then the entries. A
// count that is negative or that the rest of the block cannot hold at
// nEntryBytes each fails the file and skips to the block's end before the
// list changes; so does a list whose storage cannot be had. False then.
template <class T>
bool ReadList(cReadBlock& block, cArray<T>& list, unsigned int nEntryBytes)
{
    cFile& file = block.GetFile();
    // The position is kept because the count is read twice, once here to check it and once by the
    // list itself.
    unsigned int const nAt = file.GetCurrentPos();
    int nCount = 0;
    // With 20 bytes left after the count and 8 bytes an entry, a count of 2 needs 16 and passes,
    // while 3 needs 24 and is refused.
    if (!cArrayReadCount(block, nEntryBytes, cArray<T>::s_nMaxSize, &nCount))
        return false;
    // The count is sound: the list reads it again with its entries.
    file.SetCurrentPos(nAt);
    // The list's own read is judged by the file's failure counter: if it moved during the read,
    // the list did not load.
    uint32_t const nFailures = file.GetFailureCount();
    list.Read(block);
    return file.GetFailureCount() == nFailures;
}

enum : unsigned int {
    POOL_PLAIN = 0,
    POOL_VIDEO = cMemAllocator::FLAG_GRAPHICS,
    POOL_AUDIO = cMemAllocator::FLAG_MEM1
};

// A size of the current game configuration record; 0 (a pool without
// memory) when there is no record.
unsigned int ConfiguredSize(uint32_t gcConfig::*pSize)
{
    return gcConfig::s_pInstance ? gcConfig::s_pInstance->*pSize : 0;
}

// Names the companions of pool under the video and audio keys.
void LinkCompanions(cMemPool& pool, cMemPool& video, cMemPool& audio)
{
    pool.SetValue(cMemPool::s_videoPoolKey, &video);
    pool.SetValue(cMemPool::s_audioPoolKey, &audio);
}

// Gives half nHalf of parent's arena to pool, named by formatting pFormat
// with nHalf. Each half is the size the parent was asked for, shifted right
// by one; half 1 starts where half 0 ends. A parent without an arena gives
// nothing.
void GiveHalf(cStaticMemPool& pool, cMemPool const& parent, unsigned int nParentSize, int nHalf, char const* pFormat)
{
    // For a parent of 0x60000 bytes each half is 0x30000: half 0 starts at the base and half 1 at
    // base + 0x30000. An odd size leaves its last byte unused.
    unsigned int const nHalfSize = nParentSize >> 1;
    if (uint8_t* pBase = parent.GetAllocator()->GetBase())
        pool.GetAllocator()->AllocPoolMemory(nHalfSize, pBase + nHalf * nHalfSize);
    cStr name;
    name.Set(pFormat, nHalf);
    pool.SetName(name.Get());
}

} // namespace

// The index sequence 0 to 36 lets the delegated constructor expand one gcEvent initializer per
// name, so each event gets its owner and its own name on construction.
gcGame::gcGame(cBase* pOwner) : gcGame(pOwner, std::make_index_sequence<s_nNumEvents>()) {}

template <size_t... nIndices>
gcGame::gcGame(cBase* pOwner, std::index_sequence<nIndices...>)
    : cFactory(pOwner), m_events{gcEvent(this, s_eventNames[nIndices])...},
      m_gameVideoPool("Game Video", ConfiguredSize(&gcConfig::m_nGameVideoPoolSize), POOL_VIDEO),
      m_gameAudioPool("Game Audio", ConfiguredSize(&gcConfig::m_nGameAudioPoolSize), POOL_AUDIO),
      m_loadingPool("Loading/Cinematic", ConfiguredSize(&gcConfig::m_nLoadingPoolSize), POOL_PLAIN),
      m_loadingVideoPool("Loading/Cinematic Video", ConfiguredSize(&gcConfig::m_nLoadingVideoPoolSize), POOL_VIDEO),
      m_loadingAudioPool("Loading/Cinematic Audio", ConfiguredSize(&gcConfig::m_nLoadingAudioPoolSize), POOL_AUDIO),
      m_mapPool("Map", 0, POOL_PLAIN), m_mapAudioPool("Map Audio", 0, POOL_AUDIO),
      m_mapVideoPool("Map Video", 0, POOL_VIDEO),
      m_dynamicInstancesPool("Dynamic Instances", ConfiguredSize(&gcConfig::m_nDynamicInstancesPoolSize), POOL_PLAIN)
{
    m_nMarkMask = s_nDefaultMarkMask;
    s_pGame = this;
    cName name;
    name.Set("%s", "Game");
    SetName(name);
    SetGUID(s_guid);

    // A game that does not live in a pool has no pool to claim or to link companions to.
    if (cMemPool* pOwnPool = cMemPool::GetPoolFromPtr(this)) {
        pOwnPool->SetFactory(this);
        LinkCompanions(*pOwnPool, m_gameVideoPool, m_gameAudioPool);
    }
    m_gameVideoPool.SetFactory(this);
    m_gameAudioPool.SetFactory(this);
    m_dynamicInstancesPool.SetFactory(this);
    LinkCompanions(m_loadingPool, m_loadingVideoPool, m_loadingAudioPool);

    for (int i = 0; i < s_nNumCinematicSlots; ++i) {
        // The sizes passed here must be the ones the loading pools were constructed with above, or
        // the halves would not fit their parent's memory.
        GiveHalf(m_cinematicPools[i], m_loadingPool, ConfiguredSize(&gcConfig::m_nLoadingPoolSize), i, "Cinematic[%i]");
        GiveHalf(m_cinematicVideoPools[i], m_loadingVideoPool, ConfiguredSize(&gcConfig::m_nLoadingVideoPoolSize), i,
                 "CinematicVideo[%i]");
        GiveHalf(m_cinematicAudioPools[i], m_loadingAudioPool, ConfiguredSize(&gcConfig::m_nLoadingAudioPoolSize), i,
                 "CinematicAudio[%i]");
        LinkCompanions(m_cinematicPools[i], m_cinematicVideoPools[i], m_cinematicAudioPools[i]);
    }

    // The position of a type id is the group's index in m_pGroups. Id 359 is the fifteenth, hence
    // index 14 below; inserting or reordering ids shifts that index and the order GetGroups hands
    // out.
    cCreateTypedGroups<11, 17, 39, 40, 15, 117, 122, 124, 139, 62, 172, 183, 136, 65, 359, 433, 535, 522, 47, 407, 58,
                       60, 70, 31, 143, 412, 462, 697>(cMemPool::GetPoolFromPtrOrFallback(this), this, m_pGroups);
    // The external variables are kept with their group even though their
    // class has files of its own.
    if (cGroup* pExternalVariables = m_pGroups[14])
        pExternalVariables->SetInternal(true);
}

gcGame::~gcGame()
{
    // The map and the loading screen go here, in the body, while the member pools that hold them
    // still exist.
    DeleteMap();
    DeleteLoadingScreen();
    DeleteGroups();
    // If another game has become the current one in the meantime, it stays so.
    if (s_pGame == this)
        s_pGame = nullptr;
}

// Any change to this sequence needs a higher s_nVersion and a matching version test in Read, since
// fields are found by order alone.
void gcGame::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    cFactory::Write(file);
    WriteGroups(block);
    m_maps.Write(block);
    m_startMap.Write(block);
    m_spareGUID.Write(block);
    m_defaultLoadingScreen.Write(block);
    m_loadingScreens.Write(block);
    m_cinematicSubtitles.Write(block);
    m_streamedCinematicSubtitles.Write(block);
    cHandle const* const handles[] = {&m_driveErrorDialog, &m_regionLoadingDialog, &m_spareDialog,
                                      &m_cinematicSkipDialog, &m_mouseCursor};
    for (cHandle const* pHandle : handles)
        pHandle->Write(block);
    m_settings.Write(file);
    for (int nEvent : s_fileEventOrder)
        m_events[nEvent].Write(file);
    m_cameraEffects.Write(block);
}

bool gcGame::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = cReadVersionedBlock(
        file, s_nFirstVersion, s_nVersion, [this, &file, pPool](cReadBlock& block, unsigned int nVersion) {
            // This comes before anything is deleted, so a bad factory record leaves the current
            // map and loading screen in place.
            if (!cFactory::Read(file, pPool))
                return false;
            // On the loader thread, loading this game, the main thread shows
            // the game's loading screen meanwhile: it stays.
            if (!gcBackgroundLoader::Get()->m_bLoadingGame) {
                DeleteMap();
                DeleteLoadingScreen();
            }
            ReadGroups(block, pPool);
            // A refused list ends the read at once: fields read before it keep their new values
            // and those after it their old ones.
            if (!ReadList(block, m_maps, s_nGUIDBytes))
                return false;
            m_startMap.Read(block);
            if (nVersion >= 31)
                m_spareGUID.Read(block);
            m_defaultLoadingScreen.Read(block);
            if (!ReadList(block, m_loadingScreens, s_nGUIDBytes))
                return false;
            // Handles resolve in the pool that holds the game.
            cMemPool* const pGamePool = cMemPool::GetPoolFromPtrOrFallback(this);
            // The two old handles are still consumed, or the subtitle targets would be read from
            // the wrong place.
            if (nVersion < 36)
                for (int i = 0; i < 2; ++i)
                    cHandle().SkipRead(block, pGamePool);
            m_cinematicSubtitles.Read(block, pGamePool);
            m_streamedCinematicSubtitles.Read(block, pGamePool);
            cHandle* const handles[] = {&m_driveErrorDialog, &m_regionLoadingDialog, &m_spareDialog,
                                        &m_cinematicSkipDialog, &m_mouseCursor};
            // Each handle is emptied first, so nothing of an earlier load can remain in it.
            for (cHandle* pHandle : handles) {
                *pHandle = cHandle();
                pHandle->Read(block, pGamePool);
            }
            m_settings.Read(file, pPool);
            // An event the version lacks must not be read at all, as it would take the next
            // event's block. Version 30 lacks six events and so gives 31 blocks.
            for (int nEvent : s_fileEventOrder)
                if (nVersion >= FirstVersionOfEvent(nEvent))
                    m_events[nEvent].Read(file, pPool);
            return ReadList(block, m_cameraEffects, s_nHandleMinBytes);
        });
    // A failed read skips Reset, so the settings are not reset after it.
    if (bRead)
        Reset(pPool, false);
    return bRead;
}

void gcGame::Reset(cMemPool* pPool, bool) { m_settings.Reset(pPool, false); }

gcLoadingScreen* gcGame::LoadLoadingScreen(cGUIDT<gcLoadingScreen> const& guid)
{
    if (guid.IsNull())
        return nullptr;
    // Asking for the screen already shown leaves the pools untouched, along with any streamed
    // cinematic in them.
    if (gcLoadingScreen* pCurrent = gcLoadingScreen::s_pLoadingScreen; pCurrent && pCurrent->GetGUID() == guid)
        return pCurrent;
    // The new screen is built in the pool the old one occupies, so the old one goes first. A load
    // that then fails does not bring it back.
    ResetLoadingCinematicPools();
    auto* pScreen = cNewAligned<gcLoadingScreen>(&m_loadingPool, gcGameGlobals::s_pInstance);
    if (!pScreen)
        return nullptr;
    // The GUID is set before Load, which takes no argument saying which screen to fetch.
    pScreen->SetGUID(guid);
    if (!pScreen->Load()) {
        delete pScreen;
        return nullptr;
    }
    return pScreen;
}

// Streamed cinematics are destroyed too, because they share these pools.
void gcGame::DeleteLoadingScreen() { ResetLoadingCinematicPools(); }

void gcGame::ResetLoadingCinematicPools()
{
    // Objects are deleted before the allocators are reset, so their destructors run while their
    // memory is still valid.
    for (int nSlot = 0; nSlot < gcStreamedCinematic::s_nNumSlots; ++nSlot)
        if (gcStreamedCinematic* pPackage = gcStreamedCinematic::s_pStreamedCinematics[nSlot])
            delete pPackage;
    delete gcLoadingScreen::s_pLoadingScreen;
    for (cMemPool* pPool : {&m_loadingPool, &m_loadingVideoPool, &m_loadingAudioPool})
        pPool->GetAllocator()->Reset();
    for (int i = 0; i < s_nNumCinematicSlots; ++i)
        for (cMemPool* pPool : {&m_cinematicPools[i], &m_cinematicVideoPools[i], &m_cinematicAudioPools[i]}) {
            // The halves are only marked, with their other flags kept; their memory belongs to the
            // loading pools emptied above.
            cMemAllocator* pAllocator = pPool->GetAllocator();
            pAllocator->SetFlags(pAllocator->GetFlags() | cMemAllocator::FLAG_RETIRED);
        }
}

cGroup** gcGame::GetGroups(int* pCount)
{
    *pCount = s_nNumGroups;
    return m_pGroups;
}

void gcGame::AssignCopy(cBase const* pSource)
{
    // Events, lists, pools and groups of this game stay as they are; copying from itself does
    // nothing.
    if (auto const* pGame = dcast<gcGame const*>(pSource); pGame && pGame != this)
        cObject::operator=(*pGame);
}

// Maps and loading screens are held as GUIDs, not as object references, so this walk does not
// report them.
void gcGame::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                             unsigned int nFlags)
{
    cFactory::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_settings, pVisitor, pData, nFlags);
    for (gcEvent& event : m_events)
        cVisitReference(nMask, this, &event, pVisitor, pData, nFlags);
    for (int i = 0; i < m_cameraEffects.GetSize(); ++i)
        cVisitReference(nMask, this, m_cameraEffects[i].cHandle::Get(), pVisitor, pData, nFlags);
    // Of each subtitle pair only m_handle is visited, not its sub-handle.
    cHandle const* const handles[] = {&m_cinematicSubtitles.m_handle,
                                      &m_streamedCinematicSubtitles.m_handle,
                                      &m_driveErrorDialog,
                                      &m_regionLoadingDialog,
                                      &m_spareDialog,
                                      &m_cinematicSkipDialog,
                                      &m_mouseCursor};
    for (cHandle const* pHandle : handles)
        cVisitReference(nMask, this, pHandle->Get(), pVisitor, pData, nFlags);
}
