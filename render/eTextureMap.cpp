#include "render/eTextureMap.h"

#include "core/cBuildInfo.h"
#include "core/cFilename.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "platform/eVideoPlatform.h"
#include "render/eNestedBlock.h"
#include "render/eTextureKit.h"
#include "sdk/gx.h"
#include "sdk/os.h"

#include <cstdio>
#include <new>
#include <optional>

// The pixels of a texture map in the video pool, and their kit descriptors.
struct eTextureMapData {
    void* m_pColorPixels;
    void* m_pAlphaPixels;
    GXTexObj m_colorTexture;
    GXTexObj m_alphaTexture;
    // The pixel block's counts, kept so that the map writes back what it read.
    uint32_t m_nLevels;
    uint32_t m_nColorSize;
    uint32_t m_nAlphaSize;
};

namespace {

constexpr unsigned int kTextureMapVersion = 3;
constexpr unsigned int kPixelBlockVersion = 1;
// Language 12 and platform 9 stand for none in external file names.
constexpr unsigned int kNoLanguage = 12;
constexpr unsigned int kNoPlatform = 9;
// The type word and extension of external file names: placeholders in this
// program.
constexpr char const* kExternalType = "???";
constexpr char const* kExternalExt = "???";
constexpr int kPixelAlignment = 32;

GXTexFmt KitFormat(int8_t nFormat)
{
    if (nFormat == eTexture::FORMAT_RGB565)
        return GX_TF_RGB565;
    if (nFormat == eTexture::FORMAT_RGB5A3)
        return GX_TF_RGB5A3;
    return GX_TF_CMPR;
}

// The bytes that nLevels levels of a w x h texture take in the kit's tiles
// (4 x 4 texels in 32 bytes for the 16-bit formats, 8 x 8 for CMPR, at least
// one tile a level, each level halving to 1), or past nLimit as soon as they
// would exceed it.
uint64_t PixelBytes(int w, int h, GXTexFmt format, uint32_t nLevels, uint64_t nLimit)
{
    int const nTile = format == GX_TF_CMPR ? 8 : 4;
    uint64_t nTotal = 0;
    uint32_t i = 0;
    for (; i < nLevels && (w > 1 || h > 1) && nTotal <= nLimit; ++i) {
        uint64_t const nTilesX = static_cast<uint64_t>((w + nTile - 1) / nTile);
        uint64_t const nTilesY = static_cast<uint64_t>((h + nTile - 1) / nTile);
        nTotal += nTilesX * nTilesY * 32;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // The levels of 1 x 1 take one tile each.
    return nTotal + uint64_t{nLevels - i} * 32;
}

// The pixel block after the object's: present 0 without pixels, else the
// counts, the pixels and the padding the reader expects.
void WritePixelBlock(cFile& file, eTextureMapData const* pData)
{
    cWriteBlock block(file, kPixelBlockVersion);
    block.Write(static_cast<unsigned char>(pData ? 1 : 0));
    if (!pData)
        return;
    block.Write(pData->m_nLevels);
    block.Write(pData->m_nColorSize);
    block.Write(pData->m_nAlphaSize);
    block.Write(static_cast<int>(pData->m_nColorSize), static_cast<unsigned char const*>(pData->m_pColorPixels));
    if (pData->m_pAlphaPixels)
        block.Write(static_cast<int>(pData->m_nAlphaSize), static_cast<unsigned char const*>(pData->m_pAlphaPixels));
    // Counted from the byte after the present byte: the counts, then the
    // pixels.
    for (uint32_t n = 12 + pData->m_nColorSize + pData->m_nAlphaSize; n % 4 != 0; ++n)
        block.Write(static_cast<unsigned char>(0));
}

void* AllocVideo(cMemPool* pVideoPool, uint32_t nBytes)
{
    cMemAllocator* pAllocator = pVideoPool->GetAllocator();
    return pAllocator ? pAllocator->Malloc(nBytes, kPixelAlignment, __FILE__, __LINE__) : nullptr;
}

} // namespace

C_TYPE_DEFINE(eTextureMap, eTexture, .m_nTypeId = 12);

eTextureMap::eTextureMap(cBase* pOwner) : eTexture(pOwner) {}

eTextureMap::~eTextureMap() { PlatformFree(); }

void eTextureMap::Write(cFile& file) const
{
    eWriteNestedBlock(file, kTextureMapVersion, [&](cWriteBlock& block) {
        eTexture::Write(file);
        block.Write(m_bMipmaps);
        block.Write(static_cast<unsigned char>(m_nExtraByte));
    });
    WritePixelBlock(file, m_pData);
}

bool eTextureMap::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = eReadNestedBlock(file, kTextureMapVersion, [&](cReadBlock& block) {
        if (!eTexture::Read(file, pPool))
            return false;
        block.Read(m_bMipmaps);
        block.Read(m_nExtraByte);
        return true;
    });
    if (!bRead)
        return false;
    CreateData();
    PlatformRead(file, pPool);
    return true;
}

void eTextureMap::AssignCopy(cBase const* pSource)
{
    auto const* pTexture = dcast<eTextureMap const*>(pSource);
    if (!pTexture)
        return;
    eTexture::AssignCopy(pTexture);
    m_bMipmaps = pTexture->m_bMipmaps;
    m_nExtraByte = pTexture->m_nExtraByte;
}

cStr eTextureSourceFilename(eTexture const& texture, unsigned int nPlatform, cLanguage::cLanguages language)
{
    cStr name;
    if (texture.GetName()[0] == '\0')
        return name;
    name.Set("%ss/", kExternalType);
    if (static_cast<unsigned int>(language) < kNoLanguage)
        name.Append("%s/", cLanguage::GetLanguageShortName(language));
    if (nPlatform < kNoPlatform)
        name.Append("%s/", cGetPlatformName(nPlatform));
    name.Append("%s.%s", texture.GetName(), kExternalExt);
    return name;
}

void eTextureSourceDependency(eTexture const& texture, cFilename* pPath)
{
    auto const language = (texture.GetFlags() & cObject::FLAG_LANGUAGE_DATA)
        ? cLanguage::s_languages[0]
        : static_cast<cLanguage::cLanguages>(kNoLanguage);
    unsigned int const nPlatform = (texture.GetFlags() & cObject::FLAG_PLATFORM) ? cGetCurrentPlatform() : kNoPlatform;
    std::snprintf(pPath->m_sText, sizeof pPath->m_sText, "%s",
                  eTextureSourceFilename(texture, nPlatform, language).Get());
}

cStr eTextureMap::GetRelativeFilename(unsigned int nPlatform, cLanguage::cLanguages language) const
{
    return eTextureSourceFilename(*this, nPlatform, language);
}

void eTextureMap::GetExternalDependency(int, cFilename* pPath) const { eTextureSourceDependency(*this, pPath); }

int eTextureMap::GetNumExternalDependencies() const { return GetName()[0] != '\0' ? 1 : 0; }

void eTextureMap::Apply(int nSlot, eCamera const*, eWorld const*) const
{
    if (!m_pData)
        return;
    eVideoPlatform::SetTevStages(nSlot, m_pData->m_pColorPixels ? &m_pData->m_colorTexture : nullptr,
                                 m_pData->m_pAlphaPixels ? &m_pData->m_alphaTexture : nullptr);
}

void eTextureMap::PlatformRead(cFile& file, cMemPool* pPool)
{
    // The pixels are no part of the pool's block bookkeeping.
    std::optional<cMemBlockSuspend> suspend;
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    cReadBlock block(file, kPixelBlockVersion, true);
    if (block.GetVersion() < kPixelBlockVersion) {
        block.Skip();
        return;
    }
    unsigned char nPresent = 0;
    block.Read(nPresent);
    if (nPresent == 0) {
        block.Skip();
        return;
    }
    uint32_t const nFailures = file.GetFailureCount();
    uint32_t nLevels = 0, nColorSize = 0, nAlphaSize = 0;
    block.Read(nLevels);
    block.Read(nColorSize);
    block.Read(nAlphaSize);

    // The counts are outside input: pixels the block does not hold, or that
    // fall short of the size and levels, leave the texture without pixels.
    GXTexFmt const format = KitFormat(m_nFormat);
    unsigned int const nPos = file.GetCurrentPos();
    uint64_t const nLeft = block.GetEndOffset() > nPos ? block.GetEndOffset() - nPos : 0;
    uint64_t const nNeeded = PixelBytes(m_nWidth, m_nHeight, format, nLevels, uint64_t{nColorSize});
    bool const bValid = file.GetFailureCount() == nFailures && m_nWidth > 0 && m_nHeight > 0 && nLevels > 0 &&
        nColorSize > 0 && uint64_t{nColorSize} + nAlphaSize <= nLeft && nNeeded <= nColorSize &&
        (nAlphaSize == 0 || nNeeded <= nAlphaSize);

    void* pValue = nullptr;
    cMemPool* pVideoPool =
        pPool && pPool->GetValue(cMemPool::s_videoPoolKey, &pValue) ? static_cast<cMemPool*>(pValue) : nullptr;
    if (bValid && pVideoPool) {
        PlatformFree();
        if (void* pBlock = AllocVideo(pVideoPool, sizeof(eTextureMapData))) {
            m_pData = ::new (pBlock) eTextureMapData{};
            m_pData->m_nLevels = nLevels;
            m_pData->m_nColorSize = nColorSize;
            m_pData->m_nAlphaSize = nAlphaSize;
            m_pData->m_pColorPixels = AllocVideo(pVideoPool, nColorSize);
            m_pData->m_pAlphaPixels = nAlphaSize > 0 ? AllocVideo(pVideoPool, nAlphaSize) : nullptr;
            if (!m_pData->m_pColorPixels || (nAlphaSize > 0 && !m_pData->m_pAlphaPixels))
                PlatformFree();
        }
    }
    if (!m_pData) {
        // The file reads on past the pixels.
        block.Skip();
        return;
    }

    GXTexWrapMode wrapS, wrapT;
    eTextureKitWrap(m_nWrapMode, &wrapS, &wrapT);
    bool const bLinear = m_nFilterMode == 1;
    GXTexFilter const minFilter =
        m_bMipmaps ? (bLinear ? GX_LIN_MIP_LIN : GX_NEAR_MIP_LIN) : (bLinear ? GX_LINEAR : GX_NEAR);
    GXTexFilter const magFilter = bLinear ? GX_LINEAR : GX_NEAR;
    struct Part {
        void* pPixels;
        uint32_t nSize;
        GXTexObj* pTexture;
    } const parts[2] = {{m_pData->m_pColorPixels, nColorSize, &m_pData->m_colorTexture},
                        {m_pData->m_pAlphaPixels, nAlphaSize, &m_pData->m_alphaTexture}};
    for (Part const& part : parts) {
        if (!part.pPixels)
            continue;
        block.Read(static_cast<int>(part.nSize), static_cast<unsigned char*>(part.pPixels));
        GXInitTexObj(part.pTexture, part.pPixels, static_cast<uint16_t>(m_nWidth), static_cast<uint16_t>(m_nHeight),
                     format, wrapS, wrapT, m_bMipmaps ? GX_TRUE : GX_FALSE);
        GXInitTexObjLOD(part.pTexture, minFilter, magFilter, 0.0f, static_cast<float>(nLevels - 1), 0.0f, GX_FALSE,
                        GX_FALSE, GX_ANISO_1);
    }
    DCFlushRange(m_pData->m_pColorPixels, nColorSize);
    if (m_pData->m_pAlphaPixels)
        DCFlushRange(m_pData->m_pAlphaPixels, nAlphaSize);
    // The padding up to a multiple of 4 (counted from the byte after the
    // present byte) and anything a later version adds.
    block.Skip();
}

void eTextureMap::PlatformFree()
{
    if (!m_pData)
        return;
    cMemPool::FreeToOwner(m_pData->m_pColorPixels);
    cMemPool::FreeToOwner(m_pData->m_pAlphaPixels);
    cMemPool::FreeToOwner(m_pData);
    m_pData = nullptr;
}
