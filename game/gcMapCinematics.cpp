// The map's streamed-cinematic queue: a queue of one over the two package
// buffers of gcStreamedCinematic. The map selects a cinematic, the loader
// thread builds its package in the buffer that is not current while the
// game runs, and starting it makes that buffer current; a chainable next
// cinematic is loaded while the current one still plays. Also ordinary
// cinematics (PlayCinematic) and the queue's part of a saved game.
//
// Everything here runs on the main thread. The loader is started only when
// idle and its results are read only once it is no longer running.
//
// A package's entities enter the map's world when it starts and leave it
// with the package: its RemoveFromWorld destroys the entities of its pool.
#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "camera/gcStreamedCinematicConfig.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "net/messages/gcMsgPlayCinematic.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcEvent.h"

namespace {

// The loader's poll count at which a loaded package is started (unless a
// region-set request waits) and a full-screen load is waited for.
constexpr int kHoldPolls = 30;
// The game settings' request bit of a saved-game restore in progress.
constexpr uint32_t kRestoreRunning = 0x8;
// The cinematic messages go reliably to every joined peer.
constexpr nwConnection::nwSendMethod kSendMethod = nwConnection::nwSendMethod_Reliable;
constexpr uint32_t kSendFlags = 1;

// The seven state bits of a saved game, in stream order.
constexpr uint32_t kSavedBits[] = {
    gcMap::STATE_CINEMATIC_ACTIVE,      gcMap::STATE_CINEMATIC_LOAD_STARTED,      gcMap::STATE_CINEMATIC_ENDING,
    gcMap::STATE_CINEMATIC_FULLSCREEN,  gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED, gcMap::STATE_CINEMATIC_SELECTED,
    gcMap::STATE_CINEMATIC_NOT_STARTED,
};
// Every state bit of the queue.
constexpr uint32_t kQueueBits = gcMap::STATE_CINEMATIC_LOADING | gcMap::STATE_CINEMATIC_SELECTED |
    gcMap::STATE_CINEMATIC_NOT_STARTED | gcMap::STATE_CINEMATIC_ACTIVE | gcMap::STATE_CINEMATIC_LOAD_STARTED |
    gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_ENDING | gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED;

gcStreamedCinematic* OtherPackage()
{
    return gcStreamedCinematic::s_pStreamedCinematics[1 - gcStreamedCinematic::s_nStreamedCinematic];
}

// The configuration of the GUID: the map's, else slot 0's region's, else
// slot 1's; null when none offers it.
gcStreamedCinematicConfig* FindConfig(cGUIDT<gcStreamedCinematic> const& guid)
{
    gcRegionBase* const pOwner = gcRegionBase::FindStreamedCinematicOwner(guid);
    return pOwner ? pOwner->FindStreamedCinematic(guid) : nullptr;
}

float FullscreenParameter(gcStreamedCinematicConfig const& config) { return config.m_bFullscreen ? 1.0f : 0.0f; }

// Runs one of the game's events for a configuration: its entity as
// initiator, numeric parameter 0 its full-screen parameter. The result.
float RunGameEvent(gcEvent const& event, gcStreamedCinematicConfig const& config)
{
    gcEventParams params;
    params.m_pInitiator = config.m_initiator.Get();
    params.m_bHandled = true;
    gcEventStackData frame;
    frame.m_fParams[0] = FullscreenParameter(config);
    return event.Run(&params, frame);
}

// Whether the game lets the configuration play: always when its
// "OnStreamedCinematicCanPlay" has no actions, else only when events run
// and the event's result is not zero.
bool GameAllowsPlay(gcStreamedCinematicConfig const& config)
{
    gcGame const* const pGame = gcGame::s_pGame;
    if (!pGame)
        return true;
    gcEvent const& event = pGame->m_events[gcGame::EVENT_STREAMED_CINEMATIC_CAN_PLAY];
    if (event.GetActions().GetCount() == 0)
        return true;
    return gcEvent::s_nEnableEvents == 1 && RunGameEvent(event, config) != 0.0f;
}

void SendPlayCinematic(gcMsgPlayCinematic const& message) { gcNetGame::SendToAll(kSendMethod, message, kSendFlags, 0); }

cMemPool* PoolOf(gcStreamedCinematic const* pPackage) { return cMemPool::GetPoolFromPtr(pPackage); }

} // namespace

void gcMap::QueueStreamedCinematic(cGUIDT<gcStreamedCinematic> const& guid)
{
    gcStreamedCinematic const* const pCurrent = gcStreamedCinematic::GetCurrent();
    if (guid == m_queuedStreamedCinematic ||
        (m_pStreamedCinematicConfig && m_pStreamedCinematicConfig->m_cinematic == guid) ||
        (pCurrent && pCurrent->GetGUID() == guid))
        return;
    CancelCurrentCinematic();
    gcStreamedCinematicConfig* const pConfig = FindConfig(guid);
    if (!pConfig || !GameAllowsPlay(*pConfig))
        return;
    if (!m_queuedStreamedCinematic.IsNull()) {
        gcStreamedCinematicConfig const* const pQueued = FindConfig(
            cGUIDT<gcStreamedCinematic>(m_queuedStreamedCinematic.m_nFirst, m_queuedStreamedCinematic.m_nSecond));
        if (pQueued && pQueued->m_bFullscreen)
            return;
        m_queuedStreamedCinematic = cGUID();
        m_nState &= ~STATE_FULLSCREEN_CINEMATIC_QUEUED;
    }
    if (m_nState & STATE_CINEMATIC_ACTIVE) {
        m_queuedStreamedCinematic = guid;
        if (pConfig->m_bFullscreen)
            m_nState |= STATE_FULLSCREEN_CINEMATIC_QUEUED;
        return;
    }
    m_pStreamedCinematicConfig = pConfig;
    m_nState |= STATE_CINEMATIC_ACTIVE | STATE_CINEMATIC_NOT_STARTED | STATE_CINEMATIC_SELECTED;
    if (pConfig->m_bFullscreen)
        m_nState |= STATE_CINEMATIC_FULLSCREEN;
    else
        m_nState &= ~STATE_CINEMATIC_FULLSCREEN;
    if (gcGame const* const pGame = gcGame::s_pGame)
        RunGameEvent(pGame->m_events[gcGame::EVENT_STREAMED_CINEMATIC_PLAYED], *pConfig);
}

void gcMap::HandleStreamedCinematicLoading()
{
    if (gcStreamedCinematic* const pCurrent = gcStreamedCinematic::GetCurrent();
        pCurrent && pCurrent->GetNeedsDelete()) {
        OnMemPoolReset(PoolOf(pCurrent), 0);
        gcStreamedCinematic::Delete(nullptr);
        if (m_pStreamedCinematicConfig) {
            if (m_nState & STATE_CINEMATIC_SELECTED)
                WaitForBackgroundLoad();
            else
                HandleStreamedCinematicStart();
        }
        return;
    }
    HandleNextStreamedCinematic();
    if (m_nState &
        (STATE_REGION_LOADING | STATE_OBJECTS_LOADING | STATE_OBJECT_DELETE_SECOND_STEP |
         STATE_OBJECT_DELETE_REQUESTED))
        return;
    if (!m_pStreamedCinematicConfig || !(m_nState & STATE_CINEMATIC_SELECTED))
        return;
    m_nState |= STATE_CINEMATIC_LOADING;

    gcBackgroundLoader* const pLoader = gcBackgroundLoader::Get();
    if (pLoader->IsRunning()) {
        ++pLoader->m_nPollCount;
        // A full-screen cinematic with nothing else playing shows nothing
        // but the wait: block for the loader.
        if (pLoader->m_nPollCount >= kHoldPolls && (m_nState & STATE_CINEMATIC_FULLSCREEN) &&
            !(m_nState & STATE_CINEMATIC_ACTIVE))
            pLoader->WaitForFinish();
        return;
    }

    gcStreamedCinematic* const pLoaded = pLoader->m_pLoadedStreamedCinematic;
    if (!pLoaded) {
        if (pLoader->m_bFailed) {
            pLoader->m_bFailed = false;
            return;
        }
        if (pLoader->m_nPollCount == 0) {
            pLoader->m_nPollCount = 1;
            return;
        }
        if (!gcNetGame::AreClientsInSync())
            return;
        gcStreamedCinematicConfig const& config = *m_pStreamedCinematicConfig;
        pLoader->PreLoad();
        pLoader->m_streamedCinematicJob = config.m_cinematic;
        pLoader->Start();
        uint32_t const nNet = gcNetGame::s_nFlags;
        if (!((nNet & gcNetGame::s_nRunning) && !(nNet & gcNetGame::s_nServer))) {
            gcMsgPlayCinematic announce;
            announce.m_nPhase = 0;
            SendPlayCinematic(announce);
            gcMsgPlayCinematic start;
            start.m_nPhase = 1;
            start.m_streamedCinematic = config.m_cinematic;
            start.m_initiator = config.m_initiator;
            start.m_bFullscreen = config.m_bFullscreen;
            start.m_bStreamed = true;
            SendPlayCinematic(start);
        }
        m_nState |= STATE_CINEMATIC_LOAD_STARTED;
        return;
    }

    // The package is held a while after loading unless a region-set
    // request is waiting for the loader.
    if (!pLoader->m_bRegionRequest && pLoader->m_nPollCount < kHoldPolls) {
        ++pLoader->m_nPollCount;
        return;
    }
    m_nState &= ~STATE_CINEMATIC_SELECTED;
    if (!m_queuedStreamedCinematic.IsNull() && pLoaded->IsInterruptible()) {
        // Dropped for the one queued meanwhile: queueing anew cancels it.
        cGUIDT<gcStreamedCinematic> const taken(m_queuedStreamedCinematic.m_nFirst,
                                                m_queuedStreamedCinematic.m_nSecond);
        m_nState &= ~(STATE_CINEMATIC_LOADING | STATE_CINEMATIC_ACTIVE | STATE_CINEMATIC_LOAD_STARTED |
                      STATE_CINEMATIC_ENDING | STATE_FULLSCREEN_CINEMATIC_QUEUED);
        m_queuedStreamedCinematic = cGUID();
        m_pStreamedCinematicConfig = nullptr;
        QueueStreamedCinematic(taken);
    } else if (!gcStreamedCinematic::GetCurrent()) {
        HandleStreamedCinematicStart();
    }
    pLoader->m_pLoadedStreamedCinematic = nullptr;
    pLoader->m_nPollCount = 0;
    m_nState &= ~STATE_CINEMATIC_LOADING;
}

void gcMap::HandleNextStreamedCinematic()
{
    if (m_pStreamedCinematicConfig || m_queuedStreamedCinematic.IsNull())
        return;
    cGUIDT<gcStreamedCinematic> const queued(m_queuedStreamedCinematic.m_nFirst, m_queuedStreamedCinematic.m_nSecond);
    gcStreamedCinematicConfig* const pConfig = FindConfig(queued);
    if (!pConfig) {
        m_queuedStreamedCinematic = cGUID();
        m_nState &= ~STATE_FULLSCREEN_CINEMATIC_QUEUED;
        return;
    }
    if (gcStreamedCinematic const* const pCurrent = gcStreamedCinematic::GetCurrent()) {
        bool const bFullscreen = (m_nState & STATE_CINEMATIC_FULLSCREEN) != 0;
        if (!pCurrent->IsChainable() || !pConfig->m_bChainable || pConfig->m_bFullscreen != bFullscreen)
            return;
    } else if (!(m_nState & STATE_CINEMATIC_ACTIVE)) {
        m_queuedStreamedCinematic = cGUID();
        m_nState &= ~STATE_FULLSCREEN_CINEMATIC_QUEUED;
        QueueStreamedCinematic(queued);
        return;
    }
    // Chained: loaded into the other buffer while the current one plays.
    m_pStreamedCinematicConfig = pConfig;
    m_nState |= STATE_CINEMATIC_SELECTED;
    m_queuedStreamedCinematic = cGUID();
    m_nState &= ~STATE_FULLSCREEN_CINEMATIC_QUEUED;
}

void gcMap::HandleStreamedCinematicStart()
{
    gcStreamedCinematic* const pPackage = OtherPackage();
    if (pPackage)
        ForEachMember<gcEntity>(*pPackage, [this](gcEntity& entity) { entity.AddToWorld(m_pWorld); });
    gcGame* const pGame = gcGame::s_pGame;
    // Nothing to start when the package did not come (a restore whose
    // package did not reload).
    if (pPackage && pGame && !(pGame->m_settings.m_nRequestFlags & kRestoreRunning)) {
        cMemPool* const pPool = &pGame->m_dynamicInstancesPool;
        if (auto* pInstance = new (pPool) gcCinematicInstance(pPackage->GetCinematic())) {
            pInstance->Reset(pPool, true);
            cHandle initiator;
            float fParameter = 0.0f;
            if (m_pStreamedCinematicConfig) {
                initiator = m_pStreamedCinematicConfig->m_initiator;
                fParameter = FullscreenParameter(*m_pStreamedCinematicConfig);
            }
            pInstance->Play(initiator, fParameter, true);
        }
    }
    m_nState &= ~STATE_CINEMATIC_NOT_STARTED;
    gcStreamedCinematic::s_nStreamedCinematic = 1 - gcStreamedCinematic::s_nStreamedCinematic;
    m_pStreamedCinematicConfig = nullptr;
}

bool gcMap::IsStreamedCinematicChained() const
{
    if (m_nState & STATE_CINEMATIC_NOT_STARTED)
        return false;
    gcStreamedCinematicConfig const* pConfig = m_pStreamedCinematicConfig;
    if (!pConfig && !m_queuedStreamedCinematic.IsNull())
        pConfig = FindConfig(
            cGUIDT<gcStreamedCinematic>(m_queuedStreamedCinematic.m_nFirst, m_queuedStreamedCinematic.m_nSecond));
    return pConfig && pConfig->m_bFullscreen == ((m_nState & STATE_CINEMATIC_FULLSCREEN) != 0);
}

void gcMap::CancelCurrentCinematic()
{
    if (!(m_nState & STATE_CINEMATIC_LOADING)) {
        if (gcStreamedCinematic* const pNext = OtherPackage(); pNext && pNext->IsInterruptible()) {
            OnMemPoolReset(PoolOf(pNext), 0);
            delete pNext;
            m_queuedStreamedCinematic = cGUID();
            m_nState &= ~STATE_FULLSCREEN_CINEMATIC_QUEUED;
            m_pStreamedCinematicConfig = nullptr;
        }
    }
    gcStreamedCinematic* const pCurrent = gcStreamedCinematic::GetCurrent();
    if (!pCurrent || !pCurrent->IsInterruptible())
        return;
    if (gcCinematicInstance* const pInstance = pCurrent->GetInstance()) {
        pInstance->Stop(true);
    } else {
        pCurrent->RemoveFromWorld();
        OnMemPoolReset(PoolOf(pCurrent), 0);
        delete pCurrent;
    }
    m_queuedStreamedCinematic = cGUID();
    m_nState &= ~STATE_FULLSCREEN_CINEMATIC_QUEUED;
}

gcCinematicInstance* gcMap::PlayCinematic(gcCinematic* pCinematic, cHandle const& initiator, float fParameter,
                                          bool bNewInstance)
{
    if (!bNewInstance) {
        gcCinematicInstance* pInstance = gcCinematicInstance::s_pFirstActive;
        while (pInstance) {
            cBase const* const pPlaying = pInstance->GetOwner();
            if (pInstance->m_initiator == initiator &&
                !(pPlaying && dcast<gcStreamedCinematic const*>(pPlaying->GetOwner()))) {
                pInstance->m_nextCinematic = cHandle(pCinematic);
                pInstance->m_nextInitiator = initiator;
                pInstance->m_fNextParameter = fParameter;
                return pInstance;
            }
            pInstance = pInstance->GetNextActive();
            if (pInstance == gcCinematicInstance::s_pFirstActive)
                break;
        }
    }
    gcGame* const pGame = gcGame::s_pGame;
    if (!pGame)
        return nullptr;
    cMemPool* const pPool = &pGame->m_dynamicInstancesPool;
    auto* pInstance = new (pPool) gcCinematicInstance(pCinematic);
    if (!pInstance)
        return nullptr;
    pInstance->Reset(pPool, true);
    return pInstance->Play(initiator, fParameter, true) ? pInstance : nullptr;
}

// ---------------------------------------------------------------------------
// Saved games

void gcMap::MemCardReplicateStreamedCinematicLoad(gcReplicationVisitor& visitor)
{
    if (visitor.GetMode() & gcReplicationVisitor::MODE_READ) {
        WaitForBackgroundLoad();
        if (gcStreamedCinematic* const pCurrent = gcStreamedCinematic::GetCurrent()) {
            pCurrent->RemoveFromWorld();
            OnMemPoolReset(PoolOf(pCurrent), 0);
            gcStreamedCinematic::Delete(nullptr);
        }
        if (gcGame* const pGame = gcGame::s_pGame)
            pGame->ResetLoadingCinematicPools();
    }
    for (int nBuffer = 0; nBuffer < gcStreamedCinematic::s_nNumSlots; ++nBuffer)
        MemCardReplicateStreamedCinematicLoad(visitor, nBuffer);
}

void gcMap::MemCardReplicateStreamedCinematicLoad(gcReplicationVisitor& visitor, int nBuffer)
{
    gcStreamedCinematic const* const pPackage = gcStreamedCinematic::s_pStreamedCinematics[nBuffer];
    if (visitor.GetMode() & gcReplicationVisitor::MODE_WRITE) {
        if (cOutStream* const pOut = visitor.GetOutStream())
            (pPackage ? pPackage->GetGUID() : cGUID()).Write(*pOut);
        return;
    }
    cInStream* const pIn = visitor.GetInStream();
    if (!pIn)
        return;
    cGUIDT<gcStreamedCinematic> guid;
    guid.Read(*pIn);
    if (guid.IsNull() || (pPackage && pPackage->GetGUID() == guid))
        return;
    // The package goes into this buffer: the one that is not current.
    gcBackgroundLoader* const pLoader = gcBackgroundLoader::Get();
    pLoader->WaitForFinish();
    gcStreamedCinematic::s_nStreamedCinematic = 1 - nBuffer;
    pLoader->PreLoad();
    pLoader->m_streamedCinematicJob = guid;
    pLoader->Start();
    pLoader->WaitForFinish();
    pLoader->m_pLoadedStreamedCinematic = nullptr;
    pLoader->m_nPollCount = 0;
}

void gcMap::MemCardReplicateStreamedCinematic(gcReplicationVisitor& visitor)
{
    bool const bWrite = (visitor.GetMode() & gcReplicationVisitor::MODE_WRITE) != 0;
    cOutStream* const pOut = bWrite ? visitor.GetOutStream() : nullptr;
    cInStream* const pIn = bWrite ? nullptr : visitor.GetInStream();
    if (!pOut && !pIn)
        return;
    // Whether each buffer written with a package has it again.
    bool bPackagesBack = true;
    for (int nBuffer = 0; nBuffer < gcStreamedCinematic::s_nNumSlots; ++nBuffer)
        bPackagesBack &= MemCardReplicateStreamedCinematic(visitor, nBuffer);
    if (bWrite) {
        pOut->Write(static_cast<int>(gcStreamedCinematic::s_nStreamedCinematic), 32, false);
        for (uint32_t nBit : kSavedBits)
            pOut->Write((m_nState & nBit) ? 1u : 0u, 1, false);
        pOut->Write(m_pStreamedCinematicConfig ? 1u : 0u, 1, false);
        if (m_pStreamedCinematicConfig)
            m_pStreamedCinematicConfig->m_cinematic.Write(*pOut);
        m_queuedStreamedCinematic.Write(*pOut);
        return;
    }
    int nIndex = 0;
    pIn->Read(nIndex, 32, false);
    uint32_t nBits = 0;
    for (uint32_t nBit : kSavedBits) {
        unsigned int nValue = 0;
        pIn->Read(nValue, 1, false);
        if (nValue)
            nBits |= nBit;
    }
    unsigned int nSelected = 0;
    pIn->Read(nSelected, 1, false);
    cGUIDT<gcStreamedCinematic> selected;
    if (nSelected)
        selected.Read(*pIn);
    cGUID queued;
    queued.Read(*pIn);

    if ((nIndex != 0 && nIndex != 1) || !bPackagesBack) {
        // A damaged record, or a package that did not reload: the game goes
        // on with no streamed cinematic rather than with one half restored.
        for (int nBuffer = 0; nBuffer < gcStreamedCinematic::s_nNumSlots; ++nBuffer) {
            if (gcStreamedCinematic* const pPackage = gcStreamedCinematic::s_pStreamedCinematics[nBuffer]) {
                pPackage->RemoveFromWorld();
                OnMemPoolReset(PoolOf(pPackage), 0);
                delete pPackage;
            }
        }
        gcStreamedCinematic::s_nStreamedCinematic = 0;
        m_nState &= ~kQueueBits;
        m_pStreamedCinematicConfig = nullptr;
        m_queuedStreamedCinematic = cGUID();
        return;
    }
    gcStreamedCinematic::s_nStreamedCinematic = nIndex;
    m_nState = (m_nState & ~kQueueBits) | nBits;
    m_pStreamedCinematicConfig = nSelected ? FindConfig(selected) : nullptr;
    m_queuedStreamedCinematic = queued;
}

bool gcMap::MemCardReplicateStreamedCinematic(gcReplicationVisitor& visitor, int nBuffer)
{
    gcStreamedCinematic* const pPackage = gcStreamedCinematic::s_pStreamedCinematics[nBuffer];
    if (visitor.GetMode() & gcReplicationVisitor::MODE_WRITE) {
        visitor.GetOutStream()->Write(pPackage ? 1u : 0u, 1, false);
        if (pPackage)
            pPackage->Replicate(&visitor);
        return true;
    }
    unsigned int nPresent = 0;
    visitor.GetInStream()->Read(nPresent, 1, false);
    if (nPresent && pPackage)
        pPackage->Replicate(&visitor);
    else if (nPresent)
        gcStreamedCinematic::SkipInstanceRecord(*visitor.GetInStream());
    return !nPresent || pPackage;
}
