/*
 * Builds the fixed set of cinematics that saved instances are restored against, and tears it down
 * again. Construction brings up the game first, registers the cinematics under constant GUIDs with
 * their timelines, then makes the package. Playing instances sit on one global list, which
 * teardown empties before it deletes the cinematics they play.
 */
#include "fuzz/cinematic_save/SaveWorld.h"

#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "core/cManager.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzUIGame.h"

#include <vector>

namespace {

void AddEvents(gcCinematic& cinematic, cMemPool& pool, std::vector<int> const& times)
{
    for (int nTime : times) {
        auto* pEvent = new (&pool) gcCinematicEvent(&cinematic);
        FuzzCheck(pEvent != nullptr && cinematic.m_events.Add(pEvent), "an event cannot be made");
        pEvent->m_time = nTime;
    }
}

} // namespace

CinematicSaveWorld::CinematicSaveWorld()
{
    FuzzUIGame();
    // Times are in ticks, 600 to the second: 300 is 0.5 s and 3000 is 5 s. The empty list gives a
    // cinematic that Play refuses.
    std::vector<int> const times[s_nNumCinematics] = {{0, 300, 3000}, {}, {120}};
    for (int i = 0; i < s_nNumCinematics; ++i) {
        auto* pCinematic = new (&m_pool) gcCinematic(nullptr);
        FuzzCheck(pCinematic != nullptr, "a cinematic cannot be made");
        pCinematic->SetGUID(cGUID(0xC1E0000u + static_cast<uint32_t>(i), 0x361));
        FuzzCheck(cManager::Add(pCinematic), "a cinematic cannot be registered");
        pCinematic->SetLoadResult(true);
        AddEvents(*pCinematic, m_pool, times[i]);
        m_pCinematics[i] = pCinematic;
    }
    m_pPackage = new (&m_packagePool) gcStreamedCinematic(nullptr, false);
    FuzzCheck(m_pPackage != nullptr, "a package cannot be made");
    AddEvents(*m_pPackage->GetCinematic(), m_packagePool, {0, 4800});
}

CinematicSaveWorld::~CinematicSaveWorld()
{
    StopAll();
    delete m_pPackage;
    for (gcCinematic* pCinematic : m_pCinematics)
        delete pCinematic;
}

bool CinematicSaveWorld::IsKnown(gcCinematic const* pCinematic) const
{
    for (gcCinematic const* p : m_pCinematics)
        if (p == pCinematic)
            return true;
    // Null never counts as known.
    return pCinematic && pCinematic == m_pPackage->GetCinematic();
}

void CinematicSaveWorld::StopAll()
{
    // Ends only because deleting an instance takes it off the list, which moves the head on.
    while (gcCinematicInstance::s_pFirstActive)
        delete gcCinematicInstance::s_pFirstActive;
}
