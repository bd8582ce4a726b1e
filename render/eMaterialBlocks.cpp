/*
 * Supplies the steps that the material block templates call on: passing over a trailing platform
 * block, and writing or reading texture handles in slot order with no stored count, so both sides
 * must pass the same nCount.
 */
#include "render/eMaterialBlocks.h"

#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "render/eMaterial.h"

#include <optional>

namespace {
// The version the loaded files give their platform block; it is not acted on.
constexpr unsigned int kPlatformVersion = 0;
} // namespace

std::optional<unsigned int> eSkipMaterialPlatformBlock(cFile& file, cReadBlock const& block, cMemPool* pPool)
{
    // Rounds up to the next multiple of four, where a nested block would start: position 13 gives
    // 16, which counts as no platform block if the holder ends at 16.
    unsigned int const nPlatformStart = (file.GetCurrentPos() + 3) & ~3u;
    if (nPlatformStart >= block.GetEndOffset())
        return std::nullopt;
    // Lives until the return, so it also covers the skip.
    std::optional<cMemBlockSuspend> suspend;
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    uint32_t const nFailures = file.GetFailureCount();
    cReadBlock platform(file, kPlatformVersion, true);
    std::optional<unsigned int> version;
    if (file.GetFailureCount() == nFailures)
        version = platform.GetVersion();
    platform.Skip();
    return version;
}

void eWriteTextureHandles(cWriteBlock& block, eMaterial const& material, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        material.m_textures[i].Write(block);
}

void eReadTextureHandles(cReadBlock& block, cMemPool* pPool, eMaterial& material, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        material.m_textures[i] = cHandleT<eTexture>();
        material.m_textures[i].Read(block, pPool);
    }
}
