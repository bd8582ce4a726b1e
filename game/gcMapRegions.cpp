// Region streaming: the requests that name the regions the two slots should
// hold and the per-frame handlers that work them off (one region over
// several frames, or several at once behind the region-loading dialog), the
// next region-set request and the slot queries.
//
// Requests and handlers run on the main thread; the loader thread only
// creates and reads the regions of its jobs (LoadRegion with install false),
// so only the main thread writes the slots.
#include "game/gcBackgroundLoader.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"
#include "game/gcRenderLoop.h"
#include "net/messages/gcMsgLoadedState.h"
#include "net/gcNetGame.h"
#include "platform/eVideo.h"
#include "ui/gcUI.h"

namespace {

// The event, when it has actions; else none.
gcEvent const* WithActions(gcEvent const* pEvent)
{
    return pEvent && pEvent->GetActions().GetFirst() ? pEvent : nullptr;
}

// Clears *ppEvent and fires the event it held, if any.
void TakeAndFire(gcEvent const** ppEvent)
{
    gcEvent const* const pEvent = *ppEvent;
    *ppEvent = nullptr;
    if (pEvent)
        gcGame::FireShellEvent(*pEvent, 0.0f);
}

// A client tells the server what its slots hold now.
void ReportLoadedStateToServer()
{
    gcNetGame::SendToServer(nwConnection::nwSendMethod_Reliable, gcMsgLoadedState::CurrentState(false), 1);
}

} // namespace

uint32_t gcMap::GetRegionSendMaskBit(int nIndex)
{
    // The mask is 32 bits wide and bit 0 is not a region's: indices 0 to 30
    // have a bit, the others (and no index) none.
    return nIndex >= 0 && nIndex <= 30 ? 2u << nIndex : 0u;
}

bool gcMap::IsNamedByRegionSet(cGUIDT<gcRegion> const& guid) const
{
    for (int g = 0; g < m_regionSetGroups.GetSize(); ++g) {
        gcRegionSetGroup const* const pGroup = m_regionSetGroups[g];
        if (!pGroup)
            continue;
        for (int s = 0; s < pGroup->m_sets.GetSize(); ++s)
            if (gcRegionSet const* const pSet = pGroup->m_sets[s])
                if (pSet->m_regions[0] == guid || pSet->m_regions[1] == guid)
                    return true;
    }
    return false;
}

gcRegionSet const* gcMap::GetRegionSet(int nGroup, int nSet) const
{
    if (nGroup < 0 || nGroup >= m_regionSetGroups.GetSize() || !m_regionSetGroups[nGroup])
        return nullptr;
    gcRegionSetGroup const& group = *m_regionSetGroups[nGroup];
    if (nSet < 0 || nSet >= group.m_sets.GetSize())
        return nullptr;
    return group.m_sets[nSet];
}

bool gcMap::LoadRegionsBackground(cGUIDT<gcRegion> const* pGuids, gcEvent const* pStartEvent, gcEvent const* pEndEvent,
                                  bool bSeveral, bool bReload)
{
    // A single load under way is finished first (the loader's wait lets the
    // map finish its background work); what is left of a request replaced.
    if (m_nRegionsToLoad > 0)
        gcBackgroundLoader::Get()->WaitForFinish();
    m_nRegionsToLoad = 0;
    m_nSlotsToFree = 0;
    m_regionsToLoad[0] = {};
    m_regionsToLoad[1] = {};
    for (int i = 0; i < s_nNumRegionSlots; ++i) {
        gcRegion const* const pRegion = GetRegion(i);
        if (bReload || !pRegion || (pRegion->GetGUID() != pGuids[0] && pRegion->GetGUID() != pGuids[1]))
            m_nSlotsToFreeIndex[m_nSlotsToFree++] = i;
        cGUIDT<gcRegion> const& guid = pGuids[i];
        if (guid.IsNull() || (IsNamedByRegionSet(guid) && (bReload || !FindLoadedRegion(guid))))
            m_regionsToLoad[m_nRegionsToLoad++] = guid;
    }
    if (m_nRegionsToLoad == 0) {
        // Nothing is unloaded either, though slots may be marked to free.
        ReportLoadedStateToServer();
        return false;
    }
    m_pRegionStartEvent = WithActions(pStartEvent);
    m_pRegionEndEvent = WithActions(pEndEvent);
    if (m_nRegionsToLoad > 1 || bSeveral)
        m_nState |= STATE_REGIONS_REQUESTED;
    return true;
}

bool gcMap::LoadRegionSetBackground(int nGroup, int nSet, gcEvent const* pStartEvent, gcEvent const* pEndEvent,
                                    bool bSeveral)
{
    gcRegionSet const* const pSet = GetRegionSet(nGroup, nSet);
    if (!pSet)
        return false;
    if (m_nRegionsToLoad > 0) {
        // One waiting place: a later request replaces this one.
        m_nNextRegionSetGroup = nGroup;
        m_nNextRegionSetIndex = nSet;
        m_pNextRegionStartEvent = WithActions(pStartEvent);
        m_pNextRegionEndEvent = WithActions(pEndEvent);
        if (bSeveral)
            m_nState |= STATE_NEXT_REGIONS_SEVERAL;
        else
            m_nState &= ~STATE_NEXT_REGIONS_SEVERAL;
        gcBackgroundLoader::Get()->m_bRegionRequest = true;
        return true;
    }
    return LoadRegionsBackground(pSet->m_regions, pStartEvent, pEndEvent, bSeveral, false);
}

void gcMap::ReleaseSlotsToFree()
{
    for (int i = 0; i < m_nSlotsToFree; ++i) {
        int const nSlot = m_nSlotsToFreeIndex[i];
        if (gcRegion* const pRegion = GetRegion(nSlot)) {
            OnMemPoolReset(&m_regionPools[nSlot], pRegion->GetMarkMask());
            DeleteRegion(nSlot);
        }
    }
}

void gcMap::RemoveSlotsToFreeFromWorld()
{
    for (int i = 0; i < m_nSlotsToFree; ++i)
        if (gcRegion* const pRegion = GetRegion(m_nSlotsToFreeIndex[i]))
            pRegion->RemoveFromWorld();
}

void gcMap::HandleSingleRegionLoading()
{
    constexpr uint32_t kBlocking = STATE_CINEMATIC_LOADING | STATE_REGIONS_REQUESTED | STATE_OBJECTS_LOADING |
        STATE_OBJECT_DELETE_REQUESTED | STATE_OBJECT_DELETE_SECOND_STEP;
    if (m_nRegionsToLoad != 1 || (m_nState & kBlocking))
        return;
    m_nState |= STATE_REGION_LOADING;
    gcBackgroundLoader* const pLoader = gcBackgroundLoader::Get();
    if (pLoader->IsRunning()) {
        ++pLoader->m_nPollCount;
        return;
    }
    int const nSlot = m_nSlotsToFree > 0 ? m_nSlotsToFreeIndex[0] : -1;
    gcRegion* const pLoaded = pLoader->m_pLoadedRegions[0];
    if (!pLoaded) {
        if (pLoader->m_bFailed) {
            // Frames retry: the next ones go on from the counter the failed
            // job left, which starts the loader again. A wait for the map's
            // background work gives the region up instead when the failed
            // job was its load (its slot stays empty), or it would never
            // return.
            pLoader->m_bFailed = false;
            if (!m_bWaitingForBackgroundLoad || pLoader->m_regionJobs[0] != m_regionsToLoad[0])
                return;
        } else if (pLoader->m_nPollCount == 0) {
            RemoveSlotsToFreeFromWorld();
            ++pLoader->m_nPollCount;
            return;
        } else if (pLoader->m_nPollCount == 1) {
            TakeAndFire(&m_pRegionStartEvent);
            ReleaseSlotsToFree();
            ++pLoader->m_nPollCount;
            return;
        } else if (!m_regionsToLoad[0].IsNull()) {
            pLoader->PreLoad();
            pLoader->m_regionJobs[0] = m_regionsToLoad[0];
            pLoader->m_nRegionSlots[0] = nSlot;
            pLoader->Start();
            return;
        }
    }
    if (pLoaded && nSlot >= 0) {
        m_pRegions[nSlot] = pLoaded;
        pLoaded->AddToWorld();
    }
    ReportLoadedStateToServer();
    m_nRegionsToLoad = 0;
    m_nSlotsToFree = 0;
    pLoader->m_pLoadedRegions[0] = nullptr;
    pLoader->m_nPollCount = 0;
    m_nState &= ~STATE_REGION_LOADING;
    if (gcRegion* const pRegion = nSlot >= 0 ? GetRegion(nSlot) : nullptr)
        gcGame::FireShellEvent(pRegion->m_onRegionLoaded, 0.0f);
    HandleNextRegionLoad();
}

void gcMap::HandleMultiRegionLoading(bool bForce, bool bFireEvents)
{
    constexpr uint32_t kBlocking = STATE_CINEMATIC_LOADING | STATE_OBJECTS_LOADING | STATE_OBJECT_DELETE_REQUESTED |
        STATE_OBJECT_DELETE_SECOND_STEP;
    if (m_nRegionsToLoad == 0)
        return;
    if (!bForce && !(m_nState & STATE_REGIONS_REQUESTED) && (m_nRegionsToLoad < 2 || (m_nState & kBlocking)))
        return;
    gcBackgroundLoader* const pLoader = gcBackgroundLoader::Get();
    pLoader->WaitForFinish();
    if (bFireEvents)
        TakeAndFire(&m_pRegionStartEvent);
    // Nothing released below may still be drawn.
    eVideo::Flush();
    RemoveSlotsToFreeFromWorld();
    ReleaseSlotsToFree();
    if (s_nObjectsToLoad != 0)
        HandleObjectLoadingForeground();

    pLoader->PreLoad();
    bool bAnyToLoad = false;
    for (int i = 0; i < m_nRegionsToLoad; ++i) {
        pLoader->m_regionJobs[i] = m_regionsToLoad[i];
        pLoader->m_nRegionSlots[i] = i < m_nSlotsToFree ? m_nSlotsToFreeIndex[i] : -1;
        bAnyToLoad |= !m_regionsToLoad[i].IsNull();
    }
    // With only slots to empty there is nothing for the loader to do: it is
    // not started.
    if (bAnyToLoad) {
        pLoader->Start();
        gcUIDialog* pDialog = nullptr;
        if (gcGame* const pGame = gcGame::s_pGame)
            if (gcUIDialog* const pRegionDialog = pGame->m_regionLoadingDialog.Get())
                pDialog =
                    gcUI::s_fullscreenUI.OpenDialog(pRegionDialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
        gcBackgroundLoaderRunningCheck check;
        gcUIFullscreenRenderLoopT<gcBackgroundLoaderRunningCheck> loop{&check, nullptr};
        gcRenderLoopT(&loop);
        if (pDialog)
            gcUI::s_fullscreenUI.CloseDialog(pDialog, nullptr, nullptr, false);
    }

    // A region that failed to load leaves its slot empty.
    gcRegion* putIn[s_nNumRegionSlots] = {};
    int nPutIn = 0;
    for (int i = 0; i < m_nRegionsToLoad; ++i) {
        gcRegion* const pRegion = pLoader->m_pLoadedRegions[i];
        if (m_regionsToLoad[i].IsNull() || !pRegion || i >= m_nSlotsToFree)
            continue;
        m_pRegions[m_nSlotsToFreeIndex[i]] = pRegion;
        pRegion->AddToWorld();
        putIn[nPutIn++] = pRegion;
    }
    m_nRegionsToLoad = 0;
    m_nSlotsToFree = 0;
    pLoader->m_pLoadedRegions[0] = nullptr;
    pLoader->m_pLoadedRegions[1] = nullptr;
    pLoader->m_nPollCount = 0;
    m_nState &= ~STATE_REGIONS_REQUESTED;
    if (bFireEvents) {
        for (int i = 0; i < nPutIn; ++i)
            gcGame::FireShellEvent(putIn[i]->m_onRegionLoaded, 0.0f);
        TakeAndFire(&m_pRegionEndEvent);
    }
    ReportLoadedStateToServer();
    HandleNextRegionLoad();
}

void gcMap::HandleNextRegionLoad()
{
    if (m_nNextRegionSetGroup < 0 || m_nNextRegionSetIndex < 0)
        return;
    int const nGroup = m_nNextRegionSetGroup;
    int const nSet = m_nNextRegionSetIndex;
    gcEvent const* const pStartEvent = m_pNextRegionStartEvent;
    gcEvent const* const pEndEvent = m_pNextRegionEndEvent;
    bool const bSeveral = (m_nState & STATE_NEXT_REGIONS_SEVERAL) != 0;
    m_nNextRegionSetGroup = -1;
    m_nNextRegionSetIndex = -1;
    m_pNextRegionStartEvent = nullptr;
    m_pNextRegionEndEvent = nullptr;
    m_nState &= ~STATE_NEXT_REGIONS_SEVERAL;
    LoadRegionSetBackground(nGroup, nSet, pStartEvent, pEndEvent, bSeveral);
}

gcRegion* gcMap::FindLoadedRegion(cGUIDT<gcRegion> const& guid) const
{
    for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot)
        if (gcRegion* const pRegion = GetRegion(nSlot); pRegion && pRegion->GetGUID() == guid)
            return pRegion;
    return nullptr;
}

void gcMap::GetLoadedRegions(cGUIDT<gcRegion>* pOut) const
{
    for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot) {
        gcRegion const* const pRegion = GetRegion(nSlot);
        pOut[nSlot] = pRegion ? cGUIDT<gcRegion>(pRegion->GetGUID()) : cGUIDT<gcRegion>{};
    }
}

void gcMap::GetLoadingRegions(cGUIDT<gcRegion>* pOut) const
{
    for (int i = 0; i < m_nSlotsToFree && i < m_nRegionsToLoad; ++i)
        if (!m_regionsToLoad[i].IsNull() && m_nSlotsToFreeIndex[i] >= 0)
            pOut[m_nSlotsToFreeIndex[i]] = m_regionsToLoad[i];
    for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot)
        if (pOut[nSlot].IsNull())
            if (gcRegion const* const pRegion = GetRegion(nSlot))
                pOut[nSlot] = cGUIDT<gcRegion>(pRegion->GetGUID());
}
