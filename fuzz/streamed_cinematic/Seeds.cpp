// Seeds of the streamed-cinematic target, written by the package's own
// writer: an empty package and one whose cinematic has timed events.
#include "fuzz/support/FuzzSupport.h"

#include "camera/gcCinematic.h"
#include "camera/gcStreamedCinematic.h"
#include "core/cMemPool.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    static cDynamicMemPool s_pool("Fuzz streamed cinematic seeds", 1u << 20, 0);
    auto* pPackage = new (&s_pool) gcStreamedCinematic(nullptr, false);
    FuzzCheck(pPackage != nullptr, "a package cannot be made");
    seeds.Add("empty", FuzzDisc::Written(*pPackage));
    gcCinematic* pCinematic = pPackage->GetCinematic();
    for (int nTime : {0, 600, 3000}) {
        auto* pEvent = new (&s_pool) gcCinematicEvent(pCinematic);
        FuzzCheck(pEvent && pCinematic->m_events.Add(pEvent), "an event cannot be made");
        pEvent->m_time = nTime;
    }
    pCinematic->m_bInterruptible = true;
    seeds.Add("timeline", FuzzDisc::Written(*pPackage));
    delete pPackage;
    s_pool.SetFactory(nullptr);
}
