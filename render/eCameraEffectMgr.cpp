#include "render/eCameraEffectMgr.h"

void eCameraEffectMgr::Reset()
{
    for (eSlot& slot : m_slots)
        slot.m_bActive = false;
}
