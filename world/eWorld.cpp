/*
 * Files geometry and volumes by the rooms they touch, and walks that filing to cull for a camera
 * or to answer volume queries. Objects enter on a world ring; the location updates move them into
 * room lists, and put them back on the ring when no room can take them. Cull holds the lock count
 * above 0 while it walks the bins, the rooms and the ring, which makes geometry insertions and
 * location updates return early. Cull passes, room linking and volume queries share one id
 * counter, by which repeated visits are recognised.
 */
#include "world/eWorld.h"

#include "core/cAssert.h"
#include "math/mFrustum.h"
#include "math/mSphere.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eCameraEffectMgr.h"
#include "world/eGeom.h"
#include "world/eGeomRing.h"
#include "world/eRoom.h"
#include "world/eVolume.h"
#include "world/eWorldRing.h"

constinit unsigned int eWorld::s_nNextCullId = 1;

namespace {
// Bit of eCamera::s_nRenderFlags that culls every geometry whatever its mask.
constexpr uint32_t kRenderAllGeometry = 0x2000;
// Queue cull flags: bit 0x10 skips the bins, 0x80 culls the camera effects.
constexpr unsigned int kQueueSkipBins = 0x10;
constexpr unsigned int kQueueCameraEffects = 0x80;

// One shared bit is enough: mask 0x6 passes against flags 0x4. A mask of 0 passes only under
// kRenderAllGeometry.
bool PassesCullMask(eGeom const* pGeom, eCameraBins const* pBins)
{
    return (pGeom->m_nCullMask & pBins->GetGeomCullFlags()) != 0 || (eCamera::s_nRenderFlags & kRenderAllGeometry);
}

// The centre is the world position, so the geometry's local-to-world transform must be up to date
// before this is called.
mSphere GeomSphere(eGeom const* pGeom) { return mSphere(pGeom->m_localToWorld.position, pGeom->GetRadius()); }

// The force-layer setting of each bin while its geometry is culled.
struct BinLayer {
    bool bForce;
    int nLayer;
};
// Indexed by eWorldGeomBin, so the rows must keep the enum's order. CullBins does not restore the
// setting afterwards; the last row, with forcing off, is what the queue keeps when the rooms
// follow.
constexpr BinLayer kBinLayers[eWorld::NUM_BINS] = {{true, 0}, {true, 6}, {false, 2}};
} // namespace

void eWorld::AppendGeom(eGeom*& rpHead, eGeom* pGeom)
{
    eGeomRingAppend<&eGeom::m_pPrev, &eGeom::m_pNext>(rpHead, pGeom);
}

void eWorld::RemoveGeom(eGeom*& rpHead, eGeom* pGeom)
{
    eGeomRingRemove<&eGeom::m_pPrev, &eGeom::m_pNext>(rpHead, pGeom);
}

void eWorld::AddGeom(eGeom* pGeom, mSphere const& sphere)
{
    if (m_nLockCount > 0 || !(pGeom->GetGeomFlags() & eGeom::FLAG_IN_WORLD) || sphere.GetRadius() < 0.0f)
        return;
    // New geometry is not looked up in any room here; it waits on the ring until
    // UpdateGeomLocation places it.
    if (pGeom->GetGeomFlags() & eGeom::FLAG_BIN)
        AddBinGeom(pGeom, BIN_DECALS);
    else
        AppendGeom(m_pGeomRing, pGeom);
}

// Touches the world's ring alone. Links in room lists are undone by eRoom::ClearRoomGeomList, and
// bins by RemoveBinGeom.
void eWorld::RemoveGeom(eGeom* pGeom) { RemoveGeom(m_pGeomRing, pGeom); }

void eWorld::AddBinGeom(eGeom* pGeom, eWorldGeomBin bin) { AppendGeom(m_pBinRings[bin], pGeom); }

void eWorld::RemoveBinGeom(eGeom* pGeom, eWorldGeomBin bin) { RemoveGeom(m_pBinRings[bin], pGeom); }

void eWorld::AddRoom(eRoom* pRoom) { eWorldRingAppend<eRoom, &eRoom::m_pPrev, &eRoom::m_pNext>(m_pRoomRing, pRoom); }

void eWorld::RemoveRoom(eRoom* pRoom) { eWorldRingRemove<eRoom, &eRoom::m_pPrev, &eRoom::m_pNext>(m_pRoomRing, pRoom); }

void eWorld::AddVolume(eVolume* pVolume, mSphere const& sphere)
{
    // A radius of 0 is accepted here, although UpdateVolumeLocation will not place a volume with
    // an empty sphere and TestVolume passes over one whose radius is 0.
    if (!(pVolume->m_nVolumeFlags & eVolume::FLAG_IN_WORLD) || sphere.GetRadius() < 0.0f)
        return;
    eWorldRingAppend<eVolume, &eVolume::m_pPrev, &eVolume::m_pNext>(m_pVolumeRing, pVolume);
}

void eWorld::RemoveVolume(eVolume* pVolume)
{
    eWorldRingRemove<eVolume, &eVolume::m_pPrev, &eVolume::m_pNext>(m_pVolumeRing, pVolume);
}

bool eWorld::IsStillInRoom(eRoom const* pRoom, mVec3 const& centre)
{
    return pRoom && !pRoom->GetChildFromPos(centre) && pRoom->ContainsPoint(centre);
}

namespace {
// Links an object (geometry or volume) from a room through portals; false,
// leaving it in no room, when it would touch the kind's limit of rooms.
template <class T>
bool LinkFromRoom(T* pObject, eRoom* pRoom, mSphere const& sphere, unsigned int nMax,
                  void (eRoom::*pBuild)(unsigned int, T*, mSphere const&, cHandleT<eRoom>, unsigned int*),
                  void (*pClear)(T*))
{
    // Old links go first, so the build starts from an object that is in no room list.
    pClear(pObject);
    unsigned int nCount = 0;
    (pRoom->*pBuild)(eWorld::GetNextCullId(), pObject, sphere, cHandleT<eRoom>(), &nCount);
    // Reaching the limit already fails: with a limit of 8, seven rooms are kept and eight are
    // refused. The partial links are cleared so that the caller can put the object on the world's
    // ring without it also being found through rooms.
    if (nCount >= nMax) {
        pClear(pObject);
        pObject->m_pRoom = nullptr;
        return false;
    }
    // This is the room the walk started from, the one holding the centre; the object may be linked
    // into several others.
    pObject->m_pRoom = pRoom;
    return true;
}
} // namespace

bool eWorld::LinkGeom(eGeom* pGeom, eRoom* pRoom, mSphere const& sphere)
{
    return LinkFromRoom(pGeom, pRoom, sphere, eRoom::s_nMaxGeomRooms, &eRoom::BuildRoomGeomList,
                        &eRoom::ClearRoomGeomList);
}

void eWorld::UpdateGeomLocation(eGeom* pGeom)
{
    // Cull may be walking these rings and lists, so nothing is relinked under it.
    if (m_nLockCount > 0)
        return;
    // Bin geometry is never given a room; it is just taken out and appended again.
    if (pGeom->GetGeomFlags() & eGeom::FLAG_BIN) {
        RemoveBinGeom(pGeom, BIN_DECALS);
        AddBinGeom(pGeom, BIN_DECALS);
        return;
    }
    // The position read next comes from this transform, so it is refreshed first.
    if (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        pGeom->UpdateLocalToWorld();
    mVec3 const centre = pGeom->m_localToWorld.position;
    float const fRadius = pGeom->GetRadius();
    if (fRadius <= 0.0f)
        return;
    eRoom* pRoom = pGeom->m_pRoom;
    bool const bStill = IsStillInRoom(pRoom, centre);

    mSphere const& located = pGeom->m_locatedSphere;
    // The slack is how far the centre may drift before the located sphere stops enclosing the
    // geometry. Radius 3 located with 5 has a slack of 2: a move of 1.5 is kept, one of 2.5 is
    // located again. Growth to radius 5 or more leaves no slack and also forces it.
    float const fSlack = located.GetRadius() - fRadius;
    if (located.GetRadius() > 0.0f && fSlack > 0.0f) {
        mVec3 d;
        d.Sub(centre, located.GetCenter());
        if (d.Dot(d) <= fSlack * fSlack && (!pRoom || bStill))
            return;
    }
    // Rooms are linked by the enlarged sphere, so the links stay good for every position that the
    // slack test above lets through.
    pGeom->m_locatedSphere = mSphere(centre, fRadius + s_fLocateMargin);
    mSphere const sphere = pGeom->m_locatedSphere;
    bool const bInWorld = (pGeom->GetGeomFlags() & eGeom::FLAG_IN_WORLD) != 0;

    bool bPlaced = false;
    if (bStill) {
        if (bInWorld)
            bPlaced = LinkGeom(pGeom, pRoom, sphere);
    } else {
        // A geometry with a room sits in room lists and one without sits on the world's ring, so
        // the old place decides how it is unlinked.
        if (pRoom) {
            eRoom::ClearRoomGeomList(pGeom);
            pGeom->m_pRoom = nullptr;
        } else {
            RemoveGeom(m_pGeomRing, pGeom);
        }
        // The local pointer still names the old room after the member was cleared; it serves as
        // the hint, since a moving object often ends up close by.
        eRoom* pNewRoom = GetRoomFromPos(pRoom, centre);
        if (pNewRoom && bInWorld)
            bPlaced = LinkGeom(pGeom, pNewRoom, sphere);
    }
    // A geometry in no room (outside every room, or touching too many) is
    // drawn from the world's ring; the ring test keeps it there only once.
    if (!bPlaced && bInWorld && !pGeom->m_pPrev)
        AppendGeom(m_pGeomRing, pGeom);
}

bool eWorld::LinkVolume(eVolume* pVolume, eRoom* pRoom, mSphere const& sphere)
{
    return LinkFromRoom(pVolume, pRoom, sphere, eRoom::s_nMaxVolumeRooms, &eRoom::BuildRoomVolumeList,
                        &eRoom::ClearRoomVolumeList);
}

// Follows UpdateGeomLocation without the lock test, the bin case and the slack, so a volume with a
// radius above 0 is linked afresh on each call.
void eWorld::UpdateVolumeLocation(eVolume* pVolume)
{
    mSphere const sphere = pVolume->GetBoundingSphere();
    if (sphere.GetRadius() <= 0.0f)
        return;
    mVec3 const& centre = sphere.GetCenter();
    eRoom* pRoom = pVolume->m_pRoom;
    bool const bInWorld = (pVolume->m_nVolumeFlags & eVolume::FLAG_IN_WORLD) != 0;
    bool bPlaced = false;
    if (IsStillInRoom(pRoom, centre)) {
        if (bInWorld)
            bPlaced = LinkVolume(pVolume, pRoom, sphere);
    } else {
        if (pRoom) {
            eRoom::ClearRoomVolumeList(pVolume);
            pVolume->m_pRoom = nullptr;
        } else {
            // A volume without a room can only be on the world's ring; taking it off lets the last
            // step append it again if no room accepts it.
            RemoveVolume(pVolume);
        }
        eRoom* pNewRoom = GetRoomFromPos(pRoom, centre);
        if (pNewRoom && bInWorld)
            bPlaced = LinkVolume(pVolume, pNewRoom, sphere);
    }
    if (!bPlaced && bInWorld && !pVolume->m_pPrev)
        eWorldRingAppend<eVolume, &eVolume::m_pPrev, &eVolume::m_pNext>(m_pVolumeRing, pVolume);
}

void eWorld::MoveIntoRooms()
{
    // Locating changes the rings, so each walk runs over a snapshot; a ring
    // longer than the snapshot keeps its later members where they are.
    {
        // The inner scope ends this array's life before the second one of the same size begins, so
        // the two can share stack space.
        eGeom* snapshot[s_nMaxMoveIntoRooms];
        int n = 0;
        eWorldRingForEach<eGeom, &eGeom::m_pNext>(m_pGeomRing, [&](eGeom* pGeom) {
            if (n < s_nMaxMoveIntoRooms)
                snapshot[n++] = pGeom;
        });
        for (int i = 0; i < n; ++i) {
            // A negative radius fails the slack test, so the geometry is located even though it
            // has not moved.
            snapshot[i]->m_locatedSphere.SetRadius(-1.0f);
            UpdateGeomLocation(snapshot[i]);
        }
    }
    eVolume* snapshot[s_nMaxMoveIntoRooms];
    int n = 0;
    eWorldRingForEach<eVolume, &eVolume::m_pNext>(m_pVolumeRing, [&](eVolume* pVolume) {
        if (n < s_nMaxMoveIntoRooms)
            snapshot[n++] = pVolume;
    });
    // Volumes need no such mark, as their update has no early exit for small moves.
    for (int i = 0; i < n; ++i)
        UpdateVolumeLocation(snapshot[i]);
}

eRoom* eWorld::GetRoomFromPos(eRoom const* pHint, mVec3 const& point) const
{
    // Children are tried before the hint itself, because a point in a child can lie within the
    // parent too and the innermost room is wanted.
    if (pHint) {
        if (eRoom* pChild = pHint->GetChildFromPos(point))
            return pChild;
        // The hint is const, so the room to return is fetched through its handle; if that gives
        // null, the search goes on in the room sets.
        if (pHint->ContainsPoint(point))
            if (eRoom* pRoom = pHint->GetHandleT().Get())
                return pRoom;
    }
    return GetRoomFromRoomSets(point);
}

eRoom const* eWorld::GetStartRoom(eCamera const& camera, mVec3 const& eye) const
{
    eRoom const* pRoom = camera.m_pRoom;
    if (!pRoom)
        return nullptr;
    // The camera's room stays the start even when the eye is in one of its
    // children: the walk reaches the child through the room's portals.
    if (pRoom->GetChildFromPos(eye) || pRoom->ContainsPoint(eye))
        return pRoom;
    // The camera's room has just been ruled out, so it is not passed as a hint. Null here, or for
    // a camera without a room, makes Cull fall back to the room sets.
    return GetRoomFromPos(nullptr, eye);
}

void eWorld::CullBins(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                      int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    // Bin geometry draws to the projection's far distance beyond the near
    // plane, whatever the culling frustum's own far plane.
    mFrustum binFrustum = frustum;
    // The far plane faces against the near plane, hence the negated sum: a near distance of 10 and
    // a projection far of 1000 give -1010.
    binFrustum.planes[mFrustum::kFar].dist = -(frustum.planes[mFrustum::kNear].dist + camera.m_fProjectionFar);
    for (int nBin = 0; nBin < NUM_BINS; ++nBin) {
        pBins->SetForceLayer(kBinLayers[nBin].bForce, kBinLayers[nBin].nLayer);
        eWorldRingForEach<eGeom, &eGeom::m_pNext>(m_pBinRings[nBin], [&](eGeom* pGeom) {
            if (!PassesCullMask(pGeom, pBins))
                return;
            // The longer reach goes by the geometry's flag, not by its bin: sky or weather
            // geometry without FLAG_BIN is culled with the caller's frustum.
            mFrustum const& used = (pGeom->GetGeomFlags() & eGeom::FLAG_BIN) ? binFrustum : frustum;
            // No sphere test is made here, unlike for the world's ring; the geometry's own Cull
            // gets the full set of clip planes.
            pGeom->Cull(nCullId, camera, used, pBins, mFrustum::kClipStart, nNumOverrides, pOverrides, fOpacity);
        });
    }
}

void eWorld::Cull(eCamera const& camera, mFrustum const& frustum, mVec3 const& eye, eCameraBins* pBins,
                  int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    // This has to precede the lock, since a location update that it led to would be ignored
    // afterwards.
    eGeom::CleanNeedsUpdateList();
    // The lock is a count, so a nested pass that unlocks does not release the outer one. The
    // matching decrement is at the end, and an early return between them would leave the world
    // locked.
    LockWorld(true);
    unsigned int const nCullId = GetNextCullId();
    // A pass with override materials draws neither the bins nor the camera effects, whatever the
    // queue's flags say.
    if (nNumOverrides == 0 && !(pBins->GetGeomCullFlags() & kQueueSkipBins))
        CullBins(nCullId, camera, frustum, pBins, nNumOverrides, pOverrides, fOpacity);

    if (eRoom const* pStart = GetStartRoom(camera, eye)) {
        pStart->CullPortals(nCullId, camera, pBins, frustum, eye, cHandleT<ePortal>(), cHandleT<eRoom>(), nNumOverrides,
                            pOverrides, fOpacity);
    } else {
        CullRoomSets(nCullId, camera, frustum, pBins, nNumOverrides, pOverrides, fOpacity);
    }

    eWorldRingForEach<eGeom, &eGeom::m_pNext>(m_pGeomRing, [&](eGeom* pGeom) {
        if (!PassesCullMask(pGeom, pBins))
            return;
        if (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
            pGeom->UpdateLocalToWorld();
        // Zero means wholly outside and drops the geometry; any other result is handed on as the
        // clip planes for its own Cull.
        unsigned int const nClip = frustum.Clip(GeomSphere(pGeom), mFrustum::kClipStart);
        if (nClip)
            pGeom->Cull(nCullId, camera, frustum, pBins, nClip, nNumOverrides, pOverrides, fOpacity);
    });

    if (nNumOverrides == 0 && (pBins->GetGeomCullFlags() & kQueueCameraEffects))
        camera.m_effectMgr.Cull(nCullId, camera, pBins);
    LockWorld(false);
}

void eWorld::TestVolume(unsigned int nQueryId, eVolume* pVolume, eVolumeQuery* pQuery, cBase const* pQuerier)
{
    if (pVolume->m_nQueryMark == nQueryId)
        return;
    // The mark is set before the remaining tests, so a volume they reject is not tested again when
    // another room leads to it.
    pVolume->m_nQueryMark = nQueryId;
    if (!(pQuery->m_nTypeMask & pVolume->m_nTypeMask))
        return;
    // A volume without an owner filter answers every querier.
    if (pVolume->m_pOwnerFilter && pVolume->m_pOwnerFilter != pQuerier)
        return;
    if (pVolume->m_fRadius <= 0.0f)
        return;
    mVec3 d;
    d.Sub(pVolume->m_localToWorld.position, pQuery->m_sphere.GetCenter());
    // Squared distances save a root. Radii 2 and 3 reach 5: a distance of 4 compares 16 with 25
    // and passes, and spheres that just touch pass too.
    float const fReach = pVolume->m_fRadius + pQuery->m_sphere.GetRadius();
    if (d.Dot(d) > fReach * fReach)
        return;
    pVolume->QueryVolumeType(pQuery);
}

void eWorld::QueryVolumes(eVolumeQuery* pQuery, cBase const* pQuerier) const
{
    unsigned int const nQueryId = GetNextCullId();
    // A query bound to one volume skips the search but still goes through the same tests.
    if (pQuery->m_pSingle) {
        TestVolume(nQueryId, pQuery->m_pSingle, pQuery, pQuerier);
        return;
    }
    eWorldRingForEach<eVolume, &eVolume::m_pNext>(
        m_pVolumeRing, [&](eVolume* pVolume) { TestVolume(nQueryId, pVolume, pQuery, pQuerier); });
    // The same id is used for the ring and the rooms, so a volume met in both is classified once.
    QueryRoomSets(nQueryId, pQuery, pQuerier);
}

bool eWorld::IsPointInFluidVolume(eRoom const* pHint, mVec3 const& point) const
{
    eRoom const* pRoom = GetRoomFromPos(pHint, point);
    // A point outside every room is reported as dry, since volumes on the world's ring are not
    // consulted.
    return pRoom && pRoom->IsPointInFluidVolume(point);
}

unsigned int eWorld::GetNextCullId() { return s_nNextCullId++; }
