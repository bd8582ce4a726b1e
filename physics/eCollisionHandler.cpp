#include "physics/eCollisionHandler.h"

#include "core/cAssert.h"
#include "physics/eCollisionInfo.h"
#include "world/eGeom.h"

namespace {

mSphere InFrame(mSphere const& world, mOCS const& frame)
{
    mVec3 centre;
    centre.XformInv(world.GetCenter(), frame);
    return mSphere(centre, world.GetRadius());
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
    m_localSweep.start.XformInv(m_worldSweep.start, frame);
    m_localSweep.end.XformInv(m_worldSweep.end, frame);
    m_localSweep.dir.Set(m_worldSweep.dir.Dot(frame.right), m_worldSweep.dir.Dot(frame.forward),
                         m_worldSweep.dir.Dot(frame.up));
    m_localSweep.length = m_worldSweep.length;
}

void eSweptSphereCollisionHandler::MoveVolume(mVec3 const& delta)
{
    mVec3 centre = m_worldSphere.GetCenter();
    centre.AddScaled(delta, 1.0f);
    m_worldSphere = mSphere(centre, m_worldSphere.GetRadius());
}
