#pragma once
// A texture that cameras and filters draw into during a frame. The console
// has no off-screen frame buffers, so a selected target borrows the top-left
// corner of the embedded frame buffer; Unselect copies the corner into the
// target's texture and puts the saved corner back. A stencil target stands
// for the stencil image instead.
//
// The pixels and their copies come with the target's platform data; a
// target without it (nothing read its platform block, or its stored size
// is not positive) selects and applies nothing.
//
// The corners saved by Select lie in the stencil area of video set-up
// (eVideoPlatform::s_pStencil, 1,048,576 bytes), taken from its used end
// and given back by Unselect: selections nest last-in first-out. A Select
// whose two save areas would pass the area's end is refused: it marks the
// target selected, but saves, clears and redirects nothing, and the
// matching Unselect only clears the mark.
#include "core/cHandle.h"
#include "platform/eColor.h"
#include "render/eTexture.h"
#include "sdk/gx.h"

#include <cstdint>

// The platform data of a render target, from the video pool that its loading
// pool lists.
struct eRenderTargetData {
    // Bytes of the stencil area in use by saved corners.
    static uint32_t s_nOffset;

    // The size the pixels were made for: selections use it, whatever a later
    // copy of texture fields says.
    int16_t m_nWidth = 0;
    int16_t m_nHeight = 0;
    // RGBA8 tiles of the size (whole 4 x 4 tiles, width x height x 4 bytes
    // for multiples of 4) from the video pool "Fifo/FrameBuffers"; null for
    // a stencil target.
    void* m_pPixels = nullptr;
    GXTexObj m_texture{};
    // The corner's colour (RGBA8) and depth (24-bit in 32) while selected.
    void* m_pSavedColor = nullptr;
    GXTexObj m_savedColorTexture{};
    void* m_pSavedDepth = nullptr;
    GXTexObj m_savedDepthTexture{};
    // What Select found, put back by Unselect.
    eViewport m_savedViewport{};
    eViewport m_savedScissor{};
    // Select took the two save areas (Unselect gives them back).
    bool m_bReserved = false;
};

class eRenderTarget : public eTexture {
    // Type id 13, parent eTexture, created by type id.
    C_TYPE(eRenderTarget)

public:
    explicit eRenderTarget(cBase* pOwner);
    ~eRenderTarget() override;

    // The eTexture block, then the extra, stencil and camera-target flags
    // (version 3), then the platform block.
    void Write(cFile& file) const override;
    // Versions 1 to 3 (the stencil flag from 2 on, the camera-target flag
    // from 3 on); another version is skipped and fails, and so does a
    // damaged block or a target left without its platform data.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The platform block after the object's block (version 1 or more, else
    // skipped): the platform data from the loading pool's video pool, the
    // size limited to 256 x 256 unless this is the stencil target, and the
    // pixels, cleared to 0, with their RGBA8 descriptor (the texture's wrap,
    // no mipmaps, linear for filter byte 1, else nearest). A stored width or
    // height of 0 or less gives no platform data. Whether the platform data
    // was made.
    bool PlatformRead(cFile& file, cMemPool* pPool);
    // Releases the pixels and the platform data.
    void PlatformFree();
    // Nothing: the pixels come with PlatformRead.
    void CreateData() {}
    // Visits, after the object's references, the object of the last
    // Select's handle while it is alive.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Without platform data nothing; the stencil target applies the stencil
    // image; any other one stage of its texture with alpha.
    void Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const override;
    // (0, 0, 1, 1).
    void GetFullTexCoords(mVec4* pCoords) const override;

    // Starts drawing into the target for the requesting texture: the
    // corner's depth and colour are saved and the corner cleared to
    // nClearColor (0xAARRGGBB) and the far depth (depth writes on for the
    // clear, whatever the last material left), the viewport set to the
    // corner in frame-buffer pixels; the two flags have no effect on this
    // console; pViewport, when given, is set afterwards.
    void Select(cHandleT<eTexture> requester, bool bFlag1, bool bFlag2, unsigned int nClearColor,
                eViewport const* pViewport);
    // Ends drawing into the target: the corner is copied into the target's
    // pixels, the saved corner drawn back and the viewport and scissor
    // restored.
    void Unselect();
    // A frame has passed: s_nMagicNum + 1.
    static void Flip();

    // A frame stamp, starting at 1 and counting flips.
    static uint32_t s_nMagicNum;

    // Stored with the object; nothing reads it.
    bool m_bExtraFlag = false;
    bool m_bStencilTarget = false;
    // Cameras and viewports that name this target select it before drawing.
    bool m_bCameraTarget = false;
    // Between Select and Unselect.
    bool m_bSelected = false;
    eRenderTargetData* m_pData = nullptr;
    // s_nMagicNum at the last Select.
    uint32_t m_nSelectStamp = 0;
    // The texture handle passed to the last Select.
    uint32_t m_nSelectHandle = 0;
};
