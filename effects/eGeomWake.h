#pragma once
// Ribbons laid on the surface below a moving geometry. Each update probes a
// short ray down the geometry's up axis; while it finds the surface and the
// geometry moves smoothly, new particles (each carrying the surface frame at
// its point) are pushed onto the current ribbon, a segment. Older particles
// widen in proportion to the distance moved and fade towards the old end.
// A lost surface or a jump of more than 4.0 ends the segment, which then
// shrinks away by one particle per update while a free segment starts.
//
// Files. eGeomWake stores none of its state: a version-1 block around the
// eDynamicGeom block (version 1, around the eGeom block of version 1).
// eGeomWakeTemplate, version 2 written, 1 and 2 read, big-endian: the
// eDynamicGeomTemplate block (version 2); segment count (s32); the material
// handle; capacity, inserts (s32); width, opaque fraction, texture length
// (floats); version 2: spread rate, probe height, probe length (floats),
// collision mask (u32). A version-1 block keeps what it lacks.
//
// Choices:
//   an instance without a template (made by New, or read) updates nothing;
//   a segment count below 0 keeps no segment; a segment whose particles are
//   fewer than capacity + 1 (a negative capacity, or a size the pool
//   refused) is never extended and draws nothing;
//   inserts are held to 0 to capacity, so a move never reads or writes past
//   a segment's particles;
//   a reset that leaves the current segment beyond the array makes it -1.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicGeomTemplate.h"

#include <cstdint>

class eMaterial;
struct eDrawInfo;

class eGeomWakeTemplate : public eDynamicGeomTemplate {
    // Type id 598, parent eDynamicGeomTemplate, created by New; folder,
    // extension and flags are the parent's.
    C_TYPE(eGeomWakeTemplate)

public:
    // Fade distance 1000 and the defaults below.
    explicit eGeomWakeTemplate(cBase* pOwner);
    ~eGeomWakeTemplate() override;

    void Write(cFile& file) const override;
    // The block above; false, at the block's end, for a version outside 1
    // and 2 or a nested block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part and every field.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then the material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // eGeomWake.
    cType const* GetInstanceType() const override;

    // Ribbons the wake keeps.
    int32_t m_nSegmentCount = 10;
    // A trail material.
    cHandleT<eMaterial> m_material;
    // Particles per segment.
    int32_t m_nCapacity = 20;
    // Particles added per moving update: the new head and inserts - 1
    // between it and the previous head.
    int32_t m_nInserts = 2;
    // Width of a new particle, world units.
    float m_fWidth = 0.25f;
    // Part of a segment's live particles, from the head, drawn unfaded.
    float m_fOpaqueFraction = 0.5f;
    // Surface distance per texture repeat along the ribbon.
    float m_fTextureLength = 0.5f;
    // Width growth: distance moved x spread rate x step in seconds.
    float m_fSpreadRate = 12.0f;
    // Height above the position, on world z, where each probe starts.
    float m_fProbeHeight = 0.1f;
    float m_fProbeLength = 0.2f;
    uint32_t m_nCollisionMask = 0xFFFFFFFFu;
};

// One particle: the surface frame (up row = the surface normal, position
// raised 0.02 along it), the texture coordinate along the ribbon and the
// full width.
struct eGeomWakeParticle {
    mOCS frame{};
    float along = 0.0f;
    float width = 0.0f;
};

// One ribbon: its live count and capacity + 1 particles, newest first.
// Copies copy the particles deeply.
struct eGeomWakeSegment {
    int32_t m_nLiveCount = 0;
    cArray<eGeomWakeParticle> m_particles;
};

class eGeomWake : public eDynamicGeom {
    // Type id 599, parent eDynamicGeom, created by New.
    C_TYPE(eGeomWake)

public:
    explicit eGeomWake(cBase* pOwner);
    // Frees every segment's particles, then the segments.
    ~eGeomWake() override;

    void Write(cFile& file) const override;
    // False, at the outer block's end, for any version other than 1 in the
    // three nested blocks.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Sizes the segments to the segment count and each segment's particles
    // to capacity + 1 (kept content kept, new entries zero), with no
    // particle live; takes the material's bin mask. Without a template the
    // segments are freed.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a wake: the eDynamicGeom part, the current segment,
    // a deep copy of the segments, the last position and the first-update
    // flag.
    void AssignCopy(cBase const* pSource) override;

    // The ribbons' queueing rule.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // One material call, then one strip per segment of at least 2 live
    // particles; only for sub-index 0. The record's opacity is not applied.
    void Draw(eDrawInfo const& info) const override;
    // Probes, extends the current segment and shrinks the others; nothing
    // for a zero step or out of a world.
    void Update(cTimeValue step) override;

    eGeomWakeTemplate* GetWakeTemplate() const;

    // The segment being extended; -1: none.
    int32_t m_nCurrentSegment = -1;
    cArray<eGeomWakeSegment> m_segments;
    // World position at the previous update.
    mVec3 m_lastPosition{0.0f, 0.0f, 0.0f};
    bool m_bFirstUpdate = true;

private:
    // Whether the segment holds the capacity + 1 particles a move writes.
    static bool IsUsable(eGeomWakeSegment const& segment, eGeomWakeTemplate const& t);
    // The probe below point: true with *pFrame the surface frame at the hit,
    // its right row made from the geometry's.
    bool Probe(eGeomWakeTemplate const& t, mVec3 const& point, mOCS* pFrame) const;
};
