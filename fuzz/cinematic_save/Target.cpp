// Cinematic instances restored from a saved game's bits: the plain
// instances' records (gcCinematicInstance::MemCardReplicate) and then a
// streamed cinematic's package record (gcStreamedCinematic::Replicate),
// over three known cinematics and a package, with instances playing or not
// before (the first byte's bits 0 and 1). Every instance restored plays a
// known cinematic, is on the global list and its cinematic has a list, and has its next event inside the
// timeline; the package's instance is the one playing its cinematic. What
// was restored is saved and restored again, with nothing playing, into as many instances, then
// updated a few times with scripts off. Everything is deleted: the pools
// must be as they were.
#include "fuzz/cinematic_save/SaveWorld.h"
#include "fuzz/support/FuzzSupport.h"

#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcGame.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcEvent.h"

#include <vector>

namespace {

constexpr int kUpdates = 4;
constexpr int kStep = 500;

CinematicSaveWorld& World()
{
    static CinematicSaveWorld s_world;
    return s_world;
}

void Restore(cInStream& in, CinematicSaveWorld& world)
{
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    gcCinematicInstance::MemCardReplicate(reader);
    world.m_pPackage->Replicate(&reader);
}

// The instances on the global list, each checked.
int CheckInstances(CinematicSaveWorld const& world)
{
    int nCount = 0;
    gcCinematicInstance* const pFirst = gcCinematicInstance::s_pFirstActive;
    for (gcCinematicInstance* p = pFirst; p && (nCount == 0 || p != pFirst); p = p->GetNextActive()) {
        FuzzCheck(++nCount < 1000, "the list of instances does not close");
        gcCinematic const* const pCinematic = p->GetCinematic();
        FuzzCheck(world.IsKnown(pCinematic), "an instance plays an unknown cinematic");
        FuzzCheck(p->m_nNextEvent >= 0 && p->m_nNextEvent <= pCinematic->GetNumEvents(),
                  "a next event lies outside the timeline");
        FuzzCheck(p->m_nextCinematic.Get() == nullptr || world.IsKnown(dcast<gcCinematic*>(p->m_nextCinematic.Get())),
                  "a successor is not a known cinematic");
        gcCinematicInstance const* const pOwnFirst = pCinematic->m_pFirstInstance;
        FuzzCheck(pOwnFirst && pOwnFirst->GetCinematic() == pCinematic, "an instance is not on its cinematic's list");
    }
    gcCinematicInstance const* const pPackaged = world.m_pPackage->GetInstance();
    FuzzCheck(!pPackaged || pPackaged->GetCinematic() == world.m_pPackage->GetCinematic(),
              "the package's instance plays another cinematic");
    return nCount;
}

// The saved bits of what plays now.
std::vector<uint8_t> Save(CinematicSaveWorld& world)
{
    std::vector<uint8_t> buffer(4096);
    cOutStream out(buffer.data(), static_cast<int>(buffer.size()));
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    gcCinematicInstance::MemCardReplicate(writer);
    world.m_pPackage->Replicate(&writer);
    FuzzCheck(!out.m_bOverflow, "a save does not fit");
    return buffer;
}

void Start(gcCinematic* pCinematic)
{
    cMemPool* const pPool = &gcGame::s_pGame->m_dynamicInstancesPool;
    if (auto* pInstance = new (pPool) gcCinematicInstance(pCinematic))
        pInstance->Play(cHandle(), 0.0f, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    CinematicSaveWorld& world = World();
    FuzzPoolCheck check(gcGame::s_pGame->m_dynamicInstancesPool);
    --gcEvent::s_nEnableEvents;
    if (pData[0] & 1) {
        Start(world.m_pCinematics[0]);
        Start(world.m_pCinematics[2]);
    }
    if (pData[0] & 2)
        Start(world.m_pPackage->GetCinematic());
    cInStream in(pData + 1, static_cast<int>(nSize - 1));
    Restore(in, world);
    int const nRestored = CheckInstances(world);

    // Restored into an empty game (a restore over playing instances lets
    // their successors go on beside the restored ones).
    std::vector<uint8_t> const saved = Save(world);
    CinematicSaveWorld::StopAll();
    cInStream again(saved.data(), static_cast<int>(saved.size()));
    Restore(again, world);
    FuzzCheck(CheckInstances(world) == nRestored, "a restored save gives another number of instances");
    for (int i = 0; i < kUpdates; ++i) {
        gcCinematicInstance::UpdateActive(kStep);
        CheckInstances(world);
    }
    CinematicSaveWorld::StopAll();
    ++gcEvent::s_nEnableEvents;
    return 0;
}
