#pragma once
// A filter that draws an animated water plane around the viewing camera
// into its output: a disc of 16 spokes by 41 rings (rings crowding towards
// the centre, the last at the camera's far distance), its texture
// coordinates the screen positions of its points rippled by the engine
// time, its vertex red the Fresnel term of the angle it is seen at. It is
// drawn twice: with the first material unblended, then with the second
// blended.
//
// The materials must be of a family whose per-draw set-up takes (camera,
// frame, scale, opacity): trail, particle or projected dynamic materials.
// Any other counts as missing.
//
// File block, version 4 written, versions 1 to 4 read: the filter block,
// both material handles, then the Fresnel exponent (from 2), bias (from 3)
// and offset (from 4).
#include "render/eMaterial.h"
#include "render/eTextureFilter.h"

class eWaterFilter : public eTextureFilter {
    // Type id 585, parent eTextureFilter.
    C_TYPE(eWaterFilter)

public:
    static constexpr int s_nSpokes = 16;
    static constexpr int s_nRings = 41;
    static constexpr int s_nQuads = s_nSpokes * (s_nRings - 1);

    explicit eWaterFilter(cBase* pOwner) : eTextureFilter(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The filter's references, then both materials.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The two passes; nothing without a camera, an output or both
    // materials. Without room for the quads nothing is drawn, and the
    // camera, fog and queue state are still put back.
    void Apply(cHandleT<eTexture> target, eCamera const* pCamera, eWorld const* pWorld) const override;

    // The vertex colour word for a unit sight direction's z (0 edge-on, -1
    // straight down): red = 255 x clamp(max(0, bias - z)^exponent - offset,
    // 0, 1), truncated; green, blue and alpha 255 (0xRRGGBBAA).
    uint32_t GetFresnelColor(float fSightZ) const;

    cHandleT<eMaterial> m_material1;
    cHandleT<eMaterial> m_material2;
    float m_fFresnelExponent = 1.0f;
    float m_fFresnelBias = 0.0f;
    float m_fFresnelOffset = 0.0f;
};
