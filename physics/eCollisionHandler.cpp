#include "physics/eCollisionHandler.h"

#include "core/cAssert.h"
#include "core/cSaturate.h"
#include "physics/eCollisionInfo.h"
#include "world/eGeom.h"

namespace {

// A row sphere stands for this share of the capsule's diameter.
constexpr float kSphereSpacing = 0.6000000238418579f;

} // namespace

int eMultiSphereRow::BuildSpheres(mVec3 const& start, mVec3 const& end, float radius, mSphere* pSpheres)
{
    mVec3 dir;
    dir.Sub(end, start);
    float const length = dir.Normalize();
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

// The walk over the candidate lists belongs to the collision queries, which
// are not part of the build yet: until then a handler runs no query.
bool eEmbedSphereCollisionHandler::Run()
{
    cAssert(!"the candidate walk is not built yet");
    return false;
}

void eEmbedSphereCollisionHandler::ProcessCollision(eCollisionInfo const& info)
{
    if (info.m_pGeom)
        info.m_pGeom->GetEmbedContacts(info, 1, &m_localSphere, &m_collector);
}

void eEmbedSphereCollisionHandler::SetLocalToWorld(mOCS const& frame)
{
    m_collector.toWorld = frame;
    m_localSphere = InFrame(m_worldSphere, frame);
}

bool eSweptSphereCollisionHandler::Run()
{
    cAssert(!"the candidate walk is not built yet");
    return false;
}

void eSweptSphereCollisionHandler::ProcessCollision(eCollisionInfo const& info)
{
    if (info.m_pGeom)
        info.m_pGeom->GetSweptContacts(info, 1, &m_localSphere, &m_localSweep, &m_collector);
}

void eSweptSphereCollisionHandler::SetLocalToWorld(mOCS const& frame)
{
    m_collector.toWorld = frame;
    m_localSphere = InFrame(m_worldSphere, frame);
    m_localSweep = InFrame(m_worldSweep, frame);
}

void eSweptSphereCollisionHandler::MoveVolume(mVec3 const& delta) { m_worldSphere = Moved(m_worldSphere, delta); }

bool eEmbedMultiSphereCollisionHandler::Run()
{
    cAssert(!"the candidate walk is not built yet");
    return false;
}

void eEmbedMultiSphereCollisionHandler::ProcessCollision(eCollisionInfo const& info)
{
    if (info.m_pGeom)
        info.m_pGeom->GetEmbedContacts(info, m_nSpheres, m_localSpheres, &m_collector);
}

void eEmbedMultiSphereCollisionHandler::SetLocalToWorld(mOCS const& frame)
{
    m_collector.toWorld = frame;
    for (int i = 0; i < m_nSpheres && i < kMaxSpheres; ++i)
        m_localSpheres[i] = InFrame(m_worldSpheres[i], frame);
}

bool eSweptMultiSphereCollisionHandler::Run()
{
    cAssert(!"the candidate walk is not built yet");
    return false;
}

void eSweptMultiSphereCollisionHandler::ProcessCollision(eCollisionInfo const& info)
{
    if (info.m_pGeom)
        info.m_pGeom->GetSweptContacts(info, m_nSpheres, m_localSpheres, m_localSweeps, &m_collector);
}

void eSweptMultiSphereCollisionHandler::SetLocalToWorld(mOCS const& frame)
{
    m_collector.toWorld = frame;
    m_localSweep = InFrame(m_worldSweep, frame);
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
    m_segmentStart.AddScaled(delta, 1.0f);
    m_segmentEnd.AddScaled(delta, 1.0f);
    for (int i = 0; i < m_nSpheres && i < kMaxSpheres; ++i)
        m_worldSpheres[i] = Moved(m_worldSpheres[i], delta);
}
