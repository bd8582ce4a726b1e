#include "game/gcGame.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cTypedGroup.h"
#include "game/gcConfig.h"
#include "game/gcGameGlobals.h"
#include "game/gcLoadingScreen.h"

constinit gcGame* gcGame::s_pGame = nullptr;
cStaticMemPool gcGame::s_gamePool("Game", 0, 0);

C_TYPE_DEFINE(gcGame, cFactory, .m_nTypeId = 100, .m_pDataDir = "Games", .m_pFileExt = "gam",
              .m_nFlags = cType::s_nExternalFlag);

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

namespace {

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
    unsigned int const nHalfSize = nParentSize >> 1;
    if (uint8_t* pBase = parent.GetAllocator()->GetBase())
        pool.GetAllocator()->AllocPoolMemory(nHalfSize, pBase + nHalf * nHalfSize);
    cStr name;
    name.Set(pFormat, nHalf);
    pool.SetName(name.Get());
}

} // namespace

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

    if (cMemPool* pOwnPool = cMemPool::GetPoolFromPtr(this)) {
        pOwnPool->SetFactory(this);
        LinkCompanions(*pOwnPool, m_gameVideoPool, m_gameAudioPool);
    }
    m_gameVideoPool.SetFactory(this);
    m_gameAudioPool.SetFactory(this);
    m_dynamicInstancesPool.SetFactory(this);
    LinkCompanions(m_loadingPool, m_loadingVideoPool, m_loadingAudioPool);

    for (int i = 0; i < s_nNumCinematicSlots; ++i) {
        GiveHalf(m_cinematicPools[i], m_loadingPool, ConfiguredSize(&gcConfig::m_nLoadingPoolSize), i, "Cinematic[%i]");
        GiveHalf(m_cinematicVideoPools[i], m_loadingVideoPool, ConfiguredSize(&gcConfig::m_nLoadingVideoPoolSize), i,
                 "CinematicVideo[%i]");
        GiveHalf(m_cinematicAudioPools[i], m_loadingAudioPool, ConfiguredSize(&gcConfig::m_nLoadingAudioPoolSize), i,
                 "CinematicAudio[%i]");
        LinkCompanions(m_cinematicPools[i], m_cinematicVideoPools[i], m_cinematicAudioPools[i]);
    }

    cCreateTypedGroups<11, 17, 39, 40, 15, 117, 122, 124, 139, 62, 172, 183, 136, 65, 359, 433, 535, 522, 47, 407, 58,
                       60, 70, 31, 143, 412, 462, 697>(cMemPool::GetPoolFromPtrOrFallback(this), this, m_pGroups);
    // The external variables are kept with their group even though their
    // class has files of its own.
    if (cGroup* pExternalVariables = m_pGroups[14])
        pExternalVariables->SetInternal(true);
}

gcGame::~gcGame()
{
    DeleteLoadingScreen();
    DeleteGroups();
    if (s_pGame == this)
        s_pGame = nullptr;
    // The game's own pool outlives it: it must not name the game.
    if (cMemPool* pOwnPool = cMemPool::GetPoolFromPtr(this); pOwnPool && pOwnPool->GetFactory() == this)
        pOwnPool->SetFactory(nullptr);
}

gcLoadingScreen* gcGame::LoadLoadingScreen(cGUIDT<gcLoadingScreen> const& guid)
{
    if (guid.IsNull())
        return nullptr;
    if (gcLoadingScreen* pCurrent = gcLoadingScreen::s_pLoadingScreen; pCurrent && pCurrent->GetGUID() == guid)
        return pCurrent;
    ResetLoadingCinematicPools();
    auto* pScreen = cNewAligned<gcLoadingScreen>(&m_loadingPool, gcGameGlobals::s_pInstance);
    if (!pScreen)
        return nullptr;
    pScreen->SetGUID(guid);
    if (!pScreen->Load()) {
        delete pScreen;
        return nullptr;
    }
    return pScreen;
}

void gcGame::DeleteLoadingScreen() { ResetLoadingCinematicPools(); }

void gcGame::ResetLoadingCinematicPools()
{
    for (int nSlot = 0; nSlot < gcStreamedCinematic::s_nNumSlots; ++nSlot)
        if (gcStreamedCinematic* pPackage = gcStreamedCinematic::s_pStreamedCinematics[nSlot])
            delete pPackage;
    delete gcLoadingScreen::s_pLoadingScreen;
    for (cMemPool* pPool : {&m_loadingPool, &m_loadingVideoPool, &m_loadingAudioPool})
        pPool->GetAllocator()->Reset();
    for (int i = 0; i < s_nNumCinematicSlots; ++i)
        for (cMemPool* pPool : {&m_cinematicPools[i], &m_cinematicVideoPools[i], &m_cinematicAudioPools[i]}) {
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
    if (auto const* pGame = dcast<gcGame const*>(pSource); pGame && pGame != this)
        cObject::operator=(*pGame);
}

void gcGame::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                             unsigned int nFlags)
{
    cFactory::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (gcEvent& event : m_events)
        cVisitReference(nMask, this, &event, pVisitor, pData, nFlags);
    for (int i = 0; i < m_cameraEffects.GetSize(); ++i)
        cVisitReference(nMask, this, m_cameraEffects[i].cHandle::Get(), pVisitor, pData, nFlags);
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
