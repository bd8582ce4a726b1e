/*
 * Offers the emulated stencil's image as a texture whose size follows the frame buffer. Apply does
 * the work through the video layer; reading, writing and copying add only a block and a type check
 * around the virtual texture's own.
 */
#include "render/eShadowVolumeTexture.h"

#include "platform/eVideoPlatform.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kShadowVolumeTextureVersion = 1;
} // namespace

C_TYPE_DEFINE(eShadowVolumeTexture, eVirtualTexture, .m_nTypeId = 532);

void eShadowVolumeTexture::Write(cFile& file) const
{
    eWriteNestedBlock(file, kShadowVolumeTextureVersion, [&](cWriteBlock&) { eVirtualTexture::Write(file); });
}

bool eShadowVolumeTexture::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kShadowVolumeTextureVersion,
                            [&](cReadBlock&) { return eVirtualTexture::Read(file, pPool); });
}

void eShadowVolumeTexture::AssignCopy(cBase const* pSource)
{
    if (auto const* pTexture = dcast<eShadowVolumeTexture const*>(pSource))
        eVirtualTexture::AssignCopy(pTexture);
}

void eShadowVolumeTexture::Apply(int nSlot, eCamera const*, eWorld const*) const
{
    eVideoPlatform::ApplyStencilTexture(nSlot);
    int nWidth, nHeight;
    eVideoPlatform::GetFrameBufferWidthHeight(nWidth, nHeight);
    // The texture reports the frame's size; Apply is const only towards its
    // callers.
    auto* pSelf = const_cast<eShadowVolumeTexture*>(this);
    // Set again at each Apply, so a changed frame buffer size is picked up then. Until the first
    // Apply the fields hold whatever construction, Read or AssignCopy left in them.
    pSelf->m_nWidth = static_cast<int16_t>(nWidth);
    pSelf->m_nHeight = static_cast<int16_t>(nHeight);
}

void eShadowVolumeTexture::GetFullTexCoords(mVec4* pCoords) const { eVirtualTexture::GetFullTexCoords(pCoords); }
