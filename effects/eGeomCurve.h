#pragma once
// A camera-facing ribbon along a cubic B-spline from the geometry's own
// position to a target frame (the end frame), optionally cut where the
// spline first meets collision geometry. The two inner control points may
// wander to random targets over time, and every drawn point after the first
// may jitter from frame to frame.
//
// The curve finds no target itself: its owner writes the end frame and sets
// the target flag each frame, sets the collision settings, and reads the hit
// results of the last update. Nothing is drawn until an update has run with
// the target flag set (the drawable flag).
//
// Random numbers come from the shared source in a fixed order: six draws on
// each wander redraw (z, y, x of the first target, then of the second), and
// three per drawn point after point 0 on every draw, jitter 0 included.
//
// Files. eGeomCurve stores none of its state: a version-1 block around the
// eDynamicGeom block (version 1, around the eGeom block of version 1).
// eGeomCurveTemplate, version 3 written, 1 to 3 read, big-endian, bools one
// byte: the eDynamicGeomTemplate block (version 2); the material handle;
// subdivisions (s32); width (float); tile by length (bool); start tangent,
// end tangent, jitter, wander amplitude (floats); wander period (s32,
// ticks); version 2 on: texture length (float); version 3 on: taper (bool),
// taper percent (float), narrow end (u32). A version-1 block with tiling
// takes the subdivisions as its texture length; older blocks keep what they
// lack.
//
// Choices:
//   an instance without a template (made by New, or read) updates nothing;
//   subdivisions are held to 1 to 409 when drawn, so the points never pass
//   the 2,048-point scratch array and the first pair always has a direction;
//   a drawn length of 0 gives texture coordinate 0 along the whole strip.
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicGeomTemplate.h"

#include <cstdint>

class eMaterial;
class eSurface;
struct eDrawInfo;

class eGeomCurveTemplate : public eDynamicGeomTemplate {
    // Type id 467, parent eDynamicGeomTemplate, created by New; folder,
    // extension and flags are the parent's.
    C_TYPE(eGeomCurveTemplate)

public:
    // Fade distance 1000 and the defaults below.
    explicit eGeomCurveTemplate(cBase* pOwner);
    ~eGeomCurveTemplate() override;

    void Write(cFile& file) const override;
    // The block above; false, at the block's end, for a version outside 1 to
    // 3 or a nested block that fails (nothing after it is read then).
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part and every field.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then the material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // eGeomCurve.
    cType const* GetInstanceType() const override;

    // A trail material.
    cHandleT<eMaterial> m_material;
    // Points drawn per spline segment.
    int32_t m_nSubdivisions = 10;
    // Full width of the ribbon, world units.
    float m_fWidth = 0.25f;
    // One texture repeat per texture length (true), or texture length
    // repeats over the whole curve (false).
    bool m_bTileByLength = true;
    float m_fTextureLength = 1.0f;
    // From the start point to the second control point, along the
    // geometry's forward axis.
    float m_fStartTangent = 1.0f;
    // From the end point to the third control point, along the end frame's
    // forward axis (the hit normal when cut).
    float m_fEndTangent = 1.0f;
    // Per-axis amplitude of each drawn point's random displacement.
    float m_fJitter = 0.0f;
    // Per-axis amplitude of the inner control points' random targets.
    float m_fWanderAmplitude = 0.0f;
    // Ticks over which the inner points move to new targets; 0 or less:
    // no wandering.
    int32_t m_nWanderPeriod = 0;
    bool m_bTaper = false;
    // Width of the narrow end, percent of the full width.
    float m_fTaperPercent = 0.0f;
    // 0: the start is narrow; any other value: the end.
    uint32_t m_nNarrowEnd = 1;
};

class eGeomCurve : public eDynamicGeom {
    // Type id 468, parent eDynamicGeom, created by New.
    C_TYPE(eGeomCurve)

public:
    static constexpr int kMaxIgnores = 4;
    // The scratch array of drawn points.
    static constexpr int kMaxPoints = 2048;
    // The most subdivisions whose points fit it: 1 + 5 x 409 = 2,046.
    static constexpr int kMaxSubdivisions = (kMaxPoints - 1) / 5;

    explicit eGeomCurve(cBase* pOwner);
    ~eGeomCurve() override;

    void Write(cFile& file) const override;
    // False, at the outer block's end, for any version other than 1 in the
    // three nested blocks.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The bin mask of the template's material (0 when it does not resolve);
    // nothing else changes. Nothing without a template.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a curve: the eDynamicGeom part and the whole state.
    void AssignCopy(cBase const* pSource) override;

    // The ribbons' queueing rule, shown only with a non-zero own opacity and
    // the drawable flag set.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // Builds the strip of 2 x (1 + 5 x subdivisions) vertices and draws it
    // with the record's material; nothing when the strip does not fit.
    void Draw(eDrawInfo const& info) const override;
    // Rebuilds the control points, advances the wander, searches for the cut
    // and keeps a radius that only grows (or turns -1).
    void Update(cTimeValue step) override;
    // The collision search: with the collide flag, rays along chords of the
    // spline (ray steps per segment) until the nearest hit of one.
    void FindEndPoint();

    eGeomCurveTemplate* GetCurveTemplate() const;

    // Target frame, written by the owner.
    mOCS m_endFrame = mOCS::Identity();
    // P0..P3, rebuilt by every update.
    mVec3 m_controlPoints[4]{};
    // Ticks since the last wander targets were drawn.
    int32_t m_nWanderClock = 0;
    // Added to P1 and P2.
    mVec3 m_wanderOffsets[2]{};
    // Added to the offsets on each update.
    mVec3 m_wanderSteps[2]{};
    bool m_bCollide = false;
    // Rays per spline segment; 0 or less casts none.
    int32_t m_nRaySteps = 1;
    bool m_bHit = false;
    // Forward row = the hit normal, position = the hit point.
    mOCS m_hitFrame = mOCS::Identity();
    eGeom const* m_pHitGeom = nullptr;
    cHandleT<eSurface> m_hitSurface;
    // The end frame holds a target.
    bool m_bTarget = false;
    // Set by an update while the target flag is set.
    bool m_bDrawable = false;
    uint32_t m_nCollisionMask = 0;
    int32_t m_nIgnoreCount = 0;
    eDynamicGeom const* m_ignoreList[kMaxIgnores] = {};
};
