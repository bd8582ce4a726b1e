#pragma once
// What the cinematic saved-game target and its seeds share: the game (its
// "Dynamic Instances" pool holds the instances), three registered, loaded
// cinematics (events at 0, 0.5 and 5 s; none; one at 0.2 s) and a streamed
// cinematic's package whose cinematic has events at 0 and 8 s.
#include "core/cMemPool.h"

class gcCinematic;
class gcStreamedCinematic;

class CinematicSaveWorld {
public:
    CinematicSaveWorld();
    ~CinematicSaveWorld();
    CinematicSaveWorld(CinematicSaveWorld const&) = delete;
    CinematicSaveWorld& operator=(CinematicSaveWorld const&) = delete;

    // Whether the instance's cinematic is one of the world's.
    bool IsKnown(gcCinematic const* pCinematic) const;
    // Deletes every playing instance.
    static void StopAll();

    static constexpr int s_nNumCinematics = 3;
    gcCinematic* m_pCinematics[s_nNumCinematics] = {};
    gcStreamedCinematic* m_pPackage = nullptr;

private:
    cDynamicMemPool m_pool{"Fuzz cinematic saves", 256 * 1024, 0};
    cDynamicMemPool m_packagePool{"Fuzz cinematic package", 1u << 20, 0};
};
