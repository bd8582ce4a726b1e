/*
 * Stores, activates and replicates the content shared by the map and its regions, and loads the
 * streamed cinematics they offer. AddToWorld and RemoveFromWorld are a pair guarded by the
 * in-world flag, with the map capturing state on the way out and replaying it on the way in.
 * Replicate writes or reads trigger, portal and timer lists whose layout both directions must keep
 * identical. Cinematic packages sit in a shared two-slot array and name a region base as owner, so
 * destruction, reading and pool resets here each drop the packages concerned.
 */
#include "game/gcRegionBase.h"

#include "camera/gcStreamedCinematic.h"
#include "camera/gcStreamedCinematicConfig.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "game/gcGame.h"
#include "game/gcLoadingScreen.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "game/gcStaticInstance.h"
#include "script/gcEvent.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"
#include "world/ePortal.h"
#include "world/eNavMesh.h"
#include "world/eRoomSet.h"

#include <algorithm>

C_TYPE_DEFINE(gcRegionBase, cFactory, .m_nTypeId = 179);

gcRegionBase::gcRegionBase(cBase* pOwner) : cFactory(pOwner), m_cinematicConfigs(this)
{
    m_nMarkMask = s_nDefaultMarkMask;
    if (cMemPool* pPool = cMemPool::GetPoolFromPtr(this))
        pPool->SetFactory(this);
}

gcRegionBase::~gcRegionBase()
{
    // The packages name this object as their owner, so they go while it is still alive.
    gcStreamedCinematic::Delete(this);
    m_cinematicConfigs.RemoveAll();
}

void gcRegionBase::Write(cFile& file) const
{
    // Blocks are written in the current version; the order of the parts below is the order in
    // which Read takes them.
    cWriteBlock block(file, s_nVersion);
    cFactory::Write(file);
    WriteGroups(block);
    m_roomSet.Write(block);
    m_roomEnvironment.Write(block);
    m_cinematicConfigs.Write(block);
}

bool gcRegionBase::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, 3, s_nVersion, [&](cReadBlock& block, unsigned int nVersion) {
        if (!cFactory::Read(file, pPool))
            return false;
        gcStreamedCinematic::Delete(this);
        ReadGroups(block, pPool);
        if (nVersion == 3) {
            // Every obsolete member takes at least its four-byte type id: a
            // count the block cannot hold is damage.
            int nObsolete = 0;
            block.Read(nObsolete);
            // With 40 bytes left in the block, a count of 10 passes and 11 is refused.
            if (nObsolete < 0 || unsigned(nObsolete) > (block.GetEndOffset() - file.GetCurrentPos()) / 4)
                return false;
            for (int i = 0; i < nObsolete; ++i)
                block.SkipBase();
        } else {
            m_roomSet = {};
            m_roomSet.Read(block, pPool);
            if (nVersion >= 5) {
                m_roomEnvironment = {};
                m_roomEnvironment.Read(block, pPool);
            }
            // A room set that resolves overrides the environment handle just read. For version 4,
            // which stores no such handle, this is the one place the environment comes from.
            if (eRoomSet* pRoomSet = m_roomSet.Get())
                m_roomEnvironment = pRoomSet->m_environment;
        }
        if (nVersion == 6) {
            m_cinematicConfigs.Read(block);
        } else {
            // Versions 3 to 5 store a single group's entries without the group itself, so a group
            // is made here to hold them.
            gcStreamedCinematicConfigGroup* pMain = AddMainGroup(m_cinematicConfigs, pPool);
            if (!pMain)
                return false;
            pMain->m_entries.Read(block);
        }
        return true;
    });
}

void gcRegionBase::OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags)
{
    for (gcStreamedCinematic* pPackage : gcStreamedCinematic::s_pStreamedCinematics) {
        if (!pPackage || !cObject::WillBeDeleted(pPackage->GetOwner(), pPool, nFlags))
            continue;
        cBase* const pOwner = pPackage->GetOwner();
        // The pool is looked up from the package's own address, so the map has to be told before
        // the package is deleted.
        if (gcMap* pMap = gcMap::Get())
            pMap->OnMemPoolReset(cMemPool::GetPoolFromPtr(pPackage), 0);
        gcStreamedCinematic::Delete(pOwner);
    }
}

gcStreamedCinematicConfig* gcRegionBase::FindStreamedCinematic(cGUIDT<gcStreamedCinematic> const& guid) const
{
    // Null entries in the array are stepped over, and the search goes on with the next group.
    for (int i = 0; i < m_cinematicConfigs.GetSize(); ++i)
        if (gcStreamedCinematicConfigGroup const* pGroup = m_cinematicConfigs[i])
            if (gcStreamedCinematicConfig* pConfig = pGroup->FindStreamedCinematic(guid))
                return pConfig;
    return nullptr;
}

gcRegionBase* gcRegionBase::FindStreamedCinematicOwner(cGUIDT<gcStreamedCinematic> const& guid)
{
    gcMap* pMap = gcMap::Get();
    if (!pMap)
        return nullptr;
    // The map is a region base too, so the same lookup covers the configurations it owns itself.
    if (pMap->FindStreamedCinematic(guid))
        return pMap;
    for (int nSlot = 0; nSlot < gcMap::s_nNumRegionSlots; ++nSlot)
        if (gcRegion* pRegion = pMap->GetRegion(nSlot); pRegion && pRegion->FindStreamedCinematic(guid))
            return pRegion;
    return nullptr;
}

gcStreamedCinematic* gcRegionBase::LoadStreamedCinematic(cGUIDT<gcStreamedCinematic> const& guid)
{
    if (guid.IsNull())
        return nullptr;
    gcStreamedCinematic* const pCurrent = gcStreamedCinematic::GetCurrent();
    // Asking again for the current cinematic returns it as it is, with no reload and no pool
    // touched.
    if (pCurrent && pCurrent->GetGUID() == guid)
        return pCurrent;
    gcRegionBase* const pOwner = FindStreamedCinematicOwner(guid);
    gcStreamedCinematicConfig const* const pConfig = pOwner ? pOwner->FindStreamedCinematic(guid) : nullptr;
    gcGame* const pGame = gcGame::s_pGame;
    if (!pConfig || !pGame)
        return nullptr;

    cMemPool* pPool = &pGame->m_loadingPool;
    if (pConfig->m_bChainable) {
        // When a chainable package is current and no loading screen is up, this reset is skipped,
        // because that package still lives in its half of the cinematic pools. Only the other half
        // is released below.
        if (gcLoadingScreen::s_pLoadingScreen || (pCurrent && !pCurrent->IsChainable()))
            pGame->ResetLoadingCinematicPools();
        for (cMemPool* pLoading : {&pGame->m_loadingPool, &pGame->m_loadingVideoPool, &pGame->m_loadingAudioPool}) {
            cMemAllocator* pAllocator = pLoading->GetAllocator();
            // The flag is added to those already set, so the allocators keep their other settings.
            pAllocator->SetFlags(pAllocator->GetFlags() | cMemAllocator::FLAG_RETIRED);
        }
        // The new package takes the slot that is not current: with slot 0 current it goes to 1,
        // with any other value to 0.
        int const nSlot = gcStreamedCinematic::s_nStreamedCinematic == 0 ? 1 : 0;
        // The package still in that slot lives in the memory released
        // below: it goes first.
        delete gcStreamedCinematic::s_pStreamedCinematics[nSlot];
        for (cMemPool* pHalf : {&pGame->m_cinematicPools[nSlot], &pGame->m_cinematicVideoPools[nSlot],
                                &pGame->m_cinematicAudioPools[nSlot]})
            pHalf->GetAllocator()->Reset();
        pPool = &pGame->m_cinematicPools[nSlot];
    } else {
        pGame->ResetLoadingCinematicPools();
    }

    auto* pPackage = new (pPool) gcStreamedCinematic(pOwner, pConfig->m_bChainable);
    // The pool's new can give null, in which case there is no package to delete.
    if (!pPackage)
        return nullptr;
    pPackage->SetGUID(guid);
    // A failed load removes the new package only. What was deleted or reset above to make room for
    // it does not come back.
    if (!pPackage->Load()) {
        delete pPackage;
        return nullptr;
    }
    return pPackage;
}

bool gcRegionBase::AddToWorld()
{
    if (IsInWorld())
        return false;
    // Set before anything is activated, so that code run by the activations below already sees the
    // region as in the world, and a nested call returns false.
    m_nWorldFlags |= s_nInWorldFlag;
    if (eRoomSet* pRoomSet = m_roomSet.Get())
        pRoomSet->AddToWorld(m_pWorld);
    // Static instances and navigation meshes are switched on before the replay test, so they
    // become active whether or not a stored state exists.
    ForEachMember<gcStaticInstance>(*this, [](gcStaticInstance& instance) { instance.Activate(true); });
    ForEachMember<eNavMesh>(*this, [](eNavMesh& mesh) { mesh.Activate(true); });
    // A region that left the world before comes back as it left.
    if (gcMap* pMap = gcMap::Get(); pMap && pMap->ReplayRegionState(this))
        return true;
    ForEachMember<gcEntity>(*this, [this](gcEntity& entity) { entity.AddToWorld(m_pWorld); });
    ForEachMember<gcTrigger>(*this, [](gcTrigger& trigger) { trigger.Activate(trigger.m_bActiveAtStart); });
    ForEachMember<gcTimer>(*this, [](gcTimer& timer) {
        if (timer.m_nFlags & gcTimer::FLAG_START_WITH_REGION)
            timer.Activate(true, true);
    });
    return true;
}

bool gcRegionBase::RemoveFromWorld()
{
    if (!IsInWorld())
        return false;
    // Stored while everything is still live.
    if (gcMap* pMap = gcMap::Get())
        pMap->CaptureRegionState(this);
    // Cleared only after the capture, so the map still sees the region as in the world while it
    // stores the state.
    m_nWorldFlags &= ~s_nInWorldFlag;
    cMemPool const* const pPool = cMemPool::GetPoolFromPtr(this);
    // Entities and timers are picked by pool, not by walking this region's groups, so those that
    // live in the pool are reached whichever group they are in.
    gcEntity::DestroyAll(pPool);
    gcTimer::DeactivateAll(pPool);
    ForEachMember<eNavMesh>(*this, [](eNavMesh& mesh) { mesh.Activate(false); });
    ForEachMember<gcTrigger>(*this, [](gcTrigger& trigger) { trigger.Activate(false); });
    ForEachMember<gcStaticInstance>(*this, [](gcStaticInstance& instance) { instance.Activate(false); });
    if (eRoomSet* pRoomSet = m_roomSet.Get())
        pRoomSet->RemoveFromWorld(m_pWorld);
    return true;
}

void gcRegionBase::Replicate(gcReplicationVisitor* pVisitor)
{
    uint32_t const nMode = pVisitor->GetMode();
    // If a visitor has both mode bits set, writing wins; with neither set, nothing is done.
    bool const bWrite = (nMode & gcReplicationVisitor::MODE_WRITE) != 0;
    if (!bWrite && !(nMode & gcReplicationVisitor::MODE_READ))
        return;
    // These values index m_replicationGroups and must be the same for writing and reading.
    enum { kTriggers, kPortals, kTimers };
    eRoomSet* const pRoomSet = m_roomSet.Get();
    // In the network forms the entities travel by their own messages.
    if (!(nMode & gcReplicationVisitor::MODE_NET_MASK))
        ForEachMember<gcEntity>(*this, [pVisitor](gcEntity& entity) { entity.Replicate(pVisitor); });

    if (bWrite) {
        // A null stream means this list is not written now, and EndWrite is then not called. The
        // other lists are still tried.
        if (cOutStream* pOut = pVisitor->BeginWrite(&m_replicationGroups[kTriggers], 30)) {
            ForEachMember<gcTrigger>(
                *this, [pOut](gcTrigger& trigger) { pOut->Write(trigger.IsEnabled() ? 1u : 0u, 1, false); });
            pVisitor->EndWrite();
        }
        if (cOutStream* pOut = pVisitor->BeginWrite(&m_replicationGroups[kPortals], 30)) {
            // The count travels in 8 signed bits: portals past the 127th
            // are not carried.
            int const nPortals = pRoomSet ? std::min(pRoomSet->m_portals.GetSize(), 127) : 0;
            pOut->Write(nPortals, 8, true);
            for (int i = 0; i < nPortals; ++i) {
                ePortal const* pPortal = pRoomSet->m_portals[i].Get();
                // A portal that does not resolve still writes a 0 bit, so each later bit stays at
                // its portal's index.
                pOut->Write(pPortal && pPortal->IsActive() ? 1u : 0u, 1, false);
            }
            pVisitor->EndWrite();
        }
        if (cOutStream* pOut = pVisitor->BeginWrite(&m_replicationGroups[kTimers], 30)) {
            ForEachMember<gcTimer>(*this, [pOut](gcTimer& timer) {
                pOut->Write(timer.IsRunning() ? 1u : 0u, 1, false);
                timer.m_duration.Write(*pOut);
                // Time passing is not a change: the elapsed time stays out
                // of the list's CRC.
                pOut->GetCRC();
                bool const bCRC = pOut->m_bCRCEnabled;
                pOut->m_bCRCEnabled = false;
                timer.m_elapsed.Write(*pOut);
                pOut->m_bCRCEnabled = bCRC;
                // Moves the CRC's start past the elapsed time. If that value filled bits 100 to
                // 131, the CRC goes on from bit 132. A stream whose CRC was off to begin with
                // keeps its position.
                if (bCRC)
                    pOut->m_nCRCBitPos = pOut->m_nBitPos;
            });
            pVisitor->EndWrite();
        }
        return;
    }

    if (cInStream* pIn = pVisitor->BeginRead(&m_replicationGroups[kTriggers])) {
        ForEachMember<gcTrigger>(*this, [pIn](gcTrigger& trigger) {
            unsigned int nOn = 0;
            pIn->Read(nOn, 1, false);
            // Each trigger takes one bit in group order, so a trigger more or less than the writer
            // had would shift the state of those after it.
            trigger.Activate(nOn != 0);
        });
        pVisitor->EndRead();
    }
    if (cInStream* pIn = pVisitor->BeginRead(&m_replicationGroups[kPortals])) {
        int nPortals = 0;
        pIn->Read(nPortals, 8, true);
        for (int i = 0; i < nPortals; ++i) {
            unsigned int nActive = 0;
            // The bit is read before the portal is looked up, so a portal this side lacks still
            // uses up its bit and the ones after it stay in step.
            pIn->Read(nActive, 1, false);
            if (pRoomSet && i < pRoomSet->m_portals.GetSize())
                if (ePortal* pPortal = pRoomSet->m_portals[i].Get())
                    pPortal->Activate(nActive != 0);
        }
        pVisitor->EndRead();
    }
    if (cInStream* pIn = pVisitor->BeginRead(&m_replicationGroups[kTimers])) {
        ForEachMember<gcTimer>(*this, [pIn](gcTimer& timer) {
            unsigned int nRunning = 0;
            pIn->Read(nRunning, 1, false);
            timer.m_duration.Read(*pIn);
            timer.m_elapsed.Read(*pIn);
            // Runs after both times are read. AddToWorld passes true as the second argument to
            // start a timer afresh; false is passed here so the elapsed time just read stands.
            timer.Activate(nRunning != 0, false);
        });
        pVisitor->EndRead();
    }
}

void gcRegionBase::MemCardReplicate(gcReplicationVisitor& visitor) { Replicate(&visitor); }

void gcRegionBase::NameMain(cNamed& group)
{
    cName name;
    name.Set("%s", "Main");
    group.SetName(name);
    // Setting the name does not by itself stand in for this hook, so it is run once the new name
    // is in place.
    group.OnNameChanged();
}

void gcRegionBase::FireEvent(gcEvent const& event)
{
    gcEventParams params;
    gcEventStackData data;
    event.Run(&params, data);
}

void gcRegionBase::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                   void* pData, unsigned int nFlags)
{
    cFactory::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_cinematicConfigs.GetSize(); ++i)
        cVisitReference(nMask, this, m_cinematicConfigs[i], pVisitor, pData, nFlags);
    // The base class's Get is named explicitly, so the walk uses the plain handle's lookup and not
    // the typed one of cHandleT.
    cVisitReference(nMask, this, m_roomSet.cHandle::Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_roomEnvironment.cHandle::Get(), pVisitor, pData, nFlags);
}
