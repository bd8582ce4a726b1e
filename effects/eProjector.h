#pragma once
// A texture projector: casts the textures of its materials onto the world
// geometry in front of it, along the forward (Y) axis of its frame, through
// a box (orthographic: width along X, height along Z) or a square pyramid
// (perspective: the same full angle both ways), between the near and far
// distances. Its cull adds one record without material; its draw sets up
// the projection in the video layer and draws the geometry inside the
// volume again, from a private queue, with the template's materials as
// override materials.
//
// File blocks:
// - eProjectorTemplate, version 1: the eDynamicGeomTemplate block (version
//   2); material count (s32); that many handle records; orthographic (u8,
//   any non-zero byte true); field of view, width, height, near, far
//   (floats). Width and height come before near and far although they
//   follow them among the fields. A count of 0 or less reads as an empty
//   list.
// - eProjector, version 1: the eDynamicGeom block (version 1, around the
//   eGeom block of version 1).
#include "effects/eEffectPass.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicGeomTemplate.h"

struct mFrustum;

class eProjectorTemplate : public eDynamicGeomTemplate {
    // Type id 89, parent eDynamicGeomTemplate, created by New.
    C_TYPE(eProjectorTemplate)

public:
    // Fade distance 20, no material, perspective of 45 degrees from 0.1 to
    // 4, a 1 x 1 orthographic size.
    explicit eProjectorTemplate(cBase* pOwner);
    // Frees the material list.
    ~eProjectorTemplate() override;

    void Write(cFile& file) const override;
    // False, at the end of the block being read, for an outer version other
    // than 1, an inner block that fails or a material count larger than the
    // bytes left.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be a projector template: the object part and every
    // field.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then every material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // eProjector.
    cType const* GetInstanceType() const override;

    // The volume in the projector's own frame: SetOrtho(near, far, -w/2,
    // w/2, h/2, -h/2) or SetFOV(fov, fov, near, far).
    void MakeFrustum(mFrustum* pFrustum) const;

    eEffectMaterialList m_materials;
    bool m_bOrthographic = false;
    // Full opening angle of a perspective projector, degrees.
    float m_fFieldOfView = 45.0f;
    // Along the forward axis, world units; the far distance is also the
    // bounding radius of the instances.
    float m_fNear = 0.1f;
    float m_fFar = 4.0f;
    // Extents of an orthographic projection along X and Z.
    float m_fWidth = 1.0f;
    float m_fHeight = 1.0f;
};

class eProjector : public eDynamicGeom {
    // Type id 88, parent eDynamicGeom, created by New.
    C_TYPE(eProjector)

public:
    explicit eProjector(cBase* pOwner) : eDynamicGeom(pOwner) {}
    ~eProjector() override;

    void Write(cFile& file) const override;
    // False, at the outer block's end, for any version other than 1 in the
    // three nested blocks.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Bin mask 1 and the template's far distance as bounding radius (-1
    // without a template).
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a projector: its eDynamicGeom state.
    void AssignCopy(cBase const* pSource) override;

    // The common effect cull with render flag 0x10 and key flags 0x40.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // The projection pass: nothing with an empty material list; otherwise
    // the projection set-up, then the world inside the volume culled with
    // the record's own camera and the projector's own opacity into a
    // private queue (mask 0x84), drawn sorted.
    void Draw(eDrawInfo const& info) const override;
    // Brings the world frame up to date when it is flagged; nothing else.
    void Update(cTimeValue step) override;

    // The template as a projector template; null without one.
    eProjectorTemplate* GetProjectorTemplate() const;
};
