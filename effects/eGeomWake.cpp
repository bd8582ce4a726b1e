/*
 * Lays fading ribbons on the surface under a moving geometry and keeps the template that sets them
 * up. Reset sizes the segment array and its particles, and it has to run before Update can lay
 * anything, because Update only checks sizes and never allocates. Update then probes the surface,
 * pushes particles onto the front of the current segment, shrinks the other segments and refits
 * the radius. Draw only reads that result and builds one strip from each segment. The current
 * segment index ties the steps together: -1 means that the next update looks for an empty segment.
 */
#include "effects/eGeomWake.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "effects/eStripEffect.h"
#include "physics/dynamics/eRayCast.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A field added to Write needs a higher number here and a version test in Read, as the probe
// fields have.
constexpr unsigned int kTemplateVersion = 2;
// The first version with the spread rate, probe and collision mask.
constexpr unsigned int kProbeVersion = 2;
// Particles sit this far above the surface, along its normal.
constexpr float kLift = 0.02f;
// A new segment's first along value.
constexpr float kFirstAlong = -4.0f;
// Farther than this from the head in one update is a jump.
constexpr float kJumpDistance = 4.0f;
// Ticks per second.
constexpr float kTicksPerSecond = 600.0f;

// The segment's live count held to what its particles hold.
int LiveOf(eGeomWakeSegment const& segment)
{
    // Readers go through this limit because a stored count can exceed an array that was not given
    // its size: a count of 5 over 3 particles yields 3.
    return std::clamp(segment.m_nLiveCount, 0, segment.m_particles.GetSize());
}

} // namespace

C_TYPE_DEFINE(eGeomWakeTemplate, eDynamicGeomTemplate, .m_nTypeId = 598);
C_TYPE_DEFINE(eGeomWake, eDynamicGeom, .m_nTypeId = 599);

// ---------------------------------------------------------------------------
// eGeomWakeTemplate

eGeomWakeTemplate::eGeomWakeTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) { m_fFadeDistance = 1000.0f; }

eGeomWakeTemplate::~eGeomWakeTemplate() = default;

void eGeomWakeTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kTemplateVersion);
    eDynamicGeomTemplate::Write(file);
    // The order of these writes is the file format and has to match Read field by field. The casts
    // choose the Write overload, so each integer is stored as the type that Read takes back.
    block.Write(static_cast<int>(m_nSegmentCount));
    m_material.Write(block);
    block.Write(static_cast<int>(m_nCapacity));
    block.Write(static_cast<int>(m_nInserts));
    block.Write(m_fWidth);
    block.Write(m_fOpaqueFraction);
    block.Write(m_fTextureLength);
    block.Write(m_fSpreadRate);
    block.Write(m_fProbeHeight);
    block.Write(m_fProbeLength);
    block.Write(static_cast<unsigned int>(m_nCollisionMask));
    block.End();
}

bool eGeomWakeTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    if (!eStripReadTemplateHead(block, file, pPool, *this, kTemplateVersion))
        return false;
    unsigned int const nVersion = block.GetVersion();
    int nValue = 0;
    block.Read(nValue);
    m_nSegmentCount = nValue;
    m_material = cHandleT<eMaterial>();
    m_material.Read(block, pPool);
    block.Read(nValue);
    m_nCapacity = nValue;
    block.Read(nValue);
    m_nInserts = nValue;
    block.Read(m_fWidth);
    block.Read(m_fOpaqueFraction);
    block.Read(m_fTextureLength);
    // A version-1 block ends before these fields, so they keep what the object already held; in a
    // newly made template that is 12.0, 0.1, 0.2 and a mask with every bit set.
    if (nVersion >= kProbeVersion) {
        block.Read(m_fSpreadRate);
        block.Read(m_fProbeHeight);
        block.Read(m_fProbeLength);
        unsigned int nMask = 0;
        block.Read(nMask);
        m_nCollisionMask = nMask;
    }
    block.Skip();
    return true;
}

void eGeomWakeTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eGeomWakeTemplate const*>(pSource);
    // A source of another type, or the object itself, leaves this template unchanged.
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeomTemplate::operator=(*pFrom);
    m_nSegmentCount = pFrom->m_nSegmentCount;
    m_material = pFrom->m_material;
    m_nCapacity = pFrom->m_nCapacity;
    m_nInserts = pFrom->m_nInserts;
    m_fWidth = pFrom->m_fWidth;
    m_fOpaqueFraction = pFrom->m_fOpaqueFraction;
    m_fTextureLength = pFrom->m_fTextureLength;
    m_fSpreadRate = pFrom->m_fSpreadRate;
    m_fProbeHeight = pFrom->m_fProbeHeight;
    m_fProbeLength = pFrom->m_fProbeLength;
    m_nCollisionMask = pFrom->m_nCollisionMask;
}

void eGeomWakeTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    eDynamicGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_material.Get(), pVisitor, pData, nFlags);
}

cType const* eGeomWakeTemplate::GetInstanceType() const { return eGeomWake::Type(); }

// ---------------------------------------------------------------------------
// eGeomWake

eGeomWake::eGeomWake(cBase* pOwner) : eDynamicGeom(pOwner) {}

eGeomWake::~eGeomWake() { m_segments.RemoveAll(); }

eGeomWakeTemplate* eGeomWake::GetWakeTemplate() const
{
    return dcast<eGeomWakeTemplate*>(static_cast<cBase*>(m_pTemplate));
}

bool eGeomWake::IsUsable(eGeomWakeSegment const& segment, eGeomWakeTemplate const& t)
{
    // A move writes up to index capacity, so a capacity of 20 needs 21 particles. The sum is made
    // in 64 bits because the largest 32-bit capacity plus 1 would overflow.
    return t.m_nCapacity >= 0 && int64_t{segment.m_particles.GetSize()} >= int64_t{t.m_nCapacity} + 1;
}

void eGeomWake::Write(cFile& file) const { eStripWriteInstance(file, *this); }

bool eGeomWake::Read(cFile& file, cMemPool* pPool) { return eStripReadInstance(file, pPool, *this); }

// Has to run again whenever the template's capacity is raised: 21 particles made for a capacity of
// 20 fail IsUsable once the capacity is 30, and no segment is extended until the next reset.
void eGeomWake::Reset(cMemPool*, bool)
{
    eGeomWakeTemplate const* pTemplate = GetWakeTemplate();
    if (!pTemplate) {
        m_segments.RemoveAll();
        return;
    }
    // Sizes the pool cannot give keep the old arrays; a segment left short
    // of capacity + 1 particles is then never extended.
    m_segments.SetSize(pTemplate->m_nSegmentCount, eGeomWakeSegment{});
    int64_t const nWanted = int64_t{pTemplate->m_nCapacity} + 1;
    for (int i = 0; i < m_segments.GetSize(); ++i) {
        eGeomWakeSegment& segment = m_segments[i];
        // The size is compared in 64 bits before the cast, so a huge capacity leaves the particles
        // alone instead of wrapping to a small or negative size.
        if (nWanted <= cArray<eGeomWakeParticle>::s_nMaxSize)
            segment.m_particles.SetSize(static_cast<int>(nWanted), eGeomWakeParticle{});
        segment.m_nLiveCount = 0;
    }
    // An index still inside the array is kept. Its segment now has no live particle, so the next
    // update starts it afresh if it has its particles.
    if (m_nCurrentSegment >= m_segments.GetSize())
        m_nCurrentSegment = -1;
    eStripSetBinMask(*this, &pTemplate->m_material);
}

void eGeomWake::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eGeomWake const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeom::operator=(*pFrom);
    m_segments = pFrom->m_segments;
    // A segment whose particles the pool refused keeps none live.
    for (int i = 0; i < m_segments.GetSize(); ++i) {
        if (m_segments[i].m_particles.GetSize() != pFrom->m_segments[i].m_particles.GetSize())
            m_segments[i].m_nLiveCount = 0;
    }
    // Refused storage leaves fewer segments than the source's index may name.
    m_nCurrentSegment = pFrom->m_nCurrentSegment < m_segments.GetSize() ? pFrom->m_nCurrentSegment : -1;
    m_lastPosition = pFrom->m_lastPosition;
    m_bFirstUpdate = pFrom->m_bFirstUpdate;
}

bool eGeomWake::Probe(eGeomWakeTemplate const& t, mVec3 const& point, mOCS* pFrame) const
{
    eRayCast cast;
    cast.m_nCollisionMask = t.m_nCollisionMask;
    eDynamicGeom const* pTop = this;
    // The ignore list gets the root of the parent chain, which is the wake itself when it has no
    // parent.
    while (pTop->GetParent())
        pTop = pTop->GetParent();
    cast.AddIgnoreGeom(pTop);
    cast.m_bSkipMarkedSurfaces = false;
    cast.m_bStopAtFirstHit = false;
    mVec3 origin = point;
    // The start is raised along world z, but the ray runs against the geometry's own up axis. For
    // an upright geometry and the default values it starts 0.1 above the position and ends 0.1
    // below it.
    origin.z += t.m_fProbeHeight;
    mVec3 down = m_localToWorld.up;
    down.Scale(-1.0f);
    if (!eStripCastRay(cast, *this, origin, down, t.m_fProbeLength))
        return false;
    mVec3 const& n = cast.m_hit.m_normal;
    // Both rows are made to lie in the surface plane: forward is square to the normal, and right
    // is square to the normal and forward. Forward is normalized because the geometry's right axis
    // need not be square to the normal, which would shorten the product.
    pFrame->forward.Cross(n, m_localToWorld.right);
    pFrame->forward.Normalize();
    pFrame->right.Cross(n, pFrame->forward);
    pFrame->up = n;
    pFrame->position.AddScaled(cast.m_hit.m_point, n, kLift);
    return true;
}

void eGeomWake::Update(cTimeValue step)
{
    eGeomWakeTemplate const* pTemplate = GetWakeTemplate();
    // These returns come before m_lastPosition is touched, so the first update after a pause
    // measures the whole distance since the last one that ran.
    if (step == 0 || !pTemplate || !m_pWorld || !(GetGeomFlags() & FLAG_IN_WORLD))
        return;
    eGeomWakeTemplate const& t = *pTemplate;
    // The probe starts from where the geometry (or its parent) is now.
    eStripBringUpToDate(*this);
    mVec3 const position = m_localToWorld.position;
    float fDistance = 0.0f;
    // The first update has no earlier position. Without this flag a geometry placed at (100, 0, 0)
    // would count as having moved 100 from the origin.
    if (m_bFirstUpdate) {
        m_bFirstUpdate = false;
    } else {
        fDistance = position.Distance(m_lastPosition);
    }
    // Stored before the later returns, so a lost surface or a missing segment does not add its
    // distance to a later update.
    m_lastPosition = position;

    int const nSegments = m_segments.GetSize();
    // A current segment the last reset or copy could not give its particles
    // (or one past the array) is no longer extended: a move would write past
    // its particles.
    if (m_nCurrentSegment >= nSegments || (m_nCurrentSegment >= 0 && !IsUsable(m_segments[m_nCurrentSegment], t)))
        m_nCurrentSegment = -1;
    // A segment that was ended keeps live particles until it has shrunk to 0, so it cannot be
    // taken again while it is still visible.
    if (m_nCurrentSegment < 0) {
        for (int i = 0; i < nSegments; ++i) {
            if (m_segments[i].m_nLiveCount == 0 && IsUsable(m_segments[i], t)) {
                m_nCurrentSegment = i;
                break;
            }
        }
    }
    // Runs before the returns below, so ended ribbons go on shrinking even when no segment is free
    // or the probe finds nothing.
    for (int i = 0; i < nSegments; ++i) {
        if (i != m_nCurrentSegment && m_segments[i].m_nLiveCount > 0)
            --m_segments[i].m_nLiveCount;
    }
    if (m_nCurrentSegment < 0)
        return;

    mOCS head;
    if (!Probe(t, position, &head)) {
        m_nCurrentSegment = -1;
        return;
    }
    eGeomWakeSegment& segment = m_segments[m_nCurrentSegment];
    cArray<eGeomWakeParticle>& p = segment.m_particles;
    int const nCapacity = t.m_nCapacity;
    // Keeps i + K within the array in the shift below: with capacity 20 and 2 inserts the highest
    // index written is 20, the last of 21 particles.
    int const K = std::clamp(t.m_nInserts, 0, nCapacity);
    segment.m_nLiveCount = std::clamp(segment.m_nLiveCount, 0, nCapacity);
    if (segment.m_nLiveCount == 0) {
        p[0].frame = head;
        p[0].along = kFirstAlong;
        p[0].width = t.m_fWidth;
        segment.m_nLiveCount = 1;
    } else if (eStripAtRest(head.position, p[0].frame.position)) {
        // p[0] stays where it was, so slow motion is measured against the last head pushed and
        // adds up until it counts as movement.
        --segment.m_nLiveCount;
    } else if (head.position.Distance(p[0].frame.position) > kJumpDistance) {
        // The far point is not recorded, because joining it would stretch the ribbon across the
        // gap. The next update starts a free segment at the new place.
        m_nCurrentSegment = -1;
        return;
    } else {
        // Moving 0.5 in a step of 20 ticks with a spread rate of 12 adds 0.5 x 12 x 20 / 600 = 0.2
        // to each older particle's width.
        float const fGrowth =
            fDistance * t.m_fSpreadRate * (static_cast<float>(static_cast<int>(step)) / kTicksPerSecond);
        // Copies from the back, since source and target overlap. With capacity 20 and K = 2 it
        // runs p[18] to p[20] down to p[0] to p[2]; upwards, p[0] would overwrite p[2] before p[2]
        // had moved.
        for (int i = nCapacity - K; i >= 0; --i) {
            p[i + K] = p[i];
            p[i + K].width += fGrowth;
        }
        eGeomWakeParticle& first = p[0];
        eGeomWakeParticle const& older = p[K];
        first.frame = head;
        // The coordinate grows with distance: a head 0.25 from the previous one, at a texture
        // length of 0.5, lies 0.5 further along, so -4.0 is followed by -3.5.
        first.along = older.along + head.position.Distance(older.frame.position) / t.m_fTextureLength;
        // Fills the gap between the new head and the previous one, now at p[K]. K = 4 places
        // particles at 1/4, 2/4 and 3/4 of the way back; K = 1 needs none.
        for (int j = 1; j < K; ++j) {
            float const f = static_cast<float>(j) / static_cast<float>(K);
            eGeomWakeParticle& between = p[j];
            between.along = first.along + f * (older.along - first.along);
            mVec3 point;
            point.Sub(older.frame.position, head.position);
            point.Scale(f);
            point.AddScaled(head.position, 1.0f);
            if (Probe(t, point, &between.frame)) {
                // Height and normal come from this point's own probe, but the across direction is
                // the head's, so the particles of one update share it.
                between.frame.right = head.right;
            } else {
                // Without a surface here the particle takes the head's frame on the straight line.
                // Both ends of that line are already raised by kLift, so it is not added again.
                between.frame = head;
                between.frame.position = point;
            }
            between.width = t.m_fWidth;
        }
        // The live count rises by one per move however many particles were inserted, and stops at
        // capacity - K: 18 for the defaults.
        if (segment.m_nLiveCount < nCapacity - K)
            ++segment.m_nLiveCount;
    }
    int const nLive = segment.m_nLiveCount;
    // Keeps the along values small; the texture repeats, so nothing drawn
    // changes.
    if (nLive >= 1 && p[nLive - 1].along > kLift) {
        // All live particles drop by the same whole repeat, so the differences between neighbours,
        // and with them the texture, stay the same. An oldest value of 0.3 becomes -0.7.
        for (int i = 0; i < nLive; ++i)
            p[i].along -= 1.0f;
    }

    // Ribbons stay in the world while the geometry moves on, so the radius has to reach back to
    // the live particles of ended segments too.
    eStripBounds bounds;
    for (int i = 0; i < nSegments; ++i) {
        eGeomWakeSegment const& s = m_segments[i];
        for (int j = 0, n = LiveOf(s); j < n; ++j)
            bounds.Extend(s.m_particles[j].frame.position);
    }
    bounds.Grow(t.m_fWidth);
    float const r = bounds.Radius(position);
    // An unchanged radius raises no flag; a changed one is carried through by the call that
    // follows.
    if (r != m_fRadius) {
        m_fRadius = r;
        SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
    }
    eStripBringUpToDate(*this);
}

void eGeomWake::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                     int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    eGeomWakeTemplate const* pTemplate = GetWakeTemplate();
    eStripCull(*this, pTemplate ? &pTemplate->m_material : nullptr, true, nCullId, camera, pBins, nNumOverrides,
               pOverrides, fOpacity);
}

void eGeomWake::Draw(eDrawInfo const& info) const
{
    eGeomWakeTemplate const* pTemplate = GetWakeTemplate();
    if (!pTemplate || info.m_nUserValue != 0)
        return;
    if (!eStripApplyMaterial(info, m_fScale))
        return;
    for (int nSegment = 0; nSegment < m_segments.GetSize(); ++nSegment) {
        eGeomWakeSegment const& segment = m_segments[nSegment];
        int const nLive = LiveOf(segment);
        if (nLive <= 1)
            continue;
        eDynamicVertChunk chunk;
        // Each particle gives two vertices. A refusal ends the whole draw, where a segment that is
        // too short is only passed over.
        if (!eStripBegin(chunk, 2 * int64_t{nLive}))
            return;
        // With 10 live particles and a fraction of 0.5, particles 1 to 5 are opaque, 6 to 8 get
        // 0.8, 0.6 and 0.4, and both ends are 0. The division is reached only for i above nOpaque,
        // so its divisor is at least 1.
        int const nOpaque = cTruncSat<int>(static_cast<float>(nLive) * pTemplate->m_fOpaqueFraction);
        for (int i = 0; i < nLive; ++i) {
            eGeomWakeParticle const& particle = segment.m_particles[i];
            float const hw = 0.5f * particle.width;
            float fFactor = 1.0f;
            if (i == 0 || i == nLive - 1)
                fFactor = 0.0f;
            else if (i > nOpaque)
                fFactor = 1.0f -
                    (static_cast<float>(i) - static_cast<float>(nOpaque)) /
                        (static_cast<float>(nLive) - static_cast<float>(nOpaque));
            uint8_t const nAlpha = eStripAlpha(fFactor);
            mVec3 a, b;
            a.AddScaled(particle.frame.position, particle.frame.right, hw);
            b.AddScaled(particle.frame.position, particle.frame.right, -hw);
            // The roles of the coordinates are swapped against the curve's.
            eStripAddVertex(chunk, a, nAlpha, 0.0f, particle.along);
            eStripAddVertex(chunk, b, nAlpha, 1.0f, particle.along);
        }
        chunk.End(nullptr);
        chunk.Draw();
    }
}
