/*
 * Gives the region base its concrete form: two script events and the typed groups that hold the
 * region's content. The constructor creates the groups in the region's own pool, and the
 * destructor cuts the map's and the entities' ties to them before they are deleted. Write and Read
 * wrap the base's block and keep the same order of fields. Removal fires the unloading event and
 * then lets the base tear the content down.
 */
#include "game/gcRegion.h"

#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "core/cTypedGroup.h"
#include "entity/gcEntity.h"
#include "game/gcGame.h"
#include "game/gcMap.h"

C_TYPE_DEFINE(gcRegion, gcRegionBase, .m_nTypeId = 102, .m_pDataDir = "Regions", .m_pFileExt = "rgn",
              .m_nFlags = cType::s_nExternalFlag);

gcRegion::gcRegion(cBase* pOwner)
    : gcRegionBase(pOwner), m_onRegionLoaded(this, "OnRegionLoaded"), m_onRegionUnloading(this, "OnRegionUnloading")
{
    // Objects created in the region find the map's video and audio pools.
    if (cMemPool* pPool = cMemPool::GetPoolFromPtr(this); pPool && gcGame::s_pGame) {
        // Both values are addresses inside the game object, so they are set only while a game
        // exists.
        pPool->SetValue(cMemPool::s_videoPoolKey, &gcGame::s_pGame->m_mapVideoPool);
        pPool->SetValue(cMemPool::s_audioPoolKey, &gcGame::s_pGame->m_mapAudioPool);
    }
    // The number of type ids here must equal s_nNumGroups, which sizes m_pGroups and is the count
    // GetGroups reports.
    cCreateTypedGroups<68, 25, 197, 80, 156, 222, 104, 141, 360, 474, 545, 566>(
        cMemPool::GetPoolFromPtrOrFallback(this), this, m_pGroups);
}

gcRegion::~gcRegion()
{
    if (gcMap* pMap = gcMap::Get())
        pMap->ForgetRegion(this);
    // The entities leave the active list and the attach tree before their
    // group frees them.
    gcEntity::DestroyAll(cMemPool::GetPoolFromPtr(this));
    DeleteGroups();
    m_onRegionUnloading.GetActions().DeleteExpressions();
    m_onRegionLoaded.GetActions().DeleteExpressions();
}

void gcRegion::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    gcRegionBase::Write(file);
    m_onRegionLoaded.Write(file);
    m_onRegionUnloading.Write(file);
}

bool gcRegion::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, 3, s_nVersion, [&](cReadBlock&, unsigned int nVersion) {
        if (!gcRegionBase::Read(file, pPool))
            return false;
        m_onRegionLoaded.Read(file, pPool);
        // A version 3 block ends after the loaded event, so for it m_onRegionUnloading stays as it
        // was before the read.
        if (nVersion >= 4)
            m_onRegionUnloading.Read(file, pPool);
        return true;
    });
}

bool gcRegion::RemoveFromWorld()
{
    // The base makes the same test, but only after the event would have run; without this one a
    // second removal would fire it again.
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

void gcRegion::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcRegion const*>(pSource);
    if (!pOther || pOther == this)
        return;
    m_onRegionLoaded = pOther->m_onRegionLoaded;
    m_onRegionUnloading = pOther->m_onRegionUnloading;
}

void gcRegion::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                               unsigned int nFlags)
{
    gcRegionBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_onRegionLoaded, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_onRegionUnloading, pVisitor, pData, nFlags);
}
