#include "camera/gcStreamedCinematic.h"

#include "camera/gcCinematicInstance.h"
#include "core/cMemPool.h"
#include "core/cTypedGroup.h"
#include "game/gcMap.h"

std::atomic<gcStreamedCinematic*> gcStreamedCinematic::s_pStreamedCinematics[s_nNumSlots] = {};
std::atomic<int> gcStreamedCinematic::s_nStreamedCinematic = 0;

C_TYPE_DEFINE(gcStreamedCinematic, cFactory, .m_nTypeId = 363, .m_pDataDir = "Cinematics", .m_pFileExt = "cin",
              .m_nFlags = cType::s_nExternalFlag);

namespace {

// The pool that holds the package and that pool's video companion; missing
// ones are null.
void PackagePools(void const* pPackage, cMemPool* (&pPools)[2])
{
    pPools[0] = cMemPool::GetPoolFromPtr(pPackage);
    pPools[1] = nullptr;
    void* pVideo = nullptr;
    if (pPools[0] && pPools[0]->GetValue(cMemPool::s_videoPoolKey, &pVideo))
        pPools[1] = static_cast<cMemPool*>(pVideo);
}

} // namespace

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
    cCreateTypedGroups<136, 39, 47, 407, 11, 17, 40, 15, 62, 65, 58, 60, 70, 124, 172, 117, 139, 183, 31, 143, 433, 412,
                       25, 68, 141, 522, 462>(cMemPool::GetPoolFromPtrOrFallback(this), this, m_pGroups);
}

gcStreamedCinematic::~gcStreamedCinematic()
{
    DeleteGroups();
    if (s_pStreamedCinematics[m_nSlot] == this)
        s_pStreamedCinematics[m_nSlot] = nullptr;
}

bool gcStreamedCinematic::IsFullscreenPlaying()
{
    gcMap const* pMap = gcMap::Get();
    if (!pMap)
        return false;
    uint32_t const nBoth = gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_ACTIVE;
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
        bool const bChosen = pOwner ? pInSlot && pInSlot->GetOwner() == pOwner : nSlot == s_nStreamedCinematic;
        if (!bChosen)
            continue;
        if (gcStreamedCinematic* pPackage = s_pStreamedCinematics[nSlot]) {
            // Stopping may delete the instance, which marks the package;
            // the package is destroyed either way.
            if (gcCinematicInstance* pInstance = pPackage->m_pInstance)
                pInstance->Stop(true);
            delete s_pStreamedCinematics[nSlot];
        }
    }
}

void gcStreamedCinematic::NeedsDelete()
{
    m_nNeedsDelete = 1;
    RemoveFromWorld();
}

void gcStreamedCinematic::RemoveFromWorld() {}

void gcStreamedCinematic::Replicate(gcReplicationVisitor*) {}

cGroup** gcStreamedCinematic::GetGroups(int* pCount)
{
    *pCount = s_nNumGroups;
    return m_pGroups;
}

void gcStreamedCinematic::AssignCopy(cBase const*) {}
