#pragma once
// A projected shadow: an image of its caster (the geometry it is attached
// to) projected onto the world geometry along the shadow's forward (Y)
// axis, over a square of half-size h = s x the caster's radius x its scale
// (s = 1 when rendering to texture, else the size factor). Its dynamic
// flags are 0x14: attached, it follows its caster's position but keeps its
// own orientation.
//
// A render-to-texture shadow first renders the caster (and every geometry
// attached below it of exactly the caster's class) with the caster material
// into its render target, orthographically along its own axis; a
// fixed-texture shadow renders nothing. Both then draw the receivers inside
// the projection box with the template's materials as override materials,
// from a private queue, after the projection set-up of the projectors.
//
// File blocks:
// - eShadowTemplate, version 5 (the only one read): the
//   eDynamicGeomTemplate block (version 2); render to texture (u8, any
//   non-zero byte true); render target and caster material (handle
//   records); material count (s32); that many handle records; near, far,
//   size factor (floats). A count of 0 or less reads as an empty list.
// - eShadow, version 1: the eDynamicGeom block (version 1, around the eGeom
//   block of version 1).
//
// Choices: a render target that does not resolve, has no pixels, is smaller
// than 3 x 3 texels (no texel inside the one-texel border) or whose Select
// is refused (no room left to save the frame buffer's corner) skips the
// caster pass; the receivers are still drawn. The caster viewport is sized
// from the pixels' own size.
#include "effects/eEffectPass.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicGeomTemplate.h"

class eRenderTarget;

class eShadowTemplate : public eDynamicGeomTemplate {
    // Type id 87, parent eDynamicGeomTemplate, created by New.
    C_TYPE(eShadowTemplate)

public:
    // Fade distance 20, rendering to texture, no target or materials, near
    // 0.1, far 4, size factor 1.
    explicit eShadowTemplate(cBase* pOwner);
    // Frees the material list.
    ~eShadowTemplate() override;

    void Write(cFile& file) const override;
    // False, at the end of the block being read, for an outer version other
    // than 5, an inner block that fails or a material count larger than the
    // bytes left.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a shadow template: the object part and every field.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then the render target, the caster
    // material and every material of the list.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // eShadow.
    cType const* GetInstanceType() const override;

    bool m_bRenderToTexture = true;
    // The texture the caster image is rendered into.
    cHandleT<eRenderTarget> m_renderTarget;
    // The one material the caster is drawn with into the target.
    cHandleT<eMaterial> m_casterMaterial;
    // The receivers' materials.
    eEffectMaterialList m_materials;
    // Along the forward axis, world units; the far distance is also the
    // bounding radius of the instances.
    float m_fNear = 0.1f;
    float m_fFar = 4.0f;
    // Fixed texture only: the square's half-size in caster radii.
    float m_fSizeFactor = 1.0f;
};

class eShadow : public eDynamicGeom {
    // Type id 86, parent eDynamicGeom, created by New.
    C_TYPE(eShadow)

public:
    // eDynamicGeom's construction with dynamic flags 0x14.
    explicit eShadow(cBase* pOwner);
    ~eShadow() override;

    void Write(cFile& file) const override;
    // False, at the outer block's end, for any version other than 1 in the
    // three nested blocks.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Bin mask 1 and the template's far distance as bounding radius (-1
    // without a template).
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a shadow: its eDynamicGeom state.
    void AssignCopy(cBase const* pSource) override;

    // The common effect cull with render flag 0x08, nothing without a
    // caster, for a hidden caster or for a caster attached to a visible
    // animated model; the record has key flags 0x20 and layer bits 0x600
    // or-ed in.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // The shadow pass: nothing with an empty material list; otherwise the
    // caster pass when rendering to texture, then the receivers (mask 0x82)
    // culled with the record's camera and opacity inside the projection
    // box, drawn sorted.
    void Draw(eDrawInfo const& info) const override;
    // Brings the world frame up to date when it is flagged; nothing else.
    void Update(cTimeValue step) override;

    // The half-size of the projected square for the caster: s x radius x
    // scale.
    float GetHalfSize(eDynamicGeom const& caster) const;

    // The template as a shadow template; null without one.
    eShadowTemplate* GetShadowTemplate() const;

private:
    // Renders the caster into the template's target (steps of the caster
    // pass), then makes the record's camera the video camera again; nothing
    // when the target does not resolve or refuses the selection.
    void RenderCaster(eShadowTemplate const& t, eDynamicGeom const& caster, float h, eCamera const& recordCamera) const;
};
