/*
 * Collides a volume, one sphere or a row of them, with candidates gathered beforehand. Run empties
 * the collector and calls ProcessAllCollisions, which sets a candidate's frame through
 * SetLocalToWorld and then has ProcessCollision ask the geometry for contacts. An embed query then
 * reports them. A swept query also calls ResolveCollision, which moves volume and sweep together
 * or bends the remaining motion; slide mode repeats the walk from that new state. The world volume
 * and sweep are the lasting state, while the local copies hold only for the frame set last.
 */
#include "physics/eCollisionHandler.h"

#include "core/cSaturate.h"
#include "math/mMath.h"
#include "models/eDynamicModel.h"
#include "physics/dynamics/eCollisionCullBins.h"
#include "physics/eCollisionInfo.h"
#include "world/eGeom.h"

#include <cmath>

namespace {

// A row sphere stands for this share of the capsule's diameter.
constexpr float kSphereSpacing = 0.6000000238418579f;

} // namespace

int eMultiSphereRow::BuildSpheres(mVec3 const& start, mVec3 const& end, float radius, mSphere* pSpheres)
{
    mVec3 dir;
    dir.Sub(end, start);
    float const length = dir.Normalize();
    // Length 1 and radius 0.5 give 2 / 0.6 = 3.33, so 3 spheres, 0.5 apart. Length 0 gives 1.67,
    // truncated to 1 and raised to 2, which also keeps the division by n - 1 below from being by
    // zero.
    int n = cTruncSat<int>((length + 2.0f * radius) / (kSphereSpacing * 2.0f * radius));
    n = n <= 2 ? 2 : (n >= kMaxSpheres ? kMaxSpheres : n);
    float const step = length / static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) {
        mVec3 centre;
        centre.AddScaled(start, dir, step * static_cast<float>(i));
        pSpheres[i] = mSphere(centre, radius);
    }
    return n;
}

void eMultiSphereRow::Place(mVec3 const& position, float radius, float halfLength)
{
    m_segmentStart.Set(position.x, position.y, position.z - halfLength);
    m_segmentEnd.Set(position.x, position.y, position.z + halfLength);
    m_fRadius = radius;
    m_nSpheres = BuildSpheres(m_segmentStart, m_segmentEnd, radius, m_worldSpheres);
}

namespace {

mSphere InFrame(mSphere const& world, mOCS const& frame)
{
    mVec3 centre;
    centre.XformInv(world.GetCenter(), frame);
    return mSphere(centre, world.GetRadius());
}

// The sweep expressed in the frame: points and direction carried in, the
// length kept.
mCollideInfo InFrame(mCollideInfo const& world, mOCS const& frame)
{
    mCollideInfo local;
    local.start.XformInv(world.start, frame);
    local.end.XformInv(world.end, frame);
    // A direction is only rotated, by projecting it on the frame's axes; the frame's position must
    // not enter as it does for points.
    local.dir.Set(world.dir.Dot(frame.right), world.dir.Dot(frame.forward), world.dir.Dot(frame.up));
    local.length = world.length;
    return local;
}

mSphere Moved(mSphere const& sphere, mVec3 const& delta)
{
    mVec3 centre = sphere.GetCenter();
    centre.AddScaled(delta, 1.0f);
    return mSphere(centre, sphere.GetRadius());
}

} // namespace

void eEmbedSphereCollisionHandler::ProcessCollision(eCollisionInfo const& info)
{
    if (info.m_pGeom)
        info.m_pGeom->GetEmbedContacts(info, 1, &m_localSphere, &m_collector);
}

void eEmbedSphereCollisionHandler::SetLocalToWorld(mOCS const& frame)
{
    eEmbedVolumeCollisionHandler::SetLocalToWorld(frame);
    m_localSphere = InFrame(m_worldSphere, frame);
}

void eSweptSphereCollisionHandler::ProcessCollision(eCollisionInfo const& info)
{
    if (info.m_pGeom)
        info.m_pGeom->GetSweptContacts(info, 1, &m_localSphere, &m_localSweep, &m_collector);
}

void eSweptSphereCollisionHandler::SetLocalToWorld(mOCS const& frame)
{
    eSweptVolumeCollisionHandler::SetLocalToWorld(frame);
    m_localSphere = InFrame(m_worldSphere, frame);
}

// Only the world sphere moves; the local one is stale until the next SetLocalToWorld.
void eSweptSphereCollisionHandler::MoveVolume(mVec3 const& delta) { m_worldSphere = Moved(m_worldSphere, delta); }

void eEmbedMultiSphereCollisionHandler::ProcessCollision(eCollisionInfo const& info)
{
    if (info.m_pGeom)
        info.m_pGeom->GetEmbedContacts(info, m_nSpheres, m_localSpheres, &m_collector);
}

void eEmbedMultiSphereCollisionHandler::SetLocalToWorld(mOCS const& frame)
{
    eEmbedVolumeCollisionHandler::SetLocalToWorld(frame);
    for (int i = 0; i < m_nSpheres && i < kMaxSpheres; ++i)
        m_localSpheres[i] = InFrame(m_worldSpheres[i], frame);
}

void eSweptMultiSphereCollisionHandler::ProcessCollision(eCollisionInfo const& info)
{
    if (info.m_pGeom)
        info.m_pGeom->GetSweptContacts(info, m_nSpheres, m_localSpheres, m_localSweeps, &m_collector);
}

void eSweptMultiSphereCollisionHandler::SetLocalToWorld(mOCS const& frame)
{
    // Must come first: the loop below copies the direction and length of m_localSweep, which this
    // call fills.
    eSweptVolumeCollisionHandler::SetLocalToWorld(frame);
    for (int i = 0; i < m_nSpheres && i < kMaxSpheres; ++i) {
        m_localSpheres[i] = InFrame(m_worldSpheres[i], frame);
        mCollideInfo& sweep = m_localSweeps[i];
        sweep.start = m_localSpheres[i].GetCenter();
        sweep.end.AddScaled(sweep.start, m_localSweep.dir, m_localSweep.length);
        sweep.dir = m_localSweep.dir;
        sweep.length = m_localSweep.length;
    }
}

void eSweptMultiSphereCollisionHandler::MoveVolume(mVec3 const& delta)
{
    // The segment moves with the spheres so that both keep describing the same row.
    m_segmentStart.AddScaled(delta, 1.0f);
    m_segmentEnd.AddScaled(delta, 1.0f);
    for (int i = 0; i < m_nSpheres && i < kMaxSpheres; ++i)
        m_worldSpheres[i] = Moved(m_worldSpheres[i], delta);
}

// ---------------------------------------------------------------------------
// The candidate walk and the queries.

void eCollisionHandler::ProcessAllCollisions()
{
    if (!m_pCandidates)
        return;
    if (!(m_nFlags & FLAG_NO_STATIC)) {
        // Starts null on every call, so the first candidate sets its frame again. Slide passes
        // depend on this: the sweep has changed since the last pass, and its local copy must be
        // rebuilt even for the same geometry.
        eGeom const* pLast = nullptr;
        for (int i = 0; i < m_pCandidates->m_nStaticCount; ++i) {
            eCollisionInfo const& info = m_pCandidates->m_staticInfos[i];
            if (!info.m_pGeom)
                continue;
            if (info.m_pGeom != pLast) {
                pLast = info.m_pGeom;
                // A pending transform update has to be done before the frame is read, or the
                // contacts would be found at the old placement.
                if (pLast->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
                    const_cast<eGeom*>(pLast)->UpdateLocalToWorld();
                SetLocalToWorld(pLast->GetLocalToWorld());
            }
            ProcessCollision(info);
        }
    }
    if (!(m_nFlags & FLAG_NO_DYNAMIC)) {
        eGeom const* pLast = nullptr;
        int nLastSubObject = -1;
        for (int i = 0; i < m_pCandidates->m_nDynamicCount; ++i) {
            eCollisionInfo const& info = m_pCandidates->m_dynamicInfos[i];
            // Only animated models' colliders are gathered as dynamic.
            auto const* pModel = dcast<eDynamicModel const*>(info.m_pGeom);
            if (!pModel)
                continue;
            int nIgnoredShape = -1;
            if (IsGeomIgnored(pModel, &nIgnoredShape) || nIgnoredShape == info.m_nSubObject)
                continue;
            // Colliders of one model have separate frames, so a change of either one needs a new
            // frame.
            if (pModel != pLast || info.m_nSubObject != nLastSubObject) {
                pLast = pModel;
                nLastSubObject = info.m_nSubObject;
                mOCS frame;
                pModel->GetColliderToWorld(info.m_nSubObject, &frame);
                SetLocalToWorld(frame);
            }
            ProcessCollision(info);
        }
    }
}

namespace {

// Hands the collector's list of that kind to the callback, when both are
// there; pass-through contacts go without the collector.
void Report(eCollisionHandler const& handler, eContactCollector& collector, int nKind)
{
    int const n = collector.count[nKind];
    if (handler.m_pCallback && n > 0)
        handler.m_pCallback(nKind == eContactCollector::kPassThrough ? nullptr : &collector, handler.m_pUserData,
                            collector.contacts[nKind], n);
}

} // namespace

bool eEmbedVolumeCollisionHandler::Run()
{
    m_collector.Clear();
    ProcessAllCollisions();
    // Pass-through contacts alone do not count as embedded.
    if (m_collector.count[eContactCollector::kEmbedded] > 0)
        m_bResult = true;
    Report(*this, m_collector, eContactCollector::kEmbedded);
    Report(*this, m_collector, eContactCollector::kPassThrough);
    return m_bResult;
}

void eEmbedVolumeCollisionHandler::SetLocalToWorld(mOCS const& frame) { m_collector.toWorld = frame; }

void eEmbedVolumeCollisionHandler::GetResolveVector(mVec3* pResolve) const
{
    pResolve->Set(0, 0, 0);
    int const n = m_collector.count[eContactCollector::kEmbedded];
    for (int i = 0; i < n; ++i) {
        eContact const& c = m_collector.contacts[eContactCollector::kEmbedded][i];
        // Contacts add up without merging: two of depth 0.1 with the same normal push out by 0.2.
        pResolve->AddScaled(c.normal, c.distance);
    }
}

bool eSweptVolumeCollisionHandler::Run()
{
    m_collector.Clear();
    int& nSwept = m_collector.count[eContactCollector::kSwept];
    if (!(m_nFlags & FLAG_SLIDE)) {
        m_collector.dir = m_worldSweep.dir;
        m_collector.length = m_worldSweep.length;
        ProcessAllCollisions();
        Report(*this, m_collector, eContactCollector::kSwept);
        ResolveCollision(false);
    } else {
        int nStalls = 0;
        int nPasses = 0;
        for (;;) {
            // Only the swept list restarts with each pass; the saved and pass-through lists carry
            // over.
            nSwept = 0;
            m_collector.dir = m_worldSweep.dir;
            m_collector.length = m_worldSweep.length;
            ProcessAllCollisions();
            ProcessSavedContacts();
            // The callback may add contacts for the slide.
            Report(*this, m_collector, eContactCollector::kSwept);
            // A pass that advances resets the stall count. The fourth turn in a row ends the loop,
            // as does the ninth pass. The negated length test also stops on a NaN length.
            nStalls = ResolveCollision(true) ? 0 : nStalls + 1;
            if (nStalls > kMaxStalls || ++nPasses > kMaxPasses || !(m_worldSweep.length > kMinRemaining))
                break;
        }
    }
    // Pass-through contacts beyond where the volume was stopped were never
    // reached.
    if (nSwept > 0) {
        float const fFirst = m_collector.contacts[eContactCollector::kSwept][0].distance;
        eContact* const pPass = m_collector.contacts[eContactCollector::kPassThrough];
        int& nPass = m_collector.count[eContactCollector::kPassThrough];
        int nKept = 0;
        // Compacts the list in place, keeping its order and any contact at exactly fFirst: with
        // fFirst 0.5, distances 0.2, 0.5 and 0.8 leave the first two.
        for (int i = 0; i < nPass; ++i)
            if (!(pPass[i].distance > fFirst))
                pPass[nKept++] = pPass[i];
        nPass = nKept;
    }
    Report(*this, m_collector, eContactCollector::kPassThrough);
    return m_bResult;
}

void eSweptVolumeCollisionHandler::SetLocalToWorld(mOCS const& frame)
{
    m_collector.toWorld = frame;
    m_localSweep = InFrame(m_worldSweep, frame);
}

float eSweptVolumeCollisionHandler::GetFirstContactDistance() const
{
    float t = m_worldSweep.length;
    if (m_collector.count[eContactCollector::kSwept] > 0) {
        float const fFirst = m_collector.contacts[eContactCollector::kSwept][0].distance;
        if (fFirst < t)
            t = fFirst;
    }
    return t;
}

bool eSweptVolumeCollisionHandler::ResolveCollision(bool bSlide)
{
    if (m_collector.count[eContactCollector::kSwept] > 0)
        m_bResult = true;
    float const t = GetFirstContactDistance();
    // Without contacts t is the remaining length, so a leftover of 0.001 or less also takes this
    // branch. A slightly negative distance such as -0.0005 counts as stuck, while -0.01 falls
    // through, moves the volume back by 0.01 and lengthens the remaining sweep by as much.
    if (std::fabs(t) <= kStuckDistance && bSlide) {
        mVec3 v = m_worldSweep.dir;
        v.Scale(m_worldSweep.length);
        m_collector.FindSlideVelocity(&v);
        float const fLength = mSqrt(v.Dot(v));
        // Guards the division; a motion reduced to zero leaves length 0, which ends the loop in
        // Run.
        if (fLength > 0.0f) {
            m_worldSweep.dir = v;
            m_worldSweep.dir.Scale(1.0f / fLength);
        } else {
            m_worldSweep.dir.Set(0, 0, 0);
        }
        m_worldSweep.length = fLength;
        // The end follows the new motion: sweeps of edges, corners and
        // spheres move along end - start.
        m_worldSweep.end.AddScaled(m_worldSweep.start, m_worldSweep.dir, fLength);
        return false;
    }
    // Volume and sweep start take the same step, or contacts would be measured from the wrong
    // place. With length 2 and t 0.5, both move 0.5 and 1.5 remains.
    mVec3 d = m_worldSweep.dir;
    d.Scale(t);
    MoveVolume(d);
    m_worldSweep.start.AddScaled(d, 1.0f);
    m_worldSweep.length -= t;
    m_worldSweep.end.AddScaled(m_worldSweep.start, m_worldSweep.dir, m_worldSweep.length);
    return true;
}

void eSweptVolumeCollisionHandler::ProcessSavedContacts()
{
    float const t = GetFirstContactDistance();
    eContact* const pSwept = m_collector.contacts[eContactCollector::kSwept];
    eContact* const pSaved = m_collector.contacts[kSavedList];
    int& nSwept = m_collector.count[eContactCollector::kSwept];
    int& nSaved = m_collector.count[kSavedList];
    if (std::fabs(t) <= kStuckDistance) {
        if (nSaved > 0) {
            // The current direction was already bent by the earlier contacts alone. Starting again
            // from the saved one lets FindSlideVelocity weigh old and new contacts together, as in
            // a corner where floor and wall are met in successive passes.
            m_worldSweep.dir = m_savedDir;
            // Appended behind this pass's contacts, so index 0, read as the first contact, stays a
            // current one if there is any.
            for (int i = 0; i < nSaved && nSwept < eContactCollector::kMaxContacts; ++i)
                pSwept[nSwept++] = pSaved[i];
            nSaved = 0;
        }
    } else {
        // The volume is about to move on, so contacts from its earlier position no longer bind it.
        nSaved = 0;
    }
    // After a merge this saves old and new contacts alike, so they build up over successive stuck
    // passes. Run reports afterwards, so contacts added by the callback affect this pass's slide
    // but are not saved.
    for (int i = 0; i < nSwept && nSaved < eContactCollector::kMaxContacts; ++i)
        pSaved[nSaved++] = pSwept[i];
}
