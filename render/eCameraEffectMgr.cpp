#include "render/eCameraEffectMgr.h"

void eCameraEffectMgr::Reset()
{
    for (eSlot& slot : m_slots)
        slot.m_bActive = false;
}

void eCameraEffectMgr::Cull(unsigned int, eCamera const&, eCameraBins*) const
{
    // The camera effects and their layers come with their own class; until
    // then no effect handle resolves, and there is nothing to queue.
}
