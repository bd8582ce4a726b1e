#pragma once
// A texture that cameras and filters draw into during a frame. The console
// has no off-screen frame buffers, so a selected target borrows the top-left
// corner of the embedded frame buffer; Unselect copies the corner into the
// target's texture and puts the saved corner back. A stencil target stands
// for the stencil image instead.
//
// The pixels and their copies come with the target's platform data; a
// target without it (nothing read its platform block) selects nothing.
#include "core/cHandle.h"
#include "render/eTexture.h"

#include <cstdint>

struct eRenderTargetData;
struct eViewport;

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
    // from 3 on); another version is skipped and fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // Steps over the platform block that follows the object's block. The
    // target's pixels come with the render-target pixel work; until then a
    // target has no platform data.
    void PlatformRead(cFile& file, cMemPool* pPool);
    // One stage with the target's texture; nothing without platform data.
    void Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const override;
    void GetFullTexCoords(mVec4* pCoords) const override;

    // Starts drawing into the target for the requesting texture, clearing
    // it to nClearColor (0xAARRGGBB); the two flags have no effect on this
    // console; pViewport, when given, is set afterwards.
    void Select(cHandleT<eTexture> requester, bool bFlag1, bool bFlag2, unsigned int nClearColor,
                eViewport const* pViewport);
    // Ends drawing into the target.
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
