// Seeds of the engine configuration target: the container's block holding
// an engine record written by its own class, for both classes, with the
// defaults, in 60-frames mode with a virtual size, and with budgets at and
// past the sizes' limits.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "platform/eConfigBase.h"

namespace {

FuzzBytes Container(cBase const* pRecord)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock container(file, 1);
        container.WriteBase(pRecord);
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    {
        eConfigWii wii(nullptr);
        seeds.Add("wii", Container(&wii));
        wii.m_nFrameRateMode = 1;
        wii.m_bUseVirtualSize = true;
        wii.m_nVirtualWidth = 1280;
        wii.m_nVirtualHeight = 720;
        wii.m_nMaxRemotes = 4;
        wii.m_bWidescreenMovies = true;
        seeds.Add("wii-60-virtual", Container(&wii));
        wii.m_nDisplayListVerts = 87361;
        wii.m_nVertexCacheVerts = -1;
        seeds.Add("wii-budgets", Container(&wii));
    }
    eConfigBase base(nullptr);
    seeds.Add("base", Container(&base));
}
