#pragma once
// A texture of the current frame: the whole frame buffer copied at half
// size (320 x 228 RGBA8, box-filtered) once a frame, the first time a
// material applies it. The source handle names a render target that only
// carries the frame stamp; the image lives in the frame copy's own memory
// (291,840 bytes from the video pool, shared by all frame-buffer textures
// and released with the last of them), apart from the frame save of the
// stencil pass, so that neither overwrites the other.
//
// File block, version 2 written and read: the virtual texture block, then
// the ignore-alpha flag.
#include "render/eVirtualTexture.h"

#include <cstdint>

class eRenderTarget;

class eFrameBufferTexture : public eVirtualTexture {
    // Type id 313, parent eVirtualTexture.
    C_TYPE(eFrameBufferTexture)

public:
    // The frame copy's size: half the frame buffer's, RGBA8.
    static constexpr int s_nCopyWidth = 320;
    static constexpr int s_nCopyHeight = 228;
    static constexpr uint32_t s_nCopySize = s_nCopyWidth * s_nCopyHeight * 4;

    explicit eFrameBufferTexture(cBase* pOwner);
    // The last frame-buffer texture gives the frame copy's memory back.
    ~eFrameBufferTexture() override;

    void Write(cFile& file) const override;
    // Version 2 only. After a successful read the texture takes its
    // target's size, when the source names one.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // Takes the frame buffer's size (640 x 456), copies the frame unless
    // the target's stamp says this frame's copy is made, and binds the copy;
    // nothing while the target is selected, when the source names none or
    // when the video pool has no room for the copy.
    void Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const override;

    // The render target the source names, or null.
    eRenderTarget* GetTarget() const;
    // The frame copy's memory, taken from the video pool on first use; null
    // when the pool has no room.
    static void* GetCopyMemory();

    // Binds the copy without its alpha.
    bool m_bIgnoreAlpha = true;
};
