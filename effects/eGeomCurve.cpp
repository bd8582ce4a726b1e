/*
 * Turns four spline control points into a camera-facing triangle strip, in two stages that share
 * the instance's fields. Update rebuilds the control points from the geometry's own frame and the
 * end frame, moves the wander offsets, lets FindEndPoint look for a cut and refreshes the bounding
 * radius. Draw is const and works from what the last Update stored: it samples the spline again,
 * with its own step count and jitter, and writes pairs of vertices. The owner therefore sets the
 * end frame, target flag and collision inputs before Update and reads the hit results after it.
 */
#include "effects/eGeomCurve.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "effects/eStripEffect.h"
#include "math/mBSpline.h"
#include "math/mIRand.h"
#include "physics/dynamics/eRayCast.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "world/eSurface.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr unsigned int kTemplateVersion = 3;
// The first version with the texture length.
constexpr unsigned int kTextureLengthVersion = 2;
// The first version with the taper.
constexpr unsigned int kTaperVersion = 3;
// Spline segments over the four control points: 0 to 4.
constexpr int kSegments = 5;

mVec3 Spline(int nSegment, float t, mVec3 const* pPoints)
{
    mVec3 out;
    mBSpline::Interpolate(nSegment, t, pPoints, 4, sizeof(mVec3), &out);
    return out;
}

// Three draws of amplitude x mIRandTol(), the first to z, then y, then x.
mVec3 DrawZYX(float fAmplitude)
{
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order, and the random sequence would depend on the compiler.
    mVec3 v;
    v.z = fAmplitude * mIRandTol();
    v.y = fAmplitude * mIRandTol();
    v.x = fAmplitude * mIRandTol();
    return v;
}

mVec3 Plus(mVec3 const& a, mVec3 const& b)
{
    mVec3 r;
    r.AddScaled(a, b, 1.0f);
    return r;
}

// unit(b - a), zero for coincident points; *pLength gets |b - a|.
mVec3 Direction(mVec3 const& a, mVec3 const& b, float* pLength = nullptr)
{
    mVec3 d;
    d.Sub(b, a);
    float const fLength = d.Normalize();
    if (pLength)
        *pLength = fLength;
    return d;
}

// The ribbon's side at p going along d for a camera at eye: view x d, left
// unnormalised so that the ribbon narrows where it turns to the camera.
mVec3 Side(mVec3 const& p, mVec3 const& d, mVec3 const& eye)
{
    // The cross product of two unit vectors has the sine of their angle as its length: a stretch
    // seen square on keeps its full width, one at 30 degrees to the view gets half of it.
    mVec3 const view = Direction(eye, p);
    mVec3 side;
    side.Cross(view, d);
    return side;
}

void AddPair(eDynamicVertChunk& chunk, mVec3 const& p, mVec3 const& side, float fHalfWidth, uint8_t nAlpha, float u)
{
    mVec3 a, b;
    a.AddScaled(p, side, -fHalfWidth);
    b.AddScaled(p, side, fHalfWidth);
    eStripAddVertex(chunk, a, nAlpha, u, 0.0f);
    eStripAddVertex(chunk, b, nAlpha, u, 1.0f);
}

} // namespace

C_TYPE_DEFINE(eGeomCurveTemplate, eDynamicGeomTemplate, .m_nTypeId = 467);
C_TYPE_DEFINE(eGeomCurve, eDynamicGeom, .m_nTypeId = 468);

// ---------------------------------------------------------------------------
// eGeomCurveTemplate

eGeomCurveTemplate::eGeomCurveTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) { m_fFadeDistance = 1000.0f; }

eGeomCurveTemplate::~eGeomCurveTemplate() = default;

void eGeomCurveTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kTemplateVersion);
    eDynamicGeomTemplate::Write(file);
    m_material.Write(block);
    block.Write(static_cast<int>(m_nSubdivisions));
    block.Write(m_fWidth);
    block.Write(m_bTileByLength);
    block.Write(m_fStartTangent);
    block.Write(m_fEndTangent);
    block.Write(m_fJitter);
    block.Write(m_fWanderAmplitude);
    block.Write(static_cast<int>(m_nWanderPeriod));
    // Placed after the wander period and not beside the tiling flag, because blocks before version
    // 2 stop there; Read depends on this order.
    block.Write(m_fTextureLength);
    block.Write(m_bTaper);
    block.Write(m_fTaperPercent);
    block.Write(static_cast<unsigned int>(m_nNarrowEnd));
    block.End();
}

bool eGeomCurveTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    if (!eStripReadTemplateHead(block, file, pPool, *this, kTemplateVersion))
        return false;
    unsigned int const nVersion = block.GetVersion();
    m_material = cHandleT<eMaterial>();
    m_material.Read(block, pPool);
    int nValue = 0;
    block.Read(nValue);
    m_nSubdivisions = nValue;
    block.Read(m_fWidth);
    m_bTileByLength = eStripReadBool(block);
    block.Read(m_fStartTangent);
    block.Read(m_fEndTangent);
    block.Read(m_fJitter);
    block.Read(m_fWanderAmplitude);
    block.Read(nValue);
    m_nWanderPeriod = nValue;
    // A version-1 tiling block with 10 subdivisions gets a texture length of 10. The fallback uses
    // two fields read above, so it cannot move ahead of them.
    if (nVersion >= kTextureLengthVersion)
        block.Read(m_fTextureLength);
    else if (m_bTileByLength)
        m_fTextureLength = static_cast<float>(m_nSubdivisions);
    if (nVersion >= kTaperVersion) {
        m_bTaper = eStripReadBool(block);
        block.Read(m_fTaperPercent);
        unsigned int nEnd = 0;
        block.Read(nEnd);
        m_nNarrowEnd = nEnd;
    }
    block.Skip();
    return true;
}

// Fields are copied by hand, so a new one must be added here as well as in Write and Read.
void eGeomCurveTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eGeomCurveTemplate const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeomTemplate::operator=(*pFrom);
    m_material = pFrom->m_material;
    m_nSubdivisions = pFrom->m_nSubdivisions;
    m_fWidth = pFrom->m_fWidth;
    m_bTileByLength = pFrom->m_bTileByLength;
    m_fTextureLength = pFrom->m_fTextureLength;
    m_fStartTangent = pFrom->m_fStartTangent;
    m_fEndTangent = pFrom->m_fEndTangent;
    m_fJitter = pFrom->m_fJitter;
    m_fWanderAmplitude = pFrom->m_fWanderAmplitude;
    m_nWanderPeriod = pFrom->m_nWanderPeriod;
    m_bTaper = pFrom->m_bTaper;
    m_fTaperPercent = pFrom->m_fTaperPercent;
    m_nNarrowEnd = pFrom->m_nNarrowEnd;
}

void eGeomCurveTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    eDynamicGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_material.Get(), pVisitor, pData, nFlags);
}

cType const* eGeomCurveTemplate::GetInstanceType() const { return eGeomCurve::Type(); }

// ---------------------------------------------------------------------------
// eGeomCurve

eGeomCurve::eGeomCurve(cBase* pOwner) : eDynamicGeom(pOwner) {}

eGeomCurve::~eGeomCurve() = default;

// The cast checks the type at run time, so a template of another type counts as none. Callers test
// the result for null.
eGeomCurveTemplate* eGeomCurve::GetCurveTemplate() const
{
    return dcast<eGeomCurveTemplate*>(static_cast<cBase*>(m_pTemplate));
}

void eGeomCurve::Write(cFile& file) const { eStripWriteInstance(file, *this); }

bool eGeomCurve::Read(cFile& file, cMemPool* pPool) { return eStripReadInstance(file, pPool, *this); }

void eGeomCurve::Reset(cMemPool*, bool)
{
    if (eGeomCurveTemplate const* pTemplate = GetCurveTemplate())
        eStripSetBinMask(*this, &pTemplate->m_material);
}

void eGeomCurve::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eGeomCurve const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeom::operator=(*pFrom);
    m_endFrame = pFrom->m_endFrame;
    std::copy(pFrom->m_controlPoints, pFrom->m_controlPoints + 4, m_controlPoints);
    m_nWanderClock = pFrom->m_nWanderClock;
    std::copy(pFrom->m_wanderOffsets, pFrom->m_wanderOffsets + 2, m_wanderOffsets);
    std::copy(pFrom->m_wanderSteps, pFrom->m_wanderSteps + 2, m_wanderSteps);
    m_bCollide = pFrom->m_bCollide;
    m_nRaySteps = pFrom->m_nRaySteps;
    m_bHit = pFrom->m_bHit;
    m_hitFrame = pFrom->m_hitFrame;
    // A plain pointer, like those in the ignore list: after the copy both curves refer to the same
    // geometries and own none of them.
    m_pHitGeom = pFrom->m_pHitGeom;
    m_hitSurface = pFrom->m_hitSurface;
    m_bTarget = pFrom->m_bTarget;
    m_bDrawable = pFrom->m_bDrawable;
    m_nCollisionMask = pFrom->m_nCollisionMask;
    m_nIgnoreCount = pFrom->m_nIgnoreCount;
    std::copy(pFrom->m_ignoreList, pFrom->m_ignoreList + kMaxIgnores, m_ignoreList);
}

void eGeomCurve::Update(cTimeValue step)
{
    eGeomCurveTemplate const* pTemplate = GetCurveTemplate();
    if (!pTemplate)
        return;
    eGeomCurveTemplate const& t = *pTemplate;
    // m_localToWorld is read directly below, so it has to be current before the control points are
    // built from it.
    eStripBringUpToDate(*this);

    mOCS const& frame = m_localToWorld;
    m_controlPoints[0] = frame.position;
    m_controlPoints[1].AddScaled(frame.position, frame.forward, t.m_fStartTangent);
    m_controlPoints[3] = m_endFrame.position;
    m_controlPoints[2].AddScaled(m_endFrame.position, m_endFrame.forward, t.m_fEndTangent);

    int const nStep = static_cast<int>(step);
    // Summed in 64 bits and held to the 32-bit range, because with a period of 0 nothing resets
    // the clock and it would overflow in the end.
    m_nWanderClock = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_nWanderClock} + nStep, INT32_MIN, INT32_MAX));
    // The clock must pass the period, not just reach it. With a period of 100 and steps of 30 it
    // reads 30, 60, 90 and then 120, so the fourth update draws new targets.
    if (t.m_nWanderPeriod > 0 && m_nWanderClock > t.m_nWanderPeriod) {
        m_nWanderClock = 0;
        float const fFraction = static_cast<float>(nStep) / static_cast<float>(t.m_nWanderPeriod);
        // A braced list is evaluated from left to right, which keeps the first target's three
        // draws ahead of the second's.
        mVec3 const targets[2] = {DrawZYX(t.m_fWanderAmplitude), DrawZYX(t.m_fWanderAmplitude)};
        for (int i = 0; i < 2; ++i) {
            // The step is a share of the way from the present offset to the target, so the points
            // do not jump: 30 ticks of a period of 100 give 0.3 of it per update.
            m_wanderSteps[i].Sub(targets[i], m_wanderOffsets[i]);
            m_wanderSteps[i].Scale(fFraction);
        }
    }
    for (int i = 0; i < 2; ++i)
        m_wanderOffsets[i].AddScaled(m_wanderSteps[i], 1.0f);

    // The box holds the control points without the wander offsets.
    eStripBounds bounds;
    for (mVec3 const& p : m_controlPoints)
        bounds.Extend(p);
    bounds.Grow(t.m_fWidth);

    // Needs the offsets as moved above, since it traces the wandered curve. A cut leaves the box
    // alone: the radius is that of the whole curve.
    FindEndPoint();

    // A shrinking curve keeps its larger radius: only growth past the
    // scaled radius, or no extent at all, replaces it.
    float const r = bounds.Radius(frame.position);
    // With a stored radius of 10 and a scale of 2, a new radius of 15 changes nothing and 25 is
    // stored. The last test keeps an unchanged radius from raising the update flag again.
    if ((r > m_fRadius * m_fScale || r < 0.0f) && r != m_fRadius) {
        m_fRadius = r;
        SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
    }
    if (m_bTarget)
        m_bDrawable = true;
}

// Walks the spline from its start as a chain of chords and casts a ray along each until one hits.
// The cut is thus the first contact along the curve, to the accuracy of the chords.
void eGeomCurve::FindEndPoint()
{
    if (!m_bCollide) {
        // Only the flag is cleared; the hit frame, geometry and surface keep their old values, so
        // a reader must test m_bHit first.
        m_bHit = false;
        return;
    }
    // The same wandered points that Draw starts from, so that the rays follow the uncut curve,
    // jitter apart.
    mVec3 q[4] = {m_controlPoints[0], Plus(m_controlPoints[1], m_wanderOffsets[0]),
                  Plus(m_controlPoints[2], m_wanderOffsets[1]), m_controlPoints[3]};
    mVec3 previous = Spline(0, 0.0f, q);
    m_bHit = false;
    // In float, so that 0 or fewer steps cast no ray instead of dividing
    // by zero.
    float const fStep = 1.0f / static_cast<float>(m_nRaySteps);
    eRayCast cast;
    cast.m_nCollisionMask = m_nCollisionMask;
    // The owner writes the count; the clamp keeps the loop within the four entries of the list.
    int const nIgnores = std::clamp(m_nIgnoreCount, 0, kMaxIgnores);
    for (int i = 0; i < nIgnores; ++i)
        cast.AddIgnoreGeom(m_ignoreList[i]);
    cast.m_bSkipMarkedSurfaces = true;
    cast.m_bStopAtFirstHit = false;
    for (int nSegment = 0; nSegment < kSegments; ++nSegment) {
        // Starts one step in, because the previous chord already ended where this segment begins.
        // With 2 ray steps t is 0.5 and then 1, which makes up to 10 rays for the five segments.
        float t = fStep;
        for (int j = 1; j <= m_nRaySteps; ++j) {
            mVec3 const current = Spline(nSegment, t, q);
            float fLength = 0.0f;
            mVec3 const dir = Direction(previous, current, &fLength);
            if (eStripCastRay(cast, *this, previous, dir, fLength)) {
                m_bHit = true;
                m_hitFrame.SetDir(cast.m_hit.m_normal);
                m_hitFrame.position = cast.m_hit.m_point;
                m_pHitGeom = cast.m_hit.m_pGeom;
                m_hitSurface = cast.m_hit.m_surface;
                return;
            }
            previous = current;
            t += fStep;
        }
    }
}

void eGeomCurve::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                      int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    eGeomCurveTemplate const* pTemplate = GetCurveTemplate();
    eStripCull(*this, pTemplate ? &pTemplate->m_material : nullptr, m_fOpacityScale != 0.0f && m_bDrawable, nCullId,
               camera, pBins, nNumOverrides, pOverrides, fOpacity);
}

void eGeomCurve::Draw(eDrawInfo const& info) const
{
    eGeomCurveTemplate const* pTemplate = GetCurveTemplate();
    if (!pTemplate || !info.m_pCamera)
        return;
    eGeomCurveTemplate const& t = *pTemplate;
    GetLocalToWorld();

    int const nSubdivisions = std::clamp(t.m_nSubdivisions, 1, kMaxSubdivisions);
    float const fStep = 1.0f / static_cast<float>(nSubdivisions);
    float const hw = 0.5f * t.m_fWidth;
    mVec3 const& eye = info.m_pCamera->m_cameraToWorld.position;
    uint8_t const nAlpha = eStripAlpha(info.m_fOpacity);

    mVec3 q[4] = {m_controlPoints[0], Plus(m_controlPoints[1], m_wanderOffsets[0]),
                  Plus(m_controlPoints[2], m_wanderOffsets[1]), m_controlPoints[3]};
    // The spline is bent to the hit point rather than chopped off there: P0 and P1 stay while P2
    // and P3 are replaced, so its shape can differ from the one the rays followed.
    if (m_bCollide && m_bHit) {
        // The cut curve ends at the hit point and arrives along the normal.
        q[2].AddScaled(m_hitFrame.position, m_hitFrame.forward, t.m_fEndTangent);
        // P2 was rebuilt from the hit frame, without its wander, so the offset is added again.
        q[2].AddScaled(m_wanderOffsets[1], 1.0f);
        q[3] = m_hitFrame.position;
    }

    mVec3 points[kMaxPoints];
    int nCount = 0;
    points[nCount++] = Spline(0, 0.0f, q);
    for (int nSegment = 0; nSegment < kSegments; ++nSegment) {
        float tt = fStep;
        for (int j = 1; j <= nSubdivisions; ++j) {
            mVec3 p = Spline(nSegment, tt, q);
            p.AddScaled(DrawZYX(t.m_fJitter), 1.0f);
            points[nCount++] = p;
            tt += fStep;
        }
    }

    float fLength = 0.0f;
    for (int k = 0; k + 1 < nCount; ++k)
        fLength += points[k].Distance(points[k + 1]);
    // Texture coordinate per world unit. For a length of 8 and a texture length of 2, tiling gives
    // 0.5 and u ends at 4; without tiling it is 0.25 and u ends at 2.
    float fUScale = 0.0f;
    if (fLength != 0.0f)
        fUScale = t.m_bTileByLength ? (fLength / t.m_fTextureLength) / fLength : t.m_fTextureLength / fLength;

    float fStartHalf = hw, fEndHalf = hw;
    if (t.m_bTaper) {
        float const fFraction = t.m_fTaperPercent / 100.0f;
        if (t.m_nNarrowEnd == 0)
            fStartHalf = hw * fFraction;
        else
            fEndHalf = hw * fFraction;
    }

    eDynamicVertChunk chunk;
    if (!eStripBegin(chunk, 2 * int64_t{nCount}))
        return;
    // Point 0 has no stretch leading to it, so it takes the direction of the one leaving it; the
    // later points use the one arriving.
    AddPair(chunk, points[0], Side(points[0], Direction(points[0], points[1]), eye), fStartHalf, nAlpha, 0.0f);
    float u = 0.0f, fAlong = 0.0f;
    for (int k = 0; k + 1 < nCount; ++k) {
        float s = 0.0f;
        mVec3 const d = Direction(points[k], points[k + 1], &s);
        u += s * fUScale;
        if (fLength != 0.0f)
            fAlong += s / fLength;
        // fAlong is the share of the length covered, so the taper follows distance and not the
        // point count: between half widths of 0.05 and 0.125, halfway along gives 0.0875.
        float const fHalf = fStartHalf + fAlong * (fEndHalf - fStartHalf);
        AddPair(chunk, points[k + 1], Side(points[k + 1], d, eye), fHalf, nAlpha, u);
    }
    chunk.End(nullptr);
    if (eStripApplyMaterial(info, m_fScale))
        chunk.Draw();
}
