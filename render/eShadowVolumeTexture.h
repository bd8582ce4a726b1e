#pragma once
// The stencil image of the frame's shadow-volume pass as a texture: Apply
// ends the pass's counting (when it is open) and binds the counts, the size
// of the frame buffer.
//
// File block, version 1 written and read: the virtual texture block.
#include "render/eVirtualTexture.h"

class eShadowVolumeTexture : public eVirtualTexture {
    // Type id 532, parent eVirtualTexture.
    C_TYPE(eShadowVolumeTexture)

public:
    explicit eShadowVolumeTexture(cBase* pOwner) : eVirtualTexture(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The stencil image for the slot (nothing before a stencil pass this
    // frame); the texture takes the frame buffer's size.
    void Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const override;
    // (0, 0, 1, 1).
    void GetFullTexCoords(mVec4* pCoords) const override;
};
