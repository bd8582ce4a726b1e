#include "render/eMaterialBlocks.h"

#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "render/eGeomMtl.h"

#include <optional>

namespace {
constexpr unsigned int kColouredGeomMtlVersion = 1;
// The version the loaded files give their platform block; it is not acted on.
constexpr unsigned int kPlatformVersion = 0;
} // namespace

void eSkipMaterialPlatformBlock(cFile& file, cReadBlock const& block, cMemPool* pPool)
{
    unsigned int const nPlatformStart = (file.GetCurrentPos() + 3) & ~3u;
    if (nPlatformStart >= block.GetEndOffset())
        return;
    std::optional<cMemBlockSuspend> suspend;
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    cReadBlock platform(file, kPlatformVersion, true);
    platform.Skip();
}

void eWriteColouredGeomMtl(cFile& file, eGeomMtl const& material, eColor colour)
{
    eWriteNestedBlock(file, kColouredGeomMtlVersion, [&](cWriteBlock& block) {
        material.eGeomMtl::Write(file);
        block.Write(colour.GetValue());
    });
}

bool eReadColouredGeomMtl(cFile& file, cMemPool* pPool, eGeomMtl& material, eColor& rColour)
{
    return eReadNestedBlock(file, kColouredGeomMtlVersion, [&](cReadBlock& block) {
        if (!material.eGeomMtl::Read(file, pPool))
            return false;
        uint32_t const nFailures = file.GetFailureCount();
        unsigned int nColour = 0;
        block.Read(nColour);
        if (file.GetFailureCount() != nFailures)
            return false;
        rColour = eColor(nColour);
        return true;
    });
}
