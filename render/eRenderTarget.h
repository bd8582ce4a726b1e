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
class eViewport;

class eRenderTarget : public eTexture {
    // Type id 13, parent eTexture, created by type id.
    C_TYPE(eRenderTarget)

public:
    explicit eRenderTarget(cBase* pOwner);
    ~eRenderTarget() override;

    void AssignCopy(cBase const* pSource) override;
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
