// The engine configuration record (eConfigWii and its eConfigBase block),
// read as the configuration container reads its engine record: a block of
// the container holding the record as a polymorphic member, read into the
// eConfigWii the container creates first (a stored record of another class
// replaces it).
//
// Input: the file. What was read is exercised as video start-up and the
// screen code use it: the frame step derived by Reset, the virtual size
// (always an entry of the resolution table), the display-list and
// vertex-cache sizes computed from the stored budgets (which must not
// overflow, whatever the file says), the virtual screen size, and a copy of
// the record holding the same fields. Everything is deleted: the pool must
// be as it was and no record may stay current.
#include "fuzz/support/FuzzEngineStep.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "platform/eConfigBase.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "Configurations/engine.cfg";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz engine configuration", 64 * 1024, 0);
    return s_pool;
}

bool InTable(int nWidth, int nHeight)
{
    for (int i = 0; i < eConfigBase::s_nNumResolutions; ++i)
        if (eConfigBase::s_nResolutionX[i] == nWidth && eConfigBase::s_nResolutionY[i] == nHeight)
            return true;
    return false;
}

void Exercise(eConfigBase& config, bool bRead)
{
    if (bRead) {
        FuzzCheck(InTable(config.m_nVirtualWidth, config.m_nVirtualHeight), "a virtual size outside the table");
        int const nStep = eConfigBase::s_updateTime;
        FuzzCheck(nStep == (config.m_nFrameRateMode == 1 ? 10 : 20), "the frame step does not follow the mode");
    }
    uint32_t const nList = eDisplayList::ListSize(config.m_nDisplayListVerts);
    FuzzCheck(nList >= 512 && nList <= 65536u * 32 && nList % 32 == 0, "a display list of a size no handle reaches");
    FuzzCheck(eDisplayList::PoolSize(config.m_nDisplayListVerts) >= 2 * nList + 62, "the lists do not fit their pool");
    int nWidth = 0, nHeight = 0;
    eVideo::GetVirtualWidthHeight(nWidth, nHeight);
    FuzzCheck(nWidth > 0 && nHeight > 0, "an empty virtual screen");

    cBase* pCopy = config.Copy(&Pool(), nullptr);
    if (auto* pCopied = dcast<eConfigBase*>(pCopy)) {
        FuzzCheck(pCopied->GetType() == config.GetType(), "a copy of another class");
        FuzzCheck(pCopied->m_nDisplayListVerts == config.m_nDisplayListVerts &&
                      pCopied->m_nVirtualWidth == config.m_nVirtualWidth &&
                      std::memcmp(&pCopied->m_fProjectionFar, &config.m_fProjectionFar, sizeof(float)) == 0 &&
                      pCopied->m_nMaxConstraints == config.m_nMaxConstraints,
                  "a copy of the record holds other fields");
        auto* pWii = dcast<eConfigWii*>(&config);
        auto* pWiiCopy = dcast<eConfigWii*>(pCopy);
        FuzzCheck(!pWii ||
                      (pWiiCopy && pWiiCopy->m_nMaxRemotes == pWii->m_nMaxRemotes &&
                       pWiiCopy->m_bWidescreenMovies == pWii->m_bWidescreenMovies),
                  "a copy of the console's fields differs");
    }
    delete pCopy;
    eConfigBase::s_pInstance = &config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzEngineStepKept const step;
    {
        FuzzPoolCheck check(pool);
        FuzzDisc::Put(kInputPath, pData, nSize);
        cBase* pRecord = eConfigWii::New(&pool, nullptr);
        bool bRead = false;
        {
            cFile file;
            if (file.Open(kInputPath)) {
                cReadBlock container(file, 1, true);
                bRead = container.ReadBase(&pool, nullptr, pRecord);
            }
            file.Close(true);
        }
        if (auto* pConfig = dcast<eConfigBase*>(pRecord)) {
            eConfigBase::s_pInstance = pConfig;
            Exercise(*pConfig, bRead);
        }
        delete pRecord;
        FuzzCheck(eConfigBase::s_pInstance == nullptr, "a deleted record stays current");
    }
    return 0;
}
