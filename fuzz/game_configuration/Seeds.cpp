// Seeds of the configuration-container target: the container's file as the
// container saves it, with default records, with changed values, and with
// records of another platform's classes in place of this console's.
#include "fuzz/support/FuzzSupport.h"

#include "core/cConfigBase.h"
#include "core/cMemPool.h"
#include "game/gcConfig.h"
#include "game/gcConfiguration.h"
#include "net/nwConfigBase.h"
#include "platform/eConfigBase.h"

namespace {

// One container is changed step by step and saved after each step, so the changes add up: the
// seeds with replaced or missing records still hold the game values set earlier. Saved turns each
// state into bytes by way of a file at this path, which must be the one the container saves to.
constexpr char kPath[] = "Configurations/0000000100000001.cfg";

FuzzBytes Saved(gcConfiguration& container)
{
    FuzzDiscWriting const writing;
    FuzzCheck(container.Save(), "the container cannot be saved");
    FuzzBytes bytes = FuzzDisc::Get(kPath);
    // Removed so that the next call cannot pick up bytes of an earlier save.
    FuzzDisc::Remove(kPath);
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    gcConfiguration container(nullptr);
    seeds.Add("defaults", Saved(container));

    // These unchecked casts rely on the records the container starts with, so they must come
    // before the replacements below.
    static_cast<cConfigWii*>(container.m_pCoreConfig)->m_sTitle.Set("%s", "Seed Title");
    static_cast<eConfigWii*>(container.m_pEngineConfig)->m_nFrameRateMode = 1;
    auto* pNetwork = static_cast<nwConfigBase*>(container.m_pNetworkConfig);
    pNetwork->m_nPort = 1;
    pNetwork->m_nVersion2Setting = -1;
    container.m_pGameConfig->m_nMapPoolBaseSize = 0x500000;
    container.m_pGameConfig->m_nRegionPoolSize = 0x80000;
    seeds.Add("values", Saved(container));

    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(&container);
    delete container.m_pCoreConfig;
    container.m_pCoreConfig = cConfigGC::New(pPool, &container);
    delete container.m_pEngineConfig;
    container.m_pEngineConfig = new (pPool) eConfigBase(&container);
    seeds.Add("other-platform", Saved(container));

    delete container.m_pNetworkConfig;
    // Cleared so that the save below meets a null record, not a deleted one.
    container.m_pNetworkConfig = nullptr;
    seeds.Add("missing-record", Saved(container));
}
