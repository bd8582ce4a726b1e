#pragma once
// A filter that draws one full-screen quad with a sprite material into its
// output, through an orthographic camera as wide and high as the output.
//
// File block, version 4 written, versions 1 to 4 read: the filter block,
// the material handle, then the clear flag (from 2), the write-alpha flag
// (from 3) and the clear colour (from 4).
#include "render/eMaterial.h"
#include "render/eTextureFilter.h"

#include <cstdint>

class eSpriteMtl;

class eSpriteFilter : public eTextureFilter {
    // Type id 99, parent eTextureFilter.
    C_TYPE(eSpriteFilter)

public:
    explicit eSpriteFilter(cBase* pOwner) : eTextureFilter(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The filter's references, then the material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The quad, drawn with the material; nothing without a camera, an
    // output or a sprite material.
    void Apply(cHandleT<eTexture> target, eCamera const* pCamera, eWorld const* pWorld) const override;

    // The material the handle names when it is a sprite material (the
    // family whose per-draw set-up the filter calls), else null.
    eSpriteMtl const* GetMaterial() const;

    cHandleT<eMaterial> m_material;
    // Passed to the output's Select (which always clears on this console).
    bool m_bClear = false;
    // 0xAARRGGBB: opaque black.
    uint32_t m_nClearColor = 0xFF000000;
    // Alpha writes while the quad is drawn.
    bool m_bWriteAlpha = false;
};
