/*
 * Loads, saves and copies one cell of a level, ties it to its world and neighbours, and answers
 * visibility and containment queries for it. A read fills the fields and then sets up the static
 * model; AddToWorld connects the portals, after which two recursive walks can cross from room to
 * room. One links an object to the rooms its sphere reaches, the other culls what the eye sees
 * through the openings. Each link sits in two rings at once, the room's and the object's, and has
 * to leave both together. RemoveFromWorld hands the linked objects back while the room still knows
 * its world.
 */
#include "world/eRoom.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "math/mFrustum.h"
#include "math/mSphere.h"
#include "models/eGeomTemplate.h"
#include "physics/dynamics/eDynamicFluid.h"
#include "physics/dynamics/eFluidVolume.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eNestedBlock.h"
#include "world/eBspTree.h"
#include "world/eGeom.h"
#include "world/eLightGrid.h"
#include "world/ePortal.h"
#include "world/eRoomEnvironment.h"
#include "world/eRoomLink.h"
#include "world/eSky.h"
#include "world/eVolume.h"
#include "world/eWorld.h"
#include "world/eWorldBlocks.h"

#include <cfloat>

namespace {
// The version Write stores and the newest one Read accepts; a change to the field order needs a
// new number here and a branch in ReadFields.
constexpr unsigned int kRoomVersion = 4;
// Bit of eCamera::s_nRenderFlags that culls every geometry whatever its mask.
constexpr uint32_t kRenderAllGeometry = 0x2000;

// One shared bit is enough: a cull mask of 0x6 passes bins with flags 0x4 and fails bins with
// flags 0x1. A mask of 0 passes only through the render flag.
bool PassesCullMask(eGeom const* pGeom, eCameraBins const* pBins)
{
    return (pGeom->m_nCullMask & pBins->GetGeomCullFlags()) != 0 || (eCamera::s_nRenderFlags & kRenderAllGeometry);
}

template <class T>
void WriteHandles(cWriteBlock& block, cArray<cHandleT<T>> const& handles)
{
    handles.Write(block);
}
} // namespace

C_TYPE_DEFINE(eRoom, cObject, .m_nTypeId = 540, .m_pDataDir = "Rooms", .m_pFileExt = "rm", .m_nFlags = 3);

// The box starts inverted, its minimum above its maximum, so ContainsPoint rejects every point
// until a real box is read or copied in.
eRoom::eRoom(cBase* pOwner)
    : cObject(pOwner),
      m_transform(mOCS::Identity()), m_box{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}},
      m_fluidVolumes(this)
{
}

// Nothing here takes the room out of its world's ring or returns its links, so RemoveFromWorld has
// to come first for a room that is in a world.
eRoom::~eRoom()
{
    Free();
    m_fluidVolumes.RemoveAll();
}

// Each pointer is nulled after its delete, so the call can be repeated: Read calls it before
// filling the fields and again when that fails, and the destructor calls it once more.
void eRoom::Free()
{
    delete m_pStaticModel;
    m_pStaticModel = nullptr;
    delete m_pLightGrid;
    m_pLightGrid = nullptr;
    delete m_pBspTree;
    m_pBspTree = nullptr;
}

// The order of the writes is the format: ReadFields takes the same fields in the same order, so
// the two change together.
void eRoom::Write(cFile& file) const
{
    eWriteNestedBlock(file, kRoomVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        block.Write(static_cast<unsigned int>(m_nRoomFlags));
        eWriteBox(block, m_box);
        block.WriteBase(m_pBspTree);
        m_portals.Write(block);
        m_extraHandle.Write(block);
        m_childTree.Write(block);
        m_materials.Write(block);
        m_portalWords.Write(block);
        eWriteFrame(block, m_transform);
        m_surfaces.Write(block);
        m_staticModelTemplate.Write(block);
        m_fluidVolumes.Write(block);
        block.WriteBase(m_pLightGrid);
        // The flag goes ahead of the model so that the reader knows whether a model follows at
        // all.
        block.Write(m_pStaticModel != nullptr);
        if (m_pStaticModel)
            block.WriteBase(m_pStaticModel);
    });
}

bool eRoom::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kRoomVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // A refusal here comes before Free, so the room keeps its old tree, portals and models; a
    // later failure empties them.
    if (nVersion < 1 || nVersion > kRoomVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    Free();
    // Several reads in ReadFields, such as those of the portals and materials, have no result that
    // is tested. Comparing the failure count before and after catches a failure in them as well.
    uint32_t const nFailures = file.GetFailureCount();
    if (!ReadFields(block, nVersion, pPool) || file.GetFailureCount() != nFailures) {
        // Nothing half read stays: the walks index the portal words by the
        // portals, and the owned members may be of no use.
        Free();
        m_portals.RemoveAll();
        m_portalWords.RemoveAll();
        m_childTree.Clear();
        m_fluidVolumes.RemoveAll();
        block.Skip();
        return false;
    }
    // Runs only after a complete read, because it picks the static model by the template handle
    // that was just read.
    Reset(pPool, false);
    return true;
}

// Returns false at the first member that fails and leaves the fields half filled; Read does the
// cleaning up. It also relies on Read having called Free, since the owned pointers must be null
// where a version stores no such member.
bool eRoom::ReadFields(cReadBlock& block, unsigned int nVersion, cMemPool* pPool)
{
    cFile& file = block.GetFile();
    unsigned int nFlags = 0;
    block.Read(nFlags);
    m_nRoomFlags = nFlags;
    eReadBox(block, m_box);
    if (nVersion >= 4) {
        if (!block.ReadBaseAs(pPool, this, m_pBspTree))
            return false;
    } else {
        // The old form is read by the tree itself, so the tree has to exist first; from version 4
        // on the block creates it.
        m_pBspTree = new (pPool) eBspTree(this);
        if (!m_pBspTree || !m_pBspTree->ReadOld(block))
            return false;
    }
    m_portals.RemoveAll();
    m_portals.Read(block);
    m_extraHandle = cHandle();
    m_extraHandle.Read(block, pPool);
    if (!m_childTree.Read(block))
        return false;
    m_materials.RemoveAll();
    m_materials.Read(block);
    m_portalWords.Read(block);
    eReadFrame(block, m_transform);
    m_surfaces.RemoveAll();
    m_surfaces.Read(block);
    m_staticModelTemplate = cHandleT<eGeomTemplate>();
    m_staticModelTemplate.Read(block, pPool);
    // Only versions 2 and 3 hold the old records. Version 1 takes the other branch together with
    // version 4 and reads the array form.
    if (nVersion == 2 || nVersion == 3) {
        int nCount = 0;
        // Each old record is at least a block header.
        if (!cArrayReadCount(block, 16, INT_MAX, &nCount))
            return false;
        m_fluidVolumes.RemoveAll();
        for (int i = 0; i < nCount; ++i) {
            auto* pFluid = new (pPool) eFluidVolume(this);
            // The array owns the volume once Add succeeds, so it is deleted here only when Add
            // refuses it. A volume whose own read fails afterwards is removed with the array by
            // Read.
            if (!pFluid || !m_fluidVolumes.Add(pFluid)) {
                delete pFluid;
                return false;
            }
            if (!pFluid->ReadOld(block))
                return false;
        }
    } else if (!m_fluidVolumes.Read(block)) {
        return false;
    }
    // Versions 1 and 2 store no light grid, and the pointer then stays null from the earlier Free.
    if (nVersion >= 3 && !block.ReadBaseAs(pPool, this, m_pLightGrid))
        return false;
    bool bHasModel = false;
    block.Read(bHasModel);
    if (bHasModel) {
        if (!block.CreateBaseAs(pPool, this, m_pStaticModel))
            return false;
        if (m_pStaticModel) {
            // The order matters: the model gets its template first, then reads its own data, and
            // is placed at the room's transform last, so that the room's placement wins over
            // whatever the read left.
            m_pStaticModel->SetTemplate(m_staticModelTemplate, false);
            if (!m_pStaticModel->Read(file, pPool))
                return false;
            MatchStaticModelTransform();
        }
    }
    // Word i belongs to portal i, so 5 portals with 4 words fail the read instead of leaving a
    // portal without its side and walk mask.
    return m_portals.GetSize() == m_portalWords.GetSize();
}

// Needs a static model; both callers test for one first.
void eRoom::MatchStaticModelTransform() { m_pStaticModel->PlaceAt(m_transform); }

// A model that already has the wanted template is kept and given the template again with the flag
// set; a different or null template goes through CreateAndResetInstance, which may leave no model.
// Placement, scale and flags are then forced, so values the model read from the file do not
// survive for these.
void eRoom::Reset(cMemPool* pPool, bool)
{
    eGeomTemplate* pTemplate = m_staticModelTemplate.Get();
    if (m_pStaticModel && m_pStaticModel->GetTemplate() == pTemplate && pTemplate)
        m_pStaticModel->SetTemplate(m_staticModelTemplate, true);
    else
        eGeomTemplate::CreateAndResetInstance(pPool, this, pTemplate, &m_pStaticModel);
    if (!m_pStaticModel)
        return;
    MatchStaticModelTransform();
    m_pStaticModel->m_fScale = 1.0f;
    // Keeps the low five bits and sets the top three: 0x45 becomes 0x05, then 0xE5.
    m_pStaticModel->m_nGeomFlags = static_cast<uint8_t>((m_pStaticModel->m_nGeomFlags & 0x1F) | 0xE0);
}

void eRoom::AssignCopy(cBase const* pSource)
{
    auto const* pRoom = dcast<eRoom const*>(pSource);
    if (!pRoom)
        return;
    cObject::operator=(*pRoom);
    m_transform = pRoom->m_transform;
    m_nRoomFlags = pRoom->m_nRoomFlags;
    m_box = pRoom->m_box;
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    // Deletes the room's own object before copying the other's, with this room as the new owner. A
    // null source leaves null, so the copy never keeps a member its source lacks.
    auto copyOwned = [&](auto*& rpMine, auto const* pTheirs) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(rpMine)>>;
        delete rpMine;
        rpMine = pTheirs ? static_cast<T*>(pTheirs->Copy(pPool, this)) : nullptr;
    };
    copyOwned(m_pBspTree, pRoom->m_pBspTree);
    m_portals = pRoom->m_portals;
    m_portalWords = pRoom->m_portalWords;
    m_extraHandle = pRoom->m_extraHandle;
    m_childTree = pRoom->m_childTree;
    m_fluidVolumes = pRoom->m_fluidVolumes;
    m_materials = pRoom->m_materials;
    m_surfaces = pRoom->m_surfaces;
    m_environment = pRoom->m_environment;
    m_staticModelTemplate = pRoom->m_staticModelTemplate;
    m_nVisitId = pRoom->m_nVisitId;
    // The copy is on no walk's path. A flag carried over as true would make portal walks pass the
    // room by, since they skip a room that is marked.
    m_bTraversing = false;
    m_pRoomInstance = pRoom->m_pRoomInstance;
    copyOwned(m_pLightGrid, pRoom->m_pLightGrid);
    // The copy is in no world: its world, room set, ring and link fields
    // stay its own (clear), and its static model is a copy of the source's
    // taken out of the source's world lists.
    copyOwned(m_pStaticModel, pRoom->m_pStaticModel);
}

void eRoom::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                            unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // References are reported as coming from this room, not from pFrom, which only the object part
    // receives. The owned tree, light grid, fluid volumes and static model are not visited here.
    auto visit = [&](cHandle const& handle) { cVisitReference(nMask, this, handle.Get(), pVisitor, pData, nFlags); };
    for (int i = 0; i < m_portals.GetSize(); ++i)
        visit(m_portals[i]);
    for (int i = 0; i < m_childTree.GetNumRooms(); ++i)
        visit(m_childTree.GetRoom(i));
    visit(m_extraHandle);
    for (int i = 0; i < m_materials.GetSize(); ++i)
        visit(m_materials[i]);
    for (int i = 0; i < m_surfaces.GetSize(); ++i)
        visit(m_surfaces[i]);
    visit(m_environment);
    visit(m_staticModelTemplate);
}

void eRoom::AddToWorld(eWorld* pWorld, eRoomSet const* pRoomSet)
{
    // A room in a world is in its ring already; a data file whose rooms
    // list each other as children ends here too.
    if (m_pWorld)
        return;
    int const nPortals = m_portals.GetSize() < m_portalWords.GetSize() ? m_portals.GetSize() : m_portalWords.GetSize();
    // The side comes from the reversed bit of the portal word, and RemoveFromWorld works it out
    // again from the same bit. A word changed in between would leave the connected side still
    // holding the room.
    for (int i = 0; i < nPortals; ++i)
        if (ePortal* pPortal = m_portals[i].Get())
            pPortal->ConnectRoom(GetHandleT(), IsPortalReverse(i));
    // Set before the children are added, because the test at the top reads it: a child tree that
    // leads back to this room then returns at once instead of recursing.
    m_pWorld = pWorld;
    pWorld->AddRoom(this);
    if (HasChildren())
        m_childTree.AddToWorld(pWorld, pRoomSet);
    m_pRoomSet = pRoomSet;
}

void eRoom::RemoveFromWorld(eWorld* pWorld)
{
    if (!m_pWorld)
        return;
    // Has to run while m_pWorld is still set, since it returns early without a world and the
    // linked objects would stay behind in the room's rings.
    MoveIntoWorld();
    if (m_pStaticModel)
        m_pStaticModel->OnRemovedFromWorld();
    m_pRoomSet = nullptr;
    // Cleared before the children are removed, so that a child tree leading back here stops at the
    // test at the top.
    m_pWorld = nullptr;
    if (HasChildren())
        m_childTree.RemoveFromWorld(pWorld);
    pWorld->RemoveRoom(this);
    int const nPortals = m_portals.GetSize() < m_portalWords.GetSize() ? m_portals.GetSize() : m_portalWords.GetSize();
    for (int i = 0; i < nPortals; ++i)
        if (ePortal* pPortal = m_portals[i].Get())
            pPortal->DisconnectRoom(GetHandleT(), IsPortalReverse(i));
}

void eRoom::MoveIntoWorld()
{
    if (!m_pWorld)
        return;
    eRoomGeomLinkMgr& geomLinks = eRoomGeomLinkMgr::Get();
    // Takes the head link each time, because one pass may remove more than one link. The link
    // leaves both rings before it returns to the pool, and ClearRoomGeomList then drops the
    // geometry's links to other rooms as well: a geometry spanning three rooms loses all three
    // here and is handed back once.
    while (eRoomLink* pLink = m_pGeomLinks) {
        auto* pGeom = static_cast<eGeom*>(pLink->m_pObject);
        eRoomRingRemove(m_pGeomLinks, pLink);
        eObjectRingRemove(pGeom->m_pRoomLinks, pLink);
        geomLinks.Return(pLink);
        ClearRoomGeomList(pGeom);
        pGeom->m_pRoom = nullptr;
        if (pGeom->m_pRoomLinks)
            continue;
        // The update comes first so that the sphere given to the world is built from the current
        // position.
        if (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
            pGeom->UpdateLocalToWorld();
        // Updating may have located it again (in this world's other rooms).
        if (!pGeom->m_pRoom && !pGeom->m_pPrev)
            m_pWorld->AddGeom(pGeom, mSphere(pGeom->m_localToWorld.position, pGeom->GetRadius()));
    }
    MoveVolumesIntoWorld();
}

// The index must be below GetNumPortals, as the portal word is read too. The portal is handed out
// even when the room beyond it is null, so callers test both; leaving out the parent of a child
// room is also up to them.
eRoom* eRoom::GetNextRoom(int i, ePortal const** ppPortal) const
{
    ePortal const* pPortal = m_portals[i].Get();
    *ppPortal = pPortal;
    if (!pPortal)
        return nullptr;
    return pPortal->GetConnectedRoom(IsPortalReverse(i)).Get();
}

// A room with children becomes the parent for the next step, any other room passes on the one it
// was given. If P has children A and B, a walk from P through A to B still carries P, and B then
// does not go back out into P.
cHandleT<eRoom> eRoom::GetParentForNext(cHandleT<eRoom> parentRoom) const
{
    return HasChildren() ? GetHandleT() : parentRoom;
}

// The smaller of the two counts, so that an index below it is valid in both arrays: 5 portals with
// 3 words give 3.
int eRoom::GetNumPortals() const
{
    return m_portals.GetSize() < m_portalWords.GetSize() ? m_portals.GetSize() : m_portalWords.GetSize();
}

// Walks depth first from this room, adding one link per room. The visit id must be new for each
// build, since a room already marked with it is skipped; that is also what ends loops of portals.
// The count is shared by all levels through the pointer. Links made before the limit was reached
// stay in place, so the caller has to compare the count with the limit.
template <class T>
void eRoom::BuildLinks(unsigned int nVisitId, T* pObject, mSphere const& sphere, cHandleT<eRoom> parentRoom,
                       unsigned int* pnCount, unsigned int nMax, eRoomLinkMgr& links, eRoomLink* eRoom::*pRoomLinks,
                       bool bSideTest)
{
    if (m_nVisitId == nVisitId || *pnCount >= nMax)
        return;
    m_nVisitId = nVisitId;
    eRoomLink* pLink = links.Take();
    // Raising the count to the limit stops every outer level too, since each further room tests it
    // on entry, and the caller sees the same result as for an object touching too many rooms.
    if (!pLink) {
        *pnCount = nMax;
        return;
    }
    pLink->m_pObject = pObject;
    pLink->m_pRoom = this;
    eRoomRingAppend(this->*pRoomLinks, pLink);
    eObjectRingAppend(pObject->m_pRoomLinks, pLink);
    // The link that reaches the limit is still made: with a limit of 8 the eighth room is linked,
    // and no portal is tried after it.
    if (++*pnCount >= nMax)
        return;
    int const nPortals = GetNumPortals();
    for (int i = 0; i < nPortals; ++i) {
        ePortal const* pPortal;
        eRoom* pNext = GetNextRoom(i, &pPortal);
        // Geometry passes a portal only from its room's side; volumes from
        // either side.
        if (!pPortal || (bSideTest && !pPortal->IsFacing(sphere.GetCenter(), IsPortalReverse(i))) ||
            !pPortal->Clip(sphere) || !pNext)
            continue;
        // A child room does not lead back into the room it is nested in.
        if (IsChild() && cHandleT<eRoom>(pNext) == parentRoom)
            continue;
        pNext->BuildLinks(nVisitId, pObject, sphere, GetParentForNext(parentRoom), pnCount, nMax, links, pRoomLinks,
                          bSideTest);
    }
}

// Follows the object's ring, not a room's: each link names its room, and through that the ring
// head to update. No starting room is needed, and an object without links is left as it is.
template <class T>
void eRoom::ClearLinks(T* pObject, eRoomLinkMgr& links, eRoomLink* eRoom::*pRoomLinks)
{
    while (eRoomLink* pLink = pObject->m_pRoomLinks) {
        eObjectRingRemove(pObject->m_pRoomLinks, pLink);
        eRoomRingRemove(pLink->m_pRoom->*pRoomLinks, pLink);
        links.Return(pLink);
    }
}

void eRoom::BuildRoomGeomList(unsigned int nVisitId, eGeom* pGeom, mSphere const& sphere, cHandleT<eRoom> parentRoom,
                              unsigned int* pnCount)
{
    BuildLinks(nVisitId, pGeom, sphere, parentRoom, pnCount, s_nMaxGeomRooms, eRoomGeomLinkMgr::Get(),
               &eRoom::m_pGeomLinks, true);
}

void eRoom::BuildRoomVolumeList(unsigned int nVisitId, eVolume* pVolume, mSphere const& sphere,
                                cHandleT<eRoom> parentRoom, unsigned int* pnCount)
{
    BuildLinks(nVisitId, pVolume, sphere, parentRoom, pnCount, s_nMaxVolumeRooms, eRoomVolumeLinkMgr::Get(),
               &eRoom::m_pVolumeLinks, false);
}

void eRoom::ClearRoomGeomList(eGeom* pGeom) { ClearLinks(pGeom, eRoomGeomLinkMgr::Get(), &eRoom::m_pGeomLinks); }

void eRoom::ClearRoomVolumeList(eVolume* pVolume)
{
    ClearLinks(pVolume, eRoomVolumeLinkMgr::Get(), &eRoom::m_pVolumeLinks);
}

// May run several times for one room in a pass, once per path and each time with another frustum.
// Linked geometry already marked with this cull id is skipped, while the static model is handed
// over on each call, because each opening may show another part of it.
void eRoom::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                 int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    if (eRoomLink const* pFirst = m_pGeomLinks) {
        eRoomLink const* pLink = pFirst;
        do {
            auto const* pGeom = static_cast<eGeom const*>(pLink->m_pObject);
            // Remembered before the geometry may re-link: an update while
            // the world is locked leaves the links alone.
            pLink = pLink->m_pRoomNext;
            if (pGeom->m_nCullMark == nCullId || !PassesCullMask(pGeom, pBins))
                continue;
            if (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
                const_cast<eGeom*>(pGeom)->UpdateLocalToWorld();
            // The sphere is tested after the update so that it uses the current position. Zero
            // drops the geometry; any other result is passed on to its own cull.
            unsigned int const nClip =
                frustum.Clip(mSphere(pGeom->m_localToWorld.position, pGeom->GetRadius()), mFrustum::kClipStart);
            if (nClip)
                pGeom->Cull(nCullId, camera, frustum, pBins, nClip, nNumOverrides, pOverrides, fOpacity);
        } while (pLink != pFirst);
    }
    if (m_pStaticModel && PassesCullMask(m_pStaticModel, pBins))
        m_pStaticModel->Cull(nCullId, camera, frustum, pBins, mFrustum::kClipStart, nNumOverrides, pOverrides,
                             fOpacity);
    // Link builds write their visit ids to this same field, so a cull id equal to the last build's
    // id would skip the sky here. The two kinds of id must not coincide.
    if (m_nVisitId == nCullId)
        return;
    m_nVisitId = nCullId;
    CullSky(nCullId, camera, frustum, pBins);
}

void eRoom::CullPortals(unsigned int nCullId, eCamera const& camera, eCameraBins* pBins, mFrustum const& frustum,
                        mVec3 const& eye, cHandleT<ePortal> entryPortal, cHandleT<eRoom> parentRoom, int nNumOverrides,
                        cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    // One budget for the whole walk, passed by reference, so that all branches of the recursion
    // draw on the same count.
    int nRoomsLeft = s_nMaxPortalWalkRooms;
    CullPortals(nCullId, camera, pBins, frustum, eye, entryPortal, parentRoom, nNumOverrides, pOverrides, fOpacity,
                nRoomsLeft);
}

// Reads the word this room keeps for the portal the walk came in by. A word of 0x8005 gives
// 0x0005: the walk may go on through portals 0 and 2 only. Without a live entry portal, or with
// one this room does not list, all 15 portals are allowed.
unsigned int eRoom::GetWalkMask(cHandleT<ePortal> entryPortal) const
{
    if (entryPortal.Get()) {
        int const nPortals = GetNumPortals();
        for (int k = 0; k < nPortals; ++k)
            if (m_portals[k] == entryPortal)
                return m_portalWords[k] & s_nPortalWalkMask;
    }
    return s_nPortalWalkMask;
}

// Portal i must resolve and lead to a room, which the walk has checked before asking. The
// comparison of rooms comes first for a reason: once it holds, portal j has resolved too and can
// be dereferenced.
bool eRoom::WalksLike(int i, int j) const
{
    ePortal const* pPortal;
    ePortal const* pWalked;
    eRoom const* pNext = GetNextRoom(i, &pPortal);
    return GetNextRoom(j, &pWalked) == pNext && IsPortalReverse(i) == IsPortalReverse(j) &&
        pPortal->HasSameOpening(*pWalked) && pNext->GetWalkMask(m_portals[i]) == pNext->GetWalkMask(m_portals[j]);
}

void eRoom::CullPortals(unsigned int nCullId, eCamera const& camera, eCameraBins* pBins, mFrustum const& frustum,
                        mVec3 const& eye, cHandleT<ePortal> entryPortal, cHandleT<eRoom> parentRoom, int nNumOverrides,
                        cHandleT<eMaterial> const* pOverrides, float fOpacity, int& rnRoomsLeft) const
{
    // Counted on entry, so the starting room uses one unit of the budget and a room reached by two
    // paths uses two.
    --rnRoomsLeft;
    ++s_nPortalWalkRooms;
    Cull(nCullId, camera, frustum, pBins, nNumOverrides, pOverrides, fOpacity);
    // Marks the room as on the current path. The mark is taken off again at the end, so another
    // path may still enter this room with its own frustum.
    SetTraversing(true);
    int const nPortals = GetNumPortals();
    unsigned int const nWalkMask = GetWalkMask(entryPortal);
    int const nWalkable = nPortals < s_nMaxWalkedPortals ? nPortals : s_nMaxWalkedPortals;
    // The portals this room walked through: a later one that walks like
    // one of them would add the same path again, culling the same rooms
    // with the same frusta, and a corridor of such pairs doubles its
    // paths at every room.
    int walked[s_nMaxWalkedPortals];
    int nWalked = 0;
    // The budget is tested before each portal, so once a deeper room uses it up, every level above
    // stops as well.
    for (int i = 0; i < nWalkable && rnRoomsLeft > 0; ++i) {
        if (!(nWalkMask & (1u << i)))
            continue;
        ePortal const* pPortal;
        eRoom* pNext = GetNextRoom(i, &pPortal);
        if (!pPortal || !pPortal->IsActive() || !pPortal->IsFacing(eye, IsPortalReverse(i)))
            continue;
        mFrustum narrowed;
        if (!pPortal->Clip(eye, frustum, IsPortalReverse(i), &narrowed) || !pNext)
            continue;
        if (IsChild() && cHandleT<eRoom>(pNext) == parentRoom)
            continue;
        // Ends loops: in a ring of rooms A, B and C, the walk that reaches C does not enter A
        // again.
        if (pNext->IsTraversing())
            continue;
        bool bWalked = false;
        for (int k = 0; k < nWalked && !bWalked; ++k)
            bWalked = WalksLike(i, walked[k]);
        if (bWalked)
            continue;
        // Recorded only once every test has passed, so a portal that was turned away never hides a
        // later one like it. Each index is added at most once and stays below 15, so the array
        // cannot overflow.
        walked[nWalked++] = i;
        // The next room gets the narrowed frustum but the same eye, so openings further on cut the
        // view down step by step. The portal just passed becomes its entry portal and selects its
        // walk mask.
        pNext->CullPortals(nCullId, camera, pBins, narrowed, eye, m_portals[i], GetParentForNext(parentRoom),
                           nNumOverrides, pOverrides, fOpacity, rnRoomsLeft);
    }
    SetTraversing(false);
}

// The box turns away most far points before the tree is asked. A room without a tree contains no
// point, whatever its box.
bool eRoom::ContainsPoint(mVec3 const& point) const
{
    for (int i = 0; i < 3; ++i)
        if (point[i] < m_box.min[i] || point[i] > m_box.max[i])
            return false;
    return m_pBspTree && m_pBspTree->IsInside(point);
}

eRoom* eRoom::GetChildFromPos(mVec3 const& point) const
{
    return HasChildren() ? m_childTree.Contains(point).Get() : nullptr;
}

// The room's own volumes take the point as given; the linked fluid boxes, tried after them, first
// bring it into their own frame.
bool eRoom::IsPointInFluidVolume(mVec3 const& point) const
{
    for (int i = 0; i < m_fluidVolumes.GetSize(); ++i) {
        eFluidVolume const* pFluid = m_fluidVolumes[i];
        if (pFluid && pFluid->IsPointInside(point))
            return true;
    }
    return IsPointInFluidBox(point);
}

// Rooms may share an environment, so the mark sits on the environment and its sky is culled once
// per pass, with the frustum of the first room that gets here. Unlike GetEnvironment with fall
// back, this does not go on to the world's default.
void eRoom::CullSky(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins) const
{
    eRoomEnvironment* pEnvironment = m_environment.Get();
    if (!pEnvironment && m_pWorld && m_pRoomSet)
        pEnvironment = GetRoomSetEnvironment();
    if (!pEnvironment || pEnvironment->m_nCullMark == nCullId)
        return;
    pEnvironment->m_nCullMark = nCullId;
    if (eSky const* pSky = pEnvironment->m_sky.Get())
        pSky->Cull(nCullId, camera, frustum, pBins);
}

// A handle that no longer resolves counts as no environment and falls through to the next choice.
// With fall back, null still comes back for a room in no world whose room set gives none.
eRoomEnvironment* eRoom::GetEnvironment(bool bFallBack) const
{
    eRoomEnvironment* pEnvironment = m_environment.Get();
    if (pEnvironment || !bFallBack)
        return pEnvironment;
    if (m_pRoomSet)
        if ((pEnvironment = GetRoomSetEnvironment()))
            return pEnvironment;
    return m_pWorld ? m_pWorld->GetDefaultEnvironment().Get() : nullptr;
}

bool eRoom::IsPointInFluidBox(mVec3 const& point) const
{
    eRoomLink const* pFirst = m_pGeomLinks;
    if (!pFirst)
        return false;
    eRoomLink const* pLink = pFirst;
    do {
        auto* pGeom = static_cast<eGeom*>(pLink->m_pObject);
        // Moved on before the tests, so that a skipped geometry still advances the ring and the
        // loop ends at the first link.
        pLink = pLink->m_pRoomNext;
        // Only the exact class counts, which is also what makes the cast below valid.
        if (!pGeom->IsExactlyA(eDynamicFluid::Type()))
            continue;
        auto const* pFluid = static_cast<eDynamicFluid const*>(pGeom);
        if (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
            pGeom->UpdateLocalToWorld();
        mVec3 local;
        // The fluid volume is tested in the geometry's own frame, so the point is brought there by
        // the inverse of its transform, brought up to date just before.
        local.XformInv(point, pGeom->m_localToWorld);
        if (pFluid->m_pFluidVolume && pFluid->m_pFluidVolume->IsPointInside(local))
            return true;
    } while (pLink != pFirst);
    return false;
}

// Needs m_pWorld, which MoveIntoWorld has tested. As with geometry, the links to other rooms go
// too, so a volume reaching two rooms leaves both and joins the world once.
void eRoom::MoveVolumesIntoWorld()
{
    eRoomVolumeLinkMgr& volumeLinks = eRoomVolumeLinkMgr::Get();
    while (eRoomLink* pLink = m_pVolumeLinks) {
        auto* pVolume = static_cast<eVolume*>(pLink->m_pObject);
        eRoomRingRemove(m_pVolumeLinks, pLink);
        eObjectRingRemove(pVolume->m_pRoomLinks, pLink);
        volumeLinks.Return(pLink);
        ClearRoomVolumeList(pVolume);
        pVolume->m_pRoom = nullptr;
        if (!pVolume->m_pRoomLinks && !pVolume->m_pPrev)
            m_pWorld->AddVolume(pVolume, pVolume->GetBoundingSphere());
    }
}
