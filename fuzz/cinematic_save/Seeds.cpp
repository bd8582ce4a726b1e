// Seeds of the cinematic saved-game target, written by the instances' and
// the package's own savers: nothing playing, plain instances (one with a
// successor) part-way through, and the package's instance too.
#include "fuzz/cinematic_save/SaveWorld.h"
#include "fuzz/support/FuzzSupport.h"

#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "core/cOutStream.h"
#include "game/gcGame.h"
#include "net/gcReplicationVisitor.h"

#include <string>
#include <vector>

namespace {

// Lays out an input as the target takes it apart: the choice byte, the plain instances' records,
// then the package's. Restore reads them in this same order.
FuzzBytes Saved(CinematicSaveWorld& world, uint8_t nFirst)
{
    FuzzBytes bytes(512);
    cOutStream out(bytes.data() + 1, static_cast<int>(bytes.size() - 1));
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    gcCinematicInstance::MemCardReplicate(writer);
    world.m_pPackage->Replicate(&writer);
    // Bits round up to whole bytes: 13 written bits keep 2 bytes, plus the leading one.
    bytes.resize(1 + static_cast<size_t>((out.m_nBitPos + 7) / 8));
    bytes[0] = nFirst;
    return bytes;
}

gcCinematicInstance* Start(gcCinematic* pCinematic)
{
    auto* pInstance = new (&gcGame::s_pGame->m_dynamicInstancesPool) gcCinematicInstance(pCinematic);
    // Null when no instance could be made or Play refused, so a result must be tested before use.
    return pInstance && pInstance->Play(cHandle(), 0.5f, false) ? pInstance : nullptr;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    CinematicSaveWorld world;
    for (uint8_t nFirst : {0, 3})
        seeds.Add("nothing" + std::to_string(nFirst), Saved(world, nFirst));
    gcCinematicInstance* pFirst = Start(world.m_pCinematics[0]);
    Start(world.m_pCinematics[2]);
    if (pFirst) {
        pFirst->m_nextCinematic = cHandle(world.m_pCinematics[2]);
        pFirst->m_fNextParameter = 2.0f;
    }
    // At 200 ticks the first cinematic stands between its events at 0 and 300; the later 400 bring
    // it to 600, still short of 3000.
    gcCinematicInstance::UpdateActive(200);
    seeds.Add("plain", Saved(world, 0));
    Start(world.m_pPackage->GetCinematic());
    gcCinematicInstance::UpdateActive(400);
    // The four values cover bits 0 and 1, so one save is restored over nothing, plain instances,
    // the package's instance, or both.
    for (uint8_t nFirst : {0, 1, 2, 3})
        seeds.Add("package" + std::to_string(nFirst), Saved(world, nFirst));
    CinematicSaveWorld::StopAll();
}
