#include "game/gcRegionBase.h"

#include "core/cGroup.h"
#include "core/cLock.h"
#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "script/gcEvent.h"
#include "script/gcTimer.h"
#include "world/eNavMesh.h"
#include "world/eRoomSet.h"

C_TYPE_DEFINE(gcRegionBase, cFactory, .m_nTypeId = 179);

namespace {

// Calls fn on every member of the factory's group of T, in group order
// (from the group's first member along its ring), under the group lock.
template <class T, class Fn>
void ForEachMember(cFactory& factory, Fn fn)
{
    cGroup* pGroup = factory.FindGroup(T::Type());
    if (!pGroup)
        return;
    cLockRef lock(factory.GetGroupLock(), true);
    cObject* const pFirst = pGroup->GetMembers();
    for (cObject* pObject = pFirst; pObject;) {
        cObject* const pNext = pObject->GetGroupLinks().m_pNext;
        if (T* pMember = dcast<T*>(pObject))
            fn(*pMember);
        pObject = pNext == pFirst ? nullptr : pNext;
    }
}

} // namespace

gcRegionBase::gcRegionBase(cBase* pOwner) : cFactory(pOwner), m_cinematicConfigs(this)
{
    m_nMarkMask = s_nDefaultMarkMask;
    if (cMemPool* pPool = cMemPool::GetPoolFromPtr(this))
        pPool->SetFactory(this);
}

gcRegionBase::~gcRegionBase()
{
    m_cinematicConfigs.RemoveAll();
    // The pool outlives the region: it must not name it.
    if (cMemPool* pPool = cMemPool::GetPoolFromPtr(this); pPool && pPool->GetFactory() == this)
        pPool->SetFactory(nullptr);
}

bool gcRegionBase::AddToWorld()
{
    if (IsInWorld())
        return false;
    m_nWorldFlags |= s_nInWorldFlag;
    if (eRoomSet* pRoomSet = m_roomSet.Get())
        pRoomSet->AddToWorld(m_pWorld);
    ForEachMember<eNavMesh>(*this, [](eNavMesh& mesh) { mesh.Activate(true); });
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
    m_nWorldFlags &= ~s_nInWorldFlag;
    gcTimer::DeactivateAll(cMemPool::GetPoolFromPtr(this));
    ForEachMember<eNavMesh>(*this, [](eNavMesh& mesh) { mesh.Activate(false); });
    if (eRoomSet* pRoomSet = m_roomSet.Get())
        pRoomSet->RemoveFromWorld(m_pWorld);
    return true;
}

void gcRegionBase::Replicate(gcReplicationVisitor*) {}

void gcRegionBase::MemCardReplicate(gcReplicationVisitor& visitor) { Replicate(&visitor); }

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
    cVisitReference(nMask, this, m_roomSet.cHandle::Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_roomEnvironment.cHandle::Get(), pVisitor, pData, nFlags);
}
