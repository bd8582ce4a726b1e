#pragma once
// A texture of the world mirrored in a plane: once a frame the world is
// culled and drawn again from the viewing camera mirrored in the plane,
// into the render target the source handle names, and the target is what
// gets applied. Only geometry whose cull mask has bit 0x08 is drawn into
// reflections.
//
// File block, version 2 written, versions 1 and 2 read: the virtual
// texture block, the plane normal (three floats) and offset, then (version
// 2) the clear colour.
#include "math/mVec3.h"
#include "render/eVirtualTexture.h"

#include <cstdint>

class eRenderTarget;

class eReflectionTexture : public eVirtualTexture {
    // Type id 288, parent eVirtualTexture.
    C_TYPE(eReflectionTexture)

public:
    // Queue cull flags of the mirrored pass.
    static constexpr unsigned short s_nReflectionCullFlags = 0x08;

    explicit eReflectionTexture(cBase* pOwner) : eVirtualTexture(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // Draws the mirrored pass unless the target holds this texture's image
    // of this frame (only with a camera to mirror), then applies the
    // target; nothing while the target is selected or when the source names
    // none.
    void Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const override;

    // The render target the source names, or null.
    eRenderTarget* GetTarget() const;

    // The mirror plane: the points p with normal.p == offset, world units.
    mVec3 m_planeNormal = mVec3(0.0f, 0.0f, 1.0f);
    float m_fPlaneOffset = 0.0f;
    // What the target is cleared to, 0xAARRGGBB.
    uint32_t m_nClearColor = 1;

private:
    void DrawReflection(eRenderTarget* pTarget, eCamera const& viewer, eWorld const* pWorld) const;
};
