/*
 * Loads, saves and copies a texture with two extra values, an enabled flag and a scale. In the
 * file the map is two nested blocks in a row: its own, with the texture's block inside it, then
 * one for platform data. Read has to consume both in that order, so that whatever follows the map
 * starts at the right place.
 */
#include "render/eBumpOffsetMap.h"

#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "render/eNestedBlock.h"
#include "render/eTextureMap.h"

#include <optional>

namespace {
constexpr unsigned int kBumpOffsetMapVersion = 2;
constexpr unsigned int kPlatformBlockVersion = 1;
} // namespace

C_TYPE_DEFINE(eBumpOffsetMap, eTexture, .m_nTypeId = 483);

eBumpOffsetMap::~eBumpOffsetMap() { PlatformFree(); }

void eBumpOffsetMap::Write(cFile& file) const
{
    eWriteNestedBlock(file, kBumpOffsetMapVersion, [&](cWriteBlock& block) {
        eTexture::Write(file);
        block.Write(m_bEnabled);
        block.Write(m_fScale);
    });
    // The platform block the reader steps over: empty, as this console
    // keeps no platform data.
    eWriteNestedBlock(file, kPlatformBlockVersion, [](cWriteBlock&) {});
}

bool eBumpOffsetMap::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = eReadNestedBlock(file, kBumpOffsetMapVersion, [&](cReadBlock& block) {
        if (!eTexture::Read(file, pPool))
            return false;
        block.Read(m_bEnabled);
        block.Read(m_fScale);
        return true;
    });
    if (!bRead)
        return false;
    PlatformRead(file, pPool);
    CreateData();
    return true;
}

void eBumpOffsetMap::PlatformRead(cFile& file, cMemPool* pPool)
{
    // The optional makes the suspension conditional yet lets it last to the end of the function:
    // declared before the block, it is destroyed after it.
    std::optional<cMemBlockSuspend> suspend;
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    cReadBlock block(file, kPlatformBlockVersion, true);
    block.Skip();
}

void eBumpOffsetMap::AssignCopy(cBase const* pSource)
{
    // A source of another type leaves this map as it was, its texture part included.
    auto const* pMap = dcast<eBumpOffsetMap const*>(pSource);
    if (!pMap)
        return;
    eTexture::AssignCopy(pMap);
    m_bEnabled = pMap->m_bEnabled;
    m_fScale = pMap->m_fScale;
}

void eBumpOffsetMap::Apply(int, eCamera const*, eWorld const*) const {}

cStr eBumpOffsetMap::GetRelativeFilename(unsigned int nPlatform, cLanguage::cLanguages language) const
{
    return eTextureSourceFilename(*this, nPlatform, language);
}

void eBumpOffsetMap::GetExternalDependency(int, cFilename* pPath) const { eTextureSourceDependency(*this, pPath); }

int eBumpOffsetMap::GetNumExternalDependencies() const { return GetName()[0] != '\0' ? 1 : 0; }
