/*
 * Copies the frame buffer at half size into one block of memory that the textures of this class
 * share, and binds that block to a texture slot. Apply does the work: it finds the target through
 * the source handle, fetches the shared memory, copies the frame when the target's stamp does not
 * match, then binds. The constructor and destructor count the live textures; the last to go frees
 * the block, and a later Apply allocates it again.
 */
#include "render/eFrameBufferTexture.h"

#include "core/cMemAllocator.h"
#include "core/cMemPool.h"
#include "platform/eVideoPlatform.h"
#include "render/eNestedBlock.h"
#include "render/eRenderTarget.h"
#include "sdk/gx.h"

#include <atomic>

namespace {

constexpr unsigned int kFrameBufferTextureVersion = 2;
// GX takes texture data and copy destinations only on 32-byte boundaries.
constexpr int kCopyAlignment = 32;

// Frame-buffer textures alive, and the copy memory they share.
std::atomic<int> s_nTextures{0};
void* s_pCopyMemory = nullptr;

} // namespace

C_TYPE_DEFINE(eFrameBufferTexture, eVirtualTexture, .m_nTypeId = 313);

eFrameBufferTexture::eFrameBufferTexture(cBase* pOwner) : eVirtualTexture(pOwner) { ++s_nTextures; }

eFrameBufferTexture::~eFrameBufferTexture()
{
    // With two textures alive the first destructor leaves the count at 1 and the memory stays.
    // Clearing the pointer makes GetCopyMemory allocate afresh for a later texture instead of
    // returning freed memory.
    if (--s_nTextures == 0 && s_pCopyMemory) {
        cMemPool::FreeToOwner(s_pCopyMemory);
        s_pCopyMemory = nullptr;
    }
}

void* eFrameBufferTexture::GetCopyMemory()
{
    if (!s_pCopyMemory)
        if (cMemAllocator* pAllocator = eVideoPlatform::GetPool().GetAllocator())
            s_pCopyMemory = pAllocator->Malloc(s_nCopySize, kCopyAlignment, __FILE__, __LINE__);
    return s_pCopyMemory;
}

eRenderTarget* eFrameBufferTexture::GetTarget() const { return dcast<eRenderTarget*>(m_hSource.Get()); }

void eFrameBufferTexture::Write(cFile& file) const
{
    eWriteNestedBlock(file, kFrameBufferTextureVersion, [&](cWriteBlock& block) {
        eVirtualTexture::Write(file);
        block.Write(m_bIgnoreAlpha);
    });
}

bool eFrameBufferTexture::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = eReadNestedBlock(file, kFrameBufferTextureVersion, [&](cReadBlock& block) {
        if (!eVirtualTexture::Read(file, pPool))
            return false;
        block.Read(m_bIgnoreAlpha);
        return true;
    });
    if (!bRead)
        return false;
    // This size lasts until an Apply that gets past its target check stores the frame buffer's
    // size.
    if (eRenderTarget const* pTarget = GetTarget()) {
        m_nWidth = pTarget->m_nWidth;
        m_nHeight = pTarget->m_nHeight;
    }
    return true;
}

void eFrameBufferTexture::AssignCopy(cBase const* pSource)
{
    auto const* pTexture = dcast<eFrameBufferTexture const*>(pSource);
    if (!pTexture)
        return;
    eVirtualTexture::AssignCopy(pTexture);
    m_bIgnoreAlpha = pTexture->m_bIgnoreAlpha;
}

void eFrameBufferTexture::Apply(int nSlot, eCamera const*, eWorld const*) const
{
    eRenderTarget* pTarget = GetTarget();
    if (!pTarget || pTarget->m_bSelected)
        return;
    int nWidth, nHeight;
    eVideoPlatform::GetFrameBufferWidthHeight(nWidth, nHeight);
    // The texture reports the frame's size whatever its file held; Apply is
    // const only towards its callers.
    auto* pSelf = const_cast<eFrameBufferTexture*>(this);
    pSelf->m_nWidth = static_cast<int16_t>(nWidth);
    pSelf->m_nHeight = static_cast<int16_t>(nHeight);
    void* pCopy = GetCopyMemory();
    if (!pCopy)
        return;

    GXTexObj texture;
    // The halved size must fit the fixed block: 640 x 456 gives 320 x 228, which at 4 bytes a
    // texel is exactly s_nCopySize.
    GXInitTexObj(&texture, pCopy, static_cast<uint16_t>(nWidth / 2), static_cast<uint16_t>(nHeight / 2), GX_TF_RGBA8,
                 GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);

    // The stamp pairs this texture's handle with the current number, so another texture on the
    // same target makes its own copy into the same memory.
    if (pTarget->m_nSelectHandle != GetHandle() || pTarget->m_nSelectStamp != eRenderTarget::s_nMagicNum) {
        GXSetTexCopySrc(0, 0, static_cast<uint16_t>(nWidth), static_cast<uint16_t>(nHeight));
        GXSetTexCopyDst(static_cast<uint16_t>(nWidth / 2), static_cast<uint16_t>(nHeight / 2), GX_TF_RGBA8, GX_TRUE);
        // GX_FALSE leaves the frame buffer uncleared, so drawing continues over the same image.
        // The sync holds later drawing back until the copy is done.
        GXCopyTex(pCopy, GX_FALSE);
        GXPixModeSync();
        pTarget->m_nSelectHandle = GetHandle();
        pTarget->m_nSelectStamp = eRenderTarget::s_nMagicNum;
    }
    eVideoPlatform::SetTevStages(nSlot, &texture, !m_bIgnoreAlpha);
}
