/*
 * Keeps a geometry's place in its world in step with its transform and flags. A changed transform
 * sets the needs-update flag and, when there is a world, puts the geometry on a ring shared by all
 * geometries. UpdateLocalToWorld later takes it off and has the world locate it again, either when
 * the ring is cleaned or when the transform is asked for. Switching the in-world flag locates or
 * unlinks at once, so the world pointer and a positive radius must be set beforehand.
 */
#include "world/eGeom.h"

#include "core/cAssert.h"
#include "render/eNestedBlock.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cThread.h"
#include "core/cWriteBlock.h"
#include "models/eGeomTemplate.h"
#include "world/eGeomRing.h"
#include "world/eRoom.h"
#include "world/eWorld.h"

namespace {
constexpr unsigned int kGeomVersion = 1;
} // namespace

C_TYPE_DEFINE(eGeom, cBase, .m_nTypeId = 22);

constinit eGeom* eGeom::s_pFirstUpdate = nullptr;
constinit uint32_t eGeom::s_nLastSerial = 0;

eGeom::eGeom(cBase* pOwner)
    : cBase(pOwner), m_localToWorld(mOCS::Identity()), m_locatedSphere(mVec3{0.0f, 0.0f, 0.0f}, -1.0f),
      m_nSerial(cThread::InPrimary() ? ++s_nLastSerial : 0)
{
}

eGeom::~eGeom()
{
    // While the world is locked its rings are not changed (Unlink), so a
    // geometry in its geometry ring or a bin would be left there.
    cAssert(!m_pWorld || m_pWorld->GetLockCount() == 0 || m_pRoom || (!m_pPrev && !m_pNext));
    // Left on the ring, a destroyed geometry would still be reached by CleanNeedsUpdateList.
    if ((m_nGeomFlags & FLAG_NEEDS_UPDATE) && IsOnUpdateList())
        LeaveUpdateList();
    Unlink();
}

eGeom& eGeom::operator=(eGeom const& source)
{
    constexpr uint8_t kMembership = FLAG_IN_WORLD | FLAG_NEEDS_UPDATE;
    m_localToWorld = source.m_localToWorld;
    m_pTemplate = source.m_pTemplate;
    m_fRadius = source.m_fRadius;
    m_fScale = source.m_fScale;
    // Example: source 0xE7 and target 0xE1 give 0xE2 | 0x01 = 0xE3, so collide is taken over while
    // the target's own in-world bit stays.
    m_nGeomFlags = static_cast<uint8_t>((source.m_nGeomFlags & ~kMembership) | (m_nGeomFlags & kMembership));
    m_nCullMask = source.m_nCullMask;
    return *this;
}

void eGeom::Write(cFile& file) const
{
    eWriteNestedBlock(file, kGeomVersion, [](cWriteBlock&) {});
}

bool eGeom::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kGeomVersion, [](cReadBlock&) { return true; });
}

uint32_t eGeom::TakeSerial() const
{
    // Counted on another thread, serials would race and follow the threads'
    // timing.
    cAssert(cThread::InPrimary());
    // Incremented before use, so the first serial is 1 and 0 stays free to mean none given yet.
    m_nSerial = ++s_nLastSerial;
    return m_nSerial;
}

void eGeom::JoinUpdateList() { eGeomRingAppend<&eGeom::m_pUpdatePrev, &eGeom::m_pUpdateNext>(s_pFirstUpdate, this); }

void eGeom::LeaveUpdateList() { eGeomRingRemove<&eGeom::m_pUpdatePrev, &eGeom::m_pUpdateNext>(s_pFirstUpdate, this); }

void eGeom::Unlink()
{
    // Room links are cleared even while the world is locked; only the world's own rings have to
    // wait for the lock count to be 0.
    if (m_pRoom) {
        eRoom::ClearRoomGeomList(this);
        m_pRoom = nullptr;
    } else if (m_pWorld && m_pWorld->GetLockCount() == 0) {
        if (m_nGeomFlags & FLAG_BIN)
            m_pWorld->RemoveBinGeom(this, eWorld::BIN_DECALS);
        else
            m_pWorld->RemoveGeom(this);
    }
}

void eGeom::SetGeomFlagsOnOff(unsigned int nOn, unsigned int nOff)
{
    uint8_t const nOld = m_nGeomFlags;
    // Clearing comes last, so a bit present in both arguments ends up off.
    uint8_t const nNew = static_cast<uint8_t>((nOld | nOn) & ~nOff);
    if (nNew == nOld)
        return;
    if ((nNew & FLAG_NEEDS_UPDATE) && m_pWorld && !IsOnUpdateList())
        JoinUpdateList();
    m_nGeomFlags = nNew;
    if (((nOld ^ nNew) & FLAG_IN_WORLD) == 0)
        return;
    // With a radius of 0 or less, such as the initial -1 x 1, the geometry is unlinked below
    // although its in-world bit stays set.
    if ((nNew & FLAG_IN_WORLD) && GetRadius() > 0.0f) {
        m_nGeomFlags |= FLAG_NEEDS_UPDATE;
        if (m_pWorld && !IsOnUpdateList())
            JoinUpdateList();
        UpdateLocalToWorld();
        return;
    }
    Unlink();
    if ((m_nGeomFlags & FLAG_NEEDS_UPDATE) && IsOnUpdateList())
        LeaveUpdateList();
    // Marks the geometry as not located; the needs-update flag is left as it is.
    m_locatedSphere.SetRadius(-1.0f);
}

bool eGeom::CastRay(eCollisionInfo const&, mRay const&, mCollideHit*) const { return false; }

bool eGeom::CastSphere(eCollisionInfo const&, mRay const&, float, mCollideHit*) const { return false; }

int eGeom::GetSweptContacts(eCollisionInfo const&, int, mSphere const*, mCollideInfo const*, eContactCollector*) const
{
    return 0;
}

int eGeom::GetEmbedContacts(eCollisionInfo const&, int, mSphere const*, eContactCollector*) const { return 0; }

eSurface* eGeom::GetSurface(int) const { return nullptr; }

void eGeom::ApplyLocalToWorld(mOCS const& localToWorld)
{
    m_localToWorld = localToWorld;
    // If the flag is already set this returns early, so several moves before an update cost one
    // re-location.
    SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
}

void eGeom::PlaceAt(mOCS const& localToWorld)
{
    auto same = [](mVec3 const& a, mVec3 const& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // Read directly, since GetLocalToWorld would carry out the pending update just to compare.
    mOCS const& f = m_localToWorld;
    if ((m_nGeomFlags & FLAG_NEEDS_UPDATE) || !same(f.position, localToWorld.position) ||
        !same(f.right, localToWorld.right) || !same(f.forward, localToWorld.forward) || !same(f.up, localToWorld.up))
        ApplyLocalToWorld(localToWorld);
}

void eGeom::UpdateLocalToWorld()
{
    // Cleared before locating: with the flag still set, a GetLocalToWorld call made on the way
    // would enter this method again.
    m_nGeomFlags &= static_cast<uint8_t>(~FLAG_NEEDS_UPDATE);
    LeaveUpdateList();
    if ((m_nGeomFlags & FLAG_IN_WORLD) && m_pWorld)
        m_pWorld->UpdateGeomLocation(this);
}

void eGeom::OnAddedToWorld() {}

void eGeom::OnRemovedFromWorld() {}

void eGeom::SetTemplate(cHandleT<eGeomTemplate> hTemplate, bool bReset)
{
    m_pTemplate = hTemplate.Get();
    if (bReset)
        Reset(cMemPool::GetPoolFromPtrOrFallback(this), true);
}

mOCS const& eGeom::GetLocalToWorld() const
{
    // Locating changes only the links and the located sphere, never what
    // the caller reads.
    if (m_nGeomFlags & FLAG_NEEDS_UPDATE)
        const_cast<eGeom*>(this)->UpdateLocalToWorld();
    return m_localToWorld;
}

void eGeom::CleanNeedsUpdateList()
{
    // Each update removes the head from the ring, so the head is read afresh every turn;
    // geometries that join meanwhile are handled too.
    while (s_pFirstUpdate)
        s_pFirstUpdate->UpdateLocalToWorld();
}
