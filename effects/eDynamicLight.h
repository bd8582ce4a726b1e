#pragma once
// A movable point light that brightens the world geometry near it. The
// light adds one record without material to the viewing camera's queue;
// when the queue draws that record, the light sets the hardware light 0 as
// a point light at its position and draws the world geometry inside a cube
// about itself a second time, from a private queue, with the template's
// materials as override materials (each geometry takes the first of the
// list that belongs to its material family).
//
// File blocks:
// - eDynamicLightTemplate, version 1: the eDynamicGeomTemplate block
//   (version 2); material count (s32); that many handle records; radius
//   (float). A count of 0 or less reads as an empty list.
// - eDynamicLight, version 1: the eDynamicGeom block (version 1, around the
//   eGeom block of version 1); nothing of the light is stored.
#include "effects/eEffectPass.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicGeomTemplate.h"

class eDynamicLightTemplate : public eDynamicGeomTemplate {
    // Type id 91, parent eDynamicGeomTemplate, created by New.
    C_TYPE(eDynamicLightTemplate)

public:
    // Fade distance 50, no material, radius 1.
    explicit eDynamicLightTemplate(cBase* pOwner);
    // Frees the material list.
    ~eDynamicLightTemplate() override;

    void Write(cFile& file) const override;
    // False, at the end of the block being read, for an outer version other
    // than 1, an inner block that fails or a material count larger than the
    // bytes left.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a dynamic light template: the object part, the
    // fade distance, the material list and the radius.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then every material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // eDynamicLight.
    cType const* GetInstanceType() const override;

    eEffectMaterialList m_materials;
    // Half-size of the light's cube and bounding radius of its instances,
    // world units.
    float m_fRadius = 1.0f;
};

class eDynamicLight : public eDynamicGeom {
    // Type id 90, parent eDynamicGeom, created by New.
    C_TYPE(eDynamicLight)

public:
    explicit eDynamicLight(cBase* pOwner) : eDynamicGeom(pOwner) {}
    ~eDynamicLight() override;

    void Write(cFile& file) const override;
    // False, at the outer block's end, for any version other than 1 in the
    // three nested blocks.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Bin mask 1 and the template's radius as bounding radius (-1 without a
    // template).
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a dynamic light: its eDynamicGeom state.
    void AssignCopy(cBase const* pSource) override;

    // The common effect cull with render flag 0x20 and key flags 0x40; the
    // frustum and the clip flags are not used.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // The light pass: nothing with an empty material list; otherwise light 0
    // at the light's position with radius = bounding radius x scale, white,
    // and the world inside the cube of the template's radius (unscaled)
    // culled with a fog-free copy of the record's camera and the record's
    // opacity into a private queue (mask 0x91), drawn sorted.
    void Draw(eDrawInfo const& info) const override;
    // Brings the world frame up to date when it is flagged; nothing else.
    void Update(cTimeValue step) override;

    // The template as a dynamic light template; null without one.
    eDynamicLightTemplate* GetLightTemplate() const;
};
