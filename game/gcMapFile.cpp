// The map's file block, its entry into and exit from the world, its
// replication and the region-state store's capture, replay and check.
#include "camera/gcStreamedCinematicConfig.h"
#include "camera/gcViewport.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "effects/eDecalSystem.h"
#include "entity/gcEntity.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "platform/eAudio.h"
#include "script/gcConstant.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

#include <cstring>

namespace {

// The events in file order: "OnPlayerLeft" is stored before
// "onPlayerJoined".
constexpr int kFileEventOrder[gcMap::s_nNumEvents] = {0, 1, 2, 3, 4, 6, 5};
// Blocks below version 14 do not hold this event, so Read steps over it for them.
constexpr int kOnObjectLoaded = 2;

// The game settings' flag of a saved game being restored.
constexpr uint32_t kRestoreRunning = 0x8;

// The map's variables travel as fixed point: 17 integer bits with the sign,
// 11 fraction bits.
constexpr int kVariableIntBits = 17;
// Eleven fraction bits give steps of 1/2048, so a value that is not a multiple of that does not
// come back exactly.
constexpr int kVariableFracBits = 11;

} // namespace

// The block holds no field tags, so the order here must match Read step for step. A new field
// needs a higher s_nVersion and a version test at the same place in Read.
void gcMap::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    gcRegionBase::Write(file);
    block.Write(m_nStartRegionSet);
    m_regionSetGroups.Write(block);
    for (int nEvent : kFileEventOrder)
        m_events[nEvent].Write(file);
    m_lighting.Write(file);
    m_pWeatherSystem->Write(file);
    m_sunLight.Write(block);
    block.Write(m_gravity.x);
    block.Write(m_gravity.y);
    block.Write(m_gravity.z);
    m_managerEntity.Write(block);
}

// Accepts layouts from version 12 on and bridges their differences in place: 12 has an extra
// handle, those below 14 lack one event, those below 15 hold a single group's sets and those below
// 16 have no manager entity. A false from the lambda abandons the read part way, with the fields
// read so far already replaced.
bool gcMap::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, 12, s_nVersion, [&](cReadBlock& block, unsigned int nVersion) {
        if (!gcRegionBase::Read(file, pPool))
            return false;
        // Regions go before the start set and the groups they were loaded under are overwritten.
        UnloadAllRegions();
        block.Read(m_nStartRegionSet);
        if (nVersion >= 15) {
            m_regionSetGroups.Read(block);
        } else {
            // Older maps hold the region sets of one group.
            gcRegionSetGroup* pMain = AddMainGroup(m_regionSetGroups, pPool);
            if (!pMain)
                return false;
            pMain->m_sets.Read(block);
        }
        // A version 13 block gives events 0, 1, 3, 4, 6, 5. Reading event 2 there would consume
        // the bytes of event 3 and shift everything after it.
        for (int nEvent : kFileEventOrder)
            if (nEvent != kOnObjectLoaded || nVersion >= 14)
                m_events[nEvent].Read(file, pPool);
        m_lighting.Read(file, pPool);
        // Only version 12 stores a handle here. It is read past, not kept, so that the weather
        // data starts at the right byte.
        if (nVersion == 12) {
            cHandle dropped;
            dropped.SkipRead(block, pPool);
        }
        if (m_pWeatherSystem)
            m_pWeatherSystem->Read(file, pPool);
        m_sunLight = {};
        m_sunLight.Read(block, pPool);
        block.Read(m_gravity.x);
        block.Read(m_gravity.y);
        block.Read(m_gravity.z);
        // Cleared whatever the version, so that a map below 16 does not keep the manager entity of
        // the map read before it.
        m_managerEntity = {};
        if (nVersion >= 16)
            m_managerEntity.Read(block, pPool);
        Reset(pPool, false);
        return true;
    });
}

// The base enters the world before the weather, the decals and the regions. If it refuses, those
// three are left untouched, but the viewports and the default environment have already been given
// the world.
bool gcMap::AddToWorld()
{
    gcViewport::AddToWorld(m_pWorld);
    // The world lights its rooms with the map's room environment unless a
    // room has its own.
    if (m_pWorld)
        m_pWorld->SetDefaultEnvironment(m_roomEnvironment);
    if (!gcRegionBase::AddToWorld())
        return false;
    if (m_pWeatherSystem)
        m_pWeatherSystem->AddToWorld(m_pWorld);
    // Calling this again with the same world does not link the decal system a second time.
    if (m_pDecalSystem && m_pDecalSystem->m_pWorld != m_pWorld) {
        m_pDecalSystem->m_pWorld = m_pWorld;
        m_pDecalSystem->SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
        m_pDecalSystem->LinkForUpdate();
        m_pDecalSystem->OnAddedToWorld();
    }
    for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot)
        if (gcRegion* pRegion = GetRegion(nSlot))
            pRegion->AddToWorld();
    return true;
}

// Dynamic entities are destroyed while the regions are still in the world, then the regions leave,
// and the base goes last, the reverse of AddToWorld.
bool gcMap::RemoveFromWorld()
{
    if (m_pWeatherSystem)
        m_pWeatherSystem->RemoveFromWorld();
    if (m_pDecalSystem) {
        m_pDecalSystem->OnRemovedFromWorld();
        // With the pointer null, the next AddToWorld sees a different world and links the decals
        // again, even when it is the same world as before.
        m_pDecalSystem->m_pWorld = nullptr;
    }
    gcEntity::DestroyAllDynamic();
    for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot)
        if (gcRegion* pRegion = GetRegion(nSlot))
            pRegion->RemoveFromWorld();
    return gcRegionBase::RemoveFromWorld();
}

// Drops the map's pointers to objects that this reset is about to delete, then passes the reset on
// to the base, the loaded regions, the entities, the viewports and the audio. Pointers to objects
// that survive are kept.
void gcMap::OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags)
{
    if (m_pStreamedCinematicConfig && cObject::WillBeDeleted(m_pStreamedCinematicConfig, pPool, nFlags)) {
        m_pStreamedCinematicConfig = nullptr;
        // These bits describe the cinematic of the config just dropped, so they may not outlive
        // the pointer.
        m_nState &= ~(STATE_CINEMATIC_SELECTED | STATE_CINEMATIC_NOT_STARTED | STATE_CINEMATIC_ACTIVE);
    }
    gcRegionBase::OnMemPoolReset(pPool, nFlags);
    for (gcEvent const** ppEvent :
         {&m_pRegionStartEvent, &m_pRegionEndEvent, &m_pNextRegionStartEvent, &m_pNextRegionEndEvent})
        if (*ppEvent && cObject::WillBeDeleted(*ppEvent, pPool, nFlags))
            *ppEvent = nullptr;
    for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot)
        if (gcRegion* pRegion = GetRegion(nSlot))
            pRegion->OnMemPoolReset(pPool, nFlags);
    gcEntity::OnMemPoolResetAll(pPool, nFlags);
    gcViewport::OnMemPoolResetAll(pPool, nFlags);
    eAudio::OnMemPoolReset(pPool, nFlags);
}

// Writing and reading must stay mirror images, since the streams carry no names or counts to
// resynchronise by. The region store is left out of network modes, while the variables go through
// in every mode that reads or writes.
void gcMap::Replicate(gcReplicationVisitor* pVisitor)
{
    gcRegionBase::Replicate(pVisitor);
    uint32_t const nMode = pVisitor->GetMode();
    bool const bWrite = (nMode & gcReplicationVisitor::MODE_WRITE) != 0;
    if (!bWrite && !(nMode & gcReplicationVisitor::MODE_READ))
        return;

    // The region-state store: saved games only. Each offset travels plus
    // one, so that none (-1) is 0.
    if (!(nMode & gcReplicationVisitor::MODE_NET_MASK)) {
        if (bWrite) {
            if (cOutStream* pOut = pVisitor->BeginWrite(nullptr, 1)) {
                // Loaded regions are captured again first, so that the store holds their present
                // state and not that of an earlier capture. This must come before the used count
                // and the offsets are written, because a capture can change both.
                for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot)
                    if (gcRegion* pRegion = GetRegion(nSlot))
                        CaptureRegionState(pRegion);
                pOut->Write(m_nRegionStatesUsed, 32, false);
                // The number of offsets is not stored, so the reader must have a table of the same
                // size.
                for (int i = 0; i < m_regionStateOffsets.GetSize(); ++i)
                    pOut->Write(m_regionStateOffsets[i] + 1, 32, false);
                pOut->WriteRaw(m_nRegionStatesUsed, m_regionStates.GetData());
                pVisitor->EndWrite();
            }
        } else if (cInStream* pIn = pVisitor->BeginRead(nullptr)) {
            pIn->Read(m_nRegionStatesUsed, 32, false);
            for (int i = 0; i < m_regionStateOffsets.GetSize(); ++i) {
                unsigned int nStored = 0;
                pIn->Read(nStored, 32, false);
                // A stored 0 wraps round to the largest unsigned value and becomes -1, while a
                // stored 41 becomes offset 40.
                m_regionStateOffsets[i] = static_cast<int>(nStored - 1u);
            }
            // Bytes are taken only for a used count the buffer holds; the
            // check then refuses whatever else is out of place.
            if (m_nRegionStatesUsed >= 0 && m_nRegionStatesUsed <= m_regionStates.GetSize())
                pIn->ReadRaw(m_nRegionStatesUsed, m_regionStates.GetData());
            // When the check fails the store has been reset and no region is replayed. When it
            // passes, regions not loaded now are passed over, but their bytes stay in the store.
            if (CheckRegionStates())
                for (int nSlot = 0; nSlot < s_nNumRegionSlots; ++nSlot)
                    if (gcRegion* pRegion = GetRegion(nSlot))
                        ReplayRegionState(pRegion);
            pVisitor->EndRead();
        }
    }

    // The map's variables, in group order.
    if (bWrite) {
        if (cOutStream* pOut = pVisitor->BeginWrite(&m_mapReplicationGroups[0], 30)) {
            // Values go out bare, so both sides must hold the same variables in the same order, or
            // each value lands in the wrong one.
            ForEachMember<gcVariable>(*this, [pOut](gcVariable& variable) {
                pOut->Write(variable.GetValue(), kVariableIntBits, kVariableFracBits, true);
            });
            pVisitor->EndWrite();
        }
    } else if (cInStream* pIn = pVisitor->BeginRead(&m_mapReplicationGroups[0])) {
        ForEachMember<gcVariable>(*this, [pIn](gcVariable& variable) {
            float fValue = 0.0f;
            pIn->Read(fValue, kVariableIntBits, kVariableFracBits, true);
            variable.SetValue(fValue);
        });
        pVisitor->EndRead();
    }
}

// The base gets pFrom, while the references listed here are reported with the map itself as the
// holder.
void gcMap::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                            unsigned int nFlags)
{
    gcRegionBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (gcEvent& event : m_events)
        cVisitReference(nMask, this, &event, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pWeatherSystem, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_sunLight.cHandle::Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pDecalSystem, pVisitor, pData, nFlags);
    for (int i = 0; i < m_regionSetGroups.GetSize(); ++i)
        cVisitReference(nMask, this, m_regionSetGroups[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_managerEntity.cHandle::Get(), pVisitor, pData, nFlags);
}

// Writes the region's state into a scratch buffer, then appends it to the store or puts it in
// place of the region's earlier one. A false return, for an unknown region or a state that does
// not fit, leaves the store as it was.
bool gcMap::CaptureRegionState(gcRegionBase* pRegion)
{
    uint32_t const nNet = gcNetGame::s_nFlags;
    bool const bClient = (nNet & gcNetGame::s_nRunning) && !(nNet & gcNetGame::s_nServer);
    gcGame const* const pGame = gcGame::s_pGame;
    bool const bRestoring = pGame && (pGame->m_settings.m_nRequestFlags & kRestoreRunning);
    // Having nothing to capture counts as success. During a restore a capture would replace the
    // saved states with the regions' present ones.
    if (!pRegion->IsInWorld() || bClient || !(m_nState & STATE_RUNNING) || bRestoring)
        return true;
    int const nIndex = GetRegionIndex(cGUIDT<gcRegion>(pRegion->GetGUID()));
    if (nIndex < 0 || nIndex >= m_regionStateOffsets.GetSize())
        return false;

    // A write changes only the bits it covers: the bits a state leaves
    // unwritten (the last byte's tail, the gaps before byte-aligned data)
    // are kept 0, so that the same state gives the same bytes.
    unsigned char scratch[s_nRegionStateScratchSize] = {};
    cOutStream out(scratch, sizeof scratch);
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_SAVE_WRITE);
    visitor.SetMemCardStream(&out);
    pRegion->MemCardReplicate(visitor);
    if (out.m_bOverflow)
        return false;
    // A partly filled last byte counts as whole: 17 bits take 3 bytes.
    int const nSize = (out.m_nBitPos + 7) / 8;

    // Nothing is stored unless the used bytes stay below the buffer's size.
    int const nCapacity = m_regionStates.GetSize();
    unsigned char* const pBuffer = m_regionStates.GetData();
    int const nOffset = m_regionStateOffsets[nIndex];
    if (nOffset < 0) {
        // With a capacity of 100 and 90 bytes used, a state of 9 bytes is stored and one of 10 is
        // refused.
        if (m_nRegionStatesUsed + nSize >= nCapacity)
            return false;
        std::memcpy(pBuffer + m_nRegionStatesUsed, scratch, size_t(nSize));
        m_regionStateOffsets[nIndex] = m_nRegionStatesUsed;
        m_nRegionStatesUsed += nSize;
        return true;
    }
    int const nOldSize = GetRegionStateSize(nIndex);
    int const nOldEnd = nOffset + nOldSize;
    if (nOldEnd < m_nRegionStatesUsed) {
        // The states after this one follow the new one.
        int const nUsed = m_nRegionStatesUsed - nOldSize + nSize;
        if (nUsed >= nCapacity)
            return false;
        if (nSize != nOldSize) {
            // The tail moves before the new state is copied in, as a larger state would overwrite
            // its start. The two ranges can overlap, hence memmove.
            std::memmove(pBuffer + nOffset + nSize, pBuffer + nOldEnd, size_t(m_nRegionStatesUsed - nOldEnd));
            // Regions without a state hold -1, which is never above nOffset, so they stay marked
            // as empty.
            for (int i = 0; i < m_regionStateOffsets.GetSize(); ++i)
                if (m_regionStateOffsets[i] > nOffset)
                    m_regionStateOffsets[i] += nSize - nOldSize;
        }
        std::memcpy(pBuffer + nOffset, scratch, size_t(nSize));
        m_nRegionStatesUsed = nUsed;
        return true;
    }
    // This is the last state in the store, so nothing has to move, and the used count simply
    // follows its new end, up or down.
    if (nOffset + nSize >= nCapacity)
        return false;
    std::memcpy(pBuffer + nOffset, scratch, size_t(nSize));
    m_nRegionStatesUsed = nOffset + nSize;
    return true;
}

// The counterpart of CaptureRegionState: the same MemCardReplicate runs in read mode over the
// stored bytes. It returns false and leaves the region alone if no state is stored for it.
bool gcMap::ReplayRegionState(gcRegionBase* pRegion)
{
    int const nIndex = GetRegionIndex(cGUIDT<gcRegion>(pRegion->GetGUID()));
    if (nIndex < 0 || nIndex >= m_regionStateOffsets.GetSize() || m_regionStateOffsets[nIndex] < 0)
        return false;
    int const nOffset = m_regionStateOffsets[nIndex];
    // The stream runs to the end of the buffer, not of this state, so the region must read exactly
    // what it wrote or it will run into the next state.
    cInStream in(m_regionStates.GetData() + nOffset, m_regionStates.GetSize() - nOffset);
    gcReplicationVisitor visitor(gcReplicationVisitor::MODE_SAVE_READ);
    visitor.SetMemCardStream(&in);
    pRegion->MemCardReplicate(visitor);
    return true;
}

// Tests the offset table against the used count and resets the whole store at the first entry out
// of place, so that no caller goes on with half of it.
bool gcMap::CheckRegionStates()
{
    int const nUsed = m_nRegionStatesUsed;
    bool bSound = nUsed >= 0 && nUsed <= m_regionStates.GetSize();
    for (int i = 0; bSound && i < m_regionStateOffsets.GetSize(); ++i) {
        int const nOffset = m_regionStateOffsets[i];
        // With no bytes used, only -1 passes.
        bSound = nOffset >= -1 && nOffset < nUsed;
        // Two regions may not start at the same byte, though any number may hold -1. Comparing
        // with the earlier entries covers each pair once.
        for (int j = 0; bSound && nOffset >= 0 && j < i; ++j)
            bSound = m_regionStateOffsets[j] != nOffset;
    }
    if (!bSound)
        ResetRegionStates();
    return bSound;
}
