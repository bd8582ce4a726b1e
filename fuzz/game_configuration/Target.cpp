// The configuration container (gcConfiguration) loaded from its file as
// start-up loads it (cObject::Load): the object file's frame and header,
// then the container's block of four records as polymorphic members, each
// read into the record of this console's type that the container holds (a
// stored record of another class of the family replaces it, one of another
// family is refused), then Reset.
//
// Input: the container's file. Whatever was read, the container then holds
// records of exactly this console's types, which are the current ones, with
// every text terminated. A copy (AssignCopy) owns records of its own that
// write the same bytes; a container that read writes bytes that read back
// and write the same again. Everything is deleted: the pool must be as it
// was and no record may stay current.
#include "fuzz/support/FuzzEngineStep.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cConfigBase.h"
#include "core/cMemPool.h"
#include "core/cStr.h"
#include "game/gcConfig.h"
#include "game/gcConfiguration.h"
#include "net/nwConfigBase.h"
#include "platform/eConfigBase.h"

#include <cstring>

namespace {

constexpr char kInputPath[] = "Configurations/0000000100000001.cfg";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz game configuration", 256 * 1024, 0);
    return s_pool;
}

void CheckTerminated(char const* pText, size_t nSize, char const* pWhat)
{
    FuzzCheck(std::memchr(pText, 0, nSize) != nullptr, pWhat);
}

void CheckRecords(gcConfiguration const& container)
{
    FuzzCheck(container.m_pCoreConfig && container.m_pCoreConfig->IsExactlyA(cConfigWii::Type()),
              "the core record is not this console's");
    FuzzCheck(container.m_pEngineConfig && container.m_pEngineConfig->IsExactlyA(eConfigWii::Type()),
              "the engine record is not this console's");
    FuzzCheck(container.m_pNetworkConfig && container.m_pNetworkConfig->IsExactlyA(nwConfigBase::Type()),
              "the network record is not this console's");
    FuzzCheck(container.m_pGameConfig != nullptr, "no game record");
    FuzzCheck(
        cConfigBase::s_pInstance == container.m_pCoreConfig && eConfigBase::s_pInstance == container.m_pEngineConfig &&
            nwConfigBase::s_pInstance == container.m_pNetworkConfig && gcConfig::s_pInstance == container.m_pGameConfig,
        "the container's records are not the current ones");
    auto const* pCore = static_cast<cConfigWii const*>(container.m_pCoreConfig);
    CheckTerminated(pCore->m_sTitle.Get(), cStr::s_nSize, "the title is not terminated");
    CheckTerminated(pCore->m_sCompanyName.Get(), cStr::s_nSize, "the company name is not terminated");
    auto const* pNetwork = static_cast<nwConfigBase const*>(container.m_pNetworkConfig);
    CheckTerminated(pNetwork->m_sGameName, nwConfigBase::s_nTextSize, "the game name is not terminated");
    CheckTerminated(pNetwork->m_sMatchmakingKey, nwConfigBase::s_nTextSize, "the matchmaking key is not terminated");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzEngineStepKept const step;
    {
        FuzzPoolCheck check(pool);
        FuzzDisc::Put(kInputPath, pData, nSize);
        auto* pContainer = new (&pool) gcConfiguration(nullptr);
        FuzzCheck(pContainer != nullptr, "the container cannot be made");
        bool const bRead = pContainer->Load();
        CheckRecords(*pContainer);
        FuzzBytes const written = FuzzDisc::Written(*pContainer);

        auto* pCopy = new (&pool) gcConfiguration(nullptr);
        pCopy->AssignCopy(pContainer);
        pCopy->SetFlags(pContainer->GetFlags());
        FuzzCheck(pCopy->m_pCoreConfig != pContainer->m_pCoreConfig &&
                      pCopy->m_pGameConfig != pContainer->m_pGameConfig,
                  "a copy shares the records");
        FuzzCheck(FuzzDisc::Written(*pCopy) == written, "a copy writes other bytes");
        delete pCopy;
        if (bRead) {
            auto* pBack = new (&pool) gcConfiguration(nullptr);
            FuzzCheckReadsBack(written, *pBack, &pool);
            CheckRecords(*pBack);
            delete pBack;
        }
        delete pContainer;
        FuzzCheck(gcConfiguration::s_pInstance == nullptr && cConfigBase::s_pInstance == nullptr &&
                      eConfigBase::s_pInstance == nullptr && nwConfigBase::s_pInstance == nullptr &&
                      gcConfig::s_pInstance == nullptr,
                  "a deleted record stays current");
    }
    FuzzDisc::Remove(kInputPath);
    gcConfig::s_fUpdateTimeScale = 1.0f;
    gcConfig::s_updateTimeScaled = 0;
    return 0;
}
