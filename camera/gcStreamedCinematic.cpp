/*
 * Keeps up to two cinematic packages in slots, so that one can load while the other is current.
 * The constructor claims the slot that is not current and creates the groups, Read fills them and
 * the timeline, and the destructor gives both up. Playback belongs to a separate instance, which
 * Replicate saves or builds again and which Delete stops before the package goes. The static
 * queries on full-screen playback look only at the map's state bits, not at the slots.
 */
#include "camera/gcStreamedCinematic.h"

#include "camera/gcCinematicInstance.h"
#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "game/gcGame.h"
#include "game/gcRegionBase.h"
#include "net/gcReplicationVisitor.h"
#include "core/cTypedGroup.h"
#include "game/gcMap.h"

std::atomic<gcStreamedCinematic*> gcStreamedCinematic::s_pStreamedCinematics[s_nNumSlots] = {};
std::atomic<int> gcStreamedCinematic::s_nStreamedCinematic = 0;

C_TYPE_DEFINE(gcStreamedCinematic, cFactory, .m_nTypeId = 363, .m_pDataDir = "Cinematics", .m_pFileExt = "cin",
              .m_nFlags = cType::s_nExternalFlag);

namespace {

constexpr unsigned int kVersion = 2;
// Packages of version 1 hold no groups.
constexpr unsigned int kOldestVersion = 1;

// The pool that holds the package and that pool's video companion; missing
// ones are null.
void PackagePools(void const* pPackage, cMemPool* (&pPools)[2])
{
    pPools[0] = cMemPool::GetPoolFromPtr(pPackage);
    pPools[1] = nullptr;
    void* pVideo = nullptr;
    // The companion is found through a value stored in the pool under a key, so a pool without
    // that value simply has none.
    if (pPools[0] && pPools[0]->GetValue(cMemPool::s_videoPoolKey, &pVideo))
        pPools[1] = static_cast<cMemPool*>(pVideo);
}

} // namespace

// With index 0 current the package takes slot 1; with any other index it takes slot 0. The slot is
// overwritten without a look at what it holds, so it must be free by then.
gcStreamedCinematic::gcStreamedCinematic(cBase* pOwner, bool bChainable)
    : cFactory(pOwner), m_bChainable(bChainable), m_nSlot(s_nStreamedCinematic == 0 ? 1 : 0)
{
    m_nMarkMask = s_nDefaultMarkMask;
    s_pStreamedCinematics[m_nSlot] = this;
    cMemPool* pPools[2];
    PackagePools(this, pPools);
    for (cMemPool* pPool : pPools)
        if (pPool)
            pPool->SetFactory(this);
    // The 27 type ids match s_nNumGroups, the size of m_pGroups. A type added here needs that
    // constant raised too.
    cCreateTypedGroups<136, 39, 47, 407, 11, 17, 40, 15, 62, 65, 58, 60, 70, 124, 172, 117, 139, 183, 31, 143, 433, 412,
                       25, 68, 141, 522, 462>(cMemPool::GetPoolFromPtrOrFallback(this), this, m_pGroups);
}

gcStreamedCinematic::~gcStreamedCinematic()
{
    DeleteGroups();
    // The slot may hold another package by now, and a copy made by AssignCopy carries an index it
    // never claimed, so only the package's own entry is emptied.
    if (s_pStreamedCinematics[m_nSlot] == this)
        s_pStreamedCinematics[m_nSlot] = nullptr;
}

bool gcStreamedCinematic::IsFullscreenPlaying()
{
    gcMap const* pMap = gcMap::Get();
    if (!pMap)
        return false;
    uint32_t const nBoth = gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_ACTIVE;
    // Playing needs both bits at once, since the full-screen bit alone says nothing about
    // activity; the queued bit is enough by itself.
    return (pMap->GetState() & nBoth) == nBoth || (pMap->GetState() & gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED);
}

bool gcStreamedCinematic::IsFullscreenInProgress()
{
    gcMap const* pMap = gcMap::Get();
    uint32_t const nBoth = gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_LOAD_STARTED;
    return pMap && (pMap->GetState() & nBoth) == nBoth;
}

void gcStreamedCinematic::Delete(cBase* pOwner)
{
    for (int nSlot = 0; nSlot < s_nNumSlots; ++nSlot) {
        gcStreamedCinematic const* const pInSlot = s_pStreamedCinematics[nSlot];
        // Without an owner only the current index matches. With one, both slots are compared, so
        // two packages of the same owner both go.
        bool const bChosen = pOwner ? pInSlot && pInSlot->GetOwner() == pOwner : nSlot == s_nStreamedCinematic;
        if (!bChosen)
            continue;
        if (gcStreamedCinematic* pPackage = s_pStreamedCinematics[nSlot]) {
            // Stopping may delete the instance, which marks the package;
            // the package is destroyed either way.
            if (gcCinematicInstance* pInstance = pPackage->m_pInstance)
                pInstance->Stop(true);
            // The slot is read again after Stop; if it was emptied meanwhile, deleting null does
            // nothing. The destructor empties the slot.
            delete s_pStreamedCinematics[nSlot];
        }
    }
}

void gcStreamedCinematic::NeedsDelete()
{
    // Only the entities go at once. The package itself stays in its slot until it is deleted.
    m_nNeedsDelete = 1;
    RemoveFromWorld();
}

void gcStreamedCinematic::RemoveFromWorld() { gcEntity::DestroyAll(cMemPool::GetPoolFromPtr(this)); }

// Read takes the parts in this same order: factory record, groups, cinematic.
void gcStreamedCinematic::Write(cFile& file) const
{
    cWriteBlock block(file, kVersion);
    cFactory::Write(file);
    WriteGroups(block);
    m_cinematic.Write(file);
    block.End();
}

bool gcStreamedCinematic::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // An unknown version or a failed factory record skips the rest of the block, so the file
    // stands at its end for whatever is read next.
    if (nVersion < kOldestVersion || nVersion > kVersion || !cFactory::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // For version 1 the groups stay as the constructor made them.
    if (nVersion >= 2)
        ReadGroups(block, pPool);
    // The cinematic's block is skipped to its end whatever it holds.
    m_cinematic.Read(file, pPool);
    block.Skip();
    return true;
}

void gcStreamedCinematic::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                          void* pData, unsigned int nFlags)
{
    cFactory::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_cinematic.VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
}

// If a visitor has both the write and the read bit, writing wins. Reading must consume exactly the
// bits that writing produced, or everything after it in the stream is misread.
void gcStreamedCinematic::Replicate(gcReplicationVisitor* pVisitor)
{
    if (!pVisitor)
        return;
    if (pVisitor->GetMode() & gcReplicationVisitor::MODE_WRITE) {
        if (cOutStream* pOut = pVisitor->GetOutStream()) {
            // The presence bit is written even without an instance, because the reader needs it to
            // know whether a record follows.
            pOut->Write(m_pInstance ? 1u : 0u, 1, false);
            if (m_pInstance)
                m_pInstance->WriteRecord(*pOut);
        }
    } else if (cInStream* pIn =
                   (pVisitor->GetMode() & gcReplicationVisitor::MODE_READ) ? pVisitor->GetInStream() : nullptr) {
        unsigned int nPresent = 0;
        pIn->Read(nPresent, 1, false);
        if (nPresent) {
            // The record is read whole whatever becomes of the instance.
            gcCinematicInstance::cRecord record;
            record.Read(*pIn);
            gcGame* const pGame = gcGame::s_pGame;
            // An overflowed stream means the record is incomplete, so no instance is built from
            // it. The pointer is not stored here: the instance's constructor sets m_pInstance,
            // which the check below relies on.
            if (!m_pInstance && pGame && !pIn->m_bOverflow) {
                cMemPool* const pPool = &pGame->m_dynamicInstancesPool;
                if (auto* pInstance = new (pPool) gcCinematicInstance(&m_cinematic))
                    pInstance->Reset(pPool, true);
            }
            // Without events Play ends the instance, which marks the
            // package for deletion.
            if (m_pInstance && !pIn->m_bOverflow && m_pInstance->Play(cHandle(), 0.0f, false))
                m_pInstance->Restore(record);
        } else if (m_pInstance) {
            // The saved package had no playback, so a present instance is removed; its destructor
            // clears m_pInstance.
            delete m_pInstance;
        }
    }
    if (pVisitor->GetMode() & gcReplicationVisitor::MODE_NET_MASK)
        return;
    ForEachMember<gcEntity>(*this, [pVisitor](gcEntity& entity) { entity.Replicate(pVisitor); });
}

// Must stay in step with the reading branch of Replicate: one bit, then a record if it is set. The
// entities' data is not consumed here.
void gcStreamedCinematic::SkipInstanceRecord(cInStream& stream)
{
    unsigned int nPresent = 0;
    stream.Read(nPresent, 1, false);
    if (nPresent) {
        gcCinematicInstance::cRecord record;
        record.Read(stream);
    }
}

cGroup** gcStreamedCinematic::GetGroups(int* pCount)
{
    *pCount = s_nNumGroups;
    return m_pGroups;
}

// Null, another type or the package itself changes nothing. The slot index is copied without
// entering the copy in s_pStreamedCinematics, so the table goes on naming the source.
void gcStreamedCinematic::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcStreamedCinematic const*>(pSource);
    if (!pOther || pOther == this)
        return;
    cFactory::operator=(*pOther);
    m_cinematic = pOther->m_cinematic;
    m_bChainable = pOther->m_bChainable;
    m_nNeedsDelete = pOther->m_nNeedsDelete;
    m_nSlot = pOther->m_nSlot;
}
