#include "game/gcRegion.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "core/cTypedGroup.h"
#include "game/gcGame.h"
#include "game/gcMap.h"

C_TYPE_DEFINE(gcRegion, gcRegionBase, .m_nTypeId = 102, .m_pDataDir = "Regions", .m_pFileExt = "rgn",
              .m_nFlags = cType::s_nExternalFlag);

gcRegion::gcRegion(cBase* pOwner)
    : gcRegionBase(pOwner), m_onRegionLoaded(this, "OnRegionLoaded"), m_onRegionUnloading(this, "OnRegionUnloading")
{
    // Objects created in the region find the map's video and audio pools.
    if (cMemPool* pPool = cMemPool::GetPoolFromPtr(this); pPool && gcGame::s_pGame) {
        pPool->SetValue(cMemPool::s_videoPoolKey, &gcGame::s_pGame->m_mapVideoPool);
        pPool->SetValue(cMemPool::s_audioPoolKey, &gcGame::s_pGame->m_mapAudioPool);
    }
    cCreateTypedGroups<68, 25, 197, 80, 156, 222, 104, 141, 360, 474, 545, 566>(
        cMemPool::GetPoolFromPtrOrFallback(this), this, m_pGroups);
}

gcRegion::~gcRegion()
{
    if (gcMap* pMap = gcMap::Get())
        pMap->ForgetRegion(this);
    DeleteGroups();
    m_onRegionUnloading.GetActions().DeleteExpressions();
    m_onRegionLoaded.GetActions().DeleteExpressions();
}

bool gcRegion::RemoveFromWorld()
{
    if (!IsInWorld())
        return false;
    FireEvent(m_onRegionUnloading);
    return gcRegionBase::RemoveFromWorld();
}

cGroup** gcRegion::GetGroups(int* pCount)
{
    *pCount = s_nNumGroups;
    return m_pGroups;
}

void gcRegion::AssignCopy(cBase const*) {}

void gcRegion::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                               unsigned int nFlags)
{
    gcRegionBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_onRegionLoaded, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_onRegionUnloading, pVisitor, pData, nFlags);
}
