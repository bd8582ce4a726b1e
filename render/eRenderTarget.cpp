#include "render/eRenderTarget.h"

#include "core/cMemAllocator.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "math/mVec3.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eNestedBlock.h"
#include "render/eTextureKit.h"
#include "sdk/os.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace {
constexpr unsigned int kRenderTargetVersion = 3;
constexpr unsigned int kPlatformBlockVersion = 1;
// Targets other than the stencil target are at most 256 x 256: their
// corner must fit the frame buffer and their saved corners the stencil area.
constexpr int16_t kMaxSize = 256;
constexpr int kPixelAlignment = 32;
constexpr uint32_t kFarDepth = 0xFFFFFF;

// The bytes of one w x h RGBA8 or 24-bit depth texture: whole tiles of
// 4 x 4 texels, 4 bytes each, so that a copy of a size that is no multiple
// of 4 stays inside (w x h x 4 for the others).
uint32_t AreaBytes(int16_t nWidth, int16_t nHeight)
{
    return ((static_cast<uint32_t>(nWidth) + 3) & ~3u) * ((static_cast<uint32_t>(nHeight) + 3) & ~3u) * 4;
}

void DescribeSaveArea(GXTexObj* pTexture, void* pArea, int16_t nWidth, int16_t nHeight, GXTexFmt format)
{
    GXInitTexObj(pTexture, pArea, static_cast<uint16_t>(nWidth), static_cast<uint16_t>(nHeight), format, GX_CLAMP,
                 GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(pTexture, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

// Copies the w x h corner of the frame buffer into pDest.
void CornerCopy(int16_t nWidth, int16_t nHeight, GXTexFmt format, void* pDest, bool bClear)
{
    GXSetTexCopySrc(0, 0, static_cast<uint16_t>(nWidth), static_cast<uint16_t>(nHeight));
    GXSetTexCopyDst(static_cast<uint16_t>(nWidth), static_cast<uint16_t>(nHeight), format, GX_FALSE);
    GXCopyTex(pDest, bClear ? GX_TRUE : GX_FALSE);
}

} // namespace

C_TYPE_DEFINE(eRenderTarget, eTexture, .m_nTypeId = 13);

constinit uint32_t eRenderTarget::s_nMagicNum = 1;
constinit uint32_t eRenderTargetData::s_nOffset = 0;

eRenderTarget::eRenderTarget(cBase* pOwner) : eTexture(pOwner) {}

eRenderTarget::~eRenderTarget() { PlatformFree(); }

void eRenderTarget::Write(cFile& file) const
{
    eWriteNestedBlock(file, kRenderTargetVersion, [&](cWriteBlock& block) {
        eTexture::Write(file);
        block.Write(m_bExtraFlag);
        block.Write(m_bStencilTarget);
        block.Write(m_bCameraTarget);
    });
    eWriteNestedBlock(file, kPlatformBlockVersion, [](cWriteBlock&) {});
}

bool eRenderTarget::Read(cFile& file, cMemPool* pPool)
{
    uint32_t const nFailures = file.GetFailureCount();
    bool const bRead =
        cReadVersionedBlock(file, 1, kRenderTargetVersion, [&](cReadBlock& block, unsigned int nVersion) {
            if (!eTexture::Read(file, pPool))
                return false;
            block.Read(m_bExtraFlag);
            if (nVersion >= 2)
                block.Read(m_bStencilTarget);
            if (nVersion >= 3)
                block.Read(m_bCameraTarget);
            return true;
        });
    if (!bRead)
        return false;
    bool const bData = PlatformRead(file, pPool);
    CreateData();
    // A target without its platform data could never be drawn into or
    // applied: it fails as the damaged block that left it so.
    return bData && file.GetFailureCount() == nFailures;
}

bool eRenderTarget::PlatformRead(cFile& file, cMemPool* pPool)
{
    // Lowered whatever follows, so that no target keeps a size past the
    // corner it borrows.
    if (!m_bStencilTarget) {
        m_nWidth = std::min(m_nWidth, kMaxSize);
        m_nHeight = std::min(m_nHeight, kMaxSize);
    }
    // The platform data is no part of the pool's block bookkeeping.
    std::optional<cMemBlockSuspend> suspend;
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    cReadBlock block(file, kPlatformBlockVersion, true);
    // A stored size of 0 or less would make a negative pixel size: such a
    // target gets no platform data.
    if (block.GetVersion() < kPlatformBlockVersion || m_nWidth <= 0 || m_nHeight <= 0) {
        block.Skip();
        return false;
    }
    void* pValue = nullptr;
    cMemPool* pVideoPool =
        pPool && pPool->GetValue(cMemPool::s_videoPoolKey, &pValue) ? static_cast<cMemPool*>(pValue) : nullptr;
    cMemAllocator* pAllocator = pVideoPool ? pVideoPool->GetAllocator() : nullptr;
    void* pBlock =
        pAllocator ? pAllocator->Malloc(sizeof(eRenderTargetData), kPixelAlignment, __FILE__, __LINE__) : nullptr;
    if (!pBlock) {
        block.Skip();
        return false;
    }
    PlatformFree();
    m_pData = ::new (pBlock) eRenderTargetData{};
    if (!m_bStencilTarget) {
        m_pData->m_nWidth = m_nWidth;
        m_pData->m_nHeight = m_nHeight;
        uint32_t const nPixelBytes = AreaBytes(m_nWidth, m_nHeight);
        m_pData->m_pPixels =
            eVideoPlatform::GetPool().GetAllocator()->Malloc(nPixelBytes, kPixelAlignment, __FILE__, __LINE__);
        if (!m_pData->m_pPixels) {
            PlatformFree();
            block.Skip();
            return false;
        }
        // The pool hands back what its last user left: a filter sampling the
        // target before its camera draws would put that into the frame.
        std::memset(m_pData->m_pPixels, 0, nPixelBytes);
        DCFlushRange(m_pData->m_pPixels, nPixelBytes);
        GXTexWrapMode wrapS, wrapT;
        eTextureKitWrap(m_nWrapMode, &wrapS, &wrapT);
        GXTexFilter const filter = m_nFilterMode == 1 ? GX_LINEAR : GX_NEAR;
        GXInitTexObj(&m_pData->m_texture, m_pData->m_pPixels, static_cast<uint16_t>(m_nWidth),
                     static_cast<uint16_t>(m_nHeight), GX_TF_RGBA8, wrapS, wrapT, GX_FALSE);
        GXInitTexObjLOD(&m_pData->m_texture, filter, filter, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    block.Skip();
    return true;
}

void eRenderTarget::PlatformFree()
{
    if (!m_pData)
        return;
    cMemPool::FreeToOwner(m_pData->m_pPixels);
    m_pData->~eRenderTargetData();
    cMemPool::FreeToOwner(m_pData);
    m_pData = nullptr;
}

void eRenderTarget::AssignCopy(cBase const* pSource)
{
    auto const* pTarget = dcast<eRenderTarget const*>(pSource);
    if (!pTarget)
        return;
    eTexture::AssignCopy(pTarget);
    m_bExtraFlag = pTarget->m_bExtraFlag;
    m_bStencilTarget = pTarget->m_bStencilTarget;
    m_bCameraTarget = pTarget->m_bCameraTarget;
    m_nSelectStamp = pTarget->m_nSelectStamp;
    m_nSelectHandle = pTarget->m_nSelectHandle;
}

void eRenderTarget::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cHandle requester;
    requester.m_nHandle = m_nSelectHandle;
    if (cObject* pObject = requester.Get())
        cVisitReference(nMask, this, pObject, pVisitor, pData, nFlags);
}

void eRenderTarget::Apply(int nSlot, eCamera const*, eWorld const*) const
{
    if (!m_pData)
        return;
    if (m_bStencilTarget)
        eVideoPlatform::ApplyStencilTexture(nSlot);
    else
        eVideoPlatform::SetTevStages(nSlot, &m_pData->m_texture, true);
}

void eRenderTarget::GetFullTexCoords(mVec4* pCoords) const { *pCoords = mVec4{0.0f, 0.0f, 1.0f, 1.0f}; }

void eRenderTarget::Select(cHandleT<eTexture> requester, bool, bool, unsigned int nClearColor,
                           eViewport const* pViewport)
{
    if (!m_pData)
        return;
    m_bSelected = true;
    m_nSelectHandle = requester.m_nHandle;
    m_nSelectStamp = s_nMagicNum;
    if (m_bStencilTarget)
        return;
    int16_t const nWidth = m_pData->m_nWidth, nHeight = m_pData->m_nHeight;

    // The two save areas at the used end of the stencil area; a selection
    // that would pass its end is refused.
    uint32_t const nArea = AreaBytes(nWidth, nHeight);
    uint32_t& nOffset = eRenderTargetData::s_nOffset;
    if (!eVideoPlatform::s_pStencil || nOffset > eVideoPlatform::s_nStencilSize ||
        2 * nArea > eVideoPlatform::s_nStencilSize - nOffset)
        return;
    auto* const pColor = static_cast<uint8_t*>(eVideoPlatform::s_pStencil) + nOffset;
    m_pData->m_pSavedColor = pColor;
    m_pData->m_pSavedDepth = pColor + nArea;
    nOffset += 2 * nArea;
    m_pData->m_bReserved = true;
    DescribeSaveArea(&m_pData->m_savedColorTexture, m_pData->m_pSavedColor, nWidth, nHeight, GX_TF_RGBA8);
    DescribeSaveArea(&m_pData->m_savedDepthTexture, m_pData->m_pSavedDepth, nWidth, nHeight, GX_TF_Z24X8);

    ++eVideoPlatform::s_nRenderTargetActive;
    eVideo::GetViewport(&m_pData->m_savedViewport);
    eVideo::GetScissor(&m_pData->m_savedScissor);
    eViewport const corner(0, 0, nWidth, nHeight);
    eVideo::SetViewport(&corner);

    eColor const clear(nClearColor);
    GXSetCopyClear(GXColor{clear.GetRed(), clear.GetGreen(), clear.GetBlue(), clear.GetAlpha()}, kFarDepth);
    eVideoPlatform::SetCopyFilterNone();
    CornerCopy(nWidth, nHeight, GX_TF_Z24X8, m_pData->m_pSavedDepth, false);
    eVideoPlatform::EnableAlphaWrite(true);
    // A clearing copy clears depth only with depth writes on: the target
    // starts at the far depth whatever the last material left.
    eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
    bool const bDepthWrite = rs.bDepthWrite != 0;
    eVideoPlatform::SetZMode(true, rs.bDepthTest != 0, rs.depthCompare);
    CornerCopy(nWidth, nHeight, GX_TF_RGBA8, m_pData->m_pSavedColor, true);
    eVideoPlatform::SetZMode(bDepthWrite, rs.bDepthTest != 0, rs.depthCompare);
    eVideoPlatform::SetCopyFilterNormal();

    if (pViewport)
        eVideo::SetViewport(pViewport);
}

void eRenderTarget::Unselect()
{
    if (!m_pData)
        return;
    if (m_bStencilTarget || !m_pData->m_bReserved) {
        m_bSelected = false;
        return;
    }
    int16_t const nWidth = m_pData->m_nWidth, nHeight = m_pData->m_nHeight;
    eVideoPlatform::EnableAlphaWrite(true);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, kFarDepth);
    CornerCopy(nWidth, nHeight, GX_TF_RGBA8, m_pData->m_pPixels, false);
    eVideo::InvalidateTextureCache();

    eViewport const corner(0, 0, nWidth, nHeight);
    eVideo::SetViewport(&corner);
    --eVideoPlatform::s_nRenderTargetActive;
    eVideoPlatform::RestoreCopyBuffer(&m_pData->m_savedColorTexture, &m_pData->m_savedDepthTexture);
    eRenderTargetData::s_nOffset -= 2 * AreaBytes(nWidth, nHeight);
    m_pData->m_bReserved = false;
    m_pData->m_pSavedColor = m_pData->m_pSavedDepth = nullptr;

    eVideo::SetViewport(&m_pData->m_savedViewport);
    eVideo::SetScissor(&m_pData->m_savedScissor);
    m_bSelected = false;
}

void eRenderTarget::Flip() { ++s_nMagicNum; }
