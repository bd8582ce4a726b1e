#pragma once
// A placed, movable box of fluid: dynamic geometry that owns a fluid volume
// whose BSP tree is the box, centred on the geometry's origin, in the
// geometry's own frame; it is never drawn. Rooms and the simulated
// controller find fluid boxes among their geometry by exact type.
//
// Reset builds the fluid volume from the template (eDynamicFluidTemplate)
// when there is none, and refreshes its density and added drag every time;
// the box's BSP is built only while the volume has none, so a later change
// of the template's size reaches only a box that lost its volume (a reset
// without template, or a fresh copy).
//
// File block, version 1: the eDynamicGeom block (version 1) and nothing
// else; the fluid volume is rebuilt by Reset, never stored.
#include "models/eDynamicGeom.h"

class eDynamicFluidTemplate;
class eFluidVolume;

class eDynamicFluid : public eDynamicGeom {
    // Type id 601, parent eDynamicGeom, created by New.
    C_TYPE(eDynamicFluid)

public:
    // No fluid volume until Reset.
    explicit eDynamicFluid(cBase* pOwner);
    // Deletes the fluid volume.
    ~eDynamicFluid() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or an
    // eDynamicGeom block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Bin mask 1. Without a template: radius -1 and no fluid volume. With
    // one: the fluid volume (made in pPool when missing), radius the half
    // diagonal of the box, the template's density and added drag, and the
    // box's BSP when the volume has none.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a fluid box: its eDynamicGeom state, and a fluid
    // volume of the copy's own that copies the source's (none when the
    // source has none), so that neither deletes the other's.
    void AssignCopy(cBase const* pSource) override;

    // Brings the world frame up to date when it is flagged; nothing else.
    void Update(cTimeValue step) override;
    // The fluid is never drawn: both do nothing.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    void Draw(eDrawInfo const& info) const override;

    // The template as a fluid box template; null without one.
    eDynamicFluidTemplate* GetFluidTemplate() const;

    // Owned; null until the box is built.
    eFluidVolume* m_pFluidVolume = nullptr;
};
