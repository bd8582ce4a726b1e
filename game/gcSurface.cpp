/*
 * Adds five script events to the base surface and writes, reads, copies and walks them through one
 * table of member pointers. The table's order is the order in the block, and kEventSince runs
 * parallel to it, so an entry moved in one must move in the other. A new event needs a higher
 * block version, or existing blocks would be read as if they held it.
 */
#include "game/gcSurface.h"

#include "core/cAssert.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

C_TYPE_DEFINE(gcSurface, eSurface, .m_nTypeId = 126);

namespace {

constexpr unsigned int kFirstVersion = 2;
// The block version that first stores each event, in block order.
constexpr unsigned int kEventSince[gcSurface::s_nNumEvents] = {2, 3, 4, 4, 5};

} // namespace

gcEvent gcSurface::*const gcSurface::s_events[s_nNumEvents] = {
    &gcSurface::m_onTouched,           &gcSurface::m_onTouchedCastRay,   &gcSurface::m_onTouchedAttack,
    &gcSurface::m_onTouchedProjectile, &gcSurface::m_onTouchedRigidBody,
};

gcSurface::gcSurface(cBase* pOwner)
    : eSurface(pOwner), m_onTouched(this, "OnTouched"), m_onTouchedCastRay(this, "OnTouchedCastRay"),
      m_onTouchedAttack(this, "OnTouchedAttack"), m_onTouchedProjectile(this, "OnTouchedProjectile"),
      m_onTouchedRigidBody(this, "OnTouchedRigidBody")
{
}

void gcSurface::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    eSurface::Write(file);
    // All the events are written, so a surface read from an older block is saved in the current
    // layout.
    for (gcEvent gcSurface::*pEvent : s_events)
        (this->*pEvent).Write(file);
    block.End();
}

bool gcSurface::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, kFirstVersion, s_nVersion, [&](cReadBlock&, unsigned int nVersion) {
        if (!eSurface::Read(file, pPool))
            return false;
        // A version 3 block holds the first two events, so the other three are left as they were.
        // The first event that fails ends the read.
        for (int i = 0; i < s_nNumEvents; ++i)
            if (nVersion >= kEventSince[i] && !(this->*s_events[i]).Read(file, pPool))
                return false;
        return true;
    });
}

void gcSurface::AssignCopy(cBase const* pSource)
{
    auto const* pSurface = dcast<gcSurface const*>(pSource);
    cAssert(pSurface);
    if (!pSurface)
        return;
    eSurface::operator=(*pSurface);
    for (gcEvent gcSurface::*pEvent : s_events)
        this->*pEvent = pSurface->*pEvent;
}

void gcSurface::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                unsigned int nFlags)
{
    eSurface::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (gcEvent gcSurface::*pEvent : s_events)
        (this->*pEvent).GetActions().VisitReferences(nMask, this, pVisitor, pData, nFlags);
}
