/*
 * Draws a fading ribbon through the recent positions of a moving geometry. An Update with a
 * non-zero step compares the current edges with record 0: movement shifts the records by one and
 * puts the new edges at index 0, while rest takes records off the old end. Draw runs a spline over
 * the live records and derives alpha and texture coordinate from the counts that Update keeps.
 * Reset sizes the array from the template's capacity, and HasRecords holds back both Update and
 * Draw while the array is too small for it.
 */
#include "effects/eGeomTrail.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "effects/eStripEffect.h"
#include "math/mBSpline.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr unsigned int kTemplateVersion = 2;
// The first version with the fade-in time.
constexpr unsigned int kFadeInVersion = 2;
// A strip's sizes above which its vertex count could not fit anyway.
constexpr int kMaxStripSide = 32768;

// The spline over n records' first (or second) edges at segment and t.
mVec3 Spline(cArray<eGeomTrailParticle> const& records, bool bSecond, int n, int nSegment, float t)
{
    mVec3 out;
    // The edges are read in place: a stride of one whole record leads from one first (or second)
    // edge to the next. Record 0 has to exist.
    eGeomTrailParticle const& r = records[0];
    mBSpline::Interpolate(nSegment, t, bSecond ? &r.second : &r.first, n, sizeof(eGeomTrailParticle), &out);
    return out;
}

mVec3 Unit(mVec3 const& from, mVec3 const& to)
{
    mVec3 d;
    d.Sub(to, from);
    d.Normalize();
    return d;
}

} // namespace

C_TYPE_DEFINE(eGeomTrailTemplate, eDynamicGeomTemplate, .m_nTypeId = 53);
C_TYPE_DEFINE(eGeomTrail, eDynamicGeom, .m_nTypeId = 52);

// ---------------------------------------------------------------------------
// eGeomTrailTemplate

eGeomTrailTemplate::eGeomTrailTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) { m_fFadeDistance = 1000.0f; }

eGeomTrailTemplate::~eGeomTrailTemplate() = default;

void eGeomTrailTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kTemplateVersion);
    eDynamicGeomTemplate::Write(file);
    m_material.Write(block);
    block.Write(static_cast<int>(m_nEdgeMode));
    block.Write(static_cast<int>(m_nCapacity));
    block.Write(static_cast<int>(m_nSubdivisions));
    block.Write(m_fWidth);
    block.Write(m_fFadeFraction);
    block.Write(m_bTexturePerPoint);
    block.Write(static_cast<int>(m_nFadeInTime));
    block.End();
}

bool eGeomTrailTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    if (!eStripReadTemplateHead(block, file, pPool, *this, kTemplateVersion))
        return false;
    unsigned int const nVersion = block.GetVersion();
    m_material = cHandleT<eMaterial>();
    m_material.Read(block, pPool);
    int32_t* const pInts[] = {&m_nEdgeMode, &m_nCapacity, &m_nSubdivisions};
    for (int32_t* pInt : pInts) {
        int nValue = 0;
        block.Read(nValue);
        *pInt = nValue;
    }
    block.Read(m_fWidth);
    block.Read(m_fFadeFraction);
    m_bTexturePerPoint = eStripReadBool(block);
    if (nVersion >= kFadeInVersion) {
        int nValue = 0;
        block.Read(nValue);
        m_nFadeInTime = nValue;
    } else {
        // Computed in float, as the files were made: capacity 8 gives 160.
        m_nFadeInTime = cTruncSat<int32_t>(static_cast<float>(m_nCapacity) / 30.0f * 600.0f);
    }
    block.Skip();
    return true;
}

void eGeomTrailTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eGeomTrailTemplate const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeomTemplate::operator=(*pFrom);
    m_material = pFrom->m_material;
    m_nEdgeMode = pFrom->m_nEdgeMode;
    // Existing trails keep their arrays; if the capacity outgrows one, HasRecords keeps that trail
    // idle until its Reset.
    m_nCapacity = pFrom->m_nCapacity;
    m_nSubdivisions = pFrom->m_nSubdivisions;
    m_fWidth = pFrom->m_fWidth;
    m_fFadeFraction = pFrom->m_fFadeFraction;
    m_bTexturePerPoint = pFrom->m_bTexturePerPoint;
    m_nFadeInTime = pFrom->m_nFadeInTime;
}

void eGeomTrailTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    eDynamicGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_material.Get(), pVisitor, pData, nFlags);
}

cType const* eGeomTrailTemplate::GetInstanceType() const { return eGeomTrail::Type(); }

// ---------------------------------------------------------------------------
// eGeomTrail

eGeomTrail::eGeomTrail(cBase* pOwner) : eDynamicGeom(pOwner) {}

eGeomTrail::~eGeomTrail() { m_records.RemoveAll(); }

eGeomTrailTemplate* eGeomTrail::GetTrailTemplate() const
{
    return dcast<eGeomTrailTemplate*>(static_cast<cBase*>(m_pTemplate));
}

bool eGeomTrail::HasRecords(eGeomTrailTemplate const& t) const
{
    // Capacity 8 needs 9 records, since a shift writes index 8. The sum is in 64 bits so that the
    // largest capacity does not overflow it.
    return t.m_nCapacity >= 0 && int64_t{m_records.GetSize()} >= int64_t{t.m_nCapacity} + 1;
}

void eGeomTrail::Write(cFile& file) const { eStripWriteInstance(file, *this); }

bool eGeomTrail::Read(cFile& file, cMemPool* pPool) { return eStripReadInstance(file, pPool, *this); }

void eGeomTrail::Reset(cMemPool*, bool)
{
    m_nUpdateCounter = 0;
    m_nElapsed = 0;
    eGeomTrailTemplate const* pTemplate = GetTrailTemplate();
    if (!pTemplate) {
        m_records.RemoveAll();
        return;
    }
    int64_t const nWanted = int64_t{pTemplate->m_nCapacity} + 1;
    // A size the pool cannot give keeps the old array; HasRecords then
    // keeps updates and draws off it.
    if (nWanted <= cArray<eGeomTrailParticle>::s_nMaxSize)
        m_records.SetSize(static_cast<int>(nWanted), eGeomTrailParticle{});
    m_nLiveCount = std::clamp(m_nLiveCount, 0, std::max(pTemplate->m_nCapacity, 0));
    eStripSetBinMask(*this, &pTemplate->m_material);
}

void eGeomTrail::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eGeomTrail const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeom::operator=(*pFrom);
    m_records = pFrom->m_records;
    // Compared after the copy: if the array did not take the source's size, the count is 0 and the
    // next Update fills the records afresh.
    m_nLiveCount = pFrom->m_records.GetSize() == m_records.GetSize() ? pFrom->m_nLiveCount : 0;
    m_nUpdateCounter = pFrom->m_nUpdateCounter;
    m_nElapsed = pFrom->m_nElapsed;
}

void eGeomTrail::Update(cTimeValue step)
{
    eGeomTrailTemplate const* pTemplate = GetTrailTemplate();
    // A zero step neither adds a record nor shrinks the trail.
    if (step == 0 || !pTemplate || !HasRecords(*pTemplate))
        return;
    eGeomTrailTemplate const& t = *pTemplate;
    int const N = t.m_nCapacity;
    if (m_nUpdateCounter < INT32_MAX)
        ++m_nUpdateCounter;
    m_nElapsed =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_nElapsed} + static_cast<int>(step), INT32_MIN, INT32_MAX));
    eStripBringUpToDate(*this);

    mOCS const& frame = m_localToWorld;
    // In mode 0 both edges are the position itself and Draw supplies the width; otherwise a width
    // of 0.25 puts them 0.125 to either side along the up axis.
    eGeomTrailParticle edges{frame.position, frame.position};
    if (t.m_nEdgeMode != 0) {
        edges.first.AddScaled(frame.position, frame.up, 0.5f * t.m_fWidth);
        edges.second.AddScaled(frame.position, frame.up, -0.5f * t.m_fWidth);
    }

    m_nLiveCount = std::clamp(m_nLiveCount, 0, N);
    // An empty trail fills all records with the present edges, so no stale position can enter the
    // curve. One counts as live and Draw wants two, so nothing shows until the geometry moves.
    if (m_nLiveCount == 0) {
        for (int i = 0; i <= N; ++i)
            m_records[i] = edges;
        m_nLiveCount = 1;
    } else if (eStripAtRest(edges.first, m_records[0].first) && eStripAtRest(edges.second, m_records[0].second)) {
        // At rest: shrink, but not during the first capacity updates after
        // a reset.
        if (m_nUpdateCounter >= N)
            --m_nLiveCount;
    } else {
        // Runs from the old end down, so that each record is copied before it is overwritten: for
        // capacity 3, 2 goes to 3, 1 to 2 and 0 to 1.
        for (int i = N; i > 0; --i)
            m_records[i] = m_records[i - 1];
        m_records[0] = edges;
        if (m_nLiveCount < N)
            ++m_nLiveCount;
    }

    eStripBounds bounds;
    for (int i = 0; i < m_nLiveCount; ++i) {
        bounds.Extend(m_records[i].first);
        bounds.Extend(m_records[i].second);
    }
    if (t.m_nEdgeMode == 0)
        bounds.Grow(t.m_fWidth);
    float const r = bounds.Radius(frame.position);
    if (r != m_fRadius) {
        m_fRadius = r;
        SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
    }
    // A changed radius has just raised the update flag, so the geometry is brought up to date a
    // second time.
    eStripBringUpToDate(*this);
}

void eGeomTrail::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                      int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    eGeomTrailTemplate const* pTemplate = GetTrailTemplate();
    eStripCull(*this, pTemplate ? &pTemplate->m_material : nullptr, true, nCullId, camera, pBins, nNumOverrides,
               pOverrides, fOpacity);
}

void eGeomTrail::Draw(eDrawInfo const& info) const
{
    eGeomTrailTemplate const* pTemplate = GetTrailTemplate();
    if (!pTemplate || !info.m_pCamera || !HasRecords(*pTemplate))
        return;
    eGeomTrailTemplate const& t = *pTemplate;
    int const n = std::clamp(m_nLiveCount, 0, t.m_nCapacity);
    int const S = t.m_nSubdivisions;
    // Two records and one subdivision are the least that keep the divisors made from them above
    // zero.
    if (n < 2 || S < 1 || S > kMaxStripSide || n > kMaxStripSide)
        return;
    float const N = static_cast<float>(t.m_nCapacity);
    float const fn = static_cast<float>(n);
    float const fS = static_cast<float>(S);
    // The age in updates at which fading starts: capacity 20 and fade fraction 0.25 give 15.
    float const F = N * (1.0f - t.m_fFadeFraction);
    float const m = static_cast<float>(std::min(m_nUpdateCounter, t.m_nCapacity));

    float const fRecordStep = t.m_bTexturePerPoint ? 1.0f : 1.0f / N;
    // A short trail begins further into the texture: with capacity 9, nine live records start u at
    // 0.1 and four start it at 0.6.
    float u = t.m_bTexturePerPoint ? 0.0f : 1.0f - fn / (N + 1.0f);
    float const fCrossStep = fRecordStep / fS;

    float fFadeIn = 1.0f;
    if (t.m_nFadeInTime != 0)
        fFadeIn = std::clamp(static_cast<float>(m_nElapsed) / static_cast<float>(t.m_nFadeInTime), 0.0f, 1.0f);
    // For capacity 20, fraction 0.25 and 2 records left after 20 updates, 18 passes 15 by 3 of 5,
    // so alpha drops to 0.4 of its value. With a fraction of 0, F equals N and the test cannot
    // pass, so its division by N - F is not reached.
    float a = fFadeIn;
    // A resting, shrinking trail fades as a whole.
    if (m - fn > F)
        a *= 1.0f - ((m - fn) - F) / (N - F);
    // Position falls from 1 at the head; a full trail of 20 with fraction 0.25 gives a threshold
    // of 0.25. The slope is then -0.2 per record, split over the subdivisions, which takes alpha
    // from 1 to 0 in five records.
    float const fThreshold = (m - F) / fn;
    float const fSlope = t.m_fFadeFraction == 0.0f ? 0.0f : -1.0f / (N * t.m_fFadeFraction) / fS;
    float const fPositionStep = 1.0f / ((fn - 1.0f) * fS);

    eDynamicVertChunk chunk;
    // One opening cross-section and S for each of n + 1 segments, two vertices apiece: 3 records
    // and 4 subdivisions make 34. The loops below must write just this many.
    if (!eStripBegin(chunk, 2 * int64_t{S} * (n + 1) + 2))
        return;
    mVec3 const& eye = info.m_pCamera->m_cameraToWorld.position;
    bool const bAsRecorded = t.m_nEdgeMode == 1;
    float const hw = 0.5f * t.m_fWidth;
    int k = 0;
    mVec3 previous = m_records[0].first;
    // Writes cross-section k at (p, q) or, facing the camera, at p along d.
    auto crossSection = [&](mVec3 const& p, mVec3 const& q, bool bForceClear) {
        // A call also moves a, u and k on for the next one, so the calls have to follow the order
        // of the strip.
        uint8_t const b = eStripAlpha(a);
        uint8_t const nAlpha =
            bForceClear ? 0 : cTruncSat<uint8_t>(255.0f * (static_cast<float>(b) / 255.0f) * info.m_fOpacity);
        eStripAddVertex(chunk, p, nAlpha, u, 0.0f);
        eStripAddVertex(chunk, q, nAlpha, u, 1.0f);
        // Tested after the vertices are written, so the cross-section that reaches the threshold
        // keeps its alpha and the next is the first to drop.
        if (1.0f - static_cast<float>(k) * fPositionStep <= fThreshold)
            a += fSlope;
        u += fCrossStep;
        ++k;
    };
    auto facing = [&](mVec3 const& p, mVec3 const& ahead, mVec3 const& from, bool bForceClear) {
        mVec3 side;
        // Not normalised: its length is the sine of the angle between view and travel, so the
        // ribbon thins where it points at the camera.
        side.Cross(Unit(eye, ahead), Unit(from, ahead));
        mVec3 lo, hi;
        lo.AddScaled(p, side, -hw);
        hi.AddScaled(p, side, hw);
        crossSection(lo, hi, bForceClear);
    };

    // Cross-section 0 at record 0's edges; facing the camera it is clear.
    if (bAsRecorded) {
        crossSection(m_records[0].first, m_records[0].second, false);
    } else {
        // Record 0 has no stretch leading to it, so its direction comes from the first spline
        // point after it.
        facing(previous, Spline(m_records, false, n, 0, 1.0f / fS), previous, true);
    }
    for (int nSegment = 0; nSegment <= n; ++nSegment) {
        float tt = 0.0f;
        for (int j = 0; j < S; ++j) {
            // Raised before use, because t = 0 would repeat the previous cross-section.
            tt += 1.0f / fS;
            mVec3 const p = Spline(m_records, false, n, nSegment, tt);
            if (bAsRecorded) {
                // The two edges run through splines of their own, which keeps the recorded width
                // and twist.
                crossSection(p, Spline(m_records, true, n, nSegment, tt), false);
            } else {
                facing(p, p, previous, false);
                previous = p;
            }
        }
    }
    chunk.End(nullptr);
    if (eStripApplyMaterial(info, m_fScale))
        chunk.Draw();
}
