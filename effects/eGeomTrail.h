#pragma once
// A ribbon along the path the geometry has travelled. Each update with a
// non-zero step records where the geometry is: one point at its position
// (edge mode 0) or two edge points across its up axis (other modes). The
// most recent records, record 0 the newest, are the control points of a
// smoothed strip that fades towards its old end; a resting trail shrinks by
// one record per update once capacity updates have passed since a reset,
// and fades as a whole while it shrinks.
//
// Files. eGeomTrail stores none of its state: a version-1 block around the
// eDynamicGeom block (version 1, around the eGeom block of version 1).
// eGeomTrailTemplate, version 2 written, 1 and 2 read, big-endian, bools one
// byte: the eDynamicGeomTemplate block (version 2); the material handle;
// edge mode, capacity, subdivisions (s32); width, fade fraction (floats);
// texture per point (bool); version 2: fade-in time (s32, ticks). A
// version-1 block takes trunc(capacity / 30 x 600) ticks as its fade-in
// time, the time to fill the trail at 30 records a second.
//
// Choices:
//   an instance without a template (made by New, or read) updates nothing;
//   a trail whose records are fewer than capacity + 1 (a negative capacity,
//   or a size the pool refused at reset, which keeps the old array) records
//   and draws nothing;
//   a reset limits the live count to the new capacity;
//   subdivisions below 1 draw nothing;
//   edge modes other than 0 and 1 are kept as read: two edges are recorded,
//   as in mode 1, and the strip faces the camera from the first edges, as
//   in mode 0.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mVec3.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicGeomTemplate.h"

#include <cstdint>

class eMaterial;
struct eDrawInfo;

class eGeomTrailTemplate : public eDynamicGeomTemplate {
    // Type id 53, parent eDynamicGeomTemplate, created by New; folder,
    // extension and flags are the parent's.
    C_TYPE(eGeomTrailTemplate)

public:
    // Fade distance 1000 and the defaults below.
    explicit eGeomTrailTemplate(cBase* pOwner);
    ~eGeomTrailTemplate() override;

    void Write(cFile& file) const override;
    // The block above; false, at the block's end, for a version outside 1
    // and 2 or a nested block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part and every field.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then the material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // eGeomTrail.
    cType const* GetInstanceType() const override;

    // A trail material.
    cHandleT<eMaterial> m_material;
    // 0: one point per record, drawn facing the camera; 1: two edges along
    // the up axis, drawn as recorded.
    int32_t m_nEdgeMode = 0;
    // Most records kept live.
    int32_t m_nCapacity = 8;
    // Drawn cross-sections per spline segment.
    int32_t m_nSubdivisions = 3;
    // Full width of the ribbon, world units.
    float m_fWidth = 0.25f;
    // Part of the full trail length over which alpha falls to 0.
    float m_fFadeFraction = 0.8f;
    // One texture repeat per record step (true), or one over the capacity.
    bool m_bTexturePerPoint = true;
    // Ticks after a reset over which the whole trail fades in; 0: none.
    int32_t m_nFadeInTime = 0;
};

// One record: the two edge points (the same point in edge mode 0).
struct eGeomTrailParticle {
    mVec3 first{0.0f, 0.0f, 0.0f};
    mVec3 second{0.0f, 0.0f, 0.0f};
};

class eGeomTrail : public eDynamicGeom {
    // Type id 52, parent eDynamicGeom, created by New.
    C_TYPE(eGeomTrail)

public:
    explicit eGeomTrail(cBase* pOwner);
    // Frees the records.
    ~eGeomTrail() override;

    void Write(cFile& file) const override;
    // False, at the outer block's end, for any version other than 1 in the
    // three nested blocks.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Restarts the update counter, the fade-in and the resting delay; sizes
    // the records to capacity + 1 (kept records keep their content, new ones
    // are zero) and takes the material's bin mask. Without a template the
    // records are freed.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a trail: the eDynamicGeom part, the live count, the
    // counters and a deep copy of the records (none, and none live, when the
    // pool refuses them).
    void AssignCopy(cBase const* pSource) override;

    // The ribbons' queueing rule.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // The strip of 2 x S x (n + 1) + 2 vertices through the n live records;
    // nothing below 2 records or when it does not fit.
    void Draw(eDrawInfo const& info) const override;
    // Records the geometry's edges; nothing for a zero step.
    void Update(cTimeValue step) override;

    eGeomTrailTemplate* GetTrailTemplate() const;

    // Records in use; record 0 is the newest.
    int32_t m_nLiveCount = 0;
    // Updates with a non-zero step since the last reset.
    int32_t m_nUpdateCounter = 0;
    // Capacity + 1 records.
    cArray<eGeomTrailParticle> m_records;
    // Ticks since the last reset.
    int32_t m_nElapsed = 0;

private:
    // Whether the records hold the capacity + 1 that updates write.
    bool HasRecords(eGeomTrailTemplate const& t) const;
};
